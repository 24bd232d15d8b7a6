// Mission conditions, mission groups and the places a mission names on the map.
#include <algorithm>
#include <numeric>

#include "qv_sim/world.h"

namespace qv::mission {

namespace {

// Conditions are authored content: a player or system the world does not have owns nothing and
// holds nothing, so every count over it is 0 rather than a read past a list.
bool is_player(const World& w, std::uint8_t p) { return p < w.players.size(); }
bool is_system(const World& w, std::uint16_t s) { return s < w.map.systems.size(); }

// The live entities of `p` that pass `pred`, counted in slot order.
template <class Pred>
std::uint64_t count_owned(const World& w, std::uint8_t p, Pred pred) {
  if (!is_player(w, p)) return 0;
  std::uint64_t n = 0;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == p && pred(e)) ++n;
  }
  return n;
}

// The members of group `tag` that still resolve, in list order (a member listed twice counts
// twice, as the list is what the mission recorded).
std::vector<const Entity*> living_members(const World& w, const MissionState& st,
                                          std::uint8_t tag) {
  std::vector<const Entity*> out;
  for (const GroupMember& m : st.groups) {
    if (m.tag != tag) continue;
    if (const Entity* e = w.entity(m.id)) out.push_back(e);
  }
  return out;
}

bool has_members(const MissionState& st, std::uint8_t tag) {
  return std::any_of(st.groups.begin(), st.groups.end(),
                     [&](const GroupMember& m) { return m.tag == tag; });
}

std::uint8_t category_of(const World& w, const Entity& e) { return w.def_of(e).category; }

bool eval(const World& w, const cond::Elapsed& c, const MissionState&) {
  return w.tick / kTicksPerSecond >= c.seconds;
}

bool eval(const World& w, const cond::NoBase& c, const MissionState&) {
  // A construction site is a platform too: while one stands the player can still rebuild.
  return count_owned(w, c.player, [&](const Entity& e) {
           const std::uint8_t cat = category_of(w, e);
           return cat == UnitCategory::Builder || unit_category::is_platform(cat);
         }) == 0;
}

bool eval(const World& w, const cond::UnitCount& c, const MissionState&) {
  return count_owned(w, c.player, [&](const Entity& e) {
           return e.complete() && category_of(w, e) == c.category;
         }) >= c.count;
}

bool eval(const World& w, const cond::UnitsInSystem& c, const MissionState&) {
  if (!is_system(w, c.system)) return c.count == 0;
  return count_owned(w, c.player, [&](const Entity& e) {
           return e.system == c.system && e.jump_timer == 0 &&
                  !unit_category::is_platform(category_of(w, e));
         }) >= c.count;
}

bool eval(const World& w, const cond::GroupDead& c, const MissionState& st) {
  return has_members(st, c.tag) && living_members(w, st, c.tag).empty();
}

bool eval(const World& w, const cond::GroupAliveFor& c, const MissionState& st) {
  if (living_members(w, st, c.tag).empty()) return false;
  // Measured from the earliest member, dead or alive, so losing the first ship does not restart
  // the clock.
  std::uint64_t earliest = UINT64_MAX;
  for (const GroupMember& m : st.groups) {
    if (m.tag == c.tag) earliest = std::min(earliest, m.spawn_tick);
  }
  const std::uint64_t needed = std::uint64_t{kTicksPerSecond} * c.seconds;
  return w.tick >= earliest && w.tick - earliest >= needed;
}

bool eval(const World&, const cond::ChoiceMade& c, const MissionState& st) {
  return std::find(st.choices.begin(), st.choices.end(), c.choice) != st.choices.end();
}

bool eval(const World& w, const cond::AllOf& c, const MissionState& st) {
  return std::all_of(c.list.begin(), c.list.end(),
                     [&](const Condition& inner) { return eval_condition(w, inner, st); });
}

bool eval(const World& w, const cond::AnyOf& c, const MissionState& st) {
  return std::any_of(c.list.begin(), c.list.end(),
                     [&](const Condition& inner) { return eval_condition(w, inner, st); });
}

