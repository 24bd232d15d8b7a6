// Map generator structure, lane operations, start points and determinism.
#include "qv_sim/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <set>
#include <string>

#include "qv_math/fnv1a.h"

namespace {

using qv::Fixed;
using qv::Vec2;
namespace map = qv::map;

// Raw fixed-point units in one metre: Fixed keeps 16 fraction bits, so a radius of 16000 m has the
// raw value 1048576000. Tests divide by it to get metres and multiply by it for tolerances on raw
// lengths.
constexpr std::int64_t kMetre = 65536;

Vec2 metres(std::int64_t x, std::int64_t y) { return Vec2::from_int(x, y); }

// Keeps both the order of the lanes and the direction of each, so comparing the result with a
// literal list also pins the order in which the generator adds them.
std::vector<std::pair<int, int>> lane_pairs(const qv::Map& m) {
  std::vector<std::pair<int, int>> out;
  for (const qv::Lane& l : m.lanes) out.emplace_back(l.a_system, l.b_system);
  return out;
}

// A lane's id is its index in the list. The ids that find_lane returns in the tests below rely on
// this.
void expect_lane_ids(const qv::Map& m) {
  for (std::size_t i = 0; i < m.lanes.size(); ++i) EXPECT_EQ(m.lanes[i].id, i);
}

// Rank of a body kind in the order in which a system lists its bodies: kind 5 first, then 2, then
// 0 and 1 as equals, then 4, then 3. at() throws on a kind above 5 instead of reading past the
// table.
std::uint8_t orbit_key(std::uint8_t kind) {
  constexpr std::array<std::uint8_t, 6> keys = {2, 2, 1, 4, 3, 0};
  return keys.at(kind);
}

// Two players raise the single requested system to two. A ring of two would join 0 to 1 and then 1
// to 0; the second is a duplicate, so one lane remains.
TEST(MapGenerate, TwoPlayersOneSystemGivesTwoSystemsAndOneLane) {
  const qv::Map m = map::generate(1, 2, 1);
  ASSERT_EQ(m.systems.size(), 2U);
  // No centre: both systems on the ring of radius 100.
  EXPECT_EQ(m.systems[0].pos, metres(100, 0));
  EXPECT_EQ(m.systems[1].pos, metres(-100, 0));
  ASSERT_EQ(m.lanes.size(), 1U);
  EXPECT_EQ(m.lanes[0].a_system, 0);
  EXPECT_EQ(m.lanes[0].b_system, 1);
  EXPECT_EQ(m.lanes[0].id, 0);
  ASSERT_EQ(m.starts.size(), 2U);
  EXPECT_EQ(m.starts[0].system, 0);
  EXPECT_EQ(m.starts[1].system, 1);
}

// With a single system there is nothing to link, and the start lies on a circle around the
// system's origin instead of beside a planet. Player 0 gets angle 0, hence (9000, 0).
TEST(MapGenerate, OnePlayerOneSystemStartsOnTheNineKilometreCircle) {
  const qv::Map m = map::generate(1, 1, 1);
  ASSERT_EQ(m.systems.size(), 1U);
  EXPECT_EQ(m.systems[0].pos, metres(100, 0));
  EXPECT_TRUE(m.lanes.empty());
  ASSERT_EQ(m.starts.size(), 1U);
  EXPECT_EQ(m.starts[0].system, 0);
  EXPECT_EQ(m.starts[0].pos, metres(9000, 0));
}

// The system count is raised to the number of players: 4 players asking for 1 system get 4, and 1
// player asking for none gets 1.
TEST(MapGenerate, MorePlayersThanSystemsRaiseTheSystemCount) {
  EXPECT_EQ(map::generate(3, 4, 1).systems.size(), 4U);
  const qv::Map m = map::generate(3, 1, 0);
  ASSERT_EQ(m.systems.size(), 1U);
  ASSERT_EQ(m.starts.size(), 1U);
  EXPECT_EQ(m.starts[0].pos, metres(9000, 0));
}

TEST(MapGenerate, ZeroPlayersHaveNoStarts) {
  const qv::Map m = map::generate(5, 0, 4);
  EXPECT_EQ(m.systems.size(), 4U);
  EXPECT_TRUE(m.starts.empty());
  const qv::Map empty = map::generate(5, 0, 0);
  EXPECT_EQ(empty.systems.size(), 1U);  // at least one system
  EXPECT_TRUE(empty.lanes.empty());
}

// Sixteen systems are a ring of 15, ids 0 to 14, and the centre as id 15. The 15 ring lanes come
// first, the last one closing the ring from 14 to 0, followed by 8 spokes from the even ids, 23
// lanes in all.
TEST(MapGenerate, TwentySystemsClampToSixteenWithEveryOtherSpoke) {
  const qv::Map m = map::generate(9, 2, 20);
  ASSERT_EQ(m.systems.size(), 16U);
  EXPECT_EQ(m.systems[15].pos, Vec2{});  // the centre
  for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(m.systems[i].id, i);
  std::vector<std::pair<int, int>> want;
  for (int k = 0; k < 14; ++k) want.emplace_back(k, k + 1);
  want.emplace_back(14, 0);
  for (int k = 0; k <= 14; k += 2) want.emplace_back(k, 15);
  EXPECT_EQ(lane_pairs(m), want);
  expect_lane_ids(m);
}

// Three systems are a ring of two and a centre with id 2. The ring's closing lane, 1 to 0, repeats
// 0 to 1 and is dropped, so the spokes follow with ids 1 and 2 and no gap.
TEST(MapGenerate, ThreeSystemsSkipTheDuplicateRingLane) {
  const qv::Map m = map::generate(11, 2, 3);
  ASSERT_EQ(m.systems.size(), 3U);
  EXPECT_EQ(m.systems[2].pos, Vec2{});
  const std::vector<std::pair<int, int>> want = {{0, 1}, {0, 2}, {1, 2}};
  EXPECT_EQ(lane_pairs(m), want);
  expect_lane_ids(m);
}

// Four is the largest ring in these tests where each system has its own spoke: 4 ring lanes and 4
// spokes. The route and find_lane tests use this same map, so its lane order matters to them too.
TEST(MapGenerate, RingOfFourHasFourSpokes) {
  const qv::Map m = map::generate(2, 2, 5);
  const std::vector<std::pair<int, int>> want = {{0, 1}, {1, 2}, {2, 3}, {3, 0},
                                                 {0, 4}, {1, 4}, {2, 4}, {3, 4}};
  EXPECT_EQ(lane_pairs(m), want);
  expect_lane_ids(m);
}

// From five ring systems on, only even ids get a spoke, here 0, 2 and 4. Because 5 is odd, the
// neighbours 4 and 0 both have one.
TEST(MapGenerate, RingOfFiveHasSpokesFromEvenSystemsOnly) {
  const qv::Map m = map::generate(2, 2, 6);
  const std::vector<std::pair<int, int>> want = {{0, 1}, {1, 2}, {2, 3}, {3, 4},
                                                 {4, 0}, {0, 5}, {2, 5}, {4, 5}};
  EXPECT_EQ(lane_pairs(m), want);
  expect_lane_ids(m);
}

// Starts are spread over the ring only, never the centre, by player x ring size / players rounded
// down: 0, 3/4, 6/4 and 9/4 give systems 0, 0, 1 and 2.
TEST(MapGenerate, FourPlayersOnARingOfThree) {
  const qv::Map m = map::generate(4, 4, 4);
  ASSERT_EQ(m.starts.size(), 4U);
  EXPECT_EQ(m.starts[0].system, 0);
  EXPECT_EQ(m.starts[1].system, 0);
  EXPECT_EQ(m.starts[2].system, 1);
  EXPECT_EQ(m.starts[3].system, 2);
  // Sharing system 0, players 0 and 1 stand on opposite sides of its planet.
  EXPECT_NE(m.starts[0].pos, m.starts[1].pos);
}

// Every setup in which players share a start system (3 or more players on at most as many
// systems) gives each player a point of its own, all 2600 m from the planet; the first player of
// a system, and every player of a system it has alone, keeps the point toward the star.
TEST(StartPoint, PlayersSharingASystemStandApart) {
  for (std::uint32_t players = 1; players <= 8; ++players) {
    // Nine systems leave a ring of eight, the first size at which eight players each have a system
    // to themselves. Smaller counts make players share, even when there are as many systems as
    // players, because the centre takes no start.
    for (std::uint32_t systems = 1; systems <= 9; ++systems) {
      for (std::uint64_t seed = 0; seed < 4; ++seed) {
        SCOPED_TRACE(::testing::Message() << players << " players, " << systems << " systems, seed "
                                          << seed);
        const qv::Map m = map::generate(seed, players, systems);
        std::vector<std::uint32_t> seen(m.systems.size(), 0);
        for (std::uint32_t p = 0; p < players; ++p) {
          const qv::StartPosition& st = m.starts[p];
          for (std::uint32_t q = 0; q < p; ++q) EXPECT_NE(m.starts[q], st) << p << " and " << q;
          const qv::System& sys = m.systems[st.system];
          // The number of earlier players in the same system. Only rank 0 must match start_point()
          // exactly; later ranks are moved to other points at the same distance from the planet.
          const std::uint32_t rank = seen[st.system]++;
          if (rank == 0) {
            EXPECT_EQ(st.pos, map::start_point(sys, m.systems.size(), p, players));
          }
          // A lone system places its players on the circle around the origin, so the distance to a
          // planet says nothing there.
          if (m.systems.size() == 1 || rank == 0) continue;
          const auto home = std::find_if(sys.bodies.begin(), sys.bodies.end(),
                                         [](const qv::Body& b) { return b.kind == 0; });
          // Needed before home is dereferenced. It also requires the planet to have been placed in
          // each shared system these seeds produce.
          ASSERT_NE(home, sys.bodies.end());
          const std::int64_t gap = (home->pos - st.pos).length().raw;
          // Two metres of slack for the fixed-point rounding in the direction and the length.
          EXPECT_NEAR(static_cast<double>(gap), 2600.0 * kMetre, 2.0 * kMetre);
        }
      }
    }
  }
}

TEST(MapGenerate, NameAndSectorPositions) {
  // The seed is above 2^32, so the name would differ if the seed were cut to 32 bits on the way.
  EXPECT_EQ(map::generate(12345678901ULL, 2, 4).name, "Generated 12345678901");
  const qv::Map m = map::generate(1, 2, 5);  // ring of four and a centre
  EXPECT_EQ(m.systems[0].pos, metres(100, 0));
  EXPECT_EQ(m.systems[1].pos, metres(0, 100));
  EXPECT_EQ(m.systems[2].pos, metres(-100, 0));
  EXPECT_EQ(m.systems[3].pos, metres(0, -100));
  EXPECT_EQ(m.systems[4].pos, Vec2{});
}

// Bodies, fields and nebulae of many maps stay inside the documented ranges.
TEST(MapGenerate, ContentCountsAndRanges) {
  const std::set<std::string> names = {
      "Asher",   "Bellatrix Reach", "Cobalt", "Dunmore", "Eridan", "Farrow",  "Galen's Rest",
      "Halvard", "Ilos",            "Juno Drift", "Kestrel", "Lumen", "Marrow", "Nadir",
      "Oriel",   "Pell",            "Quill",  "Rhosk",   "Sable",  "Tamsin",  "Umber",
      "Vesper",  "Wyld",            "Xanthe", "Ysolde",  "Zenith", "Arden",   "Briar",
      "Corvane", "Delphi",          "Ember Gate", "Fallow"};
  std::array<int, 6> kinds_seen{};
  int nebulae = 0;
  int gas = 0;
  int systems = 0;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    // 64 seeds with 16 systems each give 1024 systems, enough for the frequency checks at the end.
    const qv::Map m = map::generate(seed, 8, 16);
    for (const qv::System& s : m.systems) {
      ++systems;
      EXPECT_TRUE(names.count(s.name) == 1) << s.name;
      const std::int64_t r = s.radius.raw / kMetre;
      EXPECT_TRUE(r == 16000 || r == 17000 || r == 18000 || r == 19000);
      EXPECT_EQ(s.radius.raw % kMetre, 0);
      EXPECT_GE(s.bodies.size(), 1U);
      EXPECT_LE(s.bodies.size(), 5U);
      EXPECT_LE(s.fields.size(), 4U);
      EXPECT_LE(s.nebulae.size(), 1U);
      for (std::size_t i = 0; i < s.bodies.size(); ++i) {
        const qv::Body& b = s.bodies[i];
        ASSERT_LE(b.kind, 5);
        ++kinds_seen[b.kind];
        // A new map has its deposits full.
        EXPECT_EQ(b.ore, b.ore_max);
        EXPECT_EQ(b.gas, b.gas_max);
        EXPECT_EQ(b.crew, b.crew_max);
        // Compares neighbours in the list: the rank may stay equal, as between kinds 0 and 1, but
        // must not fall.
        if (i > 0) {
          EXPECT_LE(orbit_key(s.bodies[i - 1].kind), orbit_key(b.kind));
        }
        switch (b.kind) {
          case 2:
            EXPECT_EQ(b.radius, Fixed::from_int(700));
            EXPECT_EQ(b.slots, 8);
            EXPECT_EQ(b.ore, Fixed::from_int(8000));
            break;
          case 3:
            EXPECT_EQ(b.radius, Fixed::from_int(1500));
            EXPECT_EQ(b.slots, 14);
            EXPECT_EQ(b.gas, Fixed::from_int(5000));
            break;
          default:
            EXPECT_GE(b.radius, Fixed::from_int(1000));
            EXPECT_LT(b.radius, Fixed::from_int(1300));
            EXPECT_EQ(b.slots, 12);
        }
        const Fixed dist = b.pos.length();
        EXPECT_GE(dist, Fixed::from_int(4999));  // 5000 m, less the rounding of the sine table
        // The outer limit follows the system's radius: 10500 m for a radius of 16000, plus one
        // metre for rounding.
        EXPECT_LE(dist, Fixed::from_int(r - 5500 + 1));
      }
      for (const qv::AsteroidField& f : s.fields) {
        EXPECT_GE(f.radius, Fixed::from_int(1200));
        EXPECT_LE(f.radius, Fixed::from_int(2399));
        EXPECT_EQ(f.amount, Fixed::from_int(f.is_gas != 0 ? 3000 : 5000));
        EXPECT_GT(f.pos.length(), Fixed::from_int(4000));
        // is_gas is added as a number, so this counts the gas fields.
        gas += f.is_gas;
      }
      for (const qv::Nebula& n : s.nebulae) {
        ++nebulae;
        EXPECT_GE(n.radius, Fixed::from_int(2000));
        EXPECT_LE(n.radius, Fixed::from_int(3299));
        EXPECT_LE(static_cast<int>(n.kind), 3);
      }
    }
  }
  // Every kind occurs, kind 0 at least once per system (placements hardly ever fail here).
  for (int k = 0; k < 6; ++k) EXPECT_GT(kinds_seen[k], 0) << k;
  // With 1024 systems this asks for at least 921 bodies of kind 0 and, below, more than 341
  // nebulae. The limits are loose because a body may fail to find room and nebulae are optional.
  EXPECT_GE(kinds_seen[0], systems * 9 / 10);
  EXPECT_GT(nebulae, systems / 3);
  EXPECT_GT(gas, 0);
}

