// The screenshot tool's scenes that open a screen rather than stage a battle.
#include "qv_game/app/shot_screens.h"

#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"
#include "qv_data/rpg.h"
#include "qv_game/app/held_link.h"
#include "qv_game/campaign/cinema.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/menu/this_computer.h"
#include "qv_net/net_client.h"
#include "qv_relay/relay.h"

namespace qv::app::shot_scene {
namespace {

using scene::Kind;

constexpr float kFrameTime = 1.0f / 30.0f;

std::uint64_t mission_or_first(const scene::Scene& sc) { return sc.n.value_or(0); }

constexpr int kLobbyFrames = 40;
// Long enough for a relay on a loaded machine of two processors; a relay slower than that is
// pictured with what it had said by then.
constexpr auto kRelayWait = std::chrono::seconds(20);

// Whether `done` came true before `deadline`.
template <class Done>
bool wait_until(Done done, std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The relay has answered the seats and the chat line: its last room report holds the host and
// both computer seats, and the line came back.
bool seats_and_chat_in(const std::vector<RelayMsg>& messages) {
  const relay_msg::RoomState* room = nullptr;
  bool chat = false;
  for (const RelayMsg& m : messages) {
    if (const auto* r = std::get_if<relay_msg::RoomState>(&m)) room = r;
    chat = chat || std::holds_alternative<relay_msg::Chat>(m);
  }
  return chat && room != nullptr && room->players.size() == 3;
}

// The lobby page as the scene opens it: the host's name, no room yet.
lobby::LobbyState& open_lobby(menu::MenuState& m) {
  m.screen = menu::MenuScreen::Lobby;
  lobby::LobbyState& l = m.lobby;
  l.name = "Verel";
  l.room.reset();
  l.hello_sent = false;
  return l;
}

// A relay of its own on a free loopback port (a picture needs no port open to the network, and
// two renders at once must not meet in one relay). A relay that cannot start shows as the host
// button shows it.
void stage_lobby(AppState& app, float width, float height) {
  relay::Options options;
  options.port = 0;
  options.address = "127.0.0.1";
  auto started = relay::spawn_thread(options);
  if (auto* port = std::get_if<std::uint16_t>(&started)) {
    return stage_hosted_lobby(app, net::NetClient::connect(fmt::format("ws://127.0.0.1:{}", *port)),
                              width, height);
  }
  if (auto* m = std::get_if<menu::MenuState>(&app.screen)) {
    open_lobby(*m).status = std::move(std::get<std::string>(started));
  }
  for (int frame = 1; frame <= kLobbyFrames; ++frame) update_frame(app, kFrameTime, width, height);
}

// The mission plays itself for a while, its cutscenes included.
void play_mission(AppState& app, std::uint64_t mission, float seconds) {
  start_campaign_mission(app, mission);
  auto* play = std::get_if<PlayScreen>(&app.screen);
  if (play == nullptr) return;
  Session& s = *play->session;
  s.set_mission(mission);
  World& w = s.world;
  const bool driven = std::any_of(w.ai.begin(), w.ai.end(),
                                  [&](const AiController& c) { return c.player == s.local_player; });
  if (!driven) {
    AiController own;
    own.player = s.local_player;
    own.personality = 1;
    w.ai.push_back(own);
  }
  while (s.clock < seconds) {
    s.update(0.25f);
    cinema::run_cinematic(s, nullptr, 0.25f);
    s.drop_sound_requests();
  }
}

void look_at_enemy_base(AppState& app, std::uint64_t mission) {
  start_campaign_mission(app, mission);
  auto* play = std::get_if<PlayScreen>(&app.screen);
  if (play == nullptr) return;
  Session& s = *play->session;
  for (int i = 0; i < 40; ++i) {
    s.update(0.05f);
    s.drop_sound_requests();
  }
  s.show_fog(false);
  const auto& starts = s.world.map.starts;
  if (starts.size() < 2 || starts[1].system >= s.cameras.size()) return;
  s.view_system(starts[1].system);
  Camera& c = s.cameras[starts[1].system];
  c.target_x = session::to_render(starts[1].pos.x);
  c.target_z = session::to_render(starts[1].pos.y);
  c.distance = 120.0f;
}

}  // namespace

void stage_hosted_lobby(AppState& app, std::unique_ptr<Link> link, float width, float height) {
  auto* m = std::get_if<menu::MenuState>(&app.screen);
  if (m == nullptr) return;
  // The page draws each frame from what its link has handed over by then, and the glyph atlas
  // keeps the order in which text first appeared: frames that saw the relay's answers at other
  // moments (a first frame that found the link up, or still connecting) leave the picture's
  // glyphs in other cells, whose edges the software rasteriser's filtering shades a little
  // differently. So the page sees the answers at set frames: its first finds the link up, greets
  // the relay and asks for the room; the answers to that and to the seats and chat line that
  // follow reach it together in the second, and nothing later does.
  const auto deadline = std::chrono::steady_clock::now() + kRelayWait;
  auto held = std::make_unique<HeldLink>(std::move(link));
  bool answered = wait_until(
      [&] { return held->status().state != LinkStatus::State::Connecting; }, deadline);
  lobby::LobbyState& l = open_lobby(*m);
  l.link = std::move(held);
  l.pending = client_msg::CreateRoom{};
  // The host's own page, as HOST ON THIS PC leaves it.
  l.hosting = true;
  l.host_addresses = lobby::this_computer_addresses();

  for (int frame = 1; frame <= kLobbyFrames; ++frame) {
    update_frame(app, kFrameTime, width, height);
    if (frame != 1 || !answered) continue;
    // Gone when the page dropped a link that failed: it shows why.
    m = std::get_if<menu::MenuState>(&app.screen);
    auto* ours = m != nullptr ? dynamic_cast<HeldLink*>(m->lobby.link.get()) : nullptr;
    if (ours == nullptr) continue;
    ours->send(client_msg::SetAiSeat{0, 4, 1, 2});
    ours->send(client_msg::SetAiSeat{1, 5, 1, 1});
    ours->send(client_msg::Chat{"Ready when you are!"});
    answered = wait_until(
        [&] {
          ours->read();
          return ours->status().failed() || seats_and_chat_in(ours->held());
        },
        deadline);
    ours->let_through();
  }
  if (!answered) {
    fmt::print(stderr, "lobby scene: the relay had not answered within {} s\n", kRelayWait.count());
  }
}

void stage_menu(AppState& app, const scene::Scene& sc, float width, float height) {
  if (sc.kind == Kind::Lobby) return stage_lobby(app, width, height);
  auto* m = std::get_if<menu::MenuState>(&app.screen);
  if (m == nullptr) return;
  switch (sc.kind) {
    case Kind::Codex:
      m->screen = menu::MenuScreen::Factions;
      m->codex_faction = 4;
      break;
    case Kind::Setup: m->screen = menu::MenuScreen::SkirmishSetup; break;
    case Kind::LoadPage: m->screen = menu::MenuScreen::LoadGame; break;
    case Kind::ReplayPage: m->screen = menu::MenuScreen::Replays; break;
    case Kind::Campaign:
      m->screen = menu::MenuScreen::Campaign;
      m->campaign_mission = sc.n;
      break;
    default: break;
  }
}

void stage_campaign(AppState& app, const scene::Scene& sc, float seconds) {
  switch (sc.kind) {
    case Kind::Mission: start_campaign_mission(app, 4); break;
    case Kind::Replay: {
      GameRecord record;
      record.label = "Mission 4";
      record.setup = CampaignSetup{3, ""};
      start_replay(app, std::move(record));
      break;
    }
    case Kind::Play: play_mission(app, mission_or_first(sc), seconds); break;
    case Kind::EnemyBase: look_at_enemy_base(app, mission_or_first(sc)); break;
    case Kind::Briefing: {
      // Like a mission start, a briefing of a mission the campaign does not have falls back to
      // the menu.
      if (mission_or_first(sc) >= campaign::kMissionCount) {
        app.screen = menu::MenuState::create();
        break;
      }
      auto state = std::make_unique<briefing::BriefingState>(
          briefing::BriefingState::create(app.defs, mission_or_first(sc),
                                          requisition::kProgressFile, app.clips, app.art));
      // The film runs for the shot's seconds at 30 frames a second, with nothing to hear.
      const auto frames = static_cast<std::uint64_t>(std::max(0.0f, seconds) * 30.0f);
      for (std::uint64_t i = 0; i < frames; ++i) briefing::update_briefing(*state, kFrameTime, nullptr);
      app.screen = BriefingView{std::move(state)};
      break;
    }
    default: break;
  }
}

void open_pause_menu(AppState& app, bool save_panel) {
  auto* play = std::get_if<PlayScreen>(&app.screen);
  if (play == nullptr) return;
  play->ui.menu_open = true;
  play->ui.save_open = save_panel;
  play->session->pause();
}

void open_requisition(AppState& app, std::uint8_t tab) {
  const rpg::MissionScore score = rpg::mission_score(2, 1, 760, 1020, 900.0f, 3100.0f, 0, 380);
  // Read as the screen would, then shown with a fixed record so every picture is the same.
  requisition::load_requisition();
  rpg::Progress progress;
  progress.renown = 640;
  progress.squads[0] = true;
  progress.squads_on[0] = true;
  progress.upgrades[0] = 2;
  progress.upgrades[1] = 1;
  progress.powers[0] = 1;
  progress.powers_on[0] = true;
  progress.level = 1;
  auto screen = std::make_unique<requisition::RequisitionScreen>(
      requisition::RequisitionScreen::create(3, 3, score));
  screen->progress = std::move(progress);
  screen->tab = tab;
  app.screen = RequisitionView{std::move(screen)};
}

}  // namespace qv::app::shot_scene
