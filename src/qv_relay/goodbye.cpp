// The reasons the relay gives, and the raw frames of a goodbye.
#include "qv_relay/goodbye.h"

#include <fmt/format.h>

#include "qv_net/messages.h"

namespace qv::relay {

namespace {

// Builds a farewell in two steps that share no state. The functions at the end each pair a text
// for the player with a close code, and goodbye_frames turns such a Reason into bytes: an optional
// binary frame holding an encoded Error, then a close frame. Both frames get their header from
// server_frame.
constexpr std::uint8_t kBinary = 0x2;
constexpr std::uint8_t kClose = 0x8;
// A control frame's payload may be at most 125 bytes, and the code takes the first two.
constexpr std::size_t kCloseReasonBytes = 123;

// One frame as a server sends it: final, unmasked.
std::string server_frame(std::uint8_t opcode, std::string_view payload) {
  std::string f;
  f.push_back(static_cast<char>(0x80 | opcode));
  const std::uint64_t size = payload.size();
  // Sizes up to 125 stand in the length byte itself; 126 and 127 there announce a 2-byte or 8-byte
  // length, high byte first. A payload of 300 bytes gives 126, 0x01, 0x2C.
  if (size < 126) {
    f.push_back(static_cast<char>(size));
  } else if (size <= 0xFFFF) {
    f.push_back(static_cast<char>(126));
    f.push_back(static_cast<char>(size >> 8));
    f.push_back(static_cast<char>(size));
  } else {
    f.push_back(static_cast<char>(127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>(size >> (8 * i)));
  }
  f.append(payload);
  return f;
}

// Callers that need a code other than 1008 overwrite it in the Reason they get back.
Reason closed_by_the_relay(std::string why) {
  return {"Disconnected by the relay: " + why, 1008};
}

}  // namespace

std::string goodbye_frames(const Reason& reason, bool error_queued) {
  std::string bytes;
  if (!error_queued) {
    // If encoding fails, `bytes` stays empty and the close frame alone carries the reason.
    if (const auto error = codec::encode_relay_msg(relay_msg::Error{reason.text})) {
      bytes = server_frame(kBinary, std::string_view(reinterpret_cast<const char*>(error->data()),
                                                     error->size()));
    }
  }
  // `cut` indexes the first byte left out. With a three-byte character at 122 to 124, it steps
  // back from 123 to 122 and drops that character whole; a text that fits is never stepped into.
  std::size_t cut = std::min(reason.text.size(), kCloseReasonBytes);
  // Not inside a character: the client takes a reason that is not valid UTF-8 for a broken frame.
  while (cut > 0 && cut < reason.text.size() &&
         (static_cast<unsigned char>(reason.text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  std::string close;
  // High byte first: 1008 goes out as 0x03, 0xF0.
  close.push_back(static_cast<char>(reason.code >> 8));
  close.push_back(static_cast<char>(reason.code));
  close.append(reason.text, 0, cut);
  return bytes + server_frame(kClose, close);
}

Reason relay_full() { return {"The relay is full. Try again later.", 1013}; }
Reason seat_made_room() {
  return {"The relay is full and ended this game to make room: your address held more games than "
          "it keeps for one.",
          1013};
}
Reason too_many_from_one_network() {
  return {"The relay holds too many connections from your network. Try again later.", 1013};
}
Reason sent_too_fast() { return closed_by_the_relay("the game sent more than it allows."); }
Reason no_hello(double seconds) {
  // {:g} drops trailing zeros, so 10.0 reads "10" and 2.5 stays "2.5".
  return closed_by_the_relay(fmt::format("no Hello within {:g} s.", seconds));
}
Reason idle_outside_a_game(double seconds) {
  return closed_by_the_relay(fmt::format("nothing sent for {:g} s outside a game.", seconds));
}
Reason behind_in_reading() {
  return closed_by_the_relay("the game fell too far behind in reading.");
}
Reason message_too_large(std::size_t bytes) {
  // The shift rounds down to whole KiB: 65536 gives 64, and a limit under 1024 would read as 0.
  Reason r = closed_by_the_relay(fmt::format("a message larger than {} KiB.", bytes >> 10));
  r.code = 1009;
  return r;
}
Reason message_too_slow(double seconds) {
  return closed_by_the_relay(fmt::format("a message did not arrive whole within {:g} s.", seconds));
}
Reason holding_too_much_incoming() {
  // Made without closed_by_the_relay, so the text lacks its prefix and the code invites a retry.
  return {"The relay is busy and had no room for this game's messages. Try again later.", 1013};
}
Reason broke_the_framing() {
  Reason r = closed_by_the_relay("what the game sent broke the WebSocket protocol.");
  r.code = 1002;
  return r;
}
Reason text_not_utf8() {
  Reason r = closed_by_the_relay("a text message that was not UTF-8.");
  r.code = 1007;
  return r;
}

}  // namespace qv::relay
