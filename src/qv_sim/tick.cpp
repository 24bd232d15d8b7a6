// World::tick_once: one 0.05 s step of the game, its phase order and its bookkeeping phases.
//
// The phase order, the slot order inside each phase and every periodic condition are part of the
// game: every peer and every replay must run them identically. Periodic rules test the counter
// after it has advanced (step 3), so commands applied in tick n + 1 still see n.
#include <algorithm>

#include "qv_sim/ai.h"
#include "qv_sim/combat.h"
#include "qv_sim/drift.h"
#include "qv_sim/economy.h"
#include "qv_sim/movement.h"
#include "qv_sim/powers.h"
#include "qv_sim/presence.h"
#include "qv_sim/production.h"
#include "qv_sim/world.h"

namespace qv {

namespace {

void drop_expired_area_effects(World& w) {
  std::erase_if(w.area_effects, [&](const AreaEffect& a) { return w.tick >= a.expiry; });
}

void count_down_timers(World& w) {
  w.for_each_live_slot(0, [&](std::uint32_t slot, std::uint32_t) {
    Entity& e = w.entities[slot];
    if (!e.alive) return;
    if (e.ability_cooldown > 0) --e.ability_cooldown;
    if (e.overcharge > 0) --e.overcharge;
    if (e.stun > 0) {
      --e.stun;
      e.vel = {};  // a stunned ship stops dead and stays stopped
    }
  });
}

// Each entity's current order, then its combat target. A platform takes part once it is complete;
// nothing in transit does. Upkeep may spawn (a construction site), so entities are re-read by slot.
void order_upkeep(World& w) {
  // Targets lie anywhere among the slots: their records are asked for a few units ahead.
  w.for_each_live_slot(kFetchAhead, [&](std::uint32_t slot, std::uint32_t ahead) {
    if (ahead != World::kNoSlot) fetch_early(w.entities, w.entities[ahead].target);
    const Entity& e = w.entities[slot];
    if (!e.alive || e.jump_timer != 0) return;
    if (w.def_of(e).is_platform() && !e.complete()) return;
    switch (order_kind(e.order)) {
      case OrderKind::Build: production::upkeep_build(w, slot); break;
      case OrderKind::Construct: production::upkeep_construct(w, slot); break;
      case OrderKind::Salvage: production::upkeep_salvage(w, slot); break;
      case OrderKind::Harvest: economy::upkeep_harvest(w, slot); break;
      case OrderKind::Escort: economy::upkeep_escort(w, slot); break;
      case OrderKind::Repair: economy::upkeep_repair(w, slot); break;
      default: break;  // Attack is the combat target's upkeep; Idle, Move and Hold need none
    }
    combat::upkeep_target(w, slot);
  });
}

void think(World& w) {
  // Controllers are taken out so that a controller can change the world it lives in.
  std::vector<AiController> controllers = std::move(w.ai);
  w.ai.clear();
  for (AiController& c : controllers) ai::think(w, c);
  // A controller appended meanwhile (a player who left) joins the list behind the others.
  controllers.insert(controllers.end(), std::make_move_iterator(w.ai.begin()),
                     std::make_move_iterator(w.ai.end()));
  w.ai = std::move(controllers);
}

bool is_jump_gate(const World& w, const Entity& e) {
  return w.def_of(e).category == UnitCategory::Gate;
}

void kill(World& w, Entity& e) {
  const UnitDef& d = w.def_of(e);
  w.events.emplace_back(event::Destroyed{e.owner, e.system, e.def, d.radius, e.pos.x, e.pos.y});
  e.alive = false;
  e.production.clear();
  w.free_slots.push_back(e.id.index);
}

// Removes every entity whose hull is gone, except members of protected mission groups; returns the
// slots of the jump gates that died so their twins can collapse.
std::vector<std::uint32_t> death_pass(World& w) {
  std::vector<EntityId> protected_ids;
  if (w.mission) {
    const MissionState& m = *w.mission;
    for (const GroupMember& g : m.groups) {
      if (std::find(m.protected_tags.begin(), m.protected_tags.end(), g.tag) !=
          m.protected_tags.end()) {
        protected_ids.push_back(g.id);
      }
    }
  }
  std::vector<std::uint32_t> dead_gates;
  w.for_each_live_slot(0, [&](std::uint32_t slot, std::uint32_t) {
    Entity& e = w.entities[slot];
    const bool gave_up = e.owner < w.players.size() && w.players[e.owner].surrendered;
    if (!e.alive || (e.hull > Fixed::zero() && !gave_up)) return;
    if (std::find(protected_ids.begin(), protected_ids.end(), e.id) != protected_ids.end()) {
      e.hull = Fixed::one();
      return;
    }
    if (is_jump_gate(w, e)) dead_gates.push_back(e.id.index);
    kill(w, e);
  });
  return dead_gates;
}

void collapse_twin_gates(World& w, const std::vector<std::uint32_t>& dead_gates) {
  for (const std::uint32_t gate : dead_gates) {
    const auto twin = w.twin_gate(gate);
    if (!twin) continue;
    Entity& t = w.entities[*twin];
    const std::string& where = w.map.systems[t.system].name;
    const std::uint8_t owner = t.owner;
    kill(w, t);
    t.hull = Fixed::zero();
    w.message(owner, "Gate lost: its twin in " + where + " collapsed");
  }
}

bool keeps_player_in_game(const World& w, const Entity& e) {
  const std::uint8_t c = w.def_of(e).category;
  return c == UnitCategory::Builder || unit_category::is_platform(c);
}

void skirmish_outcome(World& w) {
  for (Player& p : w.players) {
    if (!p.alive) continue;
    const bool standing = std::any_of(w.entities.begin(), w.entities.end(), [&](const Entity& e) {
      return e.alive && e.owner == p.index && keeps_player_in_game(w, e);
    });
    if (standing) continue;
    p.alive = false;
    w.message(p.index, p.name + " has been eliminated");
  }
  std::vector<std::uint8_t> teams;
  for (const Player& p : w.players) {
    if (p.alive) teams.push_back(p.team);
  }
  const bool one_team = !teams.empty() && std::all_of(teams.begin(), teams.end(),
                                                      [&](std::uint8_t t) { return t == teams[0]; });
  if (one_team && w.players.size() >= 2 && !w.outcome) w.outcome = teams[0];
}

}  // namespace

void World::tick_once(const std::vector<Command>& commands) {
  events.clear();
  for (const Command& c : commands) apply(c);
  ++tick;
  drop_expired_area_effects(*this);
  if (tick % 10 == 0) {
    update_command_points();
    update_supply();
  }
  rebuild_grids();
  think(*this);
  production::run_queues(*this);
  production::run_research(*this);
  count_down_timers(*this);
  combat::boarding(*this);
  if (tick % 20 == 0) economy::brood_regeneration(*this);
  if (tick % 10 == 0) production::auto_abilities(*this);
  if (tick % 5 == 0) drift::update_drones(*this);
  powers::run_due_strikes(*this);
  if (tick % 20 == 7) economy::auto_support(*this);
  order_upkeep(*this);
  // Firing reads its targets through the view movement leaves behind: nothing moves in between.
  static thread_local Presences view;  // kept for its capacity only
  movement::run(*this, view);
  combat::fire(*this, view);
  combat::impacts(*this);
  if (tick % 10 == 0) economy::resupply(*this);
  if (tick % 20 == 0) economy::income(*this);
  const std::vector<std::uint32_t> dead_gates = death_pass(*this);
  collapse_twin_gates(*this, dead_gates);
  // Spawns take from the back, so the list stays in order but for the slots freed since the last
  // tick: sort those and merge them in.
  const auto freed = std::is_sorted_until(free_slots.begin(), free_slots.end(), std::greater<>());
  if (freed != free_slots.end()) {
    std::sort(freed, free_slots.end(), std::greater<>());
    std::inplace_merge(free_slots.begin(), freed, free_slots.end(), std::greater<>());
  }
  if (tick % 20 == 0) {
    if (mission) {
      mission::evaluate(*this);
    } else {
      skirmish_outcome(*this);
    }
  }
}

}  // namespace qv
