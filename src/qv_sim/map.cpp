// Map generator and lane operations: every draw below is in contract order.
//
// Sections: tables; system construction (position, draws, bodies, belt, fields, nebula);
// lanes (add_lane with end spacing, find_lane, route); start points; generate.
//
// Two kinds of "too close" test appear and are not interchangeable: placements compare the
// rounded-down Vec2::length of a difference with a limit (d <= limit rejects), while lane-end
// spacing compares exact 128-bit squared distances. Distances drawn by `below` are whole metres and
// become Fixed only when a position is built.
#include "qv_sim/map.h"

#include <algorithm>
#include <deque>

#include "qv_sim/gate_geometry.h"
#include "qv_sim/programming_error.h"

namespace qv::map {
namespace {

constexpr std::array<std::array<float, 3>, 4> kStarColors = {{
    {1.0F, 0.85F, 0.6F},
    {0.7F, 0.8F, 1.0F},
    {1.0F, 0.6F, 0.4F},
    {0.95F, 0.95F, 1.0F},
}};

struct BodyKind {
  std::int64_t ore, gas, crew;  // whole units
  std::int64_t radius;          // whole metres; 0 means "drawn: 1000 + below(300)"
  std::uint8_t slots;
  std::uint8_t orbit_key;  // sort key from the star outward
};

constexpr std::array<BodyKind, 6> kBodyKinds = {{
    {2500, 1000, 3500, 0, 12, 2},
    {600, 300, 5000, 0, 12, 2},
    {8000, 0, 0, 700, 8, 1},
    {0, 5000, 0, 1500, 14, 4},
    {3500, 2000, 0, 0, 12, 3},
    {7000, 500, 0, 0, 12, 0},
}};

// Placement rules, in whole metres.
constexpr std::int64_t kBodyInnerEdge = 5000;     // bodies start this far from the star
constexpr std::int64_t kBodyOuterMargin = 5500;   // and stop this far inside the system radius
constexpr std::int64_t kBodyClearance = 5200;     // between two bodies' surfaces
constexpr int kBodyAttempts = 64;
constexpr int kBodyBandAttempts = 40;             // then the whole range is tried
constexpr int kFieldAttempts = 48;
constexpr int kNebulaAttempts = 64;
constexpr std::uint32_t kOneInThree = 0x55555555U;  // v <= this: one chance in three
constexpr std::int64_t kLaneEndInset = 2500;      // lane ends lie this far inside the radius
constexpr std::int64_t kSingleSystemStartRing = 9000;

// Lane ends of one system closer than kLaneEndSpacing (exactly: squared raw distance) get moved
// apart.
constexpr U128 kLaneEndSpacingSq = squared(kLaneEndSpacing);
constexpr int kLaneEndMoves = 12;
constexpr std::int64_t kLaneEndStep = 3641;  // about 20 degrees of Angle16

Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

Angle16 random_angle(Pcg32& g) { return static_cast<Angle16>(g.below(65536)); }

// d <= limit, with d the rounded-down length of a - b: the placement rejection test. Not the
// game's exact `within`: the rounding admits points up to one raw unit farther, and the generated
// maps depend on it.
bool length_within(Vec2 a, Vec2 b, Fixed limit) { return (a - b).length() <= limit; }

// ⌊6 (R − 5500) / 10⌋: where the outer region (gas clouds, empty-system belt) begins.
std::int64_t outer_region_start(std::int64_t r) { return 6 * (r - kBodyOuterMargin) / 10; }

// Draws the body kinds of one system and sorts them from the star outward.
std::vector<std::uint8_t> draw_body_kinds(Pcg32& g, std::uint32_t count) {
  std::vector<std::uint8_t> kinds;
  kinds.reserve(count);
  kinds.push_back(0);
  for (std::uint32_t j = 1; j < count; ++j) {
    kinds.push_back(static_cast<std::uint8_t>(j == 1 ? 2 + g.below(2) : g.below(6)));
  }
  std::stable_sort(kinds.begin(), kinds.end(), [](std::uint8_t a, std::uint8_t b) {
    return kBodyKinds[a].orbit_key < kBodyKinds[b].orbit_key;
  });
  return kinds;
}

void place_bodies(Pcg32& g, System& sys, std::int64_t r, const std::vector<std::uint8_t>& kinds) {
  const auto c = static_cast<std::uint16_t>(kinds.size());
  const auto band = static_cast<std::uint16_t>(static_cast<std::uint16_t>(r - 10500) / c);
  for (std::size_t j = 0; j < kinds.size(); ++j) {
    const std::uint8_t kind = kinds[j];
    const BodyKind& def = kBodyKinds[kind];
    Body body;
    body.kind = kind;
    body.slots = def.slots;
    body.ore = body.ore_max = metres(def.ore);
    body.gas = body.gas_max = metres(def.gas);
    body.crew = body.crew_max = metres(def.crew);
    // The radius is drawn before any attempt, so it is spent even if the body is left out.
    body.radius = metres(def.radius != 0 ? def.radius : 1000 + g.below(300));

    for (int k = 0; k < kBodyAttempts; ++k) {
      std::int64_t lo = kBodyInnerEdge;
      std::int64_t hi = r - kBodyOuterMargin;
      if (k < kBodyBandAttempts) {
        lo = static_cast<std::int64_t>(j) * band + kBodyInnerEdge;
        hi = static_cast<std::int64_t>(j + 1) * band + kBodyInnerEdge;
      }
      std::int64_t span = hi - lo;
      if (span < 2) span = 1;
      const std::int64_t d = lo + g.below(static_cast<std::uint32_t>(span));
      const Angle16 theta = random_angle(g);
      const Vec2 cand = fixed::polar(theta, metres(d));

      const bool crowded = std::any_of(sys.bodies.begin(), sys.bodies.end(), [&](const Body& b) {
        return length_within(cand, b.pos, b.radius + body.radius + metres(kBodyClearance));
      });
      if (crowded) continue;
      body.pos = cand;
      body.seed = g.next_u32();
      sys.bodies.push_back(body);
      break;
    }
  }
}

// The asteroid belt's radius: just outside the inner planets, or between them and the outer ones.
Fixed belt_radius(const System& sys, std::int64_t r) {
  std::optional<Fixed> inner_max;
  std::optional<Fixed> outer_min;
  for (const Body& b : sys.bodies) {
    const Fixed dist = b.pos.length();
    if (b.kind == 3 || b.kind == 4) {
      outer_min = outer_min ? std::min(*outer_min, dist) : dist;
    } else {
      inner_max = inner_max ? std::max(*inner_max, dist) : dist;
    }
  }
  if (!inner_max) return metres(outer_region_start(r));
  if (!outer_min || *outer_min <= *inner_max) return *inner_max + metres(3500);
  return (*inner_max + *outer_min) / 2;
}

void place_fields(Pcg32& g, System& sys, std::int64_t r, Fixed belt) {
  const std::uint32_t passes = 2 + g.below(3);
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    const std::uint32_t type = g.next_u32();
    const std::uint32_t u = g.below(1200);
    const bool gas = type <= kOneInThree;
    const Fixed radius = metres(1200 + u);
    const Fixed field_clearance = metres(u + 2000);
    const Fixed body_clearance = metres(u + (gas ? 5710 : 3910));

    for (int a = 0; a < kFieldAttempts; ++a) {
      Vec2 cand;
      if (gas) {
        const Angle16 theta = random_angle(g);
        const std::int64_t l = outer_region_start(r);
        const std::int64_t d = l + g.below(static_cast<std::uint32_t>(r - l - 4000));
        cand = fixed::polar(theta, metres(d));
      } else if (a % 2 == 0 && !sys.bodies.empty()) {
        // On a placed body's orbit, a sixth of a turn ahead of (s = 0) or behind (s = 1) it.
        const Body& b = sys.bodies[g.below(static_cast<std::uint32_t>(sys.bodies.size()))];
        const std::uint32_t s = g.below(2);
        const Angle16 theta = angle_add(fixed::atan2(b.pos.x, b.pos.y), s == 1 ? 54613 : 10923);
        cand = fixed::polar(theta, b.pos.length());
      } else {
        const Angle16 theta = random_angle(g);
        cand = fixed::polar(theta, belt - metres(1200) + metres(g.below(2400)));
      }

      if (cand.length() <= metres(4000)) continue;
      const bool near_body = std::any_of(sys.bodies.begin(), sys.bodies.end(), [&](const Body& b) {
        return length_within(cand, b.pos, b.radius + body_clearance);
      });
      if (near_body) continue;
      const bool near_field =
          std::any_of(sys.fields.begin(), sys.fields.end(), [&](const AsteroidField& f) {
            return length_within(cand, f.pos, f.radius + field_clearance);
          });
      if (near_field) continue;

      AsteroidField field;
      field.pos = cand;
      field.radius = radius;
      field.amount = metres(gas ? 3000 : 5000);
      field.seed = g.next_u32();
      field.is_gas = gas ? 1 : 0;
      sys.fields.push_back(field);
      break;
    }
  }
}

void place_nebula(Pcg32& g, System& sys, std::int64_t r, Fixed belt) {
  if (g.next_u32() <= kOneInThree) return;
  const auto kind = static_cast<NebulaKind>(g.below(4));
  const std::uint32_t w = g.below(1300);
  const std::int64_t lo = std::max(belt.whole(), 45 * r / 100);
  std::int64_t hi = r - (2000 + w) - 800;
  if (lo + 1 > hi) hi = lo + 1;

  for (int a = 0; a < kNebulaAttempts; ++a) {
    const Angle16 theta = random_angle(g);
    const std::int64_t d = lo + g.below(static_cast<std::uint32_t>(hi - lo));
    const Vec2 cand = fixed::polar(theta, metres(d));
    const bool near_body = std::any_of(sys.bodies.begin(), sys.bodies.end(), [&](const Body& b) {
      return length_within(cand, b.pos, b.radius + metres(w + 7010));
    });
    if (near_body) continue;
    const bool near_field =
        std::any_of(sys.fields.begin(), sys.fields.end(), [&](const AsteroidField& f) {
          return length_within(cand, f.pos, f.radius + metres(w + 2800));
        });
    if (near_field) continue;
    sys.nebulae.push_back(Nebula{cand, metres(2000 + w), g.next_u32(), kind});
    return;
  }
}

System build_system(Pcg32& g, std::uint16_t id, std::uint32_t ring, bool is_centre) {
  System sys;
  sys.id = id;
  if (!is_centre) {
    const Angle16 theta = fixed::angle_fraction(id, ring);
    sys.pos = Vec2{fixed::cos(theta) * 100, fixed::sin(theta) * 100};
  }

  const std::int64_t r = 16000 + 1000 * static_cast<std::int64_t>(g.below(4));
  sys.radius = metres(r);
  sys.name = std::string(kSystemNames[(g.below(32) + 7U * id) % 32U]);
  sys.star_color = kStarColors[g.below(4)];
  sys.seed = g.next_u32();
  const std::uint32_t body_count = 3 + g.below(3);

  place_bodies(g, sys, r, draw_body_kinds(g, body_count));
  const Fixed belt = belt_radius(sys, r);
  place_fields(g, sys, r, belt);
  place_nebula(g, sys, r, belt);
  return sys;
}

// Moves `end` (a new lane end in `system`) away from the existing lane ends there: up to 12 moves
// to base ± 20°, ± 40°, ... ± 120°, rescanning all lanes after each move.
void space_lane_end(const Map& m, std::uint16_t system, Fixed radius, Vec2& end) {
  const Angle16 base = fixed::atan2(end.x, end.y);
  int moves = 0;
  bool crowded = true;
  while (crowded) {
    crowded = false;
    for (const Lane& lane : m.lanes) {
      const Vec2* other = lane.a_system == system   ? &lane.a_end
                          : lane.b_system == system ? &lane.b_end
                                                    : nullptr;
      if (other == nullptr || distance_squared(end, *other) > kLaneEndSpacingSq) continue;
      if (moves == kLaneEndMoves) return;
      const std::int64_t k = (moves + 2) / 2;
      const std::int64_t offset = (moves % 2 == 0 ? k : -k) * kLaneEndStep;
      end = fixed::polar(angle_add(base, offset), radius);
      ++moves;
      crowded = true;
      break;
    }
  }
}

}  // namespace