// The drawn kind list starts with kind 0 and a kind 2 or 3, so a fully placed system holds both.
TEST(MapGenerate, EveryFullSystemHasAKindZeroAndAGasOrOreMoon) {
  for (std::uint64_t seed = 100; seed < 120; ++seed) {
    for (const qv::System& s : map::generate(seed, 2, 16).systems) {
      const auto has = [&](std::uint8_t k) {
        return std::any_of(s.bodies.begin(), s.bodies.end(),
                           [k](const qv::Body& b) { return b.kind == k; });
      };
      if (s.bodies.size() < 5) continue;  // maybe a placement failed; five means all placed
      EXPECT_TRUE(has(0));
      EXPECT_TRUE(has(2) || has(3));
      // Kind 5 has the lowest rank in orbit_key(), so when present it must head the list.
      if (has(5)) {
        EXPECT_EQ(s.bodies.front().kind, 5);
      }
    }
  }
}

TEST(MapGenerate, LaneEndsLieInsideTheirSystems) {
  const qv::Map m = map::generate(21, 8, 16);
  for (const qv::Lane& l : m.lanes) {
    for (const auto& [sys, end] : {std::pair{l.a_system, l.a_end}, std::pair{l.b_system, l.b_end}}) {
      // Lane ends lie on a circle 2500 m inside the rim, for example 15500 m from the origin in a
      // system of radius 18000.
      const Fixed want = m.systems[sys].radius - Fixed::from_int(2500);
      const std::int64_t diff = end.length().raw - want.raw;
      EXPECT_LE(std::abs(diff), kMetre) << l.id;  // within a metre of radius - 2500
    }
  }
}

