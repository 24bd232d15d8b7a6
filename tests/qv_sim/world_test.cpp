// Entity slots, the spatial grid, the state hash and the bookkeeping phases of the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "qv_math/fnv1a.h"
#include "qv_sim/standing_index.h"
#include "qv_sim/world.h"
#include "qv_sim/fixtures.h"

namespace qv::world_bookkeeping_cases {
namespace {

using test::metres;

// One empty system of radius 20 km named "Asher"; `players` players of faction 0 on teams 0, 1, ...
World small_world(std::size_t players = 2) {
  // The default scene already holds a system at index 0, so it is only renamed. Zero players is
  // allowed, and the state hash test uses that.
  test::Scene scene;
  scene.systems[0].name = "Asher";
  scene.players = test::rivals(players);
  return test::world_of(scene);
}

constexpr std::uint16_t kBuilder = 0;
constexpr std::uint16_t kCorvette = 4;
constexpr std::uint16_t kHub = 10;

// Follows one slot through death and reuse. Generations start at 1 and go up on reuse, so an id
// kept from before the death finds nothing, while the new id with the same index works.
TEST(Slots, GenerationsAndReuse) {
  World w = small_world();
  const EntityId first = w.spawn(kCorvette, 0, 0, metres(0), metres(0));
  EXPECT_EQ(first, (EntityId{0, 1}));
  EXPECT_EQ(w.entity({1, 1}), nullptr);  // index == number of slots
  // A hull of zero does not free a slot by itself; the tick finds it, marks the ship dead and
  // releases the slot.
  w.entities[0].hull = Fixed::zero();
  w.tick_once({});
  EXPECT_EQ(w.entity(first), nullptr);
  const EntityId again = w.spawn(kCorvette, 0, 0, metres(5), metres(5));
  EXPECT_EQ(again, (EntityId{0, 2}));
  EXPECT_EQ(w.entity(first), nullptr);  // the stale id stays stale
  ASSERT_NE(w.entity(again), nullptr);
  // A reused slot must not carry anything over from its last occupant: weapon cooldowns are sized
  // afresh and the supply is full.
  EXPECT_EQ(w.entity(again)->cooldowns.size(), w.defs->unit(kCorvette).weapons.size());
  EXPECT_EQ(w.entity(again)->supply, w.defs->unit(kCorvette).supply_store);
}

// Clearing the world keeps the generations, so refilled slots carry 2 and not 1. Starting again at
// 1 would bring ids from before the clearing back to life.
TEST(Slots, ClearedWorldRefillsLowestFirst) {
  World w = small_world();
  for (int i = 0; i < 5; ++i) w.spawn(kCorvette, 0, 0, metres(i), metres(0));
  w.clear_entities();
  for (std::uint32_t i = 0; i < 5; ++i) {
    const EntityId id = w.spawn(kCorvette, 1, 0, metres(0), metres(0));
    EXPECT_EQ(id.index, i);
    EXPECT_EQ(id.generation, 2u);
  }
}

// Angles run to 65536 for a full turn, with 0 along +x. From (1000, 0) the centre lies towards -x,
// half a turn or 32768; from (0, -1000) it lies towards +y, a quarter or 16384. At the centre
// there is no direction, and the facing is 0.
TEST(Slots, SpawnFacesTheSystemCentre) {
  World w = small_world();
  EXPECT_EQ(w.entity(w.spawn(kCorvette, 0, 0, metres(0), metres(0)))->facing, 0);
  EXPECT_EQ(w.entity(w.spawn(kCorvette, 0, 0, metres(1000), metres(0)))->facing, 32768);
  EXPECT_EQ(w.entity(w.spawn(kCorvette, 0, 0, metres(0), metres(-1000)))->facing, 16384);
}

TEST(Slots, FreedSlotsAreReusedLowestFirst) {
  World w = small_world();
  for (int i = 0; i < 9; ++i) w.spawn(kBuilder, 0, 0, metres(i * 10), metres(0));
  // Two deaths in the same tick, 3 and 7. The free list is used from its back, so the lower slot
  // has to end up last for it to be handed out first.
  w.entities[7].hull = Fixed::zero();
  w.entities[3].hull = Fixed::zero();
  w.tick_once({});
  ASSERT_EQ(w.free_slots.back(), 3u);
  EXPECT_EQ(w.spawn(kBuilder, 0, 0, metres(0), metres(0)).index, 3u);
  EXPECT_EQ(w.spawn(kBuilder, 0, 0, metres(0), metres(0)).index, 7u);
}

// The live-slot walk meets exactly the slots an ascending walk over every slot finds alive, when
// the visits themselves spawn into freed slots below and above the current one and kill ahead.
TEST(Slots, LiveSlotWalkMatchesAWalkOverEverySlot) {
  // Slots 0, 2, 5 and 6 are left alive. Both walks below begin from copies of this world, so their
  // visits make the same changes to the same start.
  World start = small_world();
  for (int i = 0; i < 7; ++i) start.spawn(kCorvette, 0, 0, metres(100 * i), metres(0));
  for (const std::uint32_t dead : {1u, 3u, 4u}) start.entities[dead].hull = Fixed::zero();
  start.tick_once({});  // frees 1, 3 and 4
  const auto visit = [](World& w, std::uint32_t slot, std::vector<std::uint32_t>& seen) {
    if (!w.entities[slot].alive) return;
    seen.push_back(slot);
    if (slot == 0) w.spawn(kCorvette, 1, 0, metres(0), metres(50));  // into 1, above
    // Slot 6 is switched off before the walk gets there, so a list of live slots made at the start
    // would be out of date. It is not put on the free list, so the spawns at slot 5 cannot take
    // it.
    if (slot == 2) w.entities[6].alive = false;
    if (slot == 5) {  // into 3 and 4, below, then a new slot 7
      for (int i = 0; i < 3; ++i) w.spawn(kCorvette, 1, 0, metres(0), metres(50));
    }
  };

  World by_list = start;
  std::vector<std::uint32_t> listed;
  by_list.for_each_live_slot(1, [&](std::uint32_t slot, std::uint32_t) {
    visit(by_list, slot, listed);
  });
  World by_slot = start;
  std::vector<std::uint32_t> every;
  // The size is read again on each step, so slot 7, appended during the visit to slot 5, is still
  // reached. Slots 3 and 4 were filled behind the walk and are not.
  for (std::uint32_t slot = 0; slot < by_slot.entities.size(); ++slot) visit(by_slot, slot, every);

  EXPECT_EQ(listed, every);
  // Spelled out as well, since two walks that went wrong in the same way would still agree.
  EXPECT_EQ(listed, (std::vector<std::uint32_t>{0, 1, 2, 5, 7}));
}

TEST(Orders, EveryKindSurvivesTheQueue) {
  const std::vector<Order> orders = {
      order::Move{true, 3, metres(1), metres(-2)},
      order::Attack{{4, 5}},
      order::Hold{},
      order::Build{true, 2, 7, 13, 1, metres(9), metres(8)},
      order::Construct{{6, 1}},
      order::Harvest{true, true, 2, true, 3},
      order::Escort{{1, 9}},
      order::Repair{{2, 2}},
      order::Salvage{{3, 3}},
      order::Idle{},
  };
  Entity e;
  e.order_queue = orders;
  // Leftovers of an earlier order: next_order has to reset the automatic flag, the target and the
  // route along with the order, or the new order would start with stale ones.
  e.auto_order = true;
  e.target = EntityId{1, 1};
  e.route = {1, 2};
  for (const Order& expected : orders) {
    e.next_order();
    EXPECT_EQ(e.order, expected);
    EXPECT_FALSE(e.auto_order);
    EXPECT_FALSE(e.target.has_value());
    EXPECT_TRUE(e.route.empty());
  }
  // With the queue used up, the call is still valid and leaves the unit idle.
  e.next_order();
  EXPECT_EQ(order_kind(e.order), OrderKind::Idle);
}

TEST(Grid, SizeAndClampedQueries) {
  // The grid reaches 2000 m past the system's radius on each side. A span of 44000 m with 23
  // columns fits cells of 2000 m plus one for the far edge, 44000 / 2000 + 1.
  const SpatialGrid g0 = SpatialGrid::for_radius(metres(20000));
  EXPECT_EQ(g0.width, 23u);
  EXPECT_EQ(g0.origin_x, metres(-22000));
  EXPECT_EQ(g0.origin_y, metres(-22000));

  // Queries see whole cells, clamped into the grid: a square wholly outside still sees the
  // nearest edge cells.
  SpatialGrid g = SpatialGrid::for_radius(metres(20000));
  g.file(2, metres(1500), metres(100));
  g.file(5, metres(0), metres(0));              // the same cell as slot 2
  g.file(7, metres(-90000), metres(-90000));    // clamped into corner cell (0, 0)
  g.seal();
  // The 99 planted here must vanish: a query replaces the list's contents and does not append to
  // them.
  std::vector<std::uint32_t> out{99};
  g.query(metres(-90000), metres(-90000), metres(10), out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{7}));
  g.query(metres(0), metres(0), metres(2500), out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{2, 5}));
  // Filing on after a seal: the next seal lays out everything filed since the clear.
  g.file(9, metres(100), metres(100));
  g.seal();
  g.query(metres(0), metres(0), metres(2500), out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{2, 5, 9}));
  g.clear();
  g.query(metres(0), metres(0), metres(30000), out);
  EXPECT_TRUE(out.empty());
}

