// The wire form of a Command: its tag numbering and each kind's payload, both directions.
#include <array>
#include <type_traits>
#include <utility>

#include "qv_net/codec.h"

namespace qv::codec {

namespace {

// CommandKind position -> wire tag, and its inverse. Replays and saved games store these numbers.
constexpr std::array<std::uint8_t, kCommandKindCount> kWireTag = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11,  // Move .. Surrender keep their position
    22,                                              // SetGroupHull
    12, 13, 14, 16, 17, 15, 18, 19, 20, 21,          // Leave .. Power
};

// Position 12 holds tag 22, so entry 22 of the result is 12. If two kinds shared a tag, the later
// one would overwrite the earlier.
constexpr std::array<std::uint8_t, kCommandKindCount> invert(
    const std::array<std::uint8_t, kCommandKindCount>& tags) {
  std::array<std::uint8_t, kCommandKindCount> kind{};
  for (std::size_t i = 0; i < tags.size(); ++i) kind[tags[i]] = static_cast<std::uint8_t>(i);
  return kind;
}
constexpr auto kKindOfTag = invert(kWireTag);

// Sends every kind through both tables and back. Were positions 3 and 5 both given tag 5, entry 5
// would end up as 5 and position 3 would fail the comparison.
constexpr bool is_bijection() {
  for (std::size_t i = 0; i < kCommandKindCount; ++i) {
    if (kWireTag[i] > kMaxWireTag || kKindOfTag[kWireTag[i]] != i) return false;
  }
  return true;
}
static_assert(is_bijection(), "every kind needs its own wire tag");
// Ties the highest tag to the number of kinds, so a tag that passes the limit check in
// decode_command is also a valid index into kKindOfTag. Adding a kind without raising kMaxWireTag
// stops the build.
static_assert(kMaxWireTag + 1 == kCommandKindCount);

// A default payload of the kind at variant position `index`.
template <std::size_t... I>
CommandKind make_kind(std::size_t index, std::index_sequence<I...>) {
  // The variant needs its alternative fixed at compile time, but a tag arrives at run time. This
  // table holds one maker per position and `index` selects among them, so it must be below the
  // number of kinds.
  static constexpr CommandKind (*makers[])() = {
      [] { return CommandKind{std::in_place_index<I>}; }...};
  return makers[index]();
}

void put_fixed(Bytes& out, Fixed v) { put_u64(out, static_cast<std::uint64_t>(v.raw)); }
void put_flag(Bytes& out, bool v) { put_u8(out, v ? 1 : 0); }
// Eight bytes, index before generation; the EntityId reader below relies on that order.
void put_id(Bytes& out, EntityId id) {
  put_u32(out, id.index);
  put_u32(out, id.generation);
}

// Readers into a field; false on a short input. Partly filled payloads never escape: the caller
// drops the command at the first false.
bool get(Reader& r, std::uint8_t& v) {
  // The type of the field picks the overload and so the number of bytes read, while the writers
  // name their width outright. Changing a payload field's type therefore means changing its
  // put_payload too, or the two directions drift apart.
  const auto x = r.u8();
  if (x) v = *x;
  return x.has_value();
}
bool get(Reader& r, bool& v) {
  // Any non-zero byte becomes true and put_flag writes only 0 or 1, so a decoded command encoded
  // again need not give the same bytes.
  const auto x = r.boolean();
  if (x) v = *x;
  return x.has_value();
}
bool get(Reader& r, std::uint16_t& v) {
  const auto x = r.u16();
  if (x) v = *x;
  return x.has_value();
}
bool get(Reader& r, std::int64_t& v) {
  const auto x = r.u64();
  if (x) v = static_cast<std::int64_t>(*x);
  return x.has_value();
}
bool get(Reader& r, Fixed& v) { return get(r, v.raw); }
bool get(Reader& r, EntityId& v) {
  const auto index = r.u32();
  const auto generation = r.u32();
  // `v` is assigned only when both halves arrived, so an id is never half updated.
  if (!index || !generation) return false;
  v = {*index, *generation};
  return true;
}

// Payloads, field by field in wire order. Only kinds without fields may fall through to the
// generic versions, so a payload struct that gains a field cannot silently travel empty.
template <typename P>
  requires std::is_empty_v<P>
void put_payload(Bytes&, const P&) {}
void put_payload(Bytes& o, const cmd::Move& p) {
  put_u16(o, p.system);
  put_fixed(o, p.x);
  put_fixed(o, p.y);
  put_flag(o, p.attack_move);
  put_flag(o, p.queue);
}
void put_payload(Bytes& o, const cmd::Attack& p) {
  put_id(o, p.target);
  put_flag(o, p.queue);
}
void put_payload(Bytes& o, const cmd::Build& p) {
  put_flag(o, p.queue);
  put_u16(o, p.def);
  put_u16(o, p.system);
  put_fixed(o, p.x);
  put_fixed(o, p.y);
  put_flag(o, p.in_orbit);
  // The two orbit bytes travel only when the flag just before them is set: 22 bytes for a
  // free-standing build, 24 in orbit. The flag has to come first, since the reader learns from it
  // whether they follow.
  if (p.in_orbit) {
    put_u8(o, p.body);
    put_u8(o, p.slot);
  }
}
void put_payload(Bytes& o, const cmd::Queue& p) { put_u16(o, p.def); }
void put_payload(Bytes& o, const cmd::SetRally& p) {
  put_u16(o, p.system);
  put_fixed(o, p.x);
  put_fixed(o, p.y);
}
void put_payload(Bytes& o, const cmd::Harvest& p) {
  put_u16(o, p.system);
  put_flag(o, p.field);
  put_u8(o, p.index);
}
void put_payload(Bytes& o, const cmd::Escort& p) { put_id(o, p.target); }
void put_payload(Bytes& o, const cmd::SetStance& p) { put_u8(o, p.stance); }
void put_payload(Bytes& o, const cmd::SetGroupHull& p) {
  put_u8(o, p.tag);
  put_u64(o, static_cast<std::uint64_t>(p.hull));
}
void put_payload(Bytes& o, const cmd::Research& p) { put_u8(o, p.kind); }
void put_payload(Bytes& o, const cmd::Assist& p) { put_id(o, p.target); }
void put_payload(Bytes& o, const cmd::SensorSweep& p) {
  put_u16(o, p.system);
  put_fixed(o, p.x);
  put_fixed(o, p.y);
}
void put_payload(Bytes& o, const cmd::Salvage& p) { put_id(o, p.target); }
void put_payload(Bytes& o, const cmd::CancelBuild& p) { put_id(o, p.target); }
void put_payload(Bytes& o, const cmd::Power& p) {
  put_u8(o, p.slot);
  put_u16(o, p.system);
  put_fixed(o, p.x);
  put_fixed(o, p.y);
}

template <typename P>
  requires std::is_empty_v<P>
bool get_payload(Reader&, P&) {
  return true;
}
bool get_payload(Reader& r, cmd::Move& p) {
  // && evaluates left to right and stops at the first failure, so the order of these calls is the
  // wire order and must match put_payload.
  return get(r, p.system) && get(r, p.x) && get(r, p.y) && get(r, p.attack_move) &&
         get(r, p.queue);
}
bool get_payload(Reader& r, cmd::Attack& p) { return get(r, p.target) && get(r, p.queue); }
bool get_payload(Reader& r, cmd::Build& p) {
  if (!(get(r, p.queue) && get(r, p.def) && get(r, p.system) && get(r, p.x) && get(r, p.y) &&
        get(r, p.in_orbit))) {
    return false;
  }
  // Outside an orbit nothing more is read, and body and slot keep the values make_kind gave them.
  return !p.in_orbit || (get(r, p.body) && get(r, p.slot));
}
bool get_payload(Reader& r, cmd::Queue& p) { return get(r, p.def); }
bool get_payload(Reader& r, cmd::SetRally& p) {
  return get(r, p.system) && get(r, p.x) && get(r, p.y);
}
bool get_payload(Reader& r, cmd::Harvest& p) {
  return get(r, p.system) && get(r, p.field) && get(r, p.index);
}
bool get_payload(Reader& r, cmd::Escort& p) { return get(r, p.target); }
bool get_payload(Reader& r, cmd::SetStance& p) { return get(r, p.stance); }
bool get_payload(Reader& r, cmd::SetGroupHull& p) { return get(r, p.tag) && get(r, p.hull); }
bool get_payload(Reader& r, cmd::Research& p) { return get(r, p.kind); }
bool get_payload(Reader& r, cmd::Assist& p) { return get(r, p.target); }
bool get_payload(Reader& r, cmd::SensorSweep& p) {
  return get(r, p.system) && get(r, p.x) && get(r, p.y);
}
bool get_payload(Reader& r, cmd::Salvage& p) { return get(r, p.target); }
bool get_payload(Reader& r, cmd::CancelBuild& p) { return get(r, p.target); }
bool get_payload(Reader& r, cmd::Power& p) {
  return get(r, p.slot) && get(r, p.system) && get(r, p.x) && get(r, p.y);
}

}  // namespace