TEST(MapGenerate, SameInputsSameMap) {
  for (const auto& [players, systems] : {std::pair{2U, 4U}, {8U, 16U}, {1U, 1U}, {3U, 9U}}) {
    const qv::Map a = map::generate(77, players, systems);
    const qv::Map b = map::generate(77, players, systems);
    EXPECT_EQ(a, b);
  }
  EXPECT_NE(map::generate(1, 2, 4), map::generate(2, 2, 4));
  // The player count changes only the starts when the system count already covers it.
  qv::Map two = map::generate(8, 2, 8);
  // Eight systems cover both player counts, so the ring is the same and only the starts move:
  // systems 0 and 3 for two players, 0, 2 and 4 for three. Once the starts are cleared the maps
  // must be equal, so placing players may not disturb any other content.
  qv::Map three = map::generate(8, 3, 8);
  EXPECT_NE(two.starts, three.starts);
  two.starts.clear();
  three.starts.clear();
  EXPECT_EQ(two, three);
}

// A rejected lane still uses up the two random numbers of an accepted one. Without that, dropping
// a duplicate would shift the draws for whatever is generated after it from the same generator.
TEST(AddLane, DuplicateSpendsTwoDrawsAndAddsNothing) {
  qv::Map m = map::generate(11, 2, 3);
  m.lanes.clear();
  qv::Pcg32 g = qv::Pcg32::from_seed(4);
  map::add_lane(m, g, 0, 1);
  ASSERT_EQ(m.lanes.size(), 1U);
  const qv::Map before = m;
  // Copied after the first lane was added, so from here it is advanced by hand, two draws for each
  // rejected call, and compared with the real generator.
  qv::Pcg32 expected = g;
  expected.next_u32();
  expected.next_u32();
  // The reversed pair counts as the same lane.
  map::add_lane(m, g, 1, 0);
  EXPECT_EQ(m, before);
  EXPECT_EQ(g, expected);
  map::add_lane(m, g, 0, 1);
  EXPECT_EQ(m, before);
  expected.next_u32();
  expected.next_u32();
  EXPECT_EQ(g, expected);
}

