// Derived player bookkeeping: command points, the supply network, and removal with refund.
#include <algorithm>
#include <deque>

#include "qv_sim/world.h"

namespace qv {

namespace {

// Costs are whole units; the content keeps them far below the wrap.
std::int64_t as_i64(std::uint64_t v) { return static_cast<std::int64_t>(v); }

// A refund of `fraction` of a whole-unit cost, cut down to whole units.
Fixed refund_of(Fixed fraction, std::uint64_t cost) {
  const Fixed share = fraction * Fixed::from_int(as_i64(cost));
  return Fixed::from_raw(share.raw & ~(Fixed::kOne - 1));
}

struct GatePost {
  std::uint16_t system = 0;
  Vec2 pos;
};

// Takes the slot out of play the way removal does: no death, nothing left behind in production.
void free_slot(World& w, std::uint32_t slot) {
  Entity& e = w.entities[slot];
  e.alive = false;
  e.production.clear();
  w.free_slots.push_back(slot);
}

}  // namespace

void World::update_command_points() {
  for (Player& p : players) {
    p.command_used = 0;
    p.command_cap = 0;
  }
  const std::size_t def_count = defs->units.size();
  for (const Entity& e : entities) {
    if (!e.alive || e.owner >= players.size() || e.def >= def_count) continue;
    Player& p = players[e.owner];
    const UnitDef& d = defs->units[e.def];
    if (!d.is_platform()) {
      p.command_used = wrap_add(p.command_used, as_i64(d.command_cost));
    } else if (e.complete()) {
      p.command_cap = wrap_add(p.command_cap, d.command_provided);
    }
    // Queued units hold their points from the moment they are ordered.
    for (std::uint16_t queued : e.production) {
      if (queued < def_count) {
        p.command_used = wrap_add(p.command_used, as_i64(defs->units[queued].command_cost));
      }
    }
  }
  for (Player& p : players) p.command_cap = std::min(p.command_cap, rules.command_cap);
}

void World::update_supply() {
  const std::size_t system_count = map.systems.size();
  const std::size_t def_count = defs->units.size();
  std::vector<GatePost> gates;
  std::deque<std::uint16_t> queue;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const auto me = static_cast<std::uint8_t>(i);
    std::vector<bool> supplied(system_count, false);
    gates.clear();
    queue.clear();

    for (const Entity& e : entities) {
      if (!e.alive || !e.complete() || e.def >= def_count || !allied(me, e.owner)) continue;
      const std::uint8_t category = defs->units[e.def].category;
      if (category == UnitCategory::Hub && e.system < system_count && !supplied[e.system]) {
        supplied[e.system] = true;
        queue.push_back(e.system);
      } else if (category == UnitCategory::Gate) {
        gates.push_back({e.system, e.pos});
      }
    }
    const auto guarded = [&](std::uint16_t system, Vec2 mouth) {
      return std::any_of(gates.begin(), gates.end(), [&](const GatePost& g) {
        return g.system == system && within(g.pos, mouth, kGateGuardReach);
      });
    };

    // Breadth first from the hubs; a lane works both ways and one gate at either mouth suffices.
    while (!queue.empty()) {
      const std::uint16_t here = queue.front();
      queue.pop_front();
      for (const Lane& l : map.lanes) {
        Vec2 near, far;
        std::uint16_t there = 0;
        if (l.a_system == here) {
          near = l.a_end;
          far = l.b_end;
          there = l.b_system;
        } else if (l.b_system == here) {
          near = l.b_end;
          far = l.a_end;
          there = l.a_system;
        } else {
          continue;
        }
        if (there >= system_count || supplied[there]) continue;
        if (guarded(here, near) || guarded(there, far)) {
          supplied[there] = true;
          queue.push_back(there);
        }
      }
    }
    players[i].supplied = std::move(supplied);
  }
}

void World::remove_with_refund(std::uint32_t slot, Fixed fraction) {
  // Removing a dead slot would put it on the free stack twice.
  if (slot >= entities.size() || !entities[slot].alive) return;
  const Entity& e = entities[slot];
  const UnitDef& d = def_of(e);
  const std::uint8_t owner = e.owner;

  const Fixed ore = refund_of(fraction, d.ore_cost);
  const Fixed gas = refund_of(fraction, d.gas_cost);
  const Fixed crew = refund_of(fraction, d.crew_cost);
  if (owner < players.size()) {
    Player& p = players[owner];
    p.ore += ore;
    p.gas += gas;
    p.crew += crew;
  }

  // Look for the twin while the gate still stands: the search starts from its position.
  std::optional<std::uint32_t> twin;
  if (d.category == UnitCategory::Gate) twin = twin_gate(slot);

  free_slot(*this, slot);
  events.emplace_back(event::Removed{owner, e.system, e.def, ore.whole(), gas.whole(),
                                     crew.whole(), e.pos.x, e.pos.y});
  if (twin) {
    const Entity& t = entities[*twin];
    // A gate that collapses with its twin is not refunded.
    events.emplace_back(event::Removed{owner, t.system, t.def, 0, 0, 0, t.pos.x, t.pos.y});
    free_slot(*this, *twin);
  }

  update_command_points();
  if (d.is_platform()) update_supply();
}

bool World::player_may_build(std::uint8_t player, std::uint8_t category) const {
  if (player >= players.size()) return true;
  const auto& allowed = players[player].allowed;
  return !allowed || std::find(allowed->begin(), allowed->end(), category) != allowed->end();
}

}  // namespace qv
