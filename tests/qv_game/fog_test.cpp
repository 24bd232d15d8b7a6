// Fog grids: cell geometry, eyes and sweeps, shrouds, the fog switch, remembered platforms and the
// state of a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "qv_game/session/fog.h"
#include "qv_game/session/session.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::metres;

// One grid of a 10000 m system: half extent 10800 m, cells of 450 m.
std::vector<FogGrid> grid_10km() { return {FogGrid::for_radius(metres(10000))}; }

std::size_t marked(const FogGrid& g) {
  return static_cast<std::size_t>(std::count(g.in_sight.begin(), g.in_sight.end(), 1));
}

// Takes a point in metres. cell_of gives column then row, while the grid is stored row by row,
// hence row * kFogSide + column. A point off the grid counts as not in sight.
bool in_sight_at(const FogGrid& g, float x, float y) {
  const auto cell = fog::cell_of(g, x, y);
  return cell && g.in_sight[(*cell)[1] * kFogSide + (*cell)[0]] == 1;
}

TEST(FogGrid, CoversTheSystemWithAMarginInFortyEightCells) {
  const FogGrid g = FogGrid::for_radius(metres(10000));
  EXPECT_NEAR(g.half_extent, 10800.0f, 0.01f);
  EXPECT_EQ(fog::cell_of(g, -10800.0f + 1.0f, -10800.0f + 1.0f),
            (std::array<std::size_t, 2>{0, 0}));
  // A cell index is the distance from the lower edge divided by 450, rounded down: 451 / 450 gives
  // column 1, and y = 0 gives 10800 / 450 = row 24.
  EXPECT_EQ(fog::cell_of(g, -10800.0f + 451.0f, 0.0f), (std::array<std::size_t, 2>{1, 24}));
  EXPECT_EQ(fog::cell_of(g, 10799.0f, 10799.0f), (std::array<std::size_t, 2>{47, 47}));
  // A point past the edge has no cell at all; it is not clamped to the last one.
  EXPECT_FALSE(fog::cell_of(g, 10801.0f, 0.0f));
  EXPECT_FALSE(fog::cell_of(g, 0.0f, -10801.0f));
}

TEST(FogGrid, AnEyeSmallerThanACellAtItsCentreMarksThatCellAlone) {
  auto grids = grid_10km();
  // Centre of column 10, row 20: (10.5 x 450 - 10800, 20.5 x 450 - 10800).
  fog::raster_vision({}, grids, 0, metres(-6075), metres(-1575), metres(200), false);
  // The eye's 200 m stop short of the cell's borders, which lie 225 m from its centre. The marked
  // cell has index 20 * 48 + 10 = 970 and becomes explored as well as in sight.
  EXPECT_EQ(marked(grids[0]), 1u);
  EXPECT_EQ(grids[0].in_sight[20 * kFogSide + 10], 1);
  EXPECT_EQ(grids[0].explored[20 * kFogSide + 10], 1);
}

TEST(FogGrid, CirclesOutsideTheSquareOrTheSystemListMarkNothing) {
  auto grids = grid_10km();
  // The nearest edge of this circle is at x = 15000, beyond the grid's 10800. The next one, a
  // sweep, ends at -12000, and the third names system 3 where only system 0 has a grid, which must
  // be ignored rather than indexed.
  fog::raster_vision({}, grids, 0, metres(20000), metres(0), metres(5000), false);
  fog::raster_vision({}, grids, 0, metres(-15000), metres(-15000), metres(3000), true);
  fog::raster_vision({}, grids, 3, metres(0), metres(0), metres(5000), false);
  EXPECT_EQ(marked(grids[0]), 0u);
}

TEST(FogGrid, AGridOfNoSizeMarksNothingAndReadsAsRemembered) {
  std::vector<FogGrid> grids = {FogGrid::for_radius(Fixed::zero())};
  // The circle covers the origin, so only the grid's lack of size can keep it unmarked. A point
  // without a cell then reads as Remembered, as it does off the edge of a normal grid.
  fog::raster_vision({}, grids, 0, metres(0), metres(0), metres(5000), false);
  EXPECT_EQ(marked(grids[0]), 0u);
  EXPECT_EQ(fog::state_at(grids, 0, metres(0), metres(0)), FogState::Remembered);
}

TEST(FogGrid, EnemyShroudsHideDistantCellsFromEyesButNotFromSweeps) {
  const ShroudSpot shroud[] = {{Vec2::from_int(3000, 0), 0}};
  auto grids = grid_10km();
  fog::raster_vision(shroud, grids, 0, metres(0), metres(0), metres(6000), false);
  const FogGrid& g = grids[0];
  EXPECT_TRUE(in_sight_at(g, 0.0f, 0.0f));  // within 1200 m of the eye
  EXPECT_TRUE(in_sight_at(g, 900.0f, 0.0f));
  EXPECT_FALSE(in_sight_at(g, 3000.0f, 0.0f));  // under the shroud
  // About 2550 m from the eye, so past the 1200 m that a shroud cannot hide, and about 2160 m from
  // the shroud's centre, well within its 5000 m.
  EXPECT_FALSE(in_sight_at(g, 1800.0f, 1800.0f));
  // 5500 m from the eye, inside its 6000 m, but 8500 m from the shroud.
  EXPECT_TRUE(in_sight_at(g, -5500.0f, 0.0f));  // beyond the shroud's 5000 m

  // The last argument makes this a sweep. It adds to the marks of the first pass, so the two
  // points checked next, both dark before, can only have been lit by it.
  fog::raster_vision(shroud, grids, 0, metres(0), metres(0), metres(6000), true);
  EXPECT_TRUE(in_sight_at(grids[0], 3000.0f, 0.0f));
  EXPECT_TRUE(in_sight_at(grids[0], 1800.0f, 1800.0f));
}