// The eight lanes all end in system 15, the centre, so their b ends compete for room on one
// circle. Each pair must be more than 5000 m apart; the test compares squared raw distances and so
// needs no square root.
TEST(AddLane, EndsAreSpreadApartInACrowdedSystem) {
  // Many lanes into one system: each new end is moved away from the earlier ones.
  qv::Map m = map::generate(6, 2, 16);
  // Drops the generated lanes but keeps the systems, so only ends added by this test are in the
  // way and ids start from 0 again.
  m.lanes.clear();
  qv::Pcg32 g = qv::Pcg32::from_seed(6);
  for (std::uint16_t k = 0; k < 8; ++k) map::add_lane(m, g, k, 15);
  ASSERT_EQ(m.lanes.size(), 8U);
  expect_lane_ids(m);
  const qv::U128 limit = static_cast<qv::U128>(5000 * kMetre) * static_cast<qv::U128>(5000 * kMetre);
  for (std::size_t i = 0; i < m.lanes.size(); ++i) {
    for (std::size_t j = i + 1; j < m.lanes.size(); ++j) {
      EXPECT_GT(qv::distance_squared(m.lanes[i].b_end, m.lanes[j].b_end), limit) << i << " " << j;
    }
  }
}

TEST(AddLane, AfterTwelveMovesTheEndStays) {
  // A lane end that can never get clear: existing ends ring the whole circle.
  qv::Map m = map::generate(6, 2, 2);
  m.lanes.clear();
  const Fixed ra = m.systems[0].radius - Fixed::from_int(2500);
  // 65536 angle units make a full turn, so steps of 1024 place 64 ends evenly on the circle. Even
  // at the largest radius, 19000 m, neighbours are about 1620 m apart, so no point on the circle
  // is 5000 m clear of them all.
  for (int i = 0; i < 64; ++i) {
    const Vec2 end = qv::fixed::polar(static_cast<qv::Angle16>(i * 1024), ra);
    // Both ends are in system 0, so these lanes block the circle there without counting as a lane
    // between 0 and 1, which would make the call below a duplicate.
    m.lanes.push_back(qv::Lane{end, 0, end, 0, static_cast<std::uint16_t>(i)});
  }
  qv::Pcg32 g = qv::Pcg32::from_seed(1);
  map::add_lane(m, g, 0, 1);  // terminates, and the lane is still added
  ASSERT_EQ(m.lanes.size(), 65U);
  EXPECT_EQ(m.lanes.back().id, 64);
  EXPECT_EQ(m.lanes.back().a_system, 0);
}

