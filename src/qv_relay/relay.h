// The relay server: lobby rooms, lockstep turns and the browser build's files on one TCP port.
//
// A relay runs on its own two worker threads. `Server` is the handle the tests and the bench hold
// (dropping it stops the relay); the game uses `spawn_thread` (hosting from the lobby, which
// leaves the relay running for the life of the process) and `run` (`qv --serve`, which blocks).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::relay {

struct Options {
  std::uint16_t port = 7777;  // 0: any free port (tests)
  bool fixed_code = true;     // the first room gets the code "HOMEZ"
  std::chrono::milliseconds turn_period{100};
  std::string address = "0.0.0.0";
  std::size_t max_connections = 4096;
};

class Server {
 public:
  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; the failure text is "Could not open port {}: {}".
  static std::variant<std::unique_ptr<Server>, std::string> start(const Options& options);
  std::uint16_t port() const;
  // Connections open now (WebSocket clients and pending HTTP requests), for measurements.
  std::size_t connections() const;
  // How late the turn ticker's recent passes woke against their schedule, in milliseconds.
  std::vector<float> ticker_lateness_ms() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts a relay on `port` of `address` that runs until the process ends; returns once the port
// is bound. Nothing on success, else "Could not open port {}: {}".
std::optional<std::string> spawn_thread(std::uint16_t port, std::string_view address = "0.0.0.0");

// Serves `port` on the calling thread until the relay stops. Ends the program with "bind" when
// the port cannot be bound.
void run(std::uint16_t port, bool fixed_code);

// The folder the HTTP side serves. The first call of the process wins.
void set_web_root(std::filesystem::path root);
std::optional<std::filesystem::path> web_root();

std::string_view mime_for_path(std::string_view path);

}  // namespace qv::relay
