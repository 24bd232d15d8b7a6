// The real relay link: a WebSocket client on a thread of its own behind the `Link` interface.
//
// The main thread only queues encoded messages, drains decoded ones and reads the status; the
// network thread alone touches the socket. Status texts are for the player: "Could not connect:
// {}", "Send failed: {}", "Connection lost: {}", "Server closed the connection", or the reason a
// relay gave in its close frame ("The relay is full. Try again later."), without control
// characters. A close ends the link at once, also when the relay then leaves the socket open or
// its close frame cannot be read. A relay that goes quiet is noticed: the link pings it on a
// schedule and fails with "Connection lost: the relay stopped answering" once nothing at all has
// arrived for a while. A relay that sends more than the game reads, or a message larger than any
// relay of ours sends, ends the link with net::kFloodedStatus: what arrives waits for the main
// thread within a budget, and one poll hands over a bounded share of it, so no relay can make the
// game use all its memory. A wss:// address that fails its TLS handshake says why: "Could not
// connect: the server's certificate is not trusted" (or "... is for another host", "... has
// expired", "the TLS handshake failed (...)").
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "qv_net/link.h"

namespace qv::net {

class NetClient : public Link {
 public:
  struct Shared;

  // The memory that received messages may hold while they wait for the main thread, each counted
  // with its bookkeeping (a 7-byte Turn holds 40 bytes). A relay of ours sends a few hundred bytes
  // a turn and at most about 512 KiB, ten turns a second; a game that polls every frame holds a
  // few of them. More than this waiting is a relay sending faster than any match can read.
  static constexpr std::size_t kIncomingBudget = std::size_t{32} << 20;
  // What one poll hands over, counted the same way; the rest waits for the next poll. Always at
  // least one message, which a message's size limit (1 MiB) bounds. Decoded, a command takes at
  // most sixteen times its wire bytes (a 4-byte Stop is a 64-byte Command), so this also bounds
  // what a poll's result holds.
  static constexpr std::size_t kPollBudget = std::size_t{1} << 20;

  struct Options {
    // PEM certificates trusted for wss:// beside the system's root certificates. The game never
    // sets it; tests trust the authority behind their own loopback certificates with it.
    std::string extra_roots_pem;
    // The link fails when nothing at all, not even the answer to a ping, has arrived for this
    // long. A relay sends a turn every 100 ms in a match and answers pings in the lobby, so only
    // a relay that is gone stays this quiet.
    std::chrono::milliseconds silence_limit{15'000};
    // A ping goes out this often whatever else is sent: its answer is what keeps a quiet lobby
    // from looking like a dead relay, and the relay counts it as a sign of life of ours.
    std::chrono::milliseconds ping_every{5'000};
  };

  // Returns at once, Connecting; the connection is made on the network thread. `url` is
  // ws://host[:port][/path] or wss://host[:port][/path]; wss:// checks the server's certificate
  // and host name against the system's root certificates. At most 3 redirects are followed.
  static std::unique_ptr<NetClient> connect(std::string url, Options options);
  static std::unique_ptr<NetClient> connect(std::string url);
  // Ends the connection: what is queued is still sent and the relay is told goodbye, but the
  // network thread is gone and the socket closed within about a second whatever the relay does.
  ~NetClient() override;

  void send(ClientMsg msg) override;
  std::vector<RelayMsg> poll() override;
  LinkStatus status() const override;

  explicit NetClient(std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> shared_;
};

// Connection threads that have not finished yet. Nothing waits for them; tests that must end
// with no thread at work (a leak check at exit) wait for this to reach 0.
int network_threads_running();

// Whether a GameStart can be played as it is: 2-8 players, each slot its position, factions 0-6,
// teams 0-7, computer levels 0-4, and the receiver's own slot among them.
bool valid_game_start(const relay_msg::GameStart& start);
// The same checks for a lobby's RoomState (which may hold fewer than 2 players).
bool valid_room_state(const relay_msg::RoomState& state);

}  // namespace qv::net
