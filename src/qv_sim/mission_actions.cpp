// The trigger actions of a running mission: speech, waves, alliances, objectives, grants,
// takeovers, choices, the mission's end, cues and the orders and fate of tagged groups.
#include <algorithm>
#include <limits>
#include <variant>

#include "qv_sim/mission_actions.h"
#include "qv_sim/world.h"

namespace qv::mission {

namespace {

constexpr Fixed kWaveSpacing = Fixed::from_int(420);
// A single unit stands off its placement point so it does not sit on a planet or a start base.
constexpr Vec2 kUnitOffset = Vec2::from_int(1800, 900);

// How many units of one wave entry come at `strength` percent, never more than the cap.
std::uint64_t wave_count(const CategoryCount& entry, std::uint32_t strength) {
  return std::min(difficulty_count(entry.category, entry.count, strength), kMaxWaveEntryUnits);
}

// `whole` units added to a resource, saturating at the ends of the Fixed range: a grant of
// absurd size leaves the player rich rather than wrapped into debt.
Fixed granted(Fixed have, std::int64_t whole) {
  constexpr I128 kMax = std::numeric_limits<std::int64_t>::max();
  constexpr I128 kMin = std::numeric_limits<std::int64_t>::min();
  const I128 sum = static_cast<I128>(have.raw) + static_cast<I128>(whole) * Fixed::kOne;
  return Fixed::from_raw(static_cast<std::int64_t>(std::clamp(sum, kMin, kMax)));
}

Command move_command(std::uint8_t player, bool attack_move, const StartPosition& to) {
  Command c;
  c.player = player;
  c.kind = cmd::Move{attack_move, false, to.system, to.pos.x, to.pos.y};
  return c;
}

struct Actor {
  World& w;
  MissionState& st;

  bool is_player(std::uint8_t p) const { return p < w.players.size(); }
  // Placements fall back to system 0, which a map without systems does not have either.
  bool is_system(std::uint16_t s) const { return s < w.map.systems.size(); }

  void operator()(const action::Say& a) {
    w.events.emplace_back(event::MissionText{a.speaker, a.text});
  }

  void operator()(const action::SpawnWave& a) {
    if (!is_player(a.player)) return;
    const StartPosition at = resolve_placement(w, a.placement);
    if (!is_system(at.system)) return;
    // Waves of player 0 and its friends come at full strength; only enemies scale.
    const std::uint32_t strength = w.alliances[0][a.player] ? 100 : st.difficulty;
    const std::uint8_t faction = w.players[a.player].faction;

    std::vector<EntityId> spawned;
    std::uint32_t n = 0;  // ring place over the whole wave
    for (const CategoryCount& entry : a.units) {
      const auto def = w.defs->def_for(faction, entry.category);
      if (!def) continue;
      const std::uint64_t count = wave_count(entry, strength);
      for (std::uint64_t i = 0; i < count; ++i) {
        const Vec2 p = at.pos + defs::ring_offset(n++, kWaveSpacing);
        const EntityId id = w.spawn(*def, a.player, at.system, p.x, p.y);
        spawned.push_back(id);
        if (a.group) st.groups.push_back({id, *a.group, w.tick});
      }
    }

    if (a.target.kind != PlacementKind::None) {
      Command c = move_command(a.player, true, resolve_placement(w, a.target));
      for (const EntityId id : spawned) {
        const Entity* e = w.entity(id);
        if (e != nullptr && !w.def_of(*e).is_platform()) c.units.push_back(id);
      }
      if (!c.units.empty()) w.apply(c);
    }
    w.update_command_points();
  }

  void operator()(const action::SpawnUnit& a) {
    if (!is_player(a.player)) return;
    const auto def = w.defs->def_for(a.faction, a.category);
    if (!def) return;
    const StartPosition at = resolve_placement(w, a.placement);
    if (!is_system(at.system)) return;
    const Vec2 p = at.pos + kUnitOffset;
    const EntityId id = w.spawn(*def, a.player, at.system, p.x, p.y);
    st.groups.push_back({id, a.group, w.tick});
    w.update_command_points();
  }

