// Byte codec shared by the multiplayer protocol and the saved-game command logs: little-endian
// primitives, the bounds-guarded Reader, and the wire form of a Command.
//
// Everything a peer or a file hands us is hostile until decoded: every read checks the remaining
// length first and reports a short input as an absent value, never by touching memory beyond the
// bytes. Writers only append, so no length field is ever patched after the fact. The tags and field
// orders below are stored in replays and saved games: changing any of them breaks old files as well
// as old peers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_sim/command.h"

namespace qv {

// A cursor over received bytes. A failed read leaves `pos` where it was (except inside `string`,
// where the caller abandons the whole message anyway).
struct Reader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;

  std::optional<std::uint8_t> u8();
  // Any non-zero byte is true: we accept every byte a sloppy or hostile writer may send.
  std::optional<bool> boolean();
  std::optional<std::uint16_t> u16();
  std::optional<std::uint32_t> u32();  // i32 fields reinterpret the bit pattern
  std::optional<std::uint64_t> u64();  // i64 and Fixed fields reinterpret the bit pattern
  // A u16 byte count and that many bytes, decoded as UTF-8 with every invalid sequence replaced by
  // U+FFFD. Counts up to 65535 are accepted; only writers cut at kMaxStringBytes.
  std::optional<std::string> string();

  std::size_t remaining() const { return data.size() - pos; }
};

namespace codec {

using Bytes = std::vector<std::uint8_t>;

// Longest string written, in bytes. Cut by bytes, not characters: the reader repairs a split
// character as U+FFFD, which keeps the rule identical on every platform and in every file.
inline constexpr std::size_t kMaxStringBytes = 1000;
// Decoders reject a command naming more units than this; no selection the game makes is larger.
inline constexpr std::size_t kMaxUnits = 4000;
// A command list reserves at most this many entries before its bytes have been seen.
inline constexpr std::size_t kReserveCommands = 1000;
// Wire tags run 0..kMaxWireTag.
inline constexpr std::uint8_t kMaxWireTag = 22;

void put_u8(Bytes& out, std::uint8_t v);  // also bool (0 or 1) and every one-byte field
void put_u16(Bytes& out, std::uint16_t v);
void put_u32(Bytes& out, std::uint32_t v);  // also i32 by bit pattern
void put_u64(Bytes& out, std::uint64_t v);  // also i64 and Fixed by bit pattern
void put_str(Bytes& out, std::string_view text);

// The tag a kind travels under. Kinds 0-11 keep their CommandKind position; the later ones were
// renumbered when the wire format was fixed, so the two numberings must never be confused.
std::uint8_t wire_tag(const CommandKind& kind);

// One command: player, u16 unit count, units, wire tag, payload. Does not check the unit count:
// more than kMaxUnits units produce bytes that every decoder rejects.
void encode_command(Bytes& out, const Command& command);
// Absent on a short input, more than kMaxUnits units or an unknown tag.
std::optional<Command> decode_command(Reader& reader);
// A u16 count, then that many commands; the first bad command rejects the whole list.
std::optional<std::vector<Command>> decode_commands(Reader& reader);
// The u16 count and every command. Lists longer than 65535 are not representable; callers keep
// them far smaller.
void encode_commands(Bytes& out, std::span<const Command> commands);

}  // namespace codec
}  // namespace qv