// The map has systems 0 and 1, so 2 is the first invalid id. The call must abort with a message
// containing this text, not return an error.
TEST(AddLaneDeathTest, OutOfRangeSystemAborts) {
  qv::Map m = map::generate(1, 2, 2);
  qv::Pcg32 g = qv::Pcg32::from_seed(1);
  EXPECT_DEATH(map::add_lane(m, g, 0, 2), "out of range");
}

// The expected ids are positions in the lane list that RingOfFourHasFourSpokes pins: 0-1 is lane
// 0, 0-4 is lane 4 and 3-4 is lane 7. Unlinked pairs, a system with itself and unknown ids all
// give nullopt.
TEST(FindLane, EitherDirectionAndNone) {
  const qv::Map m = map::generate(2, 2, 5);
  EXPECT_EQ(map::find_lane(m, 0, 1), std::optional<std::uint16_t>{0});
  EXPECT_EQ(map::find_lane(m, 1, 0), std::optional<std::uint16_t>{0});
  EXPECT_EQ(map::find_lane(m, 4, 0), std::optional<std::uint16_t>{4});
  EXPECT_EQ(map::find_lane(m, 3, 4), std::optional<std::uint16_t>{7});
  EXPECT_EQ(map::find_lane(m, 0, 2), std::nullopt);
  EXPECT_EQ(map::find_lane(m, 0, 0), std::nullopt);
  EXPECT_EQ(map::find_lane(m, 0, 999), std::nullopt);
  EXPECT_EQ(map::find_lane(m, 0xFFFF, 0xFFFF), std::nullopt);
}

