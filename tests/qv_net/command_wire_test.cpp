// Command wire format: tag numbering, field order, round trips at the extremes and hostile bytes.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "qv_net/codec.h"
#include "qv_sim/pcg32.h"

namespace qv {
namespace {

using codec::Bytes;

// Pins the byte layout of player commands and how the decoder treats damaged input. A command is
// one player byte, a 16-bit unit count, eight bytes per unit, a tag byte and then a payload that
// depends on the kind; a list puts a 16-bit command count in front. The tests send commands
// through the encoder and back, compare exact bytes, and then feed in truncated, altered and
// random buffers. Decoding is all or nothing: a command or list that cannot be read in full comes
// back absent.
constexpr auto kMaxU32 = std::numeric_limits<std::uint32_t>::max();
constexpr auto kMinI64 = std::numeric_limits<std::int64_t>::min();
constexpr auto kMaxI64 = std::numeric_limits<std::int64_t>::max();
const Fixed kLow = Fixed::from_raw(kMinI64);
const Fixed kHigh = Fixed::from_raw(kMaxI64);
constexpr EntityId kFarId{kMaxU32, kMaxU32};

Bytes encode(const Command& c) {
  Bytes b;
  codec::encode_command(b, c);
  return b;
}

// The reader and its position are dropped here, so trailing bytes go unnoticed; tests that care
// about the bytes consumed make their own Reader.
std::optional<Command> decode(const Bytes& b) {
  Reader r{b, 0};
  return codec::decode_command(r);
}

// Taking a span lets the truncation test pass prefixes without copying, with the reader's bound
// exactly at the cut.
std::optional<std::vector<Command>> decode_list(std::span<const std::uint8_t> b) {
  Reader r{b, 0};
  return codec::decode_commands(r);
}

// Units come last here but first in Command, so that most tests can leave them out and get a
// four-byte header.
Command with(CommandKind kind, std::uint8_t player = 255, std::vector<EntityId> units = {}) {
  return Command{std::move(units), std::move(kind), player};
}

// One command of every kind, each field at an extreme of its range.
std::vector<Command> every_kind_at_extremes() {
  const std::vector<EntityId> units = {kFarId, {0, 0}, {7, 1}};
  // A new kind must be added here as well, or the count of distinct kinds in the round-trip test
  // falls short.
  std::vector<Command> all = {
      with(cmd::Move{true, true, 65535, kLow, kHigh}, 255, units),
      with(cmd::Attack{true, kFarId}),
      with(cmd::Stop{}, 0, units),
      with(cmd::Hold{}),
      with(cmd::Build{true, 255, 255, true, 65535, 65535, kHigh, kLow}),
      with(cmd::Queue{65535}),
      with(cmd::CancelQueue{}),
      with(cmd::SetRally{65535, kHigh, kLow}),
      with(cmd::Harvest{65535, true, 255}),
      with(cmd::Escort{kFarId}),
      with(cmd::SetStance{255}),
      with(cmd::Surrender{}),
      with(cmd::SetGroupHull{255, kMinI64}),
      with(cmd::Leave{}),
      with(cmd::Research{255}),
      with(cmd::Ability{}),
      with(cmd::Assist{kFarId}),
      with(cmd::SensorSweep{65535, kLow, kHigh}),
      with(cmd::Admiral{}),
      with(cmd::Salvage{kFarId}),
      with(cmd::CancelBuild{kFarId}),
      with(cmd::CancelResearch{}),
      with(cmd::Power{255, 65535, kHigh, kLow}),
  };
  // The same at the other end: zero, false, and the opposite coordinate signs.
  all.push_back(with(cmd::Move{false, false, 0, kHigh, kLow}, 0));
  // Body and slot must be 0 while the orbit flag is false, because they are not sent then and
  // other values would not survive the round trip.
  all.push_back(with(cmd::Build{false, 0, 0, false, 0, 0, Fixed{}, Fixed{-1}}, 0));
  all.push_back(with(cmd::SetGroupHull{0, kMaxI64}, 0));
  all.push_back(with(cmd::Harvest{0, false, 0}, 0));
  return all;
}

TEST(CommandWire, EveryKindRoundTripsAtItsExtremes) {
  std::set<std::size_t> kinds;
  for (const Command& c : every_kind_at_extremes()) {
    kinds.insert(c.kind.index());
    const Bytes b = encode(c);
    Reader r{b, 0};
    const auto back = codec::decode_command(r);
    ASSERT_TRUE(back) << "kind " << c.kind.index();
    EXPECT_EQ(*back, c) << "kind " << c.kind.index();
    // A decoder that stops early or reads too far would corrupt the next command in a list, even
    // if this one compares equal.
    EXPECT_EQ(r.pos, b.size()) << "kind " << c.kind.index();
  }
  EXPECT_EQ(kinds.size(), kCommandKindCount);
}

// Wire tag and payload size of every kind, by its position in CommandKind.
TEST(CommandWire, TagsAndPayloadSizes) {
  // Tags do not follow the order of the variant: SetGroupHull is at index 12 with tag 22, and
  // Leave after it has tag 12. Deriving the tag from index() would therefore change the wire
  // format.
  const struct {
    CommandKind kind;
    std::uint8_t tag;
    std::size_t payload;
  } table[] = {
      {cmd::Move{}, 0, 20},          {cmd::Attack{}, 1, 9},
      {cmd::Stop{}, 2, 0},           {cmd::Hold{}, 3, 0},
      {cmd::Build{}, 4, 22},         {cmd::Queue{}, 5, 2},
      {cmd::CancelQueue{}, 6, 0},    {cmd::SetRally{}, 7, 18},
      {cmd::Harvest{}, 8, 4},        {cmd::Escort{}, 9, 8},
      {cmd::SetStance{}, 10, 1},     {cmd::Surrender{}, 11, 0},
      {cmd::SetGroupHull{}, 22, 9},  {cmd::Leave{}, 12, 0},
      {cmd::Research{}, 13, 1},      {cmd::Ability{}, 14, 0},
      {cmd::Assist{}, 16, 8},        {cmd::SensorSweep{}, 17, 18},
      {cmd::Admiral{}, 15, 0},       {cmd::Salvage{}, 18, 8},
      {cmd::CancelBuild{}, 19, 8},   {cmd::CancelResearch{}, 20, 0},
      {cmd::Power{}, 21, 19},
  };
  static_assert(std::size(table) == kCommandKindCount);
  for (std::size_t i = 0; i < std::size(table); ++i) {
    ASSERT_EQ(table[i].kind.index(), i) << "table out of CommandKind order";
    const Bytes b = encode(with(table[i].kind, 3));
    // Without units the header is player, two count bytes and tag, which puts the tag at offset 3.
    ASSERT_EQ(b.size(), 4 + table[i].payload) << "kind " << i;
    EXPECT_EQ(b[3], table[i].tag) << "kind " << i;
    EXPECT_EQ(codec::wire_tag(table[i].kind), table[i].tag);
  }
  cmd::Build orbit;
  orbit.in_orbit = true;
  // The set flag adds one byte each for body and slot: 22 becomes 24.
  EXPECT_EQ(encode(with(orbit)).size(), 4u + 24u);
}

TEST(CommandWire, StopAndLeaveBytes) {
  // The tag follows the units: 3 bytes, two units of 8, then 0x02, 20 bytes in all. Integers are
  // little-endian.
  EXPECT_EQ(encode(with(cmd::Stop{}, 2, {{5, 1}, {9, 3}})),
            (Bytes{0x02, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                   0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02}));
  EXPECT_EQ(encode(with(cmd::Leave{}, 1)), (Bytes{0x01, 0x00, 0x00, 0x0C}));
}

// Field order inside the payloads, with a distinct value in every field.
TEST(CommandWire, PayloadFieldOrder) {
  // Eight different bytes expose a swapped byte order, and the negative y shows that the sign is
  // carried as two's complement.
  const Fixed x = Fixed::from_raw(0x0807060504030201);
  const Fixed y = Fixed::from_raw(-2);  // FE FF .. FF
  const Bytes X = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes Y = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Wire order differs from member order: the Move flags are declared first but sent last, and
  // Attack sends its target before its flag. Reordering either side alone breaks these rows.
  const struct {
    CommandKind kind;
    Bytes payload;
  } cases[] = {
      {cmd::Move{true, false, 0x0A0B, x, y}, cat({{0x0B, 0x0A}, X, Y, {1, 0}})},
      {cmd::Attack{true, {0x11223344, 5}}, {0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0, 1}},
      {cmd::Build{true, 7, 9, true, 0x0102, 0x0304, x, y},
       cat({{1, 0x02, 0x01, 0x04, 0x03}, X, Y, {1, 7, 9}})},
      {cmd::Harvest{0x0506, true, 42}, {0x06, 0x05, 1, 42}},
      {cmd::SetGroupHull{6, -2}, cat({{6}, Y})},
      {cmd::SetRally{0x0102, x, y}, cat({{0x02, 0x01}, X, Y})},
      {cmd::Power{3, 0x0102, x, y}, cat({{3, 0x02, 0x01}, X, Y})},
      {cmd::Salvage{{1, 2}}, {1, 0, 0, 0, 2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Bytes b = encode(with(c.kind, 0));
    ASSERT_GE(b.size(), 4u);
    // Skipping four bytes is right only because these commands carry no units.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), c.payload) << "kind " << c.kind.index();
  }
}

TEST(CommandWire, UnitCountLimit) {
  // 4000 is the largest accepted unit count; one more makes the decoder refuse the command.
  Command c = with(cmd::Stop{}, 1, std::vector<EntityId>(4000, EntityId{3, 4}));
  const auto back = decode(encode(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->units.size(), 4000u);

  c.units.push_back({3, 4});
  EXPECT_FALSE(decode(encode(c)));
  Bytes list;
  codec::encode_commands(list, std::vector<Command>{with(cmd::Hold{}), c});
  // One refused command discards the whole list, including the valid Hold in front of it.
  EXPECT_FALSE(decode_list(list));
}

TEST(CommandWire, UnknownTagsAreRejected) {
  for (std::uint8_t tag : {23, 24, 128, 255}) {
    EXPECT_FALSE(decode(Bytes{0, 0, 0, tag})) << int{tag};
  }
}

// Flags accept any non-zero byte; Build's orbit bytes exist only behind a set flag.
TEST(CommandWire, FlagsAndTheOptionalOrbitBytes) {
  Bytes move = encode(with(cmd::Move{}, 0));
  // Four header bytes, then a 16-bit field and two 64-bit coordinates, put the first flag at
  // offset 22.
  move[4 + 18] = 7;  // attack-move
  const auto m = decode(move);
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::get<cmd::Move>(m->kind).attack_move);
  EXPECT_FALSE(std::get<cmd::Move>(m->kind).queue);

  Bytes build = encode(with(cmd::Build{}, 0));
  ASSERT_EQ(build.size(), 4u + 22u);
  const auto flat = decode(build);
  ASSERT_TRUE(flat);
  EXPECT_EQ(std::get<cmd::Build>(flat->kind), cmd::Build{});

  // With the flag clear nothing follows it, so it is the last byte of the buffer.
  build.back() = 2;  // orbit flag set: two more bytes are now required
  EXPECT_FALSE(decode(build));
  build.push_back(4);
  build.push_back(6);
  const auto orbit = decode(build);
  ASSERT_TRUE(orbit);
  // The two appended bytes are read in order, body first and then slot.
  const auto& p = std::get<cmd::Build>(orbit->kind);
  EXPECT_TRUE(p.in_orbit);
  EXPECT_EQ(p.body, 4);
  EXPECT_EQ(p.slot, 6);
}

// Every proper prefix of a command, and of a list, is rejected; trailing bytes are left alone.
TEST(CommandWire, TruncatedInputAtEveryLength) {
  const auto all = every_kind_at_extremes();
  for (const Command& c : all) {
    const Bytes b = encode(c);
    // The loop stops before the full size, the one length that must decode.
    for (std::size_t len = 0; len < b.size(); ++len) {
      Reader r{std::span(b).first(len), 0};
      EXPECT_FALSE(codec::decode_command(r)) << "kind " << c.kind.index() << " len " << len;
    }
  }
  Bytes list;
  codec::encode_commands(list, all);
  // A cut exactly between two commands fails too, because the leading count still promises the
  // rest.
  for (std::size_t len = 0; len < list.size(); ++len) {
    EXPECT_FALSE(decode_list(std::span(list).first(len))) << len;
  }
  // The length is noted before the extra bytes go in, so the final check shows that the reader
  // stops at the end of the list.
  const std::size_t whole = list.size();
  list.insert(list.end(), {0xDE, 0xAD});
  Reader r{list, 0};
  const auto back = codec::decode_commands(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  EXPECT_EQ(r.pos, whole);
}

TEST(CommandWire, ListCounts) {
  Bytes three;
  // The count promises three commands but only two follow.
  codec::put_u16(three, 3);
  codec::encode_command(three, with(cmd::Stop{}, 0));
  codec::encode_command(three, with(cmd::Hold{}, 1));
  EXPECT_FALSE(decode_list(three));

  std::vector<Command> many;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    // Each command differs in its queue value and unit, so a lost, repeated or reordered entry
    // shows up in the comparison.
    many.push_back(with(cmd::Queue{static_cast<std::uint16_t>(i)}, i % 8, {{i, 1}}));
  }
  Bytes b;
  codec::encode_commands(b, many);
  const auto back = decode_list(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, many);

  Bytes empty;
  codec::put_u16(empty, 0);
  // A count of zero gives a present but empty list, which is not the same as a refused one.
  const auto none = decode_list(empty);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// Seeded hostile input: random bytes, and valid lists with bytes overwritten, cut or inserted.
// Nothing may crash or read outside the buffer (the sanitizer build runs this too), and whatever
// decodes must survive a re-encode unchanged.
TEST(CommandWire, GarbageNeverCrashesAndDecodesCanonically) {
  // The fixed seed makes each run produce the same buffers, so a reported round number can be
  // replayed.
  Pcg32 rng = Pcg32::from_seed(0x5EED);
  Bytes valid;
  codec::encode_commands(valid, every_kind_at_extremes());
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes b;
    // Even rounds use up to 63 random bytes; odd rounds damage a valid list in one to four places.
    if (round % 2 == 0) {
      b.resize(rng.below(64));
      for (auto& byte : b) byte = static_cast<std::uint8_t>(rng.next_u32());
      // Small counts, so that random bytes reach past the list and unit counts now and then.
      if (b.size() >= 2 && rng.below(2) == 0) b[1] = 0;
      // Byte 1 is the high byte of the command count, and byte 4 that of the first command's unit
      // count, after the two list bytes, the player and the low count byte. Clearing them keeps
      // the counts below 256.
      if (b.size() >= 5 && rng.below(2) == 0) b[4] = 0;
    } else {
      b = valid;
      for (std::uint32_t n = rng.below(4) + 1; n > 0; --n) {
        const std::size_t at = rng.below(static_cast<std::uint32_t>(b.size()));
        switch (rng.below(3)) {
          case 0: b[at] = static_cast<std::uint8_t>(rng.next_u32()); break;
          // The cut can fall at 0 and leave nothing.
          case 1: b.resize(at); break;
          default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                            static_cast<std::uint8_t>(rng.next_u32()));
        }
        // An empty buffer has no position to pick, so the mutation loop must end before the next
        // draw. Unlike those in the switch, this break leaves the loop.
        if (b.empty()) break;
      }
    }
    const auto list = decode_list(b);
    if (list) {
      ++decoded;
      Bytes again;
      codec::encode_commands(again, *list);
      // Values are compared and not bytes, because the input may hold a flag such as 7 that reads
      // as true and is written back as 1.
      EXPECT_EQ(decode_list(again), list) << "round " << round;
    }
    // The same buffer is also read as a single command, so the low byte of its list count now
    // serves as the player.
    Reader one{b, 0};
    if (const auto c = codec::decode_command(one)) {
      EXPECT_LE(one.pos, b.size());
      EXPECT_EQ(decode(encode(*c)), c) << "round " << round;
    }
  }
  EXPECT_GT(decoded, 0);  // the mutations must reach the success path too
}

}  // namespace
}  // namespace qv
