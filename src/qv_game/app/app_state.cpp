// The application state: its start (content and the background battle), the frame of the
// current screen, and the skirmish start.
#include "qv_game/app/app_state.h"

#include <algorithm>
#include <utility>

#include "qv_data/data.h"
#include "qv_game/app/fatal.h"
#include "qv_game/campaign/commanders.h"
#include "qv_game/hud/commander.h"
#include "qv_game/hud/layout.h"
#include "qv_game/view/view.h"
#include "qv_gfx/ui/icons.h"
#include "qv_math/convert.h"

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

// The session's sound requests when nothing will play them.
void discard_sound(Session& s) {
  s.sounds.clear();
  s.voice_queue.clear();
  s.barks.clear();
  s.announcements.clear();
}

void drain_sound(Session& s, std::optional<SoundSystem>& sound) {
  if (sound) {
    for (const SoundRequest& r : s.sounds) sound->play_effect(r.effect, r.volume);
    for (const std::string& line : s.voice_queue) sound->queue_line(line);
    for (const BarkRequest& b : s.barks) {
      sound->play_bark(b.voice, b.kind);
      s.talk_until = s.clock + 1.3f;
    }
    for (const Announcement& a : s.announcements) sound->announce(a.voice, a.event, a.text);
  }
  discard_sound(s);
}

void music_for(AppState& app, const std::string& key, std::string_view track) {
  if (!app.sound || key == app.music_key) return;
  app.music_key = key;
  app.sound->play_music(track);
}

void input_epilogue(InputState& in) {
  in.keys_pressed.clear();
  in.text.clear();
  in.wheel = 0.0f;
  in.buttons_pressed = {};
  in.buttons_released = {};
  if (!in.buttons_down[0]) in.double_click = false;
  in.prev_mouse = in.mouse;
  in.over_ui_prev = in.over_ui;
  in.over_ui = false;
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
  screen = FrontEnd{};
  backdrop.reset();
  input = InputState{};
  sound.reset();
}

AppState initial_state() {
  AppState app;
  hud::install_commander_portraits(portrait::hud_commanders());
  app.defs = std::make_shared<const Defs>(data::build_defs());
  const SeatChoice opponents[] = {kBackdropOpponent};
  std::optional<Session> backdrop =
      Session::new_skirmish(app.defs, kBackdropFaction, opponents, {}, 1, kBackdropSeed, true);
  if (!backdrop) fatal("faction");
  Session& s = *backdrop;
  s.fog_enabled = false;
  const std::vector<Command> none;
  for (std::uint64_t i = 0; i < kBackdropTicks; ++i) s.world.tick_once(none);
  s.refresh_fog();
  Camera& camera = s.cameras[s.viewed_system];
  camera.pitch = kBackdropPitch;
  camera.distance = kBackdropDistance;
  app.backdrop = std::make_unique<Session>(std::move(s));
  app.screen = FrontEnd{};
  return app;
}

SceneFrame update_frame(AppState& app, float dt, float width, float height) {
  // HUD code that is not handed the window size reads it from this thread's slot.
  play::set_screen_size(width, height);
  app.clock += dt;
  app.ui.vertices.clear();
  if (app.sound) app.sound->update(dt);
  const float aspect = width / std::max(height, 1.0f);

  SceneFrame scene;
  if (auto* play = std::get_if<PlayScreen>(&app.screen)) {
    Session& s = *play->session;
    if (play->setup.mission) {
      music_for(app, "mission" + std::to_string(*play->setup.mission), "first_light");
    } else {
      music_for(app, "skirmish", "first_light");
    }
    const float alpha = s.update(dt);
    drain_sound(s, app.sound);
    s.mission = play->setup.mission;
    scene = view::build_world_scene(s, alpha, aspect);
  } else {
    music_for(app, "menu", "frontier");
    Session& s = *app.backdrop;
    const float alpha = s.update(dt);
    discard_sound(s);
    s.cameras[s.viewed_system].yaw += kBackdropTurn * dt;
    scene = view::build_world_scene(s, alpha, aspect);
  }

  // The pointer; the play screen's hints come with the play screen.
  const float c = std::clamp(width / 1600.0f, 0.8f, 1.6f);
  if (app.draw_cursor && app.input.mouse_inside) {
    ui::draw_vector_icon(app.ui, Icon::Pointer, app.input.mouse[0], app.input.mouse[1], 14.0f * c,
                         {0.92f, 0.94f, 0.98f, 1.0f});
  }
  app.cursor = CursorSpec{};
  app.cursor_scale = c;
  input_epilogue(app.input);
  return scene;
}

void start_from_setup(AppState& app, StartSetup setup) {
  if (setup.mission) return;  // campaign missions arrive with the campaign
  const auto factions = static_cast<std::uint8_t>(std::min<std::size_t>(app.defs->factions.size(), 255));
  const menu::ResolvedSeats seats = menu::resolve_random_choices(setup, factions);
  std::vector<SeatChoice> opponents;
  std::vector<SeatChoice> allies;
  // Allied computer players always play at Normal.
  for (const std::uint8_t f : seats.ally_seats) allies.emplace_back(f, 1);
  for (const std::uint8_t f : seats.opponents) opponents.emplace_back(f, setup.difficulty);
  const auto systems = static_cast<std::uint16_t>(std::min<std::uint64_t>(setup.systems, 0xffff));
  std::optional<Session> session = Session::new_skirmish(
      app.defs, setup.faction, opponents, allies, systems, setup.seed, setup.autoplay);
  if (!session) return;
  if (!setup.autoplay) {
    session->recording =
        GameRecord{"Skirmish", {}, SkirmishSetup{opponents, allies, setup.seed, systems, setup.faction}, 0};
  }
  app.screen = PlayScreen{std::move(setup), std::make_unique<Session>(std::move(*session))};
}

}  // namespace qv::app
