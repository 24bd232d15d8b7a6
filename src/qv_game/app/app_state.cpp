// The application state: its start (content and the background battle) and the frame of the
// current screen with its music, mute key, click sound, transitions and cursor hint.
#include "qv_game/app/app_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "qv_data/campaign/campaign.h"
#include "qv_data/data.h"
#include "qv_game/app/campaign_portraits.h"
#include "qv_game/app/fatal.h"
#include "qv_game/app/input_events.h"
#include "qv_game/app/match_end.h"
#include "qv_game/app/start_multiplayer.h"
#include "qv_game/app/waiting.h"
#include "qv_game/audio/volume.h"
#include "qv_game/campaign/cinema.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_game/frame/context.h"
#include "qv_game/frame/layout.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/play/play_frame.h"
#include "qv_game/session/feed.h"
#include "qv_game/view/view.h"
#include "qv_gfx/ui/icons.h"

namespace qv::app {
namespace {

// The background battle: faction 4 against faction 0 on a two-system cluster of map seed 4,
// both seats played by the rule-based computer players, run on for a while so the menu opens on
// a battle in progress rather than on two bare bases.
constexpr std::uint8_t kBackdropFaction = 4;
constexpr SeatChoice kBackdropOpponent{0, 2};
constexpr std::uint64_t kBackdropSeed = 4;
constexpr std::uint64_t kBackdropTicks = 3000;
constexpr float kBackdropPitch = 0.55f;
constexpr float kBackdropDistance = 210.0f;
constexpr float kBackdropTurn = 0.03f;  // radians per second

constexpr std::uint8_t kClickEffect = 7;

using play::PlayAction;

// Music of each campaign mission by index; later indexes play "deep_space".
constexpr std::array<std::string_view, 55> kMissionMusic{
    "first_light", "smugglers_run", "hard_rock", "contact", "the_light_between", "deep_space",
    "hard_rock", "smugglers_run", "contact", "hard_rock",
    "contact", "requiem", "the_light_between", "frontier", "the_light_between", "smugglers_run",
    "deep_space", "contact", "smugglers_run", "smugglers_run",
    "hard_rock", "frontier", "smugglers_run", "requiem", "the_light_between", "deep_space",
    "contact", "requiem", "deep_space", "hard_rock",
    "frontier", "contact", "the_light_between", "hard_rock", "requiem", "contact", "hard_rock",
    "smugglers_run", "frontier", "requiem",
    "contact", "hard_rock", "first_light", "the_light_between", "contact", "frontier", "contact",
    "deep_space", "hard_rock", "first_light",
    "the_light_between", "hard_rock", "contact", "requiem", "the_light_between",
};

// What the screen asked for in this frame, carried out after it: a new screen, then a start from
// a setup, then a saved game, then a replay.
struct Pending {
  std::optional<lobby::MultiplayerStart> multiplayer;  // builds its own screen, as a new screen
  std::optional<Screen> screen;
  std::optional<StartSetup> start;
  std::optional<GameRecord> saved;
  std::optional<GameRecord> replay;
  std::optional<std::uint64_t> mission;  // a campaign mission, after its briefing
  std::optional<rpg::Progress> progress;  // the side choice just made, when there was one
  std::optional<std::string> hint;        // for the match that starts
};

void drain_sound(Session& s, std::optional<SoundSystem>& sound) {
  if (sound) {
    for (const SoundRequest& r : s.sounds) sound->play_effect(r.effect, r.volume);
    for (const std::string& line : s.voice_queue) sound->queue_line(line);
    for (const BarkRequest& b : s.barks) {
      sound->play_bark(b.voice, b.kind);
      s.start_talking();
    }
    for (const Announcement& a : s.announcements) sound->announce(a.voice, a.event, a.text);
  }
  s.drop_sound_requests();
}

// The synthesised attack alerts of every system on the map, asked for before they are needed.
void prefetch_alerts(const Session& s, SoundSystem& sound) {
  const World& w = s.world;
  if (s.local_player >= w.players.size()) return;
  const std::uint8_t faction = w.players[s.local_player].faction;
  if (faction >= w.defs->factions.size()) return;
  std::vector<std::string> texts;
  for (const System& system : w.map.systems) {
    for (const std::string_view key : {"base_attack", "fleet_attack", "harvester_attack"}) {
      texts.push_back(feed::alert_text(key, "", system.name));
    }
  }
  sound.prefetch_lines(w.defs->factions[faction].key, texts);
}

// The music context of the screen: a key that changes only when the music should, and its track.
std::pair<std::string, std::string_view> music_of(const Screen& screen) {
  if (const auto* b = std::get_if<BriefingView>(&screen)) {
    return {fmt::format("briefing{}", b->state->mission_index), b->state->music_track};
  }
  if (const auto* play = std::get_if<PlayScreen>(&screen)) {
    if (const auto i = play->setup.mission) {
      return {fmt::format("mission{}", *i), *i < kMissionMusic.size() ? kMissionMusic[*i] : "deep_space"};
    }
    return {"skirmish", "first_light"};
  }
  return {"menu", "frontier"};
}

// The background battle's frame behind the menu and the requisition screen: none of its sounds
// is ever played, so its queues are emptied every frame.
SceneFrame backdrop_frame(AppState& app, float dt, float aspect) {
  Session& s = *app.backdrop;
  const float alpha = s.update(dt);
  s.drop_sound_requests();
  s.cameras[s.viewed_system].yaw += kBackdropTurn * dt;
  return view::build_world_scene(s, alpha, aspect);
}

menu::MenuState campaign_list() {
  menu::MenuState m = menu::MenuState::create();
  m.screen = menu::MenuScreen::Campaign;
  return m;
}

std::uint64_t campaign_missions() { return campaign::default_campaign().size(); }

Screen briefing_for(AppState& app, std::uint64_t mission) {
  return BriefingView{std::make_unique<briefing::BriefingState>(briefing::BriefingState::create(
      app.defs, mission, requisition::kProgressFile, app.clips, app.art))};
}

// The shop, holding the wins its file does not have yet: it shows them in the balance and stores
// them with its record, so nothing else writes requisition.cfg while it is open.
// `after_win`: opened from the end of a won mission, whose tally, when the file could not score
// the win yet, is the score of the newest win handed over once a reading gives it.
Screen requisition_screen(AppState& app, std::uint64_t next, std::uint64_t unlocked,
                          std::optional<rpg::MissionScore> tally, bool after_win = false) {
  std::vector<rpg::MissionWin> wins;
  requisition::EarlierReading earlier;
  if (app.writes_files) {
    for (Unstored::Win& w : app.unstored.wins) wins.push_back(std::move(w.win));
    app.unstored.wins.clear();
    if (!wins.empty()) earlier = std::exchange(app.unstored.earlier, {});
  }
  const bool awaits_tally = after_win && !tally && !wins.empty();
  return RequisitionView{std::make_unique<requisition::RequisitionScreen>(
      requisition::RequisitionScreen::create(next, unlocked, tally, requisition::kProgressFile,
                                             std::move(wins), std::move(earlier),
                                             awaits_tally))};
}

// Tells the screens of the menu what waits to be stored; a store that worked since the campaign
// page read its files makes it read them again.
void tell_menu(AppState& app, bool stored_some) {
  auto* menu = std::get_if<menu::MenuState>(&app.screen);
  if (menu == nullptr) return;
  menu->waiting = waiting_files(app);
  if (stored_some) {
    menu->campaign_files.reset();
    menu->replays = {};  // a replay stored at last shows on an open Replays page
  }
}

// The missions unlocked: campaign.cfg's count, or the one a win waits to store there. Read as a
// screen opens, never while one draws.
std::uint64_t unlocked_now(const AppState& app) {
  return std::max(menu::read_campaign_progress(), app.unstored.unlock);
}

// The match being left: what its computer players learned gets the second try the end screen
// promised, and when that fails too the menu (or the next match) says it is lost.
void leave_play_screen(AppState& app, Session& s) {
  if (!s.neural || !app.writes_files) return;
  if (const std::string why = s.neural->save_again(); !why.empty()) {
    app.brain_lost =
        fmt::format("What the computer players learned in your last match could not be saved: "
                    "{}. It is lost.",
                    why);
  }
}

// How much waits, to tell whether a try stored some of it.
std::size_t waiting_parts(const Unstored& u) {
  return u.wins.size() + u.choices.size() + u.replays.size() + (u.unlock != 0 ? 1 : 0);
}

void menu_screen(AppState& app, menu::MenuState& menu, float width, float height,
                 Pending& pending) {
  menu::MenuAction action =
      menu::menu_frame(menu, *app.defs, app.input, app.ui, width, height, app.clock);
  std::visit(
      [&](auto& a) {
        using T = std::decay_t<decltype(a)>;
        namespace act = menu::action;
        if constexpr (std::is_same_v<T, act::Start>) {
          pending.start = a.setup;
        } else if constexpr (std::is_same_v<T, act::BeginMission>) {
          pending.start = campaign_setup(a.mission);
        } else if constexpr (std::is_same_v<T, act::ChooseMission>) {
          pending.screen = briefing_for(app, a.mission);
        } else if constexpr (std::is_same_v<T, act::OpenRequisition>) {
          const std::uint64_t unlocked = unlocked_now(app);
          const std::uint64_t count = campaign_missions();
          pending.screen =
              requisition_screen(app, std::min(count - 1, unlocked), unlocked, std::nullopt);
        } else if constexpr (std::is_same_v<T, act::LoadSave>) {
          record::Loaded loaded = record::read_save(a.slot);
          pending.saved = std::move(loaded.record);
          // The lists read only the start of each file: damage further on, or a read that
          // fails past it, shows when the file is loaded, and the entry says so and why.
          if (!pending.saved && a.slot < menu.saves.size()) {
            menu::tell_why_not(menu.saves, a.slot, {std::nullopt, loaded.reading});
          }
        } else if constexpr (std::is_same_v<T, act::WatchReplay>) {
          record::Loaded loaded = record::read_replay(a.index);
          pending.replay = std::move(loaded.record);
          if (!pending.replay && a.index < menu.replays.size()) {
            menu::tell_why_not(menu.replays, a.index, {std::nullopt, loaded.reading});
          }
        } else if constexpr (std::is_same_v<T, act::Quit>) {
          if (may_quit(app)) app.quit = true;
        } else if constexpr (std::is_same_v<T, act::StartMultiplayer>) {
          pending.multiplayer = std::move(a.start);
        }
      },
      action);
}

void requisition_frame(AppState& app, RequisitionView& view, float width, float height, float dt,
                       Pending& pending) {
  view.screen->saved = saved_now(app);
  const std::uint8_t code =
      requisition::requisition_screen(*view.screen, app.input, app.ui, width, height, dt);
  take_saved(app);  // what the screen's own saves stored, said from its next frame
  if (code == requisition::kContinue) {
    const std::uint64_t next = view.screen->next_mission;
    // A win whose unlock waits to be stored has unlocked the next mission all the same.
    if (next < campaign_missions() && next <= unlocked_now(app)) {
      pending.screen = briefing_for(app, next);
    } else {
      pending.screen = campaign_list();
    }
  } else if (code == requisition::kBack) {
    pending.screen = campaign_list();
  }
}

// The briefing's film behind its interface; Begin starts the mission from the side choice just
// made when there was one (its file may not have been written).
SceneFrame briefing_frame(AppState& app, BriefingView& view, float width, float height, float dt,
                          float aspect, Pending& pending) {
  briefing::BriefingState& b = *view.state;
  const float alpha = briefing::update_briefing(b, dt, app.sound ? &*app.sound : nullptr);
  SceneFrame scene = b.preview ? view::build_world_scene(*b.preview, alpha, aspect)
                               : backdrop_frame(app, dt, aspect);
  const auto [code, mission] = briefing::briefing_screen(b, app.input, app.ui, width, height);
  if (code == briefing::kBegin) {
    pending.mission = mission;
    pending.progress = b.chosen;
    if (b.chosen && !b.choice_not_saved.empty() && app.writes_files) {
      // Kept until it is saved; the mission starts from the player's record with it (the one in
      // memory may have been made on a new record, when the reading failed).
      app.unstored.choices.push_back({b.mission_index, b.chosen_option});
      app.unstored.progress_problem = b.choice_not_saved;
      pending.progress = known_progress(app.unstored);
      pending.hint = fmt::format("Your side choice is not saved yet: {}. The game keeps trying.",
                                 b.choice_not_saved);
    }
  } else if (code == briefing::kBack) {
    pending.screen = campaign_list();
  }
  return scene;
}

// The placement preview the play screen shows, as the scene draws it.
std::optional<view::Ghost> ghost_of(const control::PlacementGhost& g) {
  if (g.validity == control::kNoGhost) return std::nullopt;
  view::Ghost ghost{g.x, g.y, g.def, std::nullopt, g.validity == control::kGhostPlaceable};
  if (g.orbit != 0) ghost.orbit = OrbitPlace{g.body, g.slot};
  return ghost;
}

// Levels as settings.cfg keeps them, to two decimals.
bool same_levels(const Volumes& a, const Volumes& b) {
  const auto kept = [](float v) { return std::lround(v * 100.0f); };
  return kept(a.music) == kept(b.music) && kept(a.voices) == kept(b.voices) &&
         kept(a.effects) == kept(b.effects);
}

// The levels hold for this run either way; the hint says when the next run will not have them.
// Levels the file holds already are not written again.
void keep_volumes(AppState& app, Session& s, const Volumes& v) {
  if (app.volumes_kept && same_levels(*app.volumes_kept, v)) return;
  if (const files::WriteResult saved = audio::save_volumes(v); !saved) {
    s.hint(fmt::format("The volumes are not saved for the next game ({})", saved.reason()));
    return;
  }
  app.volumes_kept = v;
}

SceneFrame play_screen(AppState& app, PlayScreen& play, frame::Context& ctx, float dt, float aspect,
                       Pending& pending) {
  Session& s = *play.session;
  const float alpha = s.update(dt);
  // The match's requests are handed over before the cutscene runs: a scene that starts this
  // frame clears the voice queue, lines queued before it included, and speaks over silence.
  drain_sound(s, app.sound);
  if (app.sound && !play.prefetched) prefetch_alerts(s, *app.sound);
  play.prefetched = true;
  cinema::run_cinematic(s, app.sound ? &*app.sound : nullptr, dt);
  if (s.outcome != kOutcomeRunning && !s.playback && app.writes_files) {
    finish_match(s, play.setup.mission, app.unstored, play.number, app.clock);
    take_saved(app);  // said in this frame, where the note of what was not saved stood
  }
  s.files_saved = saved_now(app);
  s.set_mission(play.setup.mission);
  if (app.sound) {
    const Volumes v = app.sound->volumes();
    if (!app.volumes_kept) app.volumes_kept = v;  // as the sound system read them
    play.ui.music = v.music;
    play.ui.voices = v.voices;
    play.ui.effects = v.effects;
  }
  ctx.cutscene = [&s, &app](frame::Context& c, UiBatch& ui) {
    cinema::cinematic_overlay(s, c.input, ui, c.width(), c.height(), app.art);
  };
  const PlayAction action = play::play_frame(s, play.ui, ctx, app.ui, alpha, dt);
  if (const auto changed = std::exchange(play.ui.volumes_changed, std::nullopt)) {
    if (app.sound) {
      const auto [music, voices, effects] = *changed;
      app.sound->apply_volumes(music, voices, effects);
      // A slider drag is saved once, at its end.
      if (app.input.buttons_released[frame::kLeft] || !app.input.buttons_down[frame::kLeft]) {
        keep_volumes(app, s, {music, voices, effects});
      }
    }
  }
  if (app.sound && app.input.buttons_released[frame::kLeft] && play.ui.menu_open) {
    keep_volumes(app, s, app.sound->volumes());
  }
  // Space or Escape in the cutscene overlay cut the spoken line short in this same frame.
  if (s.take_voice_cut() && app.sound) app.sound->stop_voice();
  const std::optional<view::Ghost> ghost = ghost_of(play.ui.ghost);
  SceneFrame scene =
      view::build_world_scene(s, alpha, aspect, ghost ? &*ghost : nullptr, play.ui.hover);

  switch (action) {
    case PlayAction::Stay: break;
    case PlayAction::ReturnToMenu:
      if (s.net && s.net->link) s.net->link->send(ClientMsg{client_msg::LeaveRoom{}});
      pending.screen = menu::MenuState::create();
      break;
    case PlayAction::PlayAgain:
      if (s.net) {
        pending.screen = menu::MenuState::create();
      } else {
        pending.start = play.setup;
      }
      break;
    case PlayAction::Requisition:
      if (const auto i = play.setup.mission) {
        if (*i + 1 < campaign_missions()) {
          // The slots follow every mission won so far, not the one just replayed.
          const std::uint64_t unlocked = std::max(unlocked_now(app), *i + 1);
          pending.screen = requisition_screen(app, *i + 1, unlocked, s.mission_result, true);
        } else {
          pending.screen = campaign_list();
        }
      }
      break;
  }
  return scene;
}

void draw_label_panel(UiBatch& ui, const control::intent::OrderHint& hint, float x, float y,
                      float c) {
  const float tx = x + 21 * c;
  const float ty = y + 4 * c;
  const float w = ui::measure_text(ui, hint.label, 13 * c, 0) + 10 * c;
  ui::draw_chamfered_panel(ui, tx - 5 * c, ty - 3 * c, w, 19 * c, 3 * c, {0.02f, 0.03f, 0.05f, 0.78f},
                           palette::faded(hint.colour, 0.5f));
  ui::draw_text(ui, tx, ty, 13 * c, hint.colour, hint.label);
}

// The play screen's order hint beside the cursor, and the cursor the window should show.
void cursor_hint(AppState& app, float width) {
  std::optional<control::intent::OrderHint> hint;
  if (const auto* play = std::get_if<PlayScreen>(&app.screen)) {
    if (!play->session->cinematic && !play->ui.menu_open) hint = play->ui.cursor_hint;
  }
  const float c = std::clamp(width / 1600.0f, 0.8f, 1.6f);
  const float x = app.input.mouse[0];
  const float y = app.input.mouse[1];
  if (app.draw_cursor && app.input.mouse_inside) {
    if (hint) {
      const float p = 0.5f + 0.5f * std::sin(5.0f * app.clock);
      ui::fill_circle(app.ui, x, y, 17 * c, {0.02f, 0.03f, 0.05f, 0.55f});
      ui::draw_circle(app.ui, x, y, 15 * c + 2 * p * c, 1.6f * c,
                      {hint->colour[0], hint->colour[1], hint->colour[2], 0.55f + 0.35f * p});
      ui::draw_vector_icon(app.ui, hint->icon, x, y, (hint->icon == Icon::Select ? 11.0f : 9.5f) * c,
                           hint->colour);
      ui::fill_circle(app.ui, x, y, 1.6f * c, {1, 1, 1, 0.9f});
      draw_label_panel(app.ui, *hint, x, y, c);
    } else {
      ui::draw_vector_icon(app.ui, Icon::Pointer, x, y, 14 * c, {0.92f, 0.94f, 0.98f, 1.0f});
    }
  } else if (hint && !hint->label.empty()) {
    draw_label_panel(app.ui, *hint, x, y, c);
  }
  app.cursor = hint ? CursorStyle{static_cast<std::uint8_t>(hint->icon), hint->colour} : CursorStyle{};
  app.cursor_scale = c;
}

// Whether a left press at height y (pixels from the top) makes the click sound on this screen.
bool clicks_here(const Screen& screen, float y, float height) {
  // The menu and the shop are all buttons. Over a match or a briefing, where most of the window
  // is the world, only the top bar and the bottom panel click.
  if (std::holds_alternative<menu::MenuState>(screen) ||
      std::holds_alternative<RequisitionView>(screen)) {
    return true;
  }
  const float s = std::clamp(height / 1080.0f, 0.6f, 2.0f);
  return y < 36 * s || y > height - 222 * s;
}

// Music, the mute key and the click sound, before the screen runs.
void sound_prologue(AppState& app, float dt, float height) {
  SoundSystem& sound = *app.sound;
  sound.update(dt);
  auto [key, track] = music_of(app.screen);
  if (key != app.music_key) {
    app.music_key = std::move(key);
    sound.play_music(track);
  }
  if (app.input.was_pressed(frame::Key::M)) sound.toggle_mute();
  if (app.input.buttons_pressed[frame::kLeft] &&
      clicks_here(app.screen, app.input.mouse[1], height)) {
    sound.play_effect(kClickEffect, 0.5f);
  }
}

}  // namespace

void push_printable(std::string& target, std::string_view source) {
  // UTF-8: U+0000-U+001F and U+007F are single bytes; U+0080-U+009F are C2 80 .. C2 9F.
  for (std::size_t i = 0; i < source.size(); ++i) {
    const auto c = static_cast<unsigned char>(source[i]);
    if (c < 0x20 || c == 0x7f) continue;
    if (c == 0xc2 && i + 1 < source.size()) {
      const auto next = static_cast<unsigned char>(source[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        ++i;
        continue;
      }
    }
    target.push_back(source[i]);
  }
}

AppState::~AppState() {
  // The match goes first (its neural player saves its weights), then the background battle,
  // then the sound system; the content definitions outlive every session that shares them.
  leave_match();
  if (writes_files) {
    if (const std::string lost = unstored_at_exit(unstored); !lost.empty()) {
      std::fprintf(stderr, "%s\n", lost.c_str());
    }
  }
  backdrop.reset();
  input = InputState{};
  sound.reset();
}

void AppState::leave_match() {
  if (auto* view = std::get_if<RequisitionView>(&screen); view != nullptr && view->screen) {
    end_on_shop(*this, *view->screen);
  }
  screen = menu::MenuState{};
  unstored.progress_held = false;
  if (writes_files && !unstored.empty()) {
    unstored.retry.now();  // once more now, whenever the last try was
    unstored.replay_retry.now();
    store_unstored(unstored, clock);
  }
}

void show_play_screen(AppState& app, PlayScreen play) {
  play.number = ++app.matches_shown;
  // A match started straight from the last one's end (Play Again) has no menu in between to say
  // what that one's computer players lost; the new one says it.
  std::string lost = std::exchange(app.brain_lost, {});
  if (!lost.empty() && std::holds_alternative<PlayScreen>(app.screen)) {
    play.session->hint(std::move(lost));
  }
  app.screen = std::move(play);
}

neural::BrainFile match_brain(const AppState& app) {
  return neural::BrainFile{neural::kBrainFile, app.writes_files};
}

StartSetup campaign_setup(std::uint64_t mission) {
  StartSetup setup = menu::default_skirmish_setup();
  setup.mission = mission;
  return setup;
}

AppState initial_state() { return initial_state(std::make_shared<const Defs>(data::build_defs())); }

AppState initial_state(std::shared_ptr<const Defs> defs) {
  AppState app;
  app.defs = std::move(defs);
  const SeatChoice opponents[] = {kBackdropOpponent};
  // Its neural seat plays from brain.bin but never writes it: only matches the player plays do.
  std::optional<Session> backdrop =
      Session::new_skirmish(app.defs, kBackdropFaction, opponents, {}, 1, kBackdropSeed, true,
                            neural::BrainFile{neural::kBrainFile, false});
  if (!backdrop) fatal("faction");
  Session& s = *backdrop;
  s.show_fog(false);
  const std::vector<Command> none;
  for (std::uint64_t i = 0; i < kBackdropTicks; ++i) s.world.tick_once(none);
  s.refresh_fog();
  Camera& camera = s.cameras[s.viewed_system];
  camera.pitch = kBackdropPitch;
  camera.distance = kBackdropDistance;
  app.backdrop = std::make_unique<Session>(std::move(s));
  app.screen = menu::MenuState::create();
  return app;
}

SceneFrame update_frame(AppState& app, float dt, float width, float height) {
  portrait_art::bump_frame(app.art);
  std::int32_t mouth = -1;
  if (app.sound) {
    if (const auto shape = app.sound->mouth_shape()) mouth = static_cast<std::int32_t>(*shape);
  }
  portrait_art::set_mouth(mouth, app.art);
  app.clock += dt;
  app.ui.vertices.clear();
  if (app.sound) sound_prologue(app, dt, height);
  // Everything this frame's screen is drawn from besides its own state.
  const frame::Portraits portraits = campaign_portraits(app.defs, app.art);
  frame::Context ctx{app.input, {width, height}};
  ctx.portraits = &portraits;
  const float aspect = width / std::max(height, 1.0f);

  Pending pending;
  SceneFrame scene;
  if (auto* menu = std::get_if<menu::MenuState>(&app.screen)) {
    scene = backdrop_frame(app, dt, aspect);
    menu_screen(app, *menu, width, height, pending);
  } else if (auto* view = std::get_if<RequisitionView>(&app.screen)) {
    scene = backdrop_frame(app, dt, aspect);
    requisition_frame(app, *view, width, height, dt, pending);
  } else if (auto* play = std::get_if<PlayScreen>(&app.screen)) {
    scene = play_screen(app, *play, ctx, dt, aspect, pending);
  } else if (auto* briefing = std::get_if<BriefingView>(&app.screen)) {
    scene = briefing_frame(app, *briefing, width, height, dt, aspect, pending);
  }

  const bool leaves = pending.screen || pending.multiplayer || pending.start || pending.saved ||
                      pending.replay || pending.mission;
  if (auto* play = std::get_if<PlayScreen>(&app.screen); play != nullptr && leaves) {
    leave_play_screen(app, *play->session);
  }
  if (pending.screen) {
    if (auto* shop = std::get_if<RequisitionView>(&app.screen); shop != nullptr && shop->screen) {
      take_back_from_shop(app, *shop->screen);
    }
    app.screen = std::move(*pending.screen);
  }
  if (pending.multiplayer) start_multiplayer(app, std::move(*pending.multiplayer));
  if (pending.start) start_from_setup(app, std::move(*pending.start));
  if (pending.saved) load_saved_game(app, std::move(*pending.saved));
  if (pending.replay) start_replay(app, std::move(*pending.replay));
  if (pending.mission) {
    if (pending.progress) {
      start_campaign_mission(app, *pending.mission, *pending.progress);
    } else {
      start_campaign_mission(app, *pending.mission);
    }
    if (auto* play = std::get_if<PlayScreen>(&app.screen); play != nullptr && pending.hint) {
      play->session->hint(std::move(*pending.hint));
    }
  }
  // What waits to be stored is tried again a few times a second, whatever the screen.
  if (app.writes_files) {
    app.unstored.progress_held = std::holds_alternative<RequisitionView>(app.screen);
    const std::size_t before = waiting_parts(app.unstored);
    store_unstored(app.unstored, app.clock);
    take_saved(app);
    age_close_warning(app);
    tell_menu(app, waiting_parts(app.unstored) < before);
    draw_close_warning(app, width, height);
  }

  cursor_hint(app, width);
  end_input_frame(app.input, app.input_queue);
  return scene;
}

}  // namespace qv::app