// A query over many cells lists every slot of those cells once, ascending, however the slots are
// spread; a visit sees the same slots.
TEST(Grid, QueriesListTheirCellsInSlotOrder) {
  SpatialGrid g = SpatialGrid::for_radius(metres(20000));
  std::vector<std::pair<std::uint32_t, std::size_t>> filed;  // slot, cell
  // A fixed seed and plain unsigned arithmetic, whose overflow wraps by definition, give the same
  // scatter in each run, so a failure can be repeated.
  std::uint64_t seed = 12345;
  for (std::uint32_t slot = 0; slot < 600; ++slot) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto x = static_cast<std::int64_t>((seed >> 33) % 44000) - 22000;
    const auto y = static_cast<std::int64_t>((seed >> 13) % 44000) - 22000;
    // Skipped after the random step, not before, so the gaps leave the positions of the other
    // slots unchanged.
    if (slot % 3 == 1) continue;  // gaps, as dead slots leave
    g.file(slot, metres(x), metres(y));
    filed.emplace_back(slot, g.cell_of(metres(x), metres(y)));
  }
  g.seal();
  const struct {
    std::int64_t x, y, r;
  } squares[] = {{0, 0, 100}, {0, 0, 2500}, {-21000, 15000, 5000}, {3000, -7000, 9000},
                 {0, 0, 30000}};
  std::vector<std::uint32_t> out;
  for (const auto& q : squares) {
    // Cells are numbered row by row, so % width gives the column and / width the row. The corner
    // cells bound both ranges separately; comparing plain cell numbers would also take in cells
    // left and right of the square. Corners outside the grid are clamped, as in the 30000 m
    // square.
    const std::size_t lo = g.cell_of(metres(q.x - q.r), metres(q.y - q.r));
    const std::size_t hi = g.cell_of(metres(q.x + q.r), metres(q.y + q.r));
    std::vector<std::uint32_t> expected;
    for (const auto& [slot, cell] : filed) {
      const bool inside = cell % g.width >= lo % g.width && cell % g.width <= hi % g.width &&
                          cell / g.width >= lo / g.width && cell / g.width <= hi / g.width;
      if (inside) expected.push_back(slot);
    }
    g.query(metres(q.x), metres(q.y), metres(q.r), out);
    EXPECT_EQ(out, expected) << q.x << " " << q.y << " " << q.r;
    std::vector<std::uint32_t> visited;
    g.visit(metres(q.x), metres(q.y), metres(q.r), [&](std::uint32_t s) { visited.push_back(s); });
    // A visit promises the same slots but no order, hence the sort. The query's list above is
    // compared unsorted because ascending order is part of its contract.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, expected);
  }
}

