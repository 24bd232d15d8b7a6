// Byte form of the relay protocol: one binary WebSocket message each, the tag in the first byte.
//
// Decoders take the bytes of exactly one message and return nothing for anything they cannot read
// whole; what they read is taken as sent (the relay clamps what it stores, the client checks a
// GameStart before it indexes anything). Encoders refuse what the wire cannot carry (a command
// list longer than 65,535 entries, a command with more than kMaxUnits units, more than 255 lobby
// players) instead of writing bytes that would be cut or rejected at the other end.
#pragma once

#include <optional>
#include <span>

#include "qv_net/codec.h"
#include "qv_net/link.h"

namespace qv::codec {

inline constexpr std::size_t kMaxListCommands = 65535;

std::optional<Bytes> encode_client_msg(const ClientMsg& msg);
std::optional<ClientMsg> decode_client_msg(std::span<const std::uint8_t> bytes);
std::optional<Bytes> encode_relay_msg(const RelayMsg& msg);
// The same into `out`, emptied first and its block kept: a relay encoding a message of the same
// kind again and again allocates nothing once the block is large enough. False as above.
bool encode_relay_msg(const RelayMsg& msg, Bytes& out);
std::optional<RelayMsg> decode_relay_msg(std::span<const std::uint8_t> bytes);

// The lobby player list: a u8 count, then each entry.
bool encode_players(Bytes& out, std::span<const LobbyPlayer> players);
std::optional<std::vector<LobbyPlayer>> decode_players(Reader& reader);
std::optional<GameSettings> decode_settings(Reader& reader);

// Whether a command list travels as it is: at most 65,535 commands of at most kMaxUnits units.
bool fits_wire(std::span<const Command> commands);
// The encoded size of one command, for byte budgets.
std::size_t wire_size(const Command& command);
// The memory one decoded command holds, for memory budgets: a 4-byte Stop is a 64-byte Command.
std::size_t held_bytes(const Command& command);

}  // namespace qv::codec
