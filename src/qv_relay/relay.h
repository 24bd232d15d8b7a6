// The relay server: lobby rooms, lockstep turns and the browser build's files on one TCP port.
//
// A relay runs on threads of its own: two serve the connections, one or two the turn clock and one
// writes its log (notices.h). `Server` is the handle the tests and the bench hold (dropping it
// stops the relay); the game uses `spawn_thread` (hosting from the lobby, which leaves the relay
// running for the life of the process) and `run` (`qv --serve`, which blocks until the relay can
// serve no more).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_net/turns.h"
#include "qv_relay/allowance.h"
#include "qv_relay/limits.h"
#include "qv_relay/refusals.h"

namespace qv::relay {

struct Options {
  std::uint16_t port = 7777;  // 0: any free port (tests)
  bool fixed_code = true;     // the first room gets the code "HOMEZ"
  std::chrono::milliseconds turn_period = net::kTurnPeriod;
  std::string address = "0.0.0.0";  // an IPv4 or IPv6 address
  // Places for connections, and the descriptors they and the files served hold. A newcomer to a
  // full relay takes a place of the address holding the most, but never a seat within an
  // address's household share; where none may give way, it is refused and told why (places.h).
  PlaceLimits places;
  // The request head must have come by then, and a WebSocket client that has not said Hello by
  // then is closed (the game says it at once).
  std::chrono::milliseconds hello_deadline{10'000};
  // A WebSocket client that holds no seat in a room and has sent nothing, not even a ping, for
  // this long is closed.
  std::chrono::milliseconds idle_timeout{60'000};
  // An HTTP client must take each piece of its answer within this.
  std::chrono::milliseconds send_deadline{15'000};
  SenderLimits senders;
  // Frames waiting for clients that do not read, beyond each one's fair share (limits.h).
  WaitingLimits waiting;
  // Messages still coming in: their bytes, their size, how long they take (limits.h).
  IncomingLimits incoming;
  // The relay's log: a line of each kind of trouble per interval at the most, to standard error,
  // or to `log_sink` when one is given (notices.h), as a test watching or stalling it does.
  std::chrono::milliseconds log_interval{10'000};
  std::function<void(const std::string&)> log_sink;
  // The folder whose files a GET is answered with (the browser build); without one, every
  // request has the fixed reply. Each relay serves its own.
  std::optional<std::filesystem::path> web_root;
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
  // What the commands waiting in every room occupy, for measurements.
  std::size_t pending_memory() const;
  // What the frames waiting for every client occupy, as the relay's budget counts them.
  std::size_t waiting_memory() const;
  // What the buffers of messages coming in occupy (read buffers, request heads being looked at),
  // as the relay's budget counts them, now and at the most.
  std::size_t incoming_memory() const;
  std::size_t incoming_memory_most() const;
  // Of that, what is beyond each connection's fair share: what the incoming budget bounds.
  std::size_t incoming_contested() const;
  // The newcomers refused a place so far that were told at once, their request whole when they
  // were accepted, and those that waited in the spare for it (refusals.h): for measurements, and
  // for tests that must know which way a newcomer went.
  Refusals::Counts refused() const;
  // Blocks until the accept loop has ended (an accept error it cannot wait out) and says why.
  std::string wait() const;
  // How late the turn ticker's recent passes woke against their schedule, in milliseconds.
  std::vector<float> ticker_lateness_ms() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts a relay with `options` that runs until the process ends; returns once its port is bound.
// The port it serves on success (port 0 takes any free one), else "Could not open port {}: {}".
std::variant<std::uint16_t, std::string> spawn_thread(const Options& options);

// For a relay that has its process to itself: the allocator maps every block of kOwnBlock bytes or
// more on its own, so that what is freed of a client's large message or backlog goes back to the
// system at once, and the relay's resident memory stays with what its budgets count. The C
// library's allocator starts so, but raises the size each time such a block is freed, until blocks
// of a megabyte come from its pools, which keep what a churning crowd frees. run() calls it; a
// relay hosted in the game's own process leaves the game's allocator as it is.
inline constexpr std::size_t kOwnBlock = 128 * 1024;
void map_large_blocks_apart();

// Serves a relay with `options` on the calling thread until its accept loop ends, and returns
// why it ended. `on_bound` is called with the port once it is bound. Ends the program with "bind"
// when the port cannot be bound. The relay has the process to itself (map_large_blocks_apart).
std::string run(const Options& options, const std::function<void(std::uint16_t)>& on_bound = {});

// The folder "web" beside the running program, where the game's build puts the browser build;
// none when the program's own path cannot be read.
std::optional<std::filesystem::path> web_folder_beside_program();

std::string_view mime_for_path(std::string_view path);

}  // namespace qv::relay
