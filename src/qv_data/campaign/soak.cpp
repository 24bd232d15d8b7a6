// The headless mission run shared by the campaign tests and the whole-campaign soak program.
#include "qv_data/campaign/soak.h"

#include <fmt/format.h>

#include <optional>
#include <variant>

#include "qv_sim/world.h"

namespace qv::campaign {

namespace {

// The mission state keeps its result as a plain number, so the enumerator is converted once here
// for the comparisons below.
constexpr auto kRunning = static_cast<std::uint8_t>(MissionResult::Running);

// The seconds of a trigger that waits on the clock alone.
std::optional<std::uint32_t> plain_elapsed(const Trigger& t) {
  // Only an Elapsed at the top level counts. One nested in AllOf, AnyOf or Not gives nothing,
  // because the conditions around it also decide when the trigger fires.
  if (const auto* e = std::get_if<cond::Elapsed>(&t.condition.kind)) return e->seconds;
  return std::nullopt;
}

// Checks that each live entity points at an existing system and player. Dead slots are skipped,
// and the pass ends at the first bad entity, so it adds at most one fault.
void check_entities(const World& w, std::vector<std::string>& faults) {
  for (std::size_t slot = 0; slot < w.entities.size(); ++slot) {
    const Entity& e = w.entities[slot];
    if (!e.alive) continue;
    if (e.system >= w.map.systems.size() || e.owner >= w.players.size()) {
      faults.push_back(fmt::format("tick {}: entity {} in system {} of player {}", w.tick, slot,
                                   e.system, e.owner));
      return;
    }
  }
}

}  // namespace

SoakReport soak_mission(std::shared_ptr<const Defs> defs, const Mission& mission,
                        std::uint32_t difficulty, std::uint64_t ticks) {
  SoakReport r;
  World w = World::from_mission(std::move(defs), mission, difficulty);
  if (!w.mission) {
    r.faults.push_back("the world has no mission");
    return r;
  }
  const std::vector<Trigger>& authored = mission.triggers;
  while (w.tick < ticks) {
    // Read before the tick so that the change from running to decided is seen on the very tick it
    // happens.
    const bool was_running = w.mission && w.mission->result == kRunning;
    w.tick_once({});
    if (!w.mission) {
      r.faults.push_back(fmt::format("tick {}: the mission state is gone", w.tick));
      break;
    }
    const MissionState& st = *w.mission;
    if (was_running && st.result != kRunning) r.decided_at = w.tick;
    if (w.tick % kTicksPerSecond != 0) continue;
    // Triggers are matched to the authored ones by position, so with different lengths the
    // comparison below would mean nothing and could read past the end.
    if (st.triggers.size() != authored.size()) {
      r.faults.push_back(fmt::format("tick {}: {} triggers, {} authored", w.tick,
                                     st.triggers.size(), authored.size()));
      break;
    }
    // A timed trigger fires at the pass of its second, unless an earlier pass ended the mission.
    const std::uint64_t second = w.tick / kTicksPerSecond;
    for (std::size_t i = 0; i < authored.size(); ++i) {
      const auto at = plain_elapsed(authored[i]);
      if (!at || *at != second || st.triggers[i].fired) continue;
      // Only a decision on an earlier tick excuses a silent trigger; if the mission is decided on
      // this same tick, the trigger must still have fired.
      if (r.decided_at != 0 && r.decided_at < w.tick) continue;
      r.faults.push_back(
          fmt::format("trigger {} (Elapsed({})) did not fire at tick {}", i, *at, w.tick));
    }
    // The full entity scan runs once per simulated minute; the call after the loop covers the
    // ticks since the last one.
    if (w.tick % (60 * kTicksPerSecond) == 0) check_entities(w, r.faults);
  }
  check_entities(w, r.faults);
  r.hash = w.state_hash();
  // A run that broke off because the mission state was gone reports Running, with the fault list
  // telling the reason.
  r.result = w.mission ? w.mission->result : kRunning;
  return r;
}

}  // namespace qv::campaign
