// What a hostile relay floods a game with, as the server frames SilentRelay writes: the largest
// Turn a message may be (65,535 Stop orders in 1 MiB) and Chat lines with names and texts of
// 1,000 bytes, the longest a string is written. The tests and relay_abuse share them.
#pragma once

#include <cstddef>
#include <string>

#include "common/silent_relay.h"
#include "qv_net/messages.h"

namespace qv::test {

inline std::string relay_frame(const RelayMsg& msg) {
  const auto bytes = codec::encode_relay_msg(msg);
  return bytes ? SilentRelay::frame(0x2, {reinterpret_cast<const char*>(bytes->data()), bytes->size()})
               : std::string();
}

// Stops of one and two units by turns: 16 bytes each on average, 1,048,563 bytes in all.
inline relay_msg::Turn largest_turn() {
  relay_msg::Turn turn{1, {}};
  turn.commands.reserve(codec::kMaxListCommands);
  for (std::size_t i = 0; i < codec::kMaxListCommands; ++i) {
    turn.commands.push_back(
        Command{std::vector<EntityId>(1 + i % 2, EntityId{1, 1}), cmd::Stop{}, 0});
  }
  return turn;
}

inline std::string turn_flood_frame() { return relay_frame(largest_turn()); }

// `lines` Chat frames back to back, so that one write sends many.
inline std::string chat_flood_frames(std::size_t lines) {
  const std::string one =
      relay_frame(relay_msg::Chat{std::string(codec::kMaxStringBytes, 'n'),
                                  std::string(codec::kMaxStringBytes, 't')});
  std::string out;
  out.reserve(one.size() * lines);
  for (std::size_t i = 0; i < lines; ++i) out += one;
  return out;
}

// A script for SilentRelay that sends `frames` again and again until the client hangs up.
inline SilentRelay::Script flood_with(std::string frames) {
  return [frames = std::move(frames)](SilentRelay& relay, int fd) {
    while (relay.send(fd, frames)) {
    }
  };
}

}  // namespace qv::test
