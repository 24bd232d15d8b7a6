// Where computer players put new platforms: a spiral of free sites around the base, gates inside
// unguarded wormhole mouths, and the first free run of orbit slots of the nearest fitting body.
// Every site is one the placement rules allow now and no builder is already on its way to.
#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "qv_sim/ai.h"
#include "qv_sim/map.h"
#include "qv_sim/placement.h"

namespace qv::ai {

namespace {

// Free platforms step round the base by an angle close to a golden turn so that consecutive ones
// never line up, on four alternating rings.
constexpr std::uint64_t kSpiralStep = 9973;
constexpr std::int64_t kSpiralBase = 2500;
constexpr std::int64_t kSpiralRing = 800;
// Turns of the spiral tried before giving up on a free site this time.
constexpr std::uint64_t kSpiralTries = 32;

// Bodies poorer than this are not worth a refinery or a habitat.
const Fixed kRefineryMinimum = Fixed::from_int(200);
const Fixed kHabitatMinimum = Fixed::from_int(200);

constexpr std::size_t kMaxBodies = 256;  // a body index travels as a byte

// The next turn of the spiral after the player's platforms in the system, or the first turn after
// it where the placement rules let a platform stand (not on the star, a body or beyond the edge).
std::optional<BuildSite> spiral_site(const World& w, std::uint8_t p, std::uint16_t s, Vec2 ref) {
  std::uint64_t t = 0;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == p && e.system == s && w.def_of(e).is_platform()) ++t;
  }
  for (std::uint64_t k = t; k < t + kSpiralTries; ++k) {
    const auto angle = static_cast<Angle16>(k * kSpiralStep);
    const Fixed r = Fixed::from_int(kSpiralBase + static_cast<std::int64_t>(k % 4) * kSpiralRing);
    const Vec2 at = ref + fixed::polar(angle, r);
    if (placement::open_space_clear(w, s, at)) return BuildSite{at.x, at.y, s, false, 0, 0};
  }
  return std::nullopt;
}

// Calls f(order) for the current and every queued Build order of every live entity: each is a
// site some builder has been promised.
template <class F>
void each_build_order(const World& w, F&& f) {
  for (const Entity& e : w.entities) {
    if (!e.alive) continue;
    if (const auto* b = std::get_if<order::Build>(&e.order)) f(*b);
    for (const Order& o : e.order_queue) {
      if (const auto* b = std::get_if<order::Build>(&o)) f(*b);
    }
  }
}

// The gate spot of the first wormhole mouth, in lane order, that no gate guards, where the
// placement rules let the player's gate stand, and that no gate order already heads for. The rules
// are asked rather than restated: they space gates from the spot, not from the mouth, so a gate
// just beyond a mouth's guard reach can still stand too close to its spot.
std::optional<BuildSite> gate_site(const World& w, std::uint8_t p, std::uint16_t s) {
  const auto def = w.defs->def_for(w.players[p].faction, UnitCategory::Gate);
  if (!def) return std::nullopt;
  thread_local std::vector<Vec2> gates, promised;
  gates.clear();
  promised.clear();
  for (const Entity& e : w.entities) {
    if (e.alive && e.system == s && w.def_of(e).category == UnitCategory::Gate) {
      gates.push_back(e.pos);
    }
  }
  each_build_order(w, [&](const order::Build& b) {
    if (b.system == s && !b.in_orbit && b.def < w.defs->units.size() &&
        w.defs->unit(b.def).category == UnitCategory::Gate) {
      promised.push_back({b.x, b.y});
    }
  });
  for (const Lane& l : w.map.lanes) {
    const std::optional<Vec2> mouth = map::mouth_in(l, s);
    if (!mouth) continue;
    const bool guarded = std::any_of(gates.begin(), gates.end(),
                                     [&](Vec2 g) { return within(g, *mouth, kGateGuardReach); });
    if (guarded) continue;
    const Vec2 at = placement::gate_spot(*mouth);
    const bool taken = std::any_of(promised.begin(), promised.end(), [&](Vec2 g) {
      return within_wide(g, at, kGateSpacing);
    });
    if (taken || !placement::allows(w, cmd::Build{false, 0, 0, false, *def, s, at.x, at.y})) {
      continue;
    }
    return BuildSite{at.x, at.y, s, false, 0, 0};
  }
  return std::nullopt;
}

// A run of orbit slots some builder is on its way to fill.
struct Reservation {
  std::uint8_t body = 0;
  std::uint8_t first = 0;
  std::uint32_t width = 1;
};