void add_lane(Map& m, Pcg32& g, std::uint16_t a, std::uint16_t b) {
  if (a >= m.systems.size() || b >= m.systems.size()) {
    programming_error("qv::map: add_lane: system id out of range");
  }
  const System& sa = m.systems[a];
  const System& sb = m.systems[b];
  const Vec2 ab = sb.pos - sa.pos;
  const Vec2 ba = sa.pos - sb.pos;
  const Fixed ra = sa.radius - metres(kLaneEndInset);
  const Fixed rb = sb.radius - metres(kLaneEndInset);

  // The ends face each other across the sector map, each jittered by up to 2000 units either way.
  const Angle16 theta_a = angle_add(fixed::atan2(ab.x, ab.y), std::int64_t{g.below(4000)} - 2000);
  Vec2 a_end = fixed::polar(theta_a, ra);
  const Angle16 theta_b = angle_add(fixed::atan2(ba.x, ba.y), std::int64_t{g.below(4000)} - 2000);
  Vec2 b_end = fixed::polar(theta_b, rb);

  // Checked only after the draws, so a duplicate request still spends them.
  if (find_lane(m, a, b)) return;

  space_lane_end(m, a, ra, a_end);
  space_lane_end(m, b, rb, b_end);
  m.lanes.push_back(Lane{a_end, a, b_end, b, static_cast<std::uint16_t>(m.lanes.size())});
}