std::uint8_t wire_tag(const CommandKind& kind) { return kWireTag[kind.index()]; }

// No length is stored for the command as a whole; its size follows from the unit count and the
// tag. A Move for two units takes 1 + 2 + 16 + 1 + 20 = 40 bytes.
void encode_command(Bytes& out, const Command& command) {
  put_u8(out, command.player);
  put_u16(out, static_cast<std::uint16_t>(command.units.size()));
  for (const EntityId id : command.units) put_id(out, id);
  put_u8(out, wire_tag(command.kind));
  // The overload is chosen at compile time for each alternative, so a new kind with fields does
  // not build until it has its own put_payload.
  std::visit([&](const auto& payload) { put_payload(out, payload); }, command.kind);
}

void encode_commands(Bytes& out, std::span<const Command> commands) {
  put_u16(out, static_cast<std::uint16_t>(commands.size()));
  for (const Command& c : commands) encode_command(out, c);
}

std::optional<Command> decode_command(Reader& reader) {
  Command c;
  const auto player = reader.u8();
  const auto count = reader.u16();
  // The limit is checked before the reserve below, so a large claimed count costs no memory.
  if (!player || !count || *count > kMaxUnits) return std::nullopt;
  c.player = *player;
  // Bounded by kMaxUnits, so at most 32 KB whatever the sender claims.
  c.units.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    EntityId id;
    if (!get(reader, id)) return std::nullopt;
    c.units.push_back(id);
  }
  const auto tag = reader.u8();
  // This must precede the table lookup, which does no bounds check of its own.
  if (!tag || *tag > kMaxWireTag) return std::nullopt;
  // Creates the right alternative first, so that the visit below picks the matching get_payload.
  // Tag 15, for example, maps back to position 18 and tag 22 to position 12.
  c.kind = make_kind(kKindOfTag[*tag], std::make_index_sequence<kCommandKindCount>{});
  const bool ok = std::visit([&](auto& payload) { return get_payload(reader, payload); }, c.kind);
  if (!ok) return std::nullopt;
  return c;
}

std::optional<std::vector<Command>> decode_commands(Reader& reader) {
  const auto count = reader.u16();
  if (!count) return std::nullopt;
  std::vector<Command> commands;
  // A count of 65535 reserves only 1000 entries; beyond that the vector grows as commands are
  // actually decoded.
  commands.reserve(std::min<std::size_t>(*count, kReserveCommands));
  for (std::size_t i = 0; i < *count; ++i) {
    auto c = decode_command(reader);
    // Commands carry no length, so there is no way to skip a bad one and find the start of the
    // next.
    if (!c) return std::nullopt;
    commands.push_back(std::move(*c));
  }
  // A count of 0 gives an empty list rather than an absent one. Bytes after the last command stay
  // unread in the reader.
  return commands;
}

}  // namespace qv::codec