// The standing index sees exactly the live entities whose cells overlap a square, however many
// cells the system has, and skips the dead.
TEST(Grid, StandingIndexFindsEveryEntityOfTheCoveredCells) {
  World w = small_world();
  std::uint64_t seed = 99;
  std::vector<EntityId> ids;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto x = static_cast<std::int64_t>((seed >> 33) % 40000) - 20000;
    const auto y = static_cast<std::int64_t>((seed >> 13) % 40000) - 20000;
    ids.push_back(w.spawn(kCorvette, static_cast<std::uint8_t>(i % 2), 0, metres(x), metres(y)));
  }
  // Each seventh ship dies before the index is built, and no tick runs to clean up, so the index
  // has to tell the dead from the living itself.
  for (std::size_t i = 0; i < ids.size(); i += 7) w.entity_mut(ids[i])->alive = false;
  const StandingIndex index(w);
  // Used here for its cell arithmetic, to work out by brute force over all entities what the index
  // should find.
  const SpatialGrid& g = w.grids[0];
  const struct {
    std::int64_t x, y, r;
  } squares[] = {{0, 0, 100}, {-15000, 12000, 4000}, {9000, -3000, 7000}, {0, 0, 30000}};
  for (const auto& q : squares) {
    const std::size_t lo = g.cell_of(metres(q.x - q.r), metres(q.y - q.r));
    const std::size_t hi = g.cell_of(metres(q.x + q.r), metres(q.y + q.r));
    std::vector<std::uint32_t> expected;
    for (const Entity& e : w.entities) {
      const std::size_t c = g.cell_of(e.pos.x, e.pos.y);
      const bool inside = c % g.width >= lo % g.width && c % g.width <= hi % g.width &&
                          c / g.width >= lo / g.width && c / g.width <= hi / g.width;
      if (e.alive && inside) expected.push_back(e.id.index);
    }
    std::vector<std::uint32_t> seen;
    // The callback returns true for each slot, as the comparison needs the walk to go through the
    // whole square.
    index.visit(0, {metres(q.x), metres(q.y)}, metres(q.r), [&](std::uint32_t s) {
      seen.push_back(s);
      return true;
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected) << q.x << " " << q.y << " " << q.r;
  }
}

