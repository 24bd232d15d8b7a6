// Starting a match from a saved game or replay, and the fast-forward of a loaded game.
#include "qv_game/session/record_load.h"

#include <string>
#include <variant>

#include "qv_data/rpg.h"
#include "qv_sim/event.h"
#include "qv_sim/world.h"

namespace qv::session {
namespace {

std::optional<Session> campaign_session(const CampaignSetup& setup,
                                        std::shared_ptr<const Defs> defs,
                                        CampaignBuilder build_campaign) {
  if (build_campaign == nullptr) return std::nullopt;
  const rpg::Progress progress = rpg::load_progress(setup.requisition);
  const std::vector<Mission> missions = build_campaign(progress.choices);
  if (setup.mission >= missions.size()) return std::nullopt;
  const Mission& mission = missions[setup.mission];

  World world = World::from_mission(std::move(defs), mission, rpg::difficulty_percent(progress));
  const rpg::Loadout loadout = rpg::loadout(progress);
  world.apply_loadout(0, std::vector<std::uint8_t>(loadout.tech.begin(), loadout.tech.end()),
                      loadout.powers, loadout.squads);
  Session session = Session::from_world(std::move(world), 0, mission.title);
  // The mission's scripted lines key on it, in a loaded game as in the original one.
  session.mission = setup.mission;
  return session;
}

std::optional<Session> skirmish_session(const SkirmishSetup& setup,
                                        std::shared_ptr<const Defs> defs,
                                        const std::filesystem::path& brain_file) {
  // The recorded log already holds the neural player's orders up to the saved tick; a player
  // deciding during the fast-forward or a replay would only add orders of its own. The one the
  // skirmish builder makes is dropped at once, and leaves the brain file as it found it: a replay
  // learns nothing.
  auto session =
      Session::new_skirmish(std::move(defs), setup.faction, setup.opponents, setup.ally_seats,
                            setup.systems, setup.seed, false, neural::BrainFile{brain_file, false});
  if (session) session->neural.reset();
  return session;
}

// A destroyed unit's worth for the end-of-match totals: its whole resource cost.
float unit_value(const Defs& defs, std::uint16_t def) {
  if (def >= defs.units.size()) return 0.0f;
  const UnitDef& d = defs.unit(def);
  return static_cast<float>(d.ore_cost + d.gas_cost + d.crew_cost);
}

}  // namespace

std::optional<Session> session_from_record(const GameSetup& setup, std::shared_ptr<const Defs> defs,
                                           CampaignBuilder build_campaign,
                                           const std::filesystem::path& brain_file) {
  if (!defs) return std::nullopt;
  if (const auto* c = std::get_if<CampaignSetup>(&setup)) {
    return campaign_session(*c, std::move(defs), build_campaign);
  }
  return skirmish_session(std::get<SkirmishSetup>(setup), std::move(defs), brain_file);
}

void replay_fast_forward(Session& session, std::span<const TickCommands> log,
                         std::uint64_t target) {
  World& world = session.world;
  const std::vector<Command> none;
  std::size_t next = 0;
  while (world.tick < target) {
    while (next < log.size() && log[next].tick < world.tick) ++next;
    const bool due = next < log.size() && log[next].tick == world.tick;
    world.tick_once(due ? log[next].commands : none);

    // Nothing is shown or heard of the skipped time; only the value totals carry over.
    for (const Event& e : world.events) {
      const auto* destroyed = std::get_if<event::Destroyed>(&e);
      if (!destroyed) continue;
      if (destroyed->owner == session.local_player) {
        session.value_lost += unit_value(*world.defs, destroyed->def);
      } else if (!world.allied(session.local_player, destroyed->owner)) {
        session.value_destroyed += unit_value(*world.defs, destroyed->def);
      }
    }
    world.events.clear();
  }
  session.refresh_fog();
  session.snapshot_poses();
  session.effects.clear();
  session.sounds.clear();
  session.voice_queue.clear();
}

}  // namespace qv::session
