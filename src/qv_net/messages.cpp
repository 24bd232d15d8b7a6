// The relay protocol's messages, both directions: tags, field order and what decoders accept.
#include "qv_net/messages.h"

#include <type_traits>
#include <utility>

namespace qv::codec {

namespace {

// Message tags are variant positions; a variant that gains an alternative changes the wire.
static_assert(std::variant_size_v<ClientMsg> == 11);
// Only the count is checked, so the order has to be kept by hand: swapping Turn and Desync would
// still compile, yet trade tags 4 and 5 on the wire.
static_assert(std::variant_size_v<RelayMsg> == 7);

// A level byte outside the table reads as "Normal".
std::uint8_t ai_level_of(std::uint8_t byte) { return byte < kAiLevelCount ? byte : 1; }

// Must keep the field order of decode_settings. The signed seed travels as its 64-bit pattern and
// is cast back there, so -1 goes out as 64 one bits and returns as -1.
void put_settings(Bytes& out, const GameSettings& s) {
  put_u8(out, s.systems);
  put_u64(out, static_cast<std::uint64_t>(s.seed));
  put_u16(out, s.command_limit);
}

// The list is checked before its first byte is written. A refusal passes up through put_fields to
// `encode`, which reports it to the caller.
bool put_command_list(Bytes& out, std::span<const Command> commands) {
  if (!fits_wire(commands)) return false;
  encode_commands(out, commands);
  return true;
}

// The message of tag `index` with default fields, or nothing for an unknown tag.
template <typename V, std::size_t I = 0>
std::optional<V> default_of(std::size_t index) {
  // Walks the alternatives at compile time and compares each position with the runtime tag: for
  // RelayMsg, 4 stops at Turn, while 7 runs past the last one and gives nothing. `if constexpr` is
  // needed because in_place_index past the end would not compile.
  if constexpr (I < std::variant_size_v<V>) {
    if (index == I) return V{std::in_place_index<I>};
    return default_of<V, I + 1>(index);
  } else {
    return std::nullopt;
  }
}

// Field writers and readers per message. Messages without fields use the generic ones.
template <typename M>
  requires std::is_empty_v<M>
bool put_fields(Bytes&, const M&) {
  // The tag alone is the message: a StartGame is the single byte 6.
  return true;
}
template <typename M>
  requires std::is_empty_v<M>
bool get_fields(Reader&, M&) {
  return true;
}

bool put_fields(Bytes& o, const client_msg::Hello& m) {
  put_u32(o, m.version);
  put_str(o, m.name);
  return true;
}
bool get_fields(Reader& r, client_msg::Hello& m) {
  const auto version = r.u32();
  if (!version) return false;
  auto name = r.string();
  if (!name) return false;
  // Assigned only after both reads succeeded; the braces follow the struct's declaration order, so
  // reordering its members would change what lands where.
  m = {*version, std::move(*name)};
  return true;
}
bool put_fields(Bytes& o, const client_msg::JoinRoom& m) {
  put_str(o, m.code);
  return true;
}
bool get_fields(Reader& r, client_msg::JoinRoom& m) {
  auto code = r.string();
  if (code) m.code = std::move(*code);
  return code.has_value();
}
bool put_fields(Bytes& o, const client_msg::SetSeat& m) {
  put_u8(o, m.faction);
  put_u8(o, m.team);
  put_u8(o, m.ready ? 1 : 0);
  return true;
}
bool get_fields(Reader& r, client_msg::SetSeat& m) {
  const auto faction = r.u8();
  const auto team = r.u8();
  const auto ready = r.boolean();
  if (!faction || !team || !ready) return false;
  m = {*faction, *team, *ready};
  return true;
}
bool put_fields(Bytes& o, const client_msg::SetAiSeat& m) {
  put_u8(o, m.index);
  put_u8(o, m.faction);
  put_u8(o, m.team);
  put_u8(o, m.level);
  return true;
}
bool get_fields(Reader& r, client_msg::SetAiSeat& m) {
  const auto index = r.u8();
  const auto faction = r.u8();
  const auto team = r.u8();
  const auto level = r.u8();
  if (!index || !faction || !team || !level) return false;
  // A level of 9 becomes 1 here, but the faction is kept as sent, since 255 is a request to remove
  // the seat.
  m = {*index, *faction, *team, ai_level_of(*level)};
  return true;
}
bool put_fields(Bytes& o, const client_msg::SetSettings& m) {
  put_settings(o, m.settings);
  return true;
}
bool get_fields(Reader& r, client_msg::SetSettings& m) {
  auto s = decode_settings(r);
  if (s) m.settings = *s;
  return s.has_value();
}
bool put_fields(Bytes& o, const client_msg::Commands& m) {
  // Commands, Turn, RoomState and GameStart are the messages whose writers can refuse; the others
  // put their fields and return true.
  return put_command_list(o, m.commands);
}
bool get_fields(Reader& r, client_msg::Commands& m) {
  auto list = decode_commands(r);
  if (list) m.commands = std::move(*list);
  return list.has_value();
}
bool put_fields(Bytes& o, const client_msg::Checksum& m) {
  put_u32(o, m.check);
  put_u64(o, m.hash);
  return true;
}
bool get_fields(Reader& r, client_msg::Checksum& m) {
  const auto check = r.u32();
  const auto hash = r.u64();
  if (!check || !hash) return false;
  m = {*check, *hash};
  return true;
}
bool put_fields(Bytes& o, const client_msg::Chat& m) {
  put_str(o, m.text);
  return true;
}
bool get_fields(Reader& r, client_msg::Chat& m) {
  auto text = r.string();
  if (text) m.text = std::move(*text);
  return text.has_value();
}

bool put_fields(Bytes& o, const relay_msg::Welcome& m) {
  // Ids are signed in memory and u32 on the wire; the cast keeps the bits, and the reader's cast
  // back restores a negative id.
  put_u32(o, static_cast<std::uint32_t>(m.client_id));
  return true;
}
bool get_fields(Reader& r, relay_msg::Welcome& m) {
  const auto id = r.u32();
  if (id) m.client_id = static_cast<std::int32_t>(*id);
  return id.has_value();
}
bool put_fields(Bytes& o, const relay_msg::RoomState& m) {
  put_str(o, m.code);
  put_u32(o, static_cast<std::uint32_t>(m.host));
  // A refusal here comes after the code and host were written, so `out` is left holding part of a
  // message.
  if (!encode_players(o, m.players)) return false;
  put_settings(o, m.settings);
  return true;
}
// Reads in the writer's order and stops at the first field that is missing, because each later
// field starts where the one before it ended.
bool get_fields(Reader& r, relay_msg::RoomState& m) {
  auto code = r.string();
  if (!code) return false;
  const auto host = r.u32();
  if (!host) return false;
  auto players = decode_players(r);
  if (!players) return false;
  const auto settings = decode_settings(r);
  if (!settings) return false;
  m = {std::move(*code), static_cast<std::int32_t>(*host), std::move(*players), *settings};
  return true;
}
bool put_fields(Bytes& o, const relay_msg::Error& m) {
  put_str(o, m.text);
  return true;
}
bool get_fields(Reader& r, relay_msg::Error& m) {
  auto text = r.string();
  if (text) m.text = std::move(*text);
  return text.has_value();
}
bool put_fields(Bytes& o, const relay_msg::GameStart& m) {
  if (!encode_players(o, m.players)) return false;
  put_settings(o, m.settings);
  put_u8(o, m.slot);
  return true;
}
bool get_fields(Reader& r, relay_msg::GameStart& m) {
  auto players = decode_players(r);
  if (!players) return false;
  const auto settings = decode_settings(r);
  if (!settings) return false;
  const auto slot = r.u8();
  if (!slot) return false;
  // The slot is not compared with the player count here; valid_game_start does that in the client
  // before the match uses it as an index.
  m = {std::move(*players), *settings, *slot};
  return true;
}
bool put_fields(Bytes& o, const relay_msg::Turn& m) {
  put_u32(o, m.turn);
  return put_command_list(o, m.commands);
}
bool get_fields(Reader& r, relay_msg::Turn& m) {
  const auto turn = r.u32();
  if (!turn) return false;
  auto list = decode_commands(r);
  if (!list) return false;
  m = {*turn, std::move(*list)};
  return true;
}
bool put_fields(Bytes& o, const relay_msg::Desync& m) {
  put_u32(o, m.turn);
  return true;
}
bool get_fields(Reader& r, relay_msg::Desync& m) {
  const auto check = r.u32();
  if (check) m.turn = *check;
  return check.has_value();
}
bool put_fields(Bytes& o, const relay_msg::Chat& m) {
  put_str(o, m.name);
  put_str(o, m.text);
  return true;
}
bool get_fields(Reader& r, relay_msg::Chat& m) {
  auto name = r.string();
  if (!name) return false;
  auto text = r.string();
  if (!text) return false;
  m = {std::move(*name), std::move(*text)};
  return true;
}

// Writes the tag, then lets std::visit pick the put_fields overload for the alternative held. On
// false `out` is a partial message and must not be sent.
template <typename V>
bool encode(const V& msg, Bytes& out) {
  out.clear();
  put_u8(out, static_cast<std::uint8_t>(msg.index()));
  return std::visit([&](const auto& m) { return put_fields(out, m); }, msg);
}

// Same encoding into a buffer of its own; a refused message's partial bytes are dropped with it.
template <typename V>
std::optional<Bytes> encode(const V& msg) {
  Bytes out;
  if (!encode(msg, out)) return std::nullopt;
  return out;
}

template <typename V>
std::optional<V> decode(std::span<const std::uint8_t> bytes) {
  // Without this check an empty message would read its tag past the end of the span.
  if (bytes.empty()) return std::nullopt;
  std::optional<V> msg = default_of<V>(bytes[0]);
  if (!msg) return std::nullopt;
  // Starts at 1 to skip the tag, which default_of has already used to choose the alternative that
  // get_fields now fills in place.
  Reader r{bytes, 1};
  const bool ok = std::visit([&](auto& m) { return get_fields(r, m); }, *msg);
  if (!ok) return std::nullopt;
  return msg;
}

}  // namespace

// An empty list passes, as does one of exactly 65,535 commands. NetClient::send drops commands
// with too many units and splits longer lists beforehand, so its messages meet these limits.
bool fits_wire(std::span<const Command> commands) {
  if (commands.size() > kMaxListCommands) return false;
  for (const Command& c : commands) {
    if (c.units.size() > kMaxUnits) return false;
  }
  return true;
}

// Measures by really encoding, so the result follows encode_command if the format changes. The
// scratch buffer is per thread: callers on different threads do not share it, and its block is
// reused between calls.
std::size_t wire_size(const Command& command) {
  thread_local Bytes scratch;
  scratch.clear();
  encode_command(scratch, command);
  return scratch.size();
}

std::size_t held_bytes(const Command& command) {
  // The allocator adds a header to every block and rounds it to 16 bytes; the containers' own
  // blocks are large enough that their overhead per command is nothing to speak of.
  const std::size_t units = command.units.capacity() * sizeof(EntityId);
  // Counts capacity, not size, since the spare room is held too. A 40-byte units block gives (40 +
  // 23) / 16 * 16 = 48, a 41-byte one 64; without a block nothing is added.
  return sizeof(Command) + (units == 0 ? 0 : (units + 8 + 15) / 16 * 16);
}

bool encode_players(Bytes& out, std::span<const LobbyPlayer> players) {
  // The count is one byte: 256 players would be written as 0 with 256 entries behind it.
  if (players.size() > 255) return false;
  put_u8(out, static_cast<std::uint8_t>(players.size()));
  for (const LobbyPlayer& p : players) {
    put_u8(out, p.slot);
    put_str(out, p.name);
    put_u8(out, p.faction);
    put_u8(out, p.team);
    // A computer seat is a 1 and its level; a player's seat is a lone 0, so kNoAiLevel itself is
    // not sent and entries differ in length by a byte.
    if (p.computer()) {
      put_u8(out, 1);
      put_u8(out, p.ai_level);
    } else {
      put_u8(out, 0);
    }
    put_u8(out, p.ready ? 1 : 0);
    put_u32(out, static_cast<std::uint32_t>(p.client_id));
  }
  return true;
}

// A count of 0 gives an empty list, which is not a failure. One entry cut short discards the whole
// list.
std::optional<std::vector<LobbyPlayer>> decode_players(Reader& reader) {
  const auto count = reader.u8();
  if (!count) return std::nullopt;
  std::vector<LobbyPlayer> players;
  // The count is a u8, so a message can make this reserve at most 255 entries, however few follow.
  players.reserve(*count);
  for (unsigned i = 0; i < *count; ++i) {
    LobbyPlayer p;
    const auto slot = reader.u8();
    auto name = reader.string();
    if (!slot || !name) return std::nullopt;
    const auto faction = reader.u8();
    const auto team = reader.u8();
    const auto computer = reader.u8();
    if (!faction || !team || !computer) return std::nullopt;
    // Any nonzero flag means a computer seat. For 0 no level byte is read and ai_level stays at
    // its default, kNoAiLevel.
    if (*computer != 0) {
      const auto level = reader.u8();
      if (!level) return std::nullopt;
      // Since 255 also turns into 1, a seat flagged as a computer cannot decode into one that
      // computer() calls a player's.
      p.ai_level = ai_level_of(*level);
    }
    const auto ready = reader.boolean();
    const auto id = reader.u32();
    if (!ready || !id) return std::nullopt;
    // Taken as sent, even if it differs from `i`; the client's valid_players is what requires the
    // two to match.
    p.slot = *slot;
    p.name = std::move(*name);
    p.faction = *faction;
    p.team = *team;
    p.ready = *ready;
    p.client_id = static_cast<std::int32_t>(*id);
    players.push_back(std::move(p));
  }
  return players;
}

// Fails only when a field is missing; the values themselves are not range-checked.
std::optional<GameSettings> decode_settings(Reader& reader) {
  const auto systems = reader.u8();
  const auto seed = reader.u64();
  const auto limit = reader.u16();
  if (!systems || !seed || !limit) return std::nullopt;
  return GameSettings{*systems, static_cast<std::int64_t>(*seed), *limit};
}

// The two directions number their tags separately: byte 0 is a Hello from a client but a Welcome
// from the relay, so each message must go to the decoder of its own direction.
std::optional<Bytes> encode_client_msg(const ClientMsg& msg) { return encode(msg); }
std::optional<ClientMsg> decode_client_msg(std::span<const std::uint8_t> bytes) {
  return decode<ClientMsg>(bytes);
}
std::optional<Bytes> encode_relay_msg(const RelayMsg& msg) { return encode(msg); }
// `out` is cleared even when the message is then refused, so its earlier contents are lost either
// way.
bool encode_relay_msg(const RelayMsg& msg, Bytes& out) { return encode(msg, out); }
std::optional<RelayMsg> decode_relay_msg(std::span<const std::uint8_t> bytes) {
  return decode<RelayMsg>(bytes);
}

}  // namespace qv::codec