TEST(Grid, TickFilesEveryLiveShipByPosition) {
  World w = small_world();
  const EntityId a = w.spawn(kCorvette, 0, 0, metres(-15000), metres(-15000));
  const EntityId b = w.spawn(kCorvette, 1, 0, metres(0), metres(0));
  w.tick_once({});
  const SpatialGrid& g = w.grids[0];
  // Copies the run of slots filed in the cell holding a point, so it can be compared as a vector.
  // An exact match also shows that no other ship was filed there.
  const auto cell_at = [&](std::int64_t x, std::int64_t y) {
    const auto run = g.cell(g.cell_of(metres(x), metres(y)));
    return std::vector<std::uint32_t>(run.begin(), run.end());
  };
  EXPECT_EQ(cell_at(-15000, -15000), (std::vector<std::uint32_t>{a.index}));
  EXPECT_EQ(cell_at(0, 0), (std::vector<std::uint32_t>{b.index}));
}

TEST(Grid, JumpingShipsAreInNoCell) {
  World w = small_world();
  const EntityId ship = w.spawn(kCorvette, 0, 0, metres(0), metres(0));
  // Five ticks of transit, so the ship is still jumping after the single tick below. The query
  // square covers the whole system, so it cannot be missed by position.
  w.entity_mut(ship)->jump_timer = 5;
  w.tick_once({});
  std::vector<std::uint32_t> out;
  w.grids[0].query(metres(0), metres(0), metres(30000), out);
  EXPECT_TRUE(out.empty());
}

// The nearest depot follows hubs into other systems and forgets a slot that now holds a ship;
// equally near hubs go to the lowest slot.
TEST(Depots, NearestFollowsSystemChangesAndSlotReuse) {
  World w = small_world();
  // The new system is a copy of the first, so nothing but its index sets it apart in the lookups.
  System second = w.map.systems[0];
  w.map.systems.push_back(second);
  const EntityId far = w.spawn(kHub, 0, 0, metres(5000), metres(0));
  // This hub and the next are both 1000 m from the centre, so the tie goes to the lower slot. The
  // rival's hub at 10 m is much closer but must serve its own player alone.
  const EntityId near_a = w.spawn(kHub, 0, 0, metres(0), metres(1000));
  const EntityId near_b = w.spawn(kHub, 0, 0, metres(0), metres(-1000));
  const EntityId foreign = w.spawn(kHub, 1, 0, metres(0), metres(10));
  EXPECT_EQ(w.nearest_depot(0, 0, Vec2{}), near_a.index);
  EXPECT_EQ(w.nearest_depot(1, 0, Vec2{}), foreign.index);
  EXPECT_EQ(w.nearest_depot(0, 1, Vec2{}), std::nullopt);

  // Moving the hub has to change both answers at once: system 0 falls back to near_b, and system
  // 1, which had no depot, gains one.
  w.enter_system(near_a.index, 1);
  EXPECT_EQ(w.nearest_depot(0, 0, Vec2{}), near_b.index);
  EXPECT_EQ(w.nearest_depot(0, 1, Vec2{}), near_a.index);

  // Death and release are done by hand to skip the tick. The ship then takes over the hub's slot,
  // alive and with the same owner and system, so the lookup has to notice that the slot no longer
  // holds a hub.
  w.entities[near_b.index].alive = false;
  w.free_slots.push_back(near_b.index);
  const EntityId ship = w.spawn(kCorvette, 0, 0, metres(0), metres(0));
  ASSERT_EQ(ship.index, near_b.index);
  EXPECT_EQ(w.nearest_depot(0, 0, Vec2{}), far.index);
  w.entities[far.index].progress = Fixed::from_raw(100);  // a site is no depot
  EXPECT_EQ(w.nearest_depot(0, 0, Vec2{}), std::nullopt);
}