  void operator()(const action::SetAlliance& a) {
    // A player is always its own ally; the supply network relies on it.
    if (!is_player(a.a) || !is_player(a.b) || a.a == a.b) return;
    w.alliances[a.a][a.b] = a.allied;
    w.alliances[a.b][a.a] = a.allied;
    w.update_supply();
  }

  Objective* objective(std::uint64_t i) {
    return i < st.objectives.size() ? &st.objectives[i] : nullptr;
  }

  void operator()(const action::CompleteObjective& a) {
    // A failed objective keeps its failed flag: done as well, it still loses a required goal.
    if (Objective* o = objective(a.objective)) {
      o->hidden = false;
      o->done = true;
    }
  }

  void operator()(const action::FailObjective& a) {
    if (Objective* o = objective(a.objective); o != nullptr && !o->done) o->failed = true;
  }

  void operator()(const action::RevealObjective& a) {
    if (Objective* o = objective(a.objective)) {
      o->hidden = false;
      w.events.emplace_back(event::MissionText{"New objective", o->text});
    }
  }

  void operator()(const action::Grant& a) {
    if (!is_player(a.player)) return;
    Player& p = w.players[a.player];
    p.ore = granted(p.ore, a.ore);
    p.gas = granted(p.gas, a.gas);
    p.crew = granted(p.crew, a.crew);
  }

  void operator()(const action::AiTakeover& a) {
    if (!is_player(a.player)) return;
    for (const AiController& c : w.ai) {
      if (c.player == a.player) return;
    }
    AiController c;
    c.personality = a.personality;
    c.player = a.player;
    w.ai.push_back(std::move(c));
    w.players[a.player].computer = true;
  }

  void operator()(const action::RecordChoice& a) { st.choices.push_back(a.choice); }

  void operator()(const action::Victory&) {
    st.result = static_cast<std::uint8_t>(MissionResult::Won);
  }

  void operator()(const action::Defeat&) {
    st.result = static_cast<std::uint8_t>(MissionResult::Lost);
  }

  void operator()(const action::Cue& a) { w.events.emplace_back(event::ScriptedLine{a.cue}); }

  void operator()(const action::DestroyGroup& a) {
    // This tick's death pass is over: they die at the next one, unless the group is protected.
    for (const GroupMember& m : st.groups) {
      if (m.tag != a.group) continue;
      if (Entity* e = w.entity_mut(m.id)) e->hull = Fixed::zero();
    }
  }

  void operator()(const action::MoveGroup& a) {
    const StartPosition to = resolve_placement(w, a.placement);
    if (!is_system(to.system)) return;
    // A command speaks for one player, so the group goes out as one order per owner, owners in
    // the order they first appear; each owner's units keep their formation.
    std::vector<Command> orders;
    for (const GroupMember& m : st.groups) {
      if (m.tag != a.group) continue;
      const Entity* e = w.entity(m.id);
      if (e == nullptr) continue;
      const UnitDef& d = w.def_of(*e);
      if (d.is_platform() && !d.mobile) continue;
      auto it = std::find_if(orders.begin(), orders.end(),
                             [&](const Command& c) { return c.player == e->owner; });
      if (it == orders.end()) it = orders.insert(orders.end(), move_command(e->owner, false, to));
      it->units.push_back(m.id);
    }
    for (const Command& c : orders) w.apply(c);
  }

  void operator()(const action::ProtectGroup& a) { st.protected_tags.push_back(a.group); }
};

}  // namespace

// Counts come from content, so the product is taken in 128 bits.
std::uint64_t difficulty_count(std::uint8_t category, std::uint64_t count, std::uint32_t strength) {
  if (!unit_category::is_warship(category) || strength < 1 || strength > 99 || count == 0) return count;
  const U128 scaled = (static_cast<U128>(count) * strength + 50) / 100;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(scaled));
}

void carry_out(World& world, MissionState& state, const TriggerAction& action) {
  std::visit(Actor{world, state}, action.kind);
}

}  // namespace qv::mission