using Route = std::optional<std::vector<std::uint16_t>>;

// A route lists both its ends, so from a system to itself it holds that one id. The outer
// parentheses keep the macro from splitting its arguments at the commas inside the braces.
TEST(Route, SelfNeighbourAndBadIds) {
  const qv::Map m = map::generate(2, 2, 5);
  EXPECT_EQ(map::route(m, 3, 3), (Route{{3}}));
  EXPECT_EQ(map::route(m, 0, 1), (Route{{0, 1}}));
  EXPECT_EQ(map::route(m, 4, 2), (Route{{4, 2}}));
  EXPECT_EQ(map::route(m, 0, 5), std::nullopt);
  EXPECT_EQ(map::route(m, 5, 0), std::nullopt);
  // An unknown id has no route even to itself, so the range check must come before the shortcut
  // for equal ends.
  EXPECT_EQ(map::route(m, 9, 9), std::nullopt);
  EXPECT_EQ(map::route(m, 0xFFFF, 0xFFFF), std::nullopt);
}

TEST(Route, TiesGoToScanOrder) {
  // Ring 0-1-2-3 with centre 4: 0 to 2 goes through 1 (reached first), 2 to 0 too.
  const qv::Map m = map::generate(2, 2, 5);
  EXPECT_EQ(map::route(m, 0, 2), (Route{{0, 1, 2}}));
  EXPECT_EQ(map::route(m, 2, 0), (Route{{2, 1, 0}}));
  // Systems 0, 2 and 4 would each do as the middle stop; the tie goes to 0.
  EXPECT_EQ(map::route(m, 1, 3), (Route{{1, 0, 3}}));
}

// Without lanes only the route from a system to itself is left.
TEST(Route, NoLanesNoRoute) {
  qv::Map m = map::generate(1, 2, 2);
  m.lanes.clear();
  EXPECT_EQ(map::route(m, 0, 1), std::nullopt);
  EXPECT_EQ(map::route(m, 1, 1), (Route{{1}}));
  const qv::Map single = map::generate(1, 1, 1);
  EXPECT_EQ(map::route(single, 0, 0), (Route{{0}}));
  EXPECT_EQ(map::route(single, 0, 1), std::nullopt);
}

// Hop counts from an independent breadth-first search; every step of a route is a lane.
TEST(Route, ShortestOnTheLargestMap) {
  const qv::Map m = map::generate(13, 8, 16);
  const std::size_t n = m.systems.size();
  for (std::uint16_t from = 0; from < n; ++from) {
    // -1 marks a system not reached yet, which also stops the search from queueing one twice.
    std::vector<int> hops(n, -1);
    hops[from] = 0;
    std::deque<std::uint16_t> q{from};
    while (!q.empty()) {
      const std::uint16_t s = q.front();
      q.pop_front();
      for (std::uint16_t o = 0; o < n; ++o) {
        if (hops[o] < 0 && map::find_lane(m, s, o)) {
          hops[o] = hops[s] + 1;
          q.push_back(o);
        }
      }
    }
    for (std::uint16_t to = 0; to < n; ++to) {
      const Route r = map::route(m, from, to);
      // The ring and its spokes connect the whole map, so each pair must have a route. The checks
      // below dereference r and rely on this.
      ASSERT_TRUE(r.has_value());
      // A route of k systems has k - 1 hops.
      EXPECT_EQ(static_cast<int>(r->size()) - 1, hops[to]);
      EXPECT_EQ(r->front(), from);
      EXPECT_EQ(r->back(), to);
      for (std::size_t i = 1; i < r->size(); ++i) EXPECT_TRUE(map::find_lane(m, (*r)[i - 1], (*r)[i]));
    }
  }
}

