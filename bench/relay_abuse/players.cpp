// Honest players on raw clients (players.h).
#include "players.h"

#include <fmt/format.h>

#include "qv_relay/raw_client.h"

namespace qv::bench {

std::string orders_frame(std::size_t units, const qv::CommandKind& kind, std::size_t orders,
                         std::uint8_t player) {
  // One order is built and then copied, and its list repeats the same id, so 3 units and 2 orders
  // put six equal ids in the frame.
  const qv::Command order{std::vector<qv::EntityId>(units, qv::EntityId{1, 1}), kind, player};
  return qv::test::client_frame(qv::client_msg::Commands{std::vector<qv::Command>(orders, order)});
}

std::unique_ptr<RawClient> solo_match(std::uint16_t port, const char* from, int receive_buffer) {
  auto c = std::make_unique<RawClient>(port, from, receive_buffer);
  c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Solo"});
  c->send(qv::client_msg::CreateRoom{});
  c->send(qv::client_msg::SetAiSeat{0, 1, 1, 1});
  c->send(qv::client_msg::StartGame{});
  // Reading up to GameStart takes the lobby's messages off the connection, so a TurnWatch given
  // this client starts on the match itself.
  c->read_until<qv::relay_msg::GameStart>();
  return c;
}

std::unique_ptr<RawClient> in_a_room(std::uint16_t port, const char* from, const char* name,
                                     std::string* code) {
  auto c = std::make_unique<RawClient>(port, from);
  c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, name});
  // Passing the same string twice pairs two clients: empty, it opens a room and receives its code
  // below; filled, it joins that room.
  if (code->empty()) {
    c->send(qv::client_msg::CreateRoom{});
  } else {
    c->send(qv::client_msg::JoinRoom{*code});
  }
  if (const auto state = c->read_until<qv::relay_msg::RoomState>()) *code = state->code;
  return c;
}

void note_closed(std::vector<HonestClose>& closed, std::string who, const RawClient& client,
                 std::optional<Clock::time_point> at, Clock::time_point since) {
  // An open client adds nothing, so callers can pass each player unchecked.
  if (!client.closed()) return;
  const auto& frame = client.close_frame();
  // Seen closed at 12.5 s with `since` at 10 s gives 2.5; a close before `since` gives a negative
  // number.
  closed.push_back({std::move(who),
                    std::chrono::duration<double>(at.value_or(Clock::now()) - since).count(),
                    frame ? fmt::format("{} \"{}\"", frame->code, frame->reason)
                          : std::string("no close frame")});
}

}  // namespace qv::bench