bool eval(const World& w, const cond::GroupOwnedBy& c, const MissionState& st) {
  const auto members = living_members(w, st, c.tag);
  return std::any_of(members.begin(), members.end(),
                     [&](const Entity* e) { return e->owner == c.player; });
}

bool eval(const World& w, const cond::GroupInSystem& c, const MissionState& st) {
  std::uint64_t n = 0;
  for (const Entity* e : living_members(w, st, c.tag)) {
    if (e->system == c.system && e->jump_timer == 0) ++n;
  }
  return n >= c.count;
}

bool eval(const World& w, const cond::GroupAlive& c, const MissionState& st) {
  return living_members(w, st, c.tag).size() >= c.count;
}

bool eval(const World& w, const cond::GroupBelow& c, const MissionState& st) {
  return has_members(st, c.tag) && living_members(w, st, c.tag).size() < c.count;
}

bool eval(const World& w, const cond::UnitsNearGroup& c, const MissionState& st) {
  const auto members = living_members(w, st, c.tag);
  // The distance in metres as a Fixed raw value, kept in 128 bits so a huge authored distance
  // cannot wrap into a small one.
  const U128 limit = static_cast<U128>(c.distance) << Fixed::kFracBits;
  const std::uint64_t n = count_owned(w, c.player, [&](const Entity& e) {
    if (e.jump_timer != 0) return false;
    if (c.category != cond::kAnyCategory && category_of(w, e) != c.category) return false;
    return std::any_of(members.begin(), members.end(), [&](const Entity* m) {
      return m->system == e.system &&
             static_cast<U128>((e.pos - m->pos).length().raw) <= limit;
    });
  });
  return n >= c.count;
}

bool eval(const World& w, const cond::Not& c, const MissionState& st) {
  return !eval_condition(w, *c.inner, st);
}

}  // namespace

bool eval_condition(const World& world, const Condition& c, const MissionState& state) {
  return std::visit([&](const auto& kind) { return eval(world, kind, state); }, c.kind);
}

StartPosition resolve_placement(const World& world, const Placement& p) {
  const Map& m = world.map;
  // Any placement that names no system of this map falls back to the centre of system 0, so
  // what a mission spawns or sends there always lands somewhere real.
  const StartPosition fallback{};
  switch (p.kind) {
    case PlacementKind::StartOf:
      return p.byte < m.starts.size() ? m.starts[p.byte] : fallback;
    case PlacementKind::LaneMouth: {
      if (!is_system(world, p.system)) return fallback;
      Vec2 mouth = Vec2::from_int(0, 8000);
      if (const auto lane = map::find_lane(m, p.system, p.system2)) {
        const Lane& l = m.lanes[*lane];
        mouth = l.a_system == p.system ? l.a_end : l.b_end;
      }
      return {p.system, mouth + (-mouth).normalized() * std::int64_t{1500}};
    }
    case PlacementKind::Point:
      if (!is_system(world, p.system)) return fallback;
      return {p.system, {Fixed::from_int(p.x), Fixed::from_int(p.y)}};
    case PlacementKind::Body: {
      if (!is_system(world, p.system)) return fallback;
      const std::vector<Body>& bodies = m.systems[p.system].bodies;
      if (bodies.empty()) return {p.system, Vec2::zero()};
      std::vector<std::size_t> order(bodies.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return bodies[a].pos.length().whole() < bodies[b].pos.length().whole();
      });
      const Body& b = bodies[order[std::min<std::size_t>(p.byte, order.size() - 1)]];
      return {p.system,
              b.pos + b.pos.normalized() * (b.radius + Fixed::from_int(1400))};
    }
    case PlacementKind::None:
      break;
  }
  return fallback;
}

std::vector<EntityId> group_ids(const MissionState& state, std::uint8_t tag) {
  std::vector<EntityId> ids;
  for (const GroupMember& m : state.groups) {
    if (m.tag == tag) ids.push_back(m.id);
  }
  return ids;
}

}  // namespace qv::mission