// Builds an expected hash word by word, which makes the order of the words part of the check.
std::uint64_t fnv_words(std::initializer_list<std::uint64_t> words) {
  Fnv1a h;
  for (std::uint64_t v : words) h.word(v);
  return h.hash;
}

TEST(StateHash, EmptyWorldAndKnownVector) {
  // FNV-1a's published vectors, byte-wise and word-wise.
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
  Fnv1a a;
  a.byte('a');
  EXPECT_EQ(a.hash, 0xaf63dc4c8601ec8cULL);

  World w = small_world(0);
  w.rng = Pcg32::from_seed(42);
  // The hash covers the generator through its next draw. That is taken from a copy here, and the
  // last check makes sure state_hash does the same: if hashing moved the generator on, taking a
  // hash would change the game.
  Pcg32 copy = w.rng;
  EXPECT_EQ(w.state_hash(), fnv_words({0, copy.next_u32(), 0}));
  EXPECT_EQ(w.state_hash(), w.state_hash());
  EXPECT_EQ(w.rng, Pcg32::from_seed(42));  // hashing draws nothing
}

TEST(StateHash, CoversWhatDivergesAndNothingElse) {
  World w = small_world();
  w.spawn(kCorvette, 0, 0, metres(100), metres(100));
  const EntityId doomed = w.spawn(kCorvette, 1, 0, metres(200), metres(100));
  w.entity_mut(doomed)->hull = Fixed::zero();
  // The tick really destroys the doomed ship, so its slot is a freed one when the variants are
  // made. Each variant below is a separate copy that differs from w in one respect.
  w.tick_once({});
  const std::uint64_t base = w.state_hash();

  World dead_slot_differs = w;
  dead_slot_differs.entities[doomed.index].pos.x = metres(-7);
  // What remains in a dead slot cannot influence play, so it must not make two matching worlds
  // look different. Velocity is likewise left out of the hash.
  EXPECT_EQ(dead_slot_differs.state_hash(), base);

  World velocity_differs = w;
  velocity_differs.entities[0].vel = {metres(3), metres(3)};
  EXPECT_EQ(velocity_differs.state_hash(), base);

  World moved = w;
  // One raw unit, the smallest possible drift, has to show up.
  moved.entities[0].pos.x.raw += 1;
  EXPECT_NE(moved.state_hash(), base);

  World swapped = w;
  swapped.players[0].ore = metres(1);
  swapped.players[0].gas = metres(2);
  World swapped_back = w;
  swapped_back.players[0].ore = metres(2);
  swapped_back.players[0].gas = metres(1);
  // The same two amounts in exchanged fields must hash differently, which a plain sum of the
  // fields would miss.
  EXPECT_NE(swapped.state_hash(), swapped_back.state_hash());
}

TEST(Tick, AreaEffectsExpireOnTheirTick) {
  World w = small_world();
  // The fourth value, 5, is the tick on which the effect ends: it is still there after four ticks
  // and gone after the fifth.
  w.area_effects.push_back({metres(0), metres(0), metres(3500), 5, 0, 0});
  for (int i = 0; i < 4; ++i) w.tick_once({});
  EXPECT_EQ(w.area_effects.size(), 1u);  // present during tick 4
  w.tick_once({});
  EXPECT_TRUE(w.area_effects.empty());
}

TEST(Tick, StunnedShipsStayStopped) {
  World w = small_world();
  Entity& e = *w.entity_mut(w.spawn(kCorvette, 0, 0, metres(0), metres(0)));
  // Both counters drop by one per tick, 3 to 2 and 2 to 1, so a stun does not hold up the ability
  // cooldown. The planted velocity must be zeroed, since a stunned ship may not drift.
  e.stun = 3;
  e.vel = {metres(5), metres(5)};
  e.ability_cooldown = 2;
  w.tick_once({});
  EXPECT_EQ(w.entities[0].vel, Vec2{});
  EXPECT_EQ(w.entities[0].stun, 2u);
  EXPECT_EQ(w.entities[0].ability_cooldown, 1u);
}

