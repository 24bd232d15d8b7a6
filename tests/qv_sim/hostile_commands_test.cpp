// A seeded stream of hostile commands against a running 8-player world: stale and foreign ids,
// out-of-range indices and the extremes of every field. Nothing may crash (the sanitizer build
// runs this too) and the world's invariants must hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

#include "fixtures.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

// Draws commands from one seeded generator, mixing ordinary values with extremes and out-of-range
// ones. next() picks the player and the unit ids first and the kind last; the helpers share the
// generator, so adding, removing or reordering a draw changes the commands after it. Ids come from
// the world as it stands at the moment of the draw, so the stream also depends on what earlier
// commands did to that world.
class HostileStream {
 public:
  HostileStream(const World& w, std::uint64_t seed) : w_(w), rng_(Pcg32::from_seed(seed)) {}

  Command next() {
    Command c;
    // The test seats players 0 to 7, so 8, 9 and 255 name nobody.
    c.player = pick_u8({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255});
    // Zero to five ids, so empty selections occur and the same unit may appear twice.
    const std::uint32_t n = rng_.below(6);
    for (std::uint32_t i = 0; i < n; ++i) c.units.push_back(id());
    c.kind = kind(rng_.below(kCommandKindCount));
    return c;
  }

 private:
  std::uint8_t pick_u8(std::initializer_list<std::uint8_t> values) {
    return values.begin()[rng_.below(static_cast<std::uint32_t>(values.size()))];
  }
  bool flag() { return rng_.below(2) == 1; }
  // One draw in three is an edge value; the rest are 0 to 19.
  std::uint8_t u8() { return rng_.below(3) == 0 ? pick_u8({0, 1, 7, 254, 255}) : rng_.below(20); }
  std::uint16_t u16() {
    switch (rng_.below(4)) {
      case 0: return std::numeric_limits<std::uint16_t>::max();
      case 1: return static_cast<std::uint16_t>(rng_.below(200));  // definitions, some beyond 155
      default: return static_cast<std::uint16_t>(rng_.below(20));  // systems, some beyond the map
    }
  }
  Fixed coord() {
    switch (rng_.below(6)) {
      // The lowest raw value has no positive counterpart, so its negation does not fit in 64 bits.
      case 0: return Fixed::from_raw(std::numeric_limits<std::int64_t>::min());
      case 1: return Fixed::from_raw(std::numeric_limits<std::int64_t>::max());
      case 2: return Fixed::zero();
      // Whole metres from -20000 to 19999, which reaches a little past the rim of a generated
      // system.
      default: return Fixed::from_int(static_cast<std::int64_t>(rng_.below(40000)) - 20000);
    }
  }
  EntityId id() {
    const auto slots = static_cast<std::uint32_t>(w_.entities.size());
    switch (rng_.below(5)) {
      case 0: return {rng_.next_u32(), rng_.next_u32()};
      case 1: return {std::numeric_limits<std::uint32_t>::max(), 1};
      case 2: {  // stale: a real slot with an old generation
        // max() keeps the bound above zero in an empty world; the i < slots test then catches the
        // index 0 that comes out.
        const std::uint32_t i = rng_.below(std::max(slots, 1u));
        return {i, i < slots ? w_.entities[i].id.generation - 1 : 0};
      }
      default: {  // a live or recently dead id of any owner
        const std::uint32_t i = rng_.below(std::max(slots, 1u));
        return i < slots ? w_.entities[i].id : EntityId{};
      }
    }
  }
  std::int64_t i64() {
    switch (rng_.below(4)) {
      case 0: return std::numeric_limits<std::int64_t>::min();
      case 1: return std::numeric_limits<std::int64_t>::max();
      default: return static_cast<std::int64_t>(rng_.below(5000)) - 100;
    }
  }

  // Braced initialisers are evaluated left to right, so the draws for the fields happen in a fixed
  // order; parenthesised arguments would leave that order to the compiler. A tag without a case
  // becomes Power, so a new kind needs its own case to be sent.
  CommandKind kind(std::uint32_t tag) {
    switch (tag) {
      case 0: return cmd::Move{flag(), flag(), u16(), coord(), coord()};
      case 1: return cmd::Attack{flag(), id()};
      case 2: return cmd::Stop{};
      case 3: return cmd::Hold{};
      case 4: return cmd::Build{flag(), u8(), u8(), flag(), u16(), u16(), coord(), coord()};
      case 5: return cmd::Queue{u16()};
      case 6: return cmd::CancelQueue{};
      case 7: return cmd::SetRally{u16(), coord(), coord()};
      case 8: return cmd::Harvest{u16(), flag(), u8()};
      case 9: return cmd::Escort{id()};
      case 10: return cmd::SetStance{u8()};
      case 11:  // rare, or every player would have given up early in the stream
        return rng_.below(20000) == 0 ? CommandKind{cmd::Surrender{}} : CommandKind{cmd::Stop{}};
      case 12: return cmd::SetGroupHull{u8(), i64()};
      case 13: return cmd::Leave{};
      case 14: return cmd::Research{u8()};
      case 15: return cmd::Ability{};
      case 16: return cmd::Assist{id()};
      case 17: return cmd::SensorSweep{u16(), coord(), coord()};
      case 18: return cmd::Admiral{};
      case 19: return cmd::Salvage{id()};
      case 20: return cmd::CancelBuild{id()};
      case 21: return cmd::CancelResearch{};
      default: return cmd::Power{u8(), u16(), coord(), coord()};
    }
  }

