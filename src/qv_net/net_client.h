// The real relay link: a WebSocket client on a thread of its own behind the `Link` interface.
//
// The main thread only queues encoded messages, drains decoded ones and reads the status; the
// network thread alone touches the socket. Status texts are for the player: "Could not connect:
// {}", "Send failed: {}", "Connection lost: {}", "Server closed the connection".
#pragma once

#include <memory>
#include <string>

#include "qv_net/link.h"

namespace qv::net {

class NetClient : public Link {
 public:
  struct Shared;

  // Returns at once, Connecting; the connection is made on the network thread. `url` is
  // ws://host[:port][/path].
  static std::unique_ptr<NetClient> connect(std::string url);
  ~NetClient() override;

  void send(ClientMsg msg) override;
  std::vector<RelayMsg> poll() override;
  LinkStatus status() const override;

  explicit NetClient(std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> shared_;
};

// Whether a GameStart can be played as it is: 2-8 players, each slot its position, factions 0-6,
// teams 0-7, computer levels 0-4, and the receiver's own slot among them.
bool valid_game_start(const relay_msg::GameStart& start);
// The same checks for a lobby's RoomState (which may hold fewer than 2 players).
bool valid_room_state(const relay_msg::RoomState& state);

}  // namespace qv::net