TEST(Tick, ProtectedMissionUnitsSurvive) {
  World w = small_world();
  const EntityId hero = w.spawn(kCorvette, 0, 0, metres(0), metres(0));
  // The mission has to exist before its lists are filled. The link is the tag 4: the group entry
  // gives it to the hero, and the protected list names it.
  w.mission = MissionState{};
  w.mission->groups.push_back({hero, 4, 0});
  w.mission->protected_tags.push_back(4);
  w.entity_mut(hero)->hull = metres(-50);
  w.tick_once({});
  ASSERT_NE(w.entity(hero), nullptr);
  // The hull is raised from -50 to exactly 1 instead of the ship being destroyed, and no event is
  // sent.
  EXPECT_EQ(w.entity(hero)->hull, Fixed::one());
  EXPECT_TRUE(w.events.empty());
}

TEST(Tick, DestroyedEntitiesReportOnce) {
  World w = small_world();
  const EntityId ship = w.spawn(kCorvette, 1, 0, metres(9000), metres(-4000));
  // Some production is queued so that the check below can show it being dropped at death. The
  // position is away from the centre, so the coordinates in the event cannot match by accident.
  w.entity_mut(ship)->production = {4, 4};
  w.entity_mut(ship)->hull = Fixed::zero();
  w.tick_once({});
  ASSERT_EQ(w.events.size(), 1u);
  const auto& d = std::get<event::Destroyed>(w.events[0]);
  EXPECT_EQ(d.owner, 1);
  EXPECT_EQ(d.def, kCorvette);
  EXPECT_EQ(d.radius, w.defs->unit(kCorvette).radius);
  EXPECT_EQ(d.x, w.entities[ship.index].pos.x);  // where it stood when it died
  EXPECT_EQ(d.y, w.entities[ship.index].pos.y);
  EXPECT_TRUE(w.entities[ship.index].production.empty());
  // A second tick sees the dead slot again and must not report it twice; the first tick's event
  // has also been cleared.
  w.tick_once({});
  EXPECT_TRUE(w.events.empty());
}

TEST(Outcome, EliminationAndWinner) {
  World w = small_world(3);
  w.spawn(kHub, 0, 0, metres(0), metres(0));
  w.spawn(kBuilder, 1, 0, metres(10), metres(0));
  w.spawn(kCorvette, 2, 0, metres(20), metres(0));  // warships alone do not keep a player in
  // Elimination is checked each 20 ticks, so nothing changes through tick 19 and player 2 falls on
  // the next one. Two rivals are still in, so there is no outcome yet.
  for (int i = 0; i < 19; ++i) w.tick_once({});
  EXPECT_TRUE(w.players[2].alive);
  w.tick_once({});
  EXPECT_FALSE(w.players[2].alive);
  EXPECT_FALSE(w.outcome.has_value());
  const auto& msg = std::get<event::PlayerMessage>(w.events.back());
  EXPECT_EQ(msg.player, 2);
  EXPECT_EQ(msg.text, "P2 has been eliminated");

  // The next check comes at tick 40, so 20 more ticks are needed. Without the builder player 1 has
  // nothing that keeps it in, and player 0, with its hub, is the last one left.
  w.entities[1].hull = Fixed::zero();  // player 1's builder
  for (int i = 0; i < 20; ++i) w.tick_once({});
  EXPECT_EQ(w.outcome, std::optional<std::uint8_t>{0});
}

TEST(Outcome, NoWinnerWithoutTwoPlayersOrSurvivors) {
  // A lone player without units is still eliminated, but 40 ticks, two checks, name no winner, as
  // there was never an opponent.
  World solo = small_world(1);
  for (int i = 0; i < 40; ++i) solo.tick_once({});
  EXPECT_FALSE(solo.players[0].alive);
  EXPECT_FALSE(solo.outcome.has_value());

  // Neither player owns anything, so both drop out at the same check. With no survivor the outcome
  // must stay empty and not go to whichever was looked at last.
  World both = small_world(2);
  for (int i = 0; i < 20; ++i) both.tick_once({});
  EXPECT_FALSE(both.players[0].alive);
  EXPECT_FALSE(both.players[1].alive);
  EXPECT_FALSE(both.outcome.has_value());
}

}  // namespace
}  // namespace qv::world_bookkeeping_cases
