// What the relay tells a WebSocket client it closes: why, as an Error and then a close frame that
// says it again, encoded here as the raw bytes a server sends.
//
// The relay writes them to the socket itself, in one send that does not wait, and then lets the
// connection go: waiting for the client to answer the close would hold a descriptor for as long as
// the client likes, and a crowd that never answers would spend every spare one. Beast's writer is
// never cut into: a goodbye goes out only between its frames (server.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::relay {

// Why the relay ends a client, in the words the game shows the player, and the close frame's code
// (RFC 6455: 1002 protocol error, 1007 bad data, 1008 policy, 1009 too big, 1013 try again later).
struct Reason {
  std::string text;
  std::uint16_t code = 1008;
};

// The frames that tell a client why it is closed: an Error with the reason unless the rooms have
// queued one already, then a close frame with the code and the reason (cut to the 123 bytes a
// close frame holds, at a character's start).
std::string goodbye_frames(const Reason& reason, bool error_queued);

// The words of every close the relay makes.
Reason relay_full();
// A seat in a lobby or a match beyond its address's household share, closed for a newcomer.
Reason seat_made_room();
Reason too_many_from_one_network();
Reason sent_too_fast();
Reason no_hello(double seconds);
Reason idle_outside_a_game(double seconds);
Reason behind_in_reading();
Reason message_too_large(std::size_t bytes);
Reason message_too_slow(double seconds);
// Closed for holding the most of messages still arriving when the relay had no more room for
// them: the relay was short of room, not the client at fault.
Reason holding_too_much_incoming();
Reason broke_the_framing();
Reason text_not_utf8();

}  // namespace qv::relay
