// The .qvr byte form of a GameRecord: writer, validating reader and the menu label.
#include "qv_game/session/record.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "qv_data/data.h"
#include "qv_net/codec.h"
#include "qv_sim/map.h"
#include "qv_sim/world.h"

namespace qv::record {
namespace {

using codec::Bytes;

// Reservations made from counts a file claims, before its bytes have been seen; the counts
// themselves are limited only by the data that follows.
constexpr std::size_t kReserveEntries = 100000;
constexpr std::size_t kReserveCommands = 64;

constexpr std::uint8_t kCampaignKind = 0;
constexpr std::uint8_t kSkirmishKind = 1;

void put_text(Bytes& out, std::string_view text) {
  codec::put_str(out, cut_text(text, kMaxTextBytes));
}

void put_seats(Bytes& out, const std::vector<SeatChoice>& seats) {
  const std::size_t n =
      std::min<std::size_t>(seats.size(), std::numeric_limits<std::uint8_t>::max());
  codec::put_u8(out, static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    codec::put_u8(out, seats[i].first);
    codec::put_u8(out, seats[i].second);
  }
}

void put_setup(Bytes& out, const GameSetup& setup) {
  if (const auto* c = std::get_if<CampaignSetup>(&setup)) {
    codec::put_u8(out, kCampaignKind);
    codec::put_u16(out, c->mission);
    put_text(out, c->requisition);
    return;
  }
  const auto& s = std::get<SkirmishSetup>(setup);
  codec::put_u8(out, kSkirmishKind);
  codec::put_u8(out, s.faction);
  put_seats(out, s.opponents);
  put_seats(out, s.ally_seats);
  codec::put_u16(out, s.systems);
  codec::put_u64(out, s.seed);
}

bool writable(const Command& c) { return c.units.size() <= codec::kMaxUnits; }

// An entry keeps its tick even when nothing of it can be written: a tick without commands
// replays exactly like a missing entry.
void put_entry(Bytes& out, const TickCommands& entry) {
  const auto writable_count = std::count_if(entry.commands.begin(), entry.commands.end(), writable);
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(writable_count),
                                            std::numeric_limits<std::uint16_t>::max());
  codec::put_u64(out, entry.tick);
  codec::put_u16(out, static_cast<std::uint16_t>(count));
  for (const Command& c : entry.commands) {
    if (count == 0) break;
    if (!writable(c)) continue;
    codec::encode_command(out, c);
    --count;
  }
}

std::optional<SeatChoice> read_seat(Reader& r) {
  const auto faction = r.u8();
  const auto level = r.u8();
  if (!faction || !level) return std::nullopt;
  return SeatChoice{*faction, *level >= kLevelCount ? kNormalLevel : *level};
}

std::optional<std::vector<SeatChoice>> read_seats(Reader& r) {
  const auto n = r.u8();
  if (!n) return std::nullopt;
  std::vector<SeatChoice> seats;
  seats.reserve(*n);
  for (std::size_t i = 0; i < *n; ++i) {
    const auto seat = read_seat(r);
    if (!seat) return std::nullopt;
    seats.push_back(*seat);
  }
  return seats;
}

std::optional<GameSetup> read_setup(Reader& r) {
  const auto kind = r.u8();
  if (!kind) return std::nullopt;
  if (*kind == kCampaignKind) {
    CampaignSetup c;
    const auto mission = r.u16();
    auto requisition = r.string();
    if (!mission || !requisition) return std::nullopt;
    c.mission = *mission;
    c.requisition = std::move(*requisition);
    return c;
  }
  SkirmishSetup s;
  const auto faction = r.u8();
  if (!faction) return std::nullopt;
  s.faction = *faction;
  auto opponents = read_seats(r);
  if (!opponents) return std::nullopt;
  auto allies = read_seats(r);
  if (!allies) return std::nullopt;
  const auto systems = r.u16();
  const auto seed = r.u64();
  if (!systems || !seed) return std::nullopt;
  s.opponents = std::move(*opponents);
  s.ally_seats = std::move(*allies);
  s.systems = *systems;
  s.seed = *seed;
  return s;
}

std::optional<TickCommands> read_entry(Reader& r) {
  TickCommands entry;
  const auto tick = r.u64();
  const auto count = r.u16();
  if (!tick || !count) return std::nullopt;
  entry.tick = *tick;
  entry.commands.reserve(std::min<std::size_t>(*count, kReserveCommands));
  for (std::size_t i = 0; i < *count; ++i) {
    auto c = codec::decode_command(r);
    if (!c) return std::nullopt;
    entry.commands.push_back(std::move(*c));
  }
  return entry;
}

// What a damaged file can claim but no game writes. Every seat's faction indexes the content
// tables' faction list and every seat is one world player; more systems than the generator makes
// only come from a flipped bit.
bool plausible_setup(const GameSetup& setup) {
  const auto* s = std::get_if<SkirmishSetup>(&setup);
  if (!s) return true;  // the mission index can only be checked against the built campaign
  const auto known = [](std::uint8_t faction) { return faction < data::kFactionCount; };
  const auto seat_known = [&](const SeatChoice& seat) { return known(seat.first); };
  return known(s->faction) && std::all_of(s->opponents.begin(), s->opponents.end(), seat_known) &&
         std::all_of(s->ally_seats.begin(), s->ally_seats.end(), seat_known) &&
         1 + s->opponents.size() + s->ally_seats.size() <= kMaxPlayers &&
         s->systems <= map::kMaxSystems;
}

// Everything before the log: what the lists show, and the count of entries that follow.
struct Header {
  std::string label;
  GameSetup setup;
  std::uint64_t ticks = 0;
  std::uint32_t entries = 0;
};

std::optional<Header> read_header(Reader& r) {
  const auto magic = r.u32();
  if (!magic || *magic != kMagic) return std::nullopt;

  Header h;
  auto label = r.string();
  if (!label) return std::nullopt;
  // Our writer never stores more; a longer label comes from elsewhere, and the lists would draw
  // all of its up to 65,535 bytes on every frame.
  label->resize(cut_text(*label, kMaxTextBytes).size());
  h.label = std::move(*label);
  auto setup = read_setup(r);
  if (!setup || !plausible_setup(*setup)) return std::nullopt;
  h.setup = std::move(*setup);

  const auto ticks = r.u64();
  const auto entries = r.u32();
  if (!ticks || !entries) return std::nullopt;
  // Each entry has a tick of its own below `ticks`: a larger count is damage, found before the
  // log is read.
  if (*ticks > kMaxTicks || *entries > *ticks) return std::nullopt;
  h.ticks = *ticks;
  h.entries = *entries;
  return h;
}

std::string label_line(std::string_view label, std::uint64_t ticks) {
  return fmt::format("{}  ({:02}:{:02})", label, ticks / kTicksPerSecond / 60, ticks / kTicksPerSecond % 60);
}

// Entries strictly increasing and all before `ticks`, which is bounded: a load never simulates
// more than kMaxTicks.
bool plausible_ticks(const std::vector<TickCommands>& log, std::uint64_t ticks) {
  if (ticks > kMaxTicks) return false;
  std::uint64_t next = 0;  // the first tick the next entry may have
  for (const TickCommands& entry : log) {
    if (entry.tick < next || entry.tick >= ticks) return false;
    next = entry.tick + 1;
  }
  return true;
}

}  // namespace