  // A reference to the running world, not a copy, so the world must outlive the stream.
  const World& w_;
  Pcg32 rng_;
};

// The invariants every world keeps, whatever it was told.
void expect_invariants(const World& w) {
  ASSERT_LE(w.players.size(), kMaxPlayers);
  std::set<std::uint32_t> free(w.free_slots.begin(), w.free_slots.end());
  EXPECT_EQ(free.size(), w.free_slots.size()) << "a slot is free twice";
  for (std::uint32_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    EXPECT_EQ(e.id.index, i);
    if (!e.alive) {
      // Together with the check on live slots below, this ties each slot's place in the free list
      // to its being dead.
      EXPECT_TRUE(free.count(i)) << "dead slot " << i << " not free";
      EXPECT_TRUE(e.production.empty());
      continue;
    }
    EXPECT_FALSE(free.count(i)) << "live slot " << i << " is free";
    const UnitDef& d = w.defs->unit(e.def);
    EXPECT_EQ(e.cooldowns.size(), d.weapons.size());
    EXPECT_LE(e.production.size(), 10u);
    EXPECT_LE(e.order_queue.size(), 256u);
    EXPECT_LT(e.owner, w.players.size());
    EXPECT_LT(e.system, w.map.systems.size());
    if (e.orbit) {
      EXPECT_TRUE(d.is_platform());
    }
    if (e.parent) {
      EXPECT_EQ(d.category, UnitCategory::Drone);
    }
    // Queue commands carry definition ids up to 65535, so one accepted unchecked would show up
    // here.
    for (const std::uint16_t p : e.production) EXPECT_LT(p, w.defs->units.size());
  }
  for (const Player& p : w.players) {
    EXPECT_GE(p.ore, Fixed::zero());
    EXPECT_GE(p.gas, Fixed::zero());
    EXPECT_GE(p.crew, Fixed::zero());
    EXPECT_EQ(p.supplied.size(), w.map.systems.size());
    EXPECT_LE(p.command_cap, w.rules.command_cap);
    for (const std::uint8_t level : p.research) {
      EXPECT_LE(level, w.defs->factions[p.faction].max_research);
    }
  }
  for (std::size_t a = 0; a < w.players.size(); ++a) EXPECT_TRUE(w.alliances[a][a]);
}

TEST(HostileCommands, MillionCommandStreamLeavesTheWorldSound) {
  const auto defs = test::shared_defs();
  std::vector<PlayerSetup> players;
  for (std::uint8_t i = 0; i < 8; ++i) {
    // Factions 0 to 6, then 0 again for player 7; each player has a team of its own.
    players.push_back({"P" + std::to_string(i), i >= 4, static_cast<std::uint8_t>(i % 7), i});
  }
  const WorldRules rules{200, Fixed::from_int(600), Fixed::from_int(400), Fixed::from_int(400), 77};
  World w = World::from_map(defs, map::generate(77, 8, 8), players, rules);
  w.spawn_start_bases();
  // Checked before the first command, so a later failure comes from the stream or the ticks.
  expect_invariants(w);

  HostileStream stream(w, 2024);
  constexpr int kTicks = 10000;
  constexpr int kPerTick = 100;
  std::vector<Command> batch;
  for (int t = 0; t < kTicks; ++t) {
    batch.clear();
    // The whole batch is drawn before any of it is applied, so the first half can make ids in the
    // second half out of date.
    for (int i = 0; i < kPerTick; ++i) batch.push_back(stream.next());
    // Apply half directly, the way computer players and mission actions do, half through the tick.
    for (int i = 0; i < kPerTick / 2; ++i) w.apply(batch[i]);
    batch.erase(batch.begin(), batch.begin() + kPerTick / 2);
    w.tick_once(batch);
    // Runs at t = 0, 1000 and so on up to 9000; the call after the loop covers the last 999 ticks.
    if (t % 1000 == 0) expect_invariants(w);
  }
  w.update_command_points();
  expect_invariants(w);
}

}  // namespace
}  // namespace qv