TEST(FogGrid, PointStatesAreUnexploredRememberedAndInSight) {
  auto grids = grid_10km();
  fog::raster_vision({}, grids, 0, metres(-6075), metres(-1575), metres(200), false);
  fog::raster_vision({}, grids, 0, metres(6075), metres(1575), metres(200), false);
  // Clears sight but keeps explored. Only the second eye is cast again, which leaves the first
  // one's cell explored but out of sight.
  grids[0].in_sight.fill(0);
  fog::raster_vision({}, grids, 0, metres(6075), metres(1575), metres(200), false);

  EXPECT_EQ(fog::state_at(grids, 0, metres(0), metres(0)), FogState::Unexplored);
  EXPECT_EQ(fog::state_at(grids, 0, metres(-6075), metres(-1575)), FogState::Remembered);
  EXPECT_EQ(fog::state_at(grids, 0, metres(6075), metres(1575)), FogState::InSight);
  // 11000 m is outside the grid's 10800 m, and that reads as Remembered, whereas a system with no
  // grid at all reads as InSight.
  EXPECT_EQ(fog::state_at(grids, 0, metres(11000), metres(0)), FogState::Remembered);
  EXPECT_EQ(fog::state_at(grids, 1, metres(0), metres(0)), FogState::InSight);  // no grid
}

// A scout of player 0 at the origin of system 0 and an enemy refinery 5000 m away; system 1 is
// empty.
struct Watch {
  Session s;
  EntityId scout, refinery;
};

// The ids are taken before the world moves into the session and stay usable there as indices.
// Tests read visibility straight after this call, so session_on has to hand back a session whose
// fog is already refreshed.
Watch watch() {
  World w = test::small_world({.systems = 2});
  const EntityId scout = w.spawn(test::kScout, 0, 0, metres(0), metres(0));
  const EntityId refinery = w.spawn(test::kRefinery, 1, 0, metres(5000), metres(0));
  return Watch{test::session_on(std::move(w)), scout, refinery};
}

TEST(FogRefresh, SeesWhatTheSensorsCoverAndNothingOfOtherSystems) {
  Watch v = watch();
  EXPECT_EQ(v.s.visible[v.scout.index], 1);
  EXPECT_EQ(v.s.visible[v.refinery.index], 1);
  EXPECT_EQ(v.s.fog_cell(0, metres(0), metres(0)), FogState::InSight);
  // Unexplored also shows that this point is on the grid, since a point off it would read as
  // Remembered.
  EXPECT_EQ(v.s.fog_cell(0, metres(-15000), metres(0)), FogState::Unexplored);
  EXPECT_EQ(marked(v.s.fog[1]), 0u);
}

TEST(FogRefresh, WithoutFogEverythingIsSeenEverywhere) {
  Watch v = watch();
  // The switch lifts the fog, not the rule that dead entities are invisible, so the refinery is
  // killed first to tell the two apart.
  v.s.world.entities[v.refinery.index].alive = false;
  v.s.fog_enabled = false;
  v.s.refresh_fog();
  for (const FogGrid& g : v.s.fog) {
    // This covers system 1 as well, where no unit could have marked a cell.
    EXPECT_EQ(marked(g), kFogCells);
    EXPECT_TRUE(std::all_of(g.explored.begin(), g.explored.end(), [](auto b) { return b == 1; }));
  }
  EXPECT_EQ(v.s.visible[v.scout.index], 1);
  EXPECT_EQ(v.s.visible[v.refinery.index], 0);  // dead
}

TEST(FogRefresh, EnemyPlatformsAreRememberedUntilTheirPlaceIsSeenEmpty) {
  Watch v = watch();
  ASSERT_TRUE(v.s.seen_platforms.contains(v.refinery));
  EXPECT_FALSE(v.s.seen_platforms.contains(v.scout));  // our own

  // Out of sight the memory stands, even after the platform is gone.
  World& w = v.s.world;
  // Puts the scout 20000 m from the refinery, out of sensor range, so the refresh cannot learn
  // that the refinery is dead.
  w.entities[v.scout.index].pos = Vec2::from_int(-15000, 0);
  w.entities[v.refinery.index].alive = false;
  v.s.refresh_fog();
  EXPECT_EQ(v.s.fog_cell(0, metres(5000), metres(0)), FogState::Remembered);
  EXPECT_TRUE(v.s.seen_platforms.contains(v.refinery));

  // Back in sight and still there: refreshed.
  w.entities[v.refinery.index].alive = true;
  // A new facing shows that the memory is written again on sight; an old entry merely kept would
  // hold the earlier angle.
  w.entities[v.refinery.index].facing = 1234;
  w.entities[v.scout.index].pos = Vec2::from_int(0, 0);
  v.s.refresh_fog();
  ASSERT_TRUE(v.s.seen_platforms.contains(v.refinery));
  EXPECT_EQ(v.s.seen_platforms.at(v.refinery).angle, 1234);

  // Back in sight and gone: forgotten.
  w.entities[v.refinery.index].alive = false;
  // The scout is still at the origin with the refinery's place in sight, and seeing that place
  // empty is what removes the memory.
  v.s.refresh_fog();
  EXPECT_FALSE(v.s.seen_platforms.contains(v.refinery));
}

TEST(FogRefresh, APlatformThatChangesSidesIsForgotten) {
  Watch v = watch();
  // The refinery is still alive and in sight, but now belongs to the scout's owner. Memories are
  // kept for enemy platforms only, so the entry made in watch() has to go.
  v.s.world.entities[v.refinery.index].owner = 0;
  v.s.refresh_fog();
  EXPECT_FALSE(v.s.seen_platforms.contains(v.refinery));
}

}  // namespace
}  // namespace qv