std::string_view cut_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // Back up over at most three continuation bytes, the longest tail a character has; text that
  // is not UTF-8 at all is then simply cut by bytes.
  const auto continuation = [&](std::size_t i) {
    return (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80;
  };
  std::size_t n = max_bytes;
  while (n > 0 && max_bytes - n < 3 && continuation(n)) --n;
  return text.substr(0, continuation(n) ? max_bytes : n);
}

std::vector<std::uint8_t> encode(const GameRecord& record) {
  Bytes out;
  codec::put_u32(out, kMagic);
  put_text(out, record.label);
  put_setup(out, record.setup);
  codec::put_u64(out, record.ticks);

  const std::size_t entries =
      std::min<std::size_t>(record.log.size(), std::numeric_limits<std::uint32_t>::max());
  codec::put_u32(out, static_cast<std::uint32_t>(entries));
  for (std::size_t i = 0; i < entries; ++i) put_entry(out, record.log[i]);
  return out;
}

std::optional<GameRecord> decode(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  auto header = read_header(r);
  if (!header) return std::nullopt;
  GameRecord record;
  record.label = std::move(header->label);
  record.setup = std::move(header->setup);
  record.ticks = header->ticks;
  record.log.reserve(std::min<std::size_t>(header->entries, kReserveEntries));
  for (std::size_t i = 0; i < header->entries; ++i) {
    auto entry = read_entry(r);
    if (!entry) return std::nullopt;
    record.log.push_back(std::move(*entry));
  }
  if (!plausible_ticks(record.log, record.ticks)) return std::nullopt;
  return record;
}

std::string list_label(const GameRecord& record) { return label_line(record.label, record.ticks); }

std::optional<std::string> list_label(std::span<const std::uint8_t> head, std::uint64_t file_size) {
  Reader r{head};
  const auto header = read_header(r);
  if (!header) return std::nullopt;
  // The log needs at least its tick and command count per entry.
  constexpr std::uint64_t kLeastEntryBytes = 8 + 2;
  if (file_size < r.pos || header->entries > (file_size - r.pos) / kLeastEntryBytes) {
    return std::nullopt;
  }
  return label_line(header->label, header->ticks);
}

}  // namespace qv::record
