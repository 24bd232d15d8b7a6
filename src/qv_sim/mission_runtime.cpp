// The running mission every 20 ticks: triggers fire, objectives complete, the mission is decided.
#include <utility>

#include "qv_sim/mission_actions.h"
#include "qv_sim/world.h"

namespace qv::mission {

namespace {

constexpr auto kRunning = static_cast<std::uint8_t>(MissionResult::Running);
constexpr auto kWon = static_cast<std::uint8_t>(MissionResult::Won);
constexpr auto kLost = static_cast<std::uint8_t>(MissionResult::Lost);

// A trigger fires once; a later trigger of the same pass already sees what earlier ones did.
void fire_triggers(World& w, MissionState& st) {
  for (Trigger& t : st.triggers) {
    if (t.fired || !eval_condition(w, t.condition, st)) continue;
    t.fired = true;
    // Actions change the mission's other lists, never its triggers, so `t` stays put.
    for (const TriggerAction& a : t.actions) carry_out(w, st, a);
  }
}

void complete_objectives(World& w, MissionState& st) {
  for (Objective& o : st.objectives) {
    if (o.hidden || o.done || o.failed || !eval_condition(w, o.condition, st)) continue;
    o.done = true;
    w.events.emplace_back(event::MissionText{"Objective complete", o.text});
  }
}

// Reaching every required objective wins even on the evaluation that also lost the last base
// or ran a Defeat action: the player did what the mission asked.
void judge_required(MissionState& st) {
  bool any = false;
  bool all_done = true;
  for (const Objective& o : st.objectives) {
    if (!o.required) continue;
    if (o.failed) {
      st.result = kLost;
      return;
    }
    any = true;
    all_done = all_done && o.done;
  }
  if (any && all_done) st.result = kWon;
}

// Repeated at every evaluation once decided, so the world's outcome cannot drift from the result.
void record_outcome(World& w, std::uint8_t result) {
  if (result == kWon) {
    // A mission always has player 0; without one there is no team to name, so team 0 wins.
    w.outcome = w.players.empty() ? std::uint8_t{0} : w.players[0].team;
  } else if (result == kLost) {
    w.outcome = kOutcomeMissionLost;
    if (!w.players.empty()) w.players[0].alive = false;
  }
}

}  // namespace

void evaluate(World& world) {
  if (!world.mission) return;
  // Lent out so that actions may call World::apply and World::spawn on the world itself.
  MissionState st = std::move(*world.mission);
  world.mission.reset();

  if (st.result == kRunning) {
    fire_triggers(world, st);
    complete_objectives(world, st);
    if (eval_condition(world, Condition{cond::NoBase{0}}, st)) st.result = kLost;
    judge_required(st);
  }

  const std::uint8_t result = st.result;
  world.mission = std::move(st);
  record_outcome(world, result);
}

}  // namespace qv::mission