// Start points when the start system lost its kind-0 planet, or has no planets at all.
TEST(StartPoint, FallsBackToTheFirstBodyThenTheCircle) {
  qv::System sys;
  qv::Body moon;
  moon.kind = 2;
  moon.pos = metres(10000, 0);
  qv::Body rich;
  rich.kind = 1;
  rich.pos = metres(0, 8000);
  // Neither body is of kind 0, so the first in the list is used, whatever its kind: 10000 - 2600 =
  // 7400 on the x axis, toward the star.
  sys.bodies = {moon, rich};
  EXPECT_EQ(map::start_point(sys, 4, 0, 2), metres(7400, 0));

  qv::Body home;
  home.kind = 0;
  home.pos = metres(0, -12000);
  // The kind-0 planet wins although it is last in the list: -12000 + 2600 = -9400.
  sys.bodies.push_back(home);
  EXPECT_EQ(map::start_point(sys, 4, 0, 2), metres(0, -9400));

  sys.bodies.clear();
  // Without bodies the players are spread evenly over the 9000 m circle: players 0, 1 and 2 of 4
  // stand at 0, 90 and 180 degrees.
  EXPECT_EQ(map::start_point(sys, 4, 0, 4), metres(9000, 0));
  EXPECT_EQ(map::start_point(sys, 4, 1, 4), metres(0, 9000));
  EXPECT_EQ(map::start_point(sys, 4, 2, 4), metres(-9000, 0));

  // One system: always the circle, whatever planets it has.
  sys.bodies = {home};
  // Player 1 of 2 is half a turn round the circle. Beside the planet the point would have been (0,
  // -9400).
  EXPECT_EQ(map::start_point(sys, 1, 1, 2), metres(-9000, 0));
}

TEST(StartPoint, GeneratedStartsSitByTheKindZeroPlanet) {
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    const qv::Map m = map::generate(seed, 8, 16);
    ASSERT_EQ(m.starts.size(), 8U);
    for (std::uint32_t p = 0; p < 8; ++p) {
      const qv::StartPosition& st = m.starts[p];
      // Eight players over the 15 ring systems: 0, 1, 3, 5, 7, 9, 11 and 13, so nobody shares.
      EXPECT_EQ(st.system, p * 15 / 8);
      const qv::System& sys = m.systems[st.system];
      EXPECT_EQ(st.pos, map::start_point(sys, m.systems.size(), p, 8));
      const auto home = std::find_if(sys.bodies.begin(), sys.bodies.end(),
                                     [](const qv::Body& b) { return b.kind == 0; });
      // The planet may have failed to find room; the comparison with start_point() above still
      // covers that case.
      if (home == sys.bodies.end()) continue;
      const std::int64_t gap = (home->pos - st.pos).length().raw;
      EXPECT_NEAR(static_cast<double>(gap), 2600.0 * kMetre, 2.0 * kMetre);
    }
  }
}


// ---- Golden maps. The values below were cross-checked against an independent implementation of
// the generator (arbitrary-precision arithmetic, its own sine table, CORDIC and square root), which
// printed the same text as tools/mapdump for dozens of (seed, players, systems) triples.

// FNV-1a over every field of a map, as little-endian 64-bit words (floats by their bit patterns).
std::uint64_t digest(const qv::Map& m) {
  // The order of the words is part of the digest. Adding, removing or reordering a field here
  // changes the pinned values in the Digests test even when the maps are the same.
  qv::Fnv1a h;
  const auto word = [&h](std::uint64_t w) { h.word(w); };
  const auto fixed = [&](Fixed f) { word(static_cast<std::uint64_t>(f.raw)); };
  const auto vec = [&](Vec2 v) { fixed(v.x); fixed(v.y); };
  const auto text = [&](const std::string& s) {
    // The length goes in before the characters, and list sizes before their items, so moving an
    // item or letter across a boundary changes the words hashed.
    word(s.size());
    // Through unsigned char, so a byte above 127 gives the same word whether char is signed or
    // not.
    for (const char c : s) word(static_cast<unsigned char>(c));
  };
  text(m.name);
  word(m.systems.size());
  for (const qv::System& s : m.systems) {
    text(s.name);
    fixed(s.radius);
    vec(s.pos);
    // Hashes the exact bits of the float, so even the smallest change in a colour shows.
    for (const float c : s.star_color) word(std::bit_cast<std::uint32_t>(c));
    word(s.seed);
    word(s.id);
    word(s.bodies.size());
    for (const qv::Body& b : s.bodies) {
      vec(b.pos);
      for (const Fixed f : {b.radius, b.ore, b.gas, b.crew, b.ore_max, b.gas_max, b.crew_max}) fixed(f);
      word(b.seed);
      word(b.slots);
      word(b.kind);
    }
    word(s.fields.size());
    for (const qv::AsteroidField& f : s.fields) {
      vec(f.pos);
      fixed(f.radius);
      fixed(f.amount);
      word(f.seed);
      word(f.is_gas);
    }
    word(s.nebulae.size());
    for (const qv::Nebula& n : s.nebulae) {
      vec(n.pos);
      fixed(n.radius);
      word(n.seed);
      word(static_cast<std::uint64_t>(n.kind));
    }
  }
  word(m.lanes.size());
  for (const qv::Lane& l : m.lanes) {
    vec(l.a_end);
    word(l.a_system);
    vec(l.b_end);
    word(l.b_system);
    word(l.id);
  }
  word(m.starts.size());
  for (const qv::StartPosition& st : m.starts) {
    word(st.system);
    vec(st.pos);
  }
  return h.hash;
}

