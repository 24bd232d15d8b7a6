// Match starts: a skirmish or campaign mission from a setup, a saved game, a replay.
#include <algorithm>
#include <utility>

#include "qv_data/campaign/campaign.h"
#include "qv_data/cast.h"
#include "qv_data/cinematic.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/match_end.h"
#include "qv_game/session/record_load.h"

namespace qv::app {
namespace {

void show_match(AppState& app, StartSetup setup, Session session) {
  // Mission lines are voiced by the cast, and a mission's cues start its cutscenes.
  session.use_speech(SpeechLookup{
      [](std::string_view speaker) { return cast::find_cast(speaker).has_value(); },
      cast::cue_lines});
  show_play_screen(app, PlayScreen{std::move(setup), match_ui(app),
                                   std::make_unique<Session>(std::move(session))});
}

// The setup a loaded record's match is shown with: its campaign mission, else the default
// skirmish (what playing it again starts).
StartSetup setup_of(const GameRecord& record) {
  if (const auto* c = std::get_if<CampaignSetup>(&record.setup)) return campaign_setup(c->mission);
  return menu::default_skirmish_setup();
}

}  // namespace

control::PlayUi match_ui(const AppState&) {
  // The campaign's faces and cutscene overlay are installed once, in initial_state.
  return control::new_play_ui();
}

void start_from_setup(AppState& app, StartSetup setup) {
  if (setup.mission) {
    start_campaign_mission(app, *setup.mission);
    return;
  }
  const auto factions = static_cast<std::uint8_t>(std::min<std::size_t>(app.defs->factions.size(), 255));
  const menu::ResolvedSeats seats = menu::resolve_random_choices(setup, factions);
  std::vector<SeatChoice> opponents;
  std::vector<SeatChoice> allies;
  // Allied computer players always play at Normal.
  for (const std::uint8_t f : seats.ally_seats) allies.emplace_back(f, 1);
  for (const std::uint8_t f : seats.opponents) opponents.emplace_back(f, setup.difficulty);
  const auto systems = static_cast<std::uint16_t>(std::min<std::uint64_t>(setup.systems, 0xffff));
  std::optional<Session> session = Session::new_skirmish(
      app.defs, setup.faction, opponents, allies, systems, setup.seed, setup.autoplay,
      match_brain(app));
  if (!session) return;
  if (!setup.autoplay) {
    session->start_recording(GameRecord{
        "Skirmish", {}, SkirmishSetup{opponents, allies, setup.seed, systems, setup.faction}, 0});
  }
  show_match(app, std::move(setup), std::move(*session));
}

void start_campaign_mission(AppState& app, std::uint64_t mission) {
  // With the side choices the file does not hold yet: they shape the campaign and its rewards.
  start_campaign_mission(app, mission, known_progress(app.unstored));
}

void start_campaign_mission(AppState& app, std::uint64_t mission, const rpg::Progress& progress) {
  // The campaign is rebuilt for the player's recorded choices every time a mission starts; the
  // record of the match keeps the progression as it stood, so a replay builds the same world.
  const CampaignSetup setup{static_cast<std::uint16_t>(std::min<std::uint64_t>(mission, 0xffff)),
                            rpg::save_progress(progress)};
  std::optional<Session> session;
  if (mission <= 0xffff) session = session::session_from_record(setup, app.defs, campaign::build_campaign);
  if (!session) {
    app.screen = menu::MenuState::create();
    return;
  }
  session->start_recording(GameRecord{session->label, {}, setup, 0});
  show_match(app, campaign_setup(mission), std::move(*session));
}

void load_saved_game(AppState& app, GameRecord record) {
  std::optional<Session> session =
      session::session_from_record(record.setup, app.defs, campaign::build_campaign);
  if (!session) return;
  session::replay_fast_forward(*session, record.log, record.ticks);
  if (const auto* skirmish = std::get_if<SkirmishSetup>(&record.setup)) {
    const std::vector<BotSeat> seats = skirmish_neural_seats(skirmish->ally_seats, skirmish->opponents);
    if (!seats.empty()) {
      session->set_neural_player(make_neural_player(seats, skirmish->seed, match_brain(app)));
    }
  }
  StartSetup setup = setup_of(record);
  session->start_recording(std::move(record));
  session->hint("Game loaded");
  show_match(app, std::move(setup), std::move(*session));
}

void start_replay(AppState& app, GameRecord record) {
  std::optional<Session> session =
      session::session_from_record(record.setup, app.defs, campaign::build_campaign);
  if (!session) return;
  session->watch_replay(std::move(record.log), "Replay: " + record.label);
  show_match(app, setup_of(record), std::move(*session));
}

}  // namespace qv::app