std::optional<std::uint16_t> find_lane(const Map& m, std::uint16_t a, std::uint16_t b) {
  for (std::size_t i = 0; i < m.lanes.size(); ++i) {
    const Lane& lane = m.lanes[i];
    if ((lane.a_system == a && lane.b_system == b) || (lane.a_system == b && lane.b_system == a)) {
      return static_cast<std::uint16_t>(i);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint16_t>> route(const Map& m, std::uint16_t from,
                                                std::uint16_t to) {
  const std::size_t n = m.systems.size();
  if (from >= n || to >= n) return std::nullopt;
  if (from == to) return std::vector<std::uint16_t>{from};

  constexpr std::uint16_t kNone = 0xFFFF;  // no predecessor (ids are below kMaxSystems)
  std::vector<bool> seen(n, false);
  std::vector<std::uint16_t> pred(n, kNone);
  std::deque<std::uint16_t> queue{from};
  seen[from] = true;
  while (!queue.empty()) {
    const std::uint16_t s = queue.front();
    queue.pop_front();
    for (const Lane& lane : m.lanes) {
      if (lane.a_system != s && lane.b_system != s) continue;
      const std::uint16_t o = lane.a_system == s ? lane.b_system : lane.a_system;
      if (o >= n || seen[o]) continue;  // a lane to a missing system leads nowhere
      seen[o] = true;
      pred[o] = s;
      if (o == to) {
        std::vector<std::uint16_t> path;
        for (std::uint16_t at = to; at != kNone; at = pred[at]) path.push_back(at);
        std::reverse(path.begin(), path.end());
        return path;
      }
      queue.push_back(o);
    }
  }
  return std::nullopt;
}

std::optional<Vec2> mouth_in(const Lane& lane, std::uint16_t system) {
  if (lane.a_system == system) return lane.a_end;
  if (lane.b_system == system) return lane.b_end;
  return std::nullopt;
}

namespace {

// v turned by a: each component a Fixed product of the sine table's values.
Vec2 turned(Vec2 v, Angle16 a) {
  const Fixed c = fixed::cos(a);
  const Fixed s = fixed::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

// Players who share a start system would otherwise stand on one point and start fighting at once.
Vec2 start_point(const System& sys, std::size_t system_count, std::uint32_t player,
                 std::uint32_t players, std::uint32_t rank, std::uint32_t sharing) {
  const auto on_ring = [&] {
    const Angle16 theta = fixed::angle_fraction(player, players);
    return Vec2{fixed::cos(theta) * kSingleSystemStartRing,
                fixed::sin(theta) * kSingleSystemStartRing};
  };
  if (system_count == 1 || sys.bodies.empty()) return on_ring();
  // The first kind-0 body; without one (its placement failed), the system's first body.
  const auto it = std::find_if(sys.bodies.begin(), sys.bodies.end(),
                               [](const Body& b) { return b.kind == 0; });
  const Vec2 planet = it != sys.bodies.end() ? it->pos : sys.bodies.front().pos;
  Vec2 toward = (-planet).normalized();
  if (rank > 0) toward = turned(toward, fixed::angle_fraction(rank, sharing));
  return planet + toward * kStartFromPlanet;
}

Map generate(std::uint64_t seed, std::uint32_t players, std::uint32_t systems) {
  Pcg32 g = Pcg32::from_seed(seed);
  Map m;
  m.name = "Generated " + std::to_string(seed);

  const std::uint32_t total = std::max(systems, players);
  const std::uint32_t n = std::min(std::max(total, 1U), kMaxSystems);
  const bool has_centre = n >= 3;
  const std::uint32_t ring = has_centre ? n - 1 : n;

  m.systems.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const bool is_centre = has_centre && i == n - 1;
    m.systems.push_back(build_system(g, static_cast<std::uint16_t>(i), ring, is_centre));
  }

  if (n == 2) add_lane(m, g, 0, 1);
  if (n >= 3) {
    for (std::uint32_t k = 0; k + 1 < ring; ++k) {
      add_lane(m, g, static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k + 1));
    }
    add_lane(m, g, static_cast<std::uint16_t>(ring - 1), 0);
    // Large rings get spokes from every other system only, so the centre is not a hub of all.
    const std::uint32_t step = ring >= 5 ? 2 : 1;
    const auto centre = static_cast<std::uint16_t>(n - 1);
    for (std::uint32_t k = 0; k < ring; k += step) {
      add_lane(m, g, static_cast<std::uint16_t>(k), centre);
    }
  }

  std::vector<std::uint32_t> start_system(players);
  std::vector<std::uint32_t> sharing(n, 0);
  for (std::uint32_t p = 0; p < players; ++p) {
    start_system[p] =
        n == 1 ? 0 : static_cast<std::uint32_t>((std::uint64_t{p} * ring / players) % ring);
    ++sharing[start_system[p]];
  }
  std::vector<std::uint32_t> placed(n, 0);
  m.starts.reserve(players);
  for (std::uint32_t p = 0; p < players; ++p) {
    const std::uint32_t sys = start_system[p];
    m.starts.push_back(
        StartPosition{static_cast<std::uint16_t>(sys),
                      start_point(m.systems[sys], n, p, players, placed[sys]++, sharing[sys])});
  }
  return m;
}

}  // namespace qv::map
