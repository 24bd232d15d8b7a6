// Classifying what lies under the cursor into an intent for the selection.
#include "qv_game/control/intent.h"

#include <algorithm>

#include "qv_game/control/distance.h"
#include "qv_game/session/camera.h"
#include "qv_sim/tech.h"

namespace qv::control::intent {
namespace {

// Reduces the cursor's target and the selection's abilities to a single intent, the first rule
// that fits winning. A targeting mode is settled first, then what the selected units can do, then
// the hovered entity, and last the ground point, where a wormhole comes before a resource and a
// resource before a plain move. The lookups search the viewed system alone and return the first
// match in map order. Nothing here changes the session.
const Fixed kBodyReach = Fixed::from_int(400);
const Fixed kWormholeReach = Fixed::from_int(1100);
const Fixed kArrivalInset = Fixed::from_int(1600);
const Fixed kRunningLow = Fixed::from_int(20);  // a body resource at or below this is exhausted
const Fixed kUsedUp = Fixed::from_int(5);

bool movable(const UnitDef& d) { return !d.is_platform() || d.mobile; }

// A unit that would gain from a supply platform: low on supply (below 60 %, for units that carry
// a store and do not supply others) or damaged (below 90 % hull).
bool needs_care(const Entity& e, const UnitDef& d) {
  // Multiplying both sides avoids a division: with a store of 100, supply 59 is low (590 < 600)
  // and 60 is not.
  const bool low_supply = d.supply_store > Fixed::zero() && d.resupply_rate <= Fixed::zero() &&
                          e.supply * 10 < d.supply_store * 6;
  return low_supply || e.hull * 10 < d.hull * 9;
}

}  // namespace

Vec2 ground_to_sim(glm::vec2 ground) {
  return {session::from_render(ground.x), session::from_render(ground.y)};
}

// Ids that no longer resolve are dropped, so classify_target can dereference the entities of this
// list without checking again.
std::vector<EntityId> own_selection(const Session& s) {
  std::vector<EntityId> out;
  for (const EntityId id : s.selection) {
    const Entity* e = s.world.entity(id);
    if (e && e->owner == s.local_player) out.push_back(id);
  }
  return out;
}

BodyPick find_body_at(const Session& s, Fixed x, Fixed y) {
  if (s.viewed_system >= s.world.map.systems.size()) return {};
  const System& sys = s.world.map.systems[s.viewed_system];
  const Vec2 p{x, y};
  // Fields are tried before bodies, so a field wins where they overlap. The limit of 256 keeps the
  // index within its 8 bits.
  for (std::size_t i = 0; i < sys.fields.size() && i < 256; ++i) {
    const AsteroidField& f = sys.fields[i];
    if (control::cursor_within(p, f.pos, f.radius)) {
      return {1, static_cast<std::uint8_t>(i), f.is_gas, f.amount};
    }
  }
  for (std::size_t i = 0; i < sys.bodies.size() && i < 256; ++i) {
    const Body& b = sys.bodies[i];
    // Bodies can be picked from 400 units beyond their edge, while fields need the point inside
    // their radius.
    if (!control::cursor_within(p, b.pos, b.radius + kBodyReach)) continue;
    bool gas = false;
    if (b.ore <= kRunningLow || b.gas <= kRunningLow) {
      // Gas is chosen here only if ore alone is exhausted: ore 15 and gas 300 give gas, but 15 and
      // 15 give ore.
      gas = b.ore <= kRunningLow && b.gas > kRunningLow;
    } else if (s.local_player < s.world.players.size()) {
      const Player& me = s.world.players[s.local_player];
      gas = me.gas < me.ore;  // keep the scarcer stock coming
    }
    return {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(gas ? 1 : 0),
            gas ? b.gas : b.ore};
  }
  return {};
}

std::optional<WormholeExit> find_wormhole_at(const Session& s, Fixed x, Fixed y) {
  const Vec2 p{x, y};
  for (const Lane& lane : s.world.map.lanes) {
    Vec2 near, far;
    std::uint16_t far_system = 0;
    // A lane can be entered from both ends, so the end in the viewed system is the one to click
    // and the other gives the destination.
    if (lane.a_system == s.viewed_system) {
      near = lane.a_end;
      far = lane.b_end;
      far_system = lane.b_system;
    } else if (lane.b_system == s.viewed_system) {
      near = lane.b_end;
      far = lane.a_end;
      far_system = lane.a_system;
    } else {
      continue;
    }
    if (!control::cursor_within(p, near, kWormholeReach)) continue;
    // Arrival is moved from the far mouth towards that system's origin: a mouth at (10000, 0)
    // gives (8400, 0).
    const Vec2 arrival = far + (-far).normalized() * kArrivalInset;
    return WormholeExit{far_system, arrival.x, arrival.y};
  }
  return std::nullopt;
}

Intent classify_target(const Session& s, control::Targeting mode, std::optional<EntityId> hovered,
                       std::optional<glm::vec2> ground) {
  using control::Targeting;
  switch (mode) {
    case Targeting::AttackMove: return kind::AttackMove{};
    case Targeting::Place: return kind::PlacePlatform{};
    case Targeting::Sweep: return kind::SensorSweep{};
    case Targeting::Power: return kind::Power{};
    case Targeting::Salvage: {
      if (!hovered) return kind::None{};
      const Entity* e = s.world.entity(*hovered);
      const bool selected = std::find(s.selection.begin(), s.selection.end(), *hovered) !=
                            s.selection.end();
      if (e && e->owner == s.local_player && !selected) return kind::Salvage{*hovered};
      return kind::None{};
    }
    case Targeting::None: break;
  }

  const World& w = s.world;
  const std::vector<EntityId> own = own_selection(s);
  // Leaving here matters because an empty list would also have no movable unit and would be taken
  // for a rally order below.
  if (own.empty()) return hovered ? Intent{kind::NoAction{}} : Intent{kind::None{}};

  // One capable unit is enough to set a flag, so a mixed selection is offered what any of its
  // members can do.
  bool any_movable = false, any_builder = false, any_harvester = false, any_capture = false,
       any_armed = false;
  for (const EntityId id : own) {
    const UnitDef& d = w.def_of(*w.entity(id));
    any_movable = any_movable || movable(d);
    any_builder = any_builder || d.category == UnitCategory::Builder;
    any_harvester = any_harvester || d.category == UnitCategory::Harvester;
    any_capture = any_capture || d.category == UnitCategory::Capture;
    any_armed = any_armed || !d.weapons.empty();
  }
  if (!any_movable) return hovered ? Intent{kind::NoAction{}} : Intent{kind::SetRally{}};

  if (hovered) {
    const Entity* target = w.entity(*hovered);
    // The hovered id may no longer resolve to an entity.
    if (!target) return kind::None{};
    const UnitDef& td = w.def_of(*target);
    // Every path in this branch returns, so an allied target never reaches the capture and attack
    // rules.
    if (w.allied(s.local_player, target->owner)) {
      if (std::find(own.begin(), own.end(), *hovered) != own.end()) return kind::NoAction{};
      // Tested before escort, so a selection with a builder repairs a damaged allied ship instead
      // of following it.
      if (any_builder && (target->hull < td.hull || !target->complete())) {
        return kind::Assist{*hovered};
      }
      if (!td.is_platform()) return kind::Escort{*hovered};
      if (!target->complete() || td.resupply_rate <= Fixed::zero()) return kind::NoAction{};
      // One selected unit in need is enough; selected platforms are passed over.
      for (const EntityId id : own) {
        const Entity& e = *w.entity(id);
        const UnitDef& d = w.def_of(e);
        if (!d.is_platform() && needs_care(e, d)) return kind::Resupply{*hovered};
      }
      return kind::NoAction{};
    }
    // Capture takes precedence over attack even when boarding is not allowed, so a mixed selection
    // gets a Capture with allowed false. Platforms and capture units as targets fall through to
    // the attack rule.
    if (any_capture && !td.is_platform() && td.category != UnitCategory::Capture) {
      return kind::Capture{*hovered, tech::may_board(w, s.local_player, hovered->index)};
    }
    if (any_armed) return kind::Attack{*hovered};
    return kind::NoAction{};
  }

  if (!ground) return kind::None{};
  const Vec2 p = ground_to_sim(*ground);
  // Coming before the harvest test, this makes a harvester jump where a wormhole and a resource
  // overlap.
  if (auto exit = find_wormhole_at(s, p.x, p.y)) {
    const std::string name =
        exit->system < w.map.systems.size() ? w.map.systems[exit->system].name : std::string{};
    return kind::JumpTo{name, exit->x, exit->y, exit->system};
  }
  if (any_harvester) {
    const BodyPick pick = find_body_at(s, p.x, p.y);
    // Kind 2 means nothing was found, which leaves a plain move. An amount of 5 or less reads as
    // depleted.
    if (pick.kind != 2) {
      if (pick.amount <= kUsedUp) return kind::Depleted{};
      return kind::Harvest{pick.kind, pick.index, pick.resource};
    }
  }
  return kind::MoveTo{};
}

std::pair<std::vector<EntityId>, std::vector<EntityId>> split_by_category(
    const World& world, const std::vector<EntityId>& units,
    const std::function<bool(std::uint8_t)>& category) {
  std::pair<std::vector<EntityId>, std::vector<EntityId>> out;
  for (const EntityId id : units) {
    const Entity* e = world.entity(id);
    // An id that does not resolve goes to the second list without the predicate being called, so
    // no input id is lost.
    if (e && category(world.def_of(*e).category)) {
      out.first.push_back(id);
    } else {
      out.second.push_back(id);
    }
  }
  return out;
}

}  // namespace qv::control::intent