// Pins single fields of a small map, so a failure names the value that moved, where a digest only
// tells that something did.
TEST(MapGolden, SeedOneTwoPlayersFourSystems) {
  const qv::Map m = map::generate(1, 2, 4);
  ASSERT_EQ(m.systems.size(), 4U);
  const qv::System& s = m.systems[0];
  EXPECT_EQ(s.name, "Rhosk");
  EXPECT_EQ(s.radius, Fixed::from_int(18000));
  EXPECT_EQ(s.seed, 657383280U);
  EXPECT_EQ(s.star_color, (std::array<float, 3>{0.95F, 0.95F, 1.0F}));
  ASSERT_EQ(s.bodies.size(), 3U);
  EXPECT_EQ(s.bodies[0].kind, 0);
  EXPECT_EQ(s.bodies[0].pos, Vec2::from_raw(-335829945, -217472310));
  // 1022 m, within the 1000 to 1299 m range of this kind.
  EXPECT_EQ(s.bodies[0].radius.raw, 66977792);
  EXPECT_EQ(s.bodies[0].seed, 2542112740U);
  EXPECT_EQ(s.bodies[2].kind, 3);
  ASSERT_EQ(s.fields.size(), 2U);
  EXPECT_EQ(s.fields[0].pos, Vec2::from_raw(402020892, 390695396));
  EXPECT_EQ(s.fields[0].is_gas, 1);
  ASSERT_EQ(s.nebulae.size(), 1U);
  EXPECT_EQ(s.nebulae[0].pos, Vec2::from_raw(708743984, 581425208));
  EXPECT_EQ(s.nebulae[0].kind, qv::NebulaKind::Ion);
  // One third of a turn from system 0 on the ring of radius 100, about (-50, 86.6) m. The raw
  // values also pin the rounding of the angle and the sine.
  EXPECT_EQ(m.systems[1].pos, Vec2::from_raw(-3276600, 5675700));
  // Three ring lanes and three spokes.
  EXPECT_EQ(m.lanes.size(), 6U);
}

// The start system of player 0 lost its kind-0 planet (all 64 placements failed): the start is
// 2600 metres from the system's first body toward the star instead.
TEST(MapGolden, StartWithoutKindZeroPlanetUsesTheFirstBody) {
  const qv::Map m = map::generate(11399, 2, 2);
  const qv::System& s = m.systems[0];
  ASSERT_EQ(s.bodies.size(), 4U);
  EXPECT_TRUE(std::none_of(s.bodies.begin(), s.bodies.end(),
                           [](const qv::Body& b) { return b.kind == 0; }));
  EXPECT_EQ(s.bodies[0].pos, Vec2::from_raw(390243042, 13059936));
  ASSERT_EQ(m.starts.size(), 2U);
  EXPECT_EQ(m.starts[0].system, 0);
  EXPECT_EQ(m.starts[0].pos, Vec2::from_raw(219945642, 7360736));
  // Derives the same point from the body: the unit vector from the body to the star, scaled to
  // 2600 m and added to the body's position. It ties the pinned raw numbers to the rule.
  EXPECT_EQ(m.starts[0].pos, s.bodies[0].pos + (-s.bodies[0].pos).normalized() * 2600);
  EXPECT_EQ(m.starts[1].pos, Vec2::from_raw(60005455, 233930085));
}

// Covers the smallest map, the largest size with eight players, and a seed above 2^32. A changed
// draw, rounding or order in the generator is likely to move at least one value.
TEST(MapGolden, Digests) {
  EXPECT_EQ(digest(map::generate(1, 2, 4)), 13302898817884819313ULL);
  EXPECT_EQ(digest(map::generate(7, 8, 16)), 6830568005110509098ULL);
  EXPECT_EQ(digest(map::generate(12345678901ULL, 3, 9)), 8102801953520697111ULL);
  EXPECT_EQ(digest(map::generate(0, 1, 1)), 17133590739975886298ULL);
  EXPECT_EQ(digest(map::generate(14035, 8, 16)), 15751265916789386979ULL);
}

}  // namespace