bool overlaps(const Reservation& r, std::uint32_t j, std::uint32_t w, std::uint32_t n) {
  for (std::uint32_t k = 0; k < w; ++k) {
    std::int64_t d = (static_cast<std::int64_t>(j) + k - r.first) % n;
    if (d < 0) d += n;
    if (static_cast<std::uint32_t>(d) < r.width) return true;
  }
  return false;
}

using SlotMap = std::array<bool, 256>;

// Same occupancy rule as World::orbit_slots_free, for every body of the system in one pass.
void fill_occupancy(const World& w, std::uint16_t s, std::vector<SlotMap>& taken,
                    std::vector<Reservation>& reserved) {
  const std::vector<Body>& bodies = w.map.systems[s].bodies;
  taken.assign(std::min(bodies.size(), kMaxBodies), SlotMap{});
  reserved.clear();
  each_build_order(w, [&](const order::Build& b) {
    if (b.in_orbit && b.system == s && b.def < w.defs->units.size()) {
      reserved.push_back({b.body, b.slot, w.defs->slot_width(b.def)});
    }
  });
  for (const Entity& e : w.entities) {
    if (!e.alive || e.system != s || !e.orbit || e.orbit->body >= taken.size()) continue;
    const std::uint32_t n = bodies[e.orbit->body].slots;
    if (n == 0) continue;
    const std::uint32_t run = std::min<std::uint32_t>(w.defs->slot_width(e.def), n);
    for (std::uint32_t k = 0; k < run; ++k) taken[e.orbit->body][(e.orbit->slot + k) % n] = true;
  }
}

bool run_free(const SlotMap& taken, std::uint32_t n, std::uint32_t first, std::uint32_t width) {
  if (n < width) return false;
  for (std::uint32_t i = 0; i < width; ++i) {
    // Slot numbers wrap as bytes before they wrap round the body, as the world counts them.
    if (taken[static_cast<std::uint8_t>(first + i) % n]) return false;
  }
  return true;
}

std::optional<BuildSite> orbital_site(const World& w, std::uint8_t p, std::uint16_t s, Vec2 ref,
                                      std::uint8_t c) {
  const std::vector<Body>& bodies = w.map.systems[s].bodies;
  const auto def = w.defs->def_for(w.players[p].faction, c);
  const std::uint32_t width = def ? w.defs->slot_width(*def) : 1;

  thread_local std::vector<std::pair<U128, std::uint8_t>> nearest;
  thread_local std::vector<SlotMap> taken;
  thread_local std::vector<Reservation> reserved;
  nearest.clear();
  for (std::size_t i = 0; i < bodies.size() && i < kMaxBodies; ++i) {
    nearest.emplace_back(distance_squared(bodies[i].pos, ref), static_cast<std::uint8_t>(i));
  }
  std::sort(nearest.begin(), nearest.end());
  fill_occupancy(w, s, taken, reserved);

  for (const auto& [d, index] : nearest) {
    const Body& b = bodies[index];
    if (c == UnitCategory::Habitat && b.crew < kHabitatMinimum) continue;
    if (c == UnitCategory::Refinery && b.ore + b.gas < kRefineryMinimum) continue;
    if (b.slots == 0) continue;  // no run fits round a body without slots
    const std::uint32_t n = b.slots;
    for (std::uint32_t j = 0; j < n; ++j) {
      if (!run_free(taken[index], n, j, width)) continue;
      const bool clash = std::any_of(reserved.begin(), reserved.end(), [&](const Reservation& r) {
        return r.body == index && overlaps(r, j, width, n);
      });
      if (clash) continue;
      const auto first = static_cast<std::uint8_t>(j);
      const auto w8 = static_cast<std::uint8_t>(width);
      // The world has the last word on its own slots.
      if (!w.orbit_slots_free(s, index, first, w8)) continue;
      const Vec2 at = w.orbit_slot_position(s, index, first, w8);
      return BuildSite{at.x, at.y, s, true, index, first};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<BuildSite> choose_build_site(const World& world, std::uint8_t player,
                                           std::uint16_t system, Fixed x, Fixed y,
                                           std::uint8_t category) {
  if (player >= world.players.size() || system >= world.map.systems.size()) return std::nullopt;
  const Vec2 ref{x, y};
  if (placement::stands_in_open_space(category)) return spiral_site(world, player, system, ref);
  if (category == UnitCategory::Gate) return gate_site(world, player, system);
  return orbital_site(world, player, system, ref, category);
}

}  // namespace qv::ai
