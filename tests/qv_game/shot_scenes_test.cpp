// The screenshot tool's scene keys, staged fleets and bases, late additions and sheets, without a GPU.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "qv_data/data.h"
#include "qv_game/app/scene_key.h"
#include "qv_game/app/shot_extras.h"
#include "qv_game/app/shot_presets.h"
#include "qv_game/app/shot_scene.h"
#include "qv_game/app/shot_screens.h"
#include "qv_game/app/shot_sheets.h"
#include "qv_net/net_client.h"
#include "qv_relay/relay.h"

namespace qv {
namespace {

using app::scene::Kind;

// The function-local static builds the definitions once, on the first call. Later calls hand out
// the same const object, so sessions of different tests share it and none can alter it for
// another.
std::shared_ptr<const Defs> defs() {
  static const auto d = std::make_shared<const Defs>(data::build_defs());
  return d;
}

// The preset's skirmish as a session, without the application around it.
Session staged(Kind kind, std::uint8_t faction) {
  // The preset must fill its first opponent slot, which is dereferenced on the next line. Only
  // that slot is passed on, so further opponents in the setup would not reach the session.
  const menu::StartSetup setup = app::shot_scene::preset(kind, faction);
  const SeatChoice opponents[] = {{*setup.opponents[0], setup.difficulty}};
  std::optional<Session> s =
      Session::new_skirmish(defs(), setup.faction, opponents, {}, static_cast<std::uint16_t>(setup.systems),
                            setup.seed, setup.autoplay,
                            neural::BrainFile{"/nonexistent/brain.bin", false});
  EXPECT_TRUE(s);
  return std::move(*s);
}

// An entity can stand in the list with its alive flag off, so the size of the list would not give
// this number. Owner is the seat, not the faction.
std::size_t live(const World& w, std::uint8_t owner) {
  return static_cast<std::size_t>(std::count_if(w.entities.begin(), w.entities.end(), [&](const Entity& e) {
    return e.alive && e.owner == owner;
  }));
}

TEST(ShotScenes, KeysAndTheirNumbers) {
  struct Case {
    const char* key;
    Kind kind;
    // Empty means the key gives no usable number, which is not the same as zero: "stations0"
    // expects 0, "ring" expects nothing.
    std::optional<std::uint64_t> n;
  };
  // A word that is not recognised, or is in the wrong case, falls back to Battle. A bad number
  // costs only the number: "ring7" and "ring300" stay Ring without one, and 2^64 after "play"
  // overflows to none. A leading plus is accepted, a minus is not, and a repeated prefix is
  // stripped each time, so "ringring2" gives 2. Numbers past the campaign, such as "briefing99",
  // pass here and are refused only when the scene is set up.
  const Case cases[] = {
      {"menu", Kind::Menu, {}},          {"battle", Kind::Battle, {}},
      {"", Kind::Battle, {}},            {"Menu", Kind::Battle, {}},
      {"base", Kind::Battle, {}},        {"cursor2", Kind::Battle, {}},
      {"ring", Kind::Ring, {}},          {"ring3", Kind::Ring, 3},
      {"ringring2", Kind::Ring, 2},      {"ring+4", Kind::Ring, 4},
      {"ring7", Kind::Ring, {}},         {"ring-1", Kind::Ring, {}},
      {"ring+", Kind::Ring, {}},         {"ring300", Kind::Ring, {}},
      {"hangar6", Kind::Hangar, 6},      {"stations0", Kind::Stations, 0},
      {"fogwhatever", Kind::Fog, {}},    {"pausesave", Kind::Pause, {}},
      {"pauses", Kind::Battle, {}},      {"play3", Kind::Play, 3},
      {"play55", Kind::Play, 55},        {"playplay54", Kind::Play, 54},
      {"briefing99", Kind::Briefing, 99}, {"campaign+99", Kind::Campaign, 99},
      {"play18446744073709551616", Kind::Play, {}},
      {"enemybase5", Kind::EnemyBase, 5}, {"briefing12", Kind::Briefing, 12},
      {"campaign", Kind::Campaign, {}},  {"campaign3", Kind::Campaign, 3},
      {"keshwing", Kind::Kesh, {}},      {"replay", Kind::Replay, {}},
      {"replaypage", Kind::ReplayPage, {}}, {"loadpage", Kind::LoadPage, {}},
      {"setup", Kind::Setup, {}},        {"lobby", Kind::Lobby, {}},
      {"codex", Kind::Codex, {}},        {"fight", Kind::Fight, {}},
      {"mission", Kind::Mission, {}},
  };
  for (const Case& c : cases) {
    const app::scene::Scene s = app::scene::classify(c.key);
    EXPECT_EQ(s.kind, c.kind) << c.key;
    EXPECT_EQ(s.n, c.n) << c.key;
  }
  EXPECT_EQ(app::scene::cursor_number("cursor"), std::nullopt);
  // 2^32 - 1 is the largest number that fits; one more gives nothing instead of wrapping to 0.
  EXPECT_EQ(app::scene::cursor_number("cursor4294967295"), 4294967295u);
  EXPECT_EQ(app::scene::cursor_number("cursor4294967296"), std::nullopt);
  EXPECT_EQ(app::scene::cursor_number("cursorcursor1"), std::nullopt);  // stripped once
  EXPECT_EQ(app::scene::requisition_tab("req2"), 2);
  EXPECT_EQ(app::scene::requisition_tab("req3"), std::nullopt);
  EXPECT_EQ(app::scene::faces_first("faces6"), 36u);
  EXPECT_EQ(app::scene::faces_first("faces18446744073709551615"), UINT64_MAX);  // saturates
  EXPECT_EQ(app::scene::faces_first("faces"), std::nullopt);
  // Fog is decided from the key's text, not from its kind: "base" and "battle" both classify as
  // Battle, yet only the first wants fog.
  for (const char* key : {"fog", "play3", "cursor", "ring2", "base"}) EXPECT_TRUE(app::scene::wants_fog(key)) << key;
  for (const char* key : {"battle", "zoom", "hangar1", "pause"}) EXPECT_FALSE(app::scene::wants_fog(key)) << key;
}

// Each block compares counts from before and after the placing, because the preset's session may
// already hold entities of its own.
TEST(ShotScenes, StagedFleetsAndBases) {
  {
    Session s = staged(Kind::Fight, 0);
    // This comes before the counts are taken, so whatever it removes is not charged to
    // place_fight.
    app::shot_scene::remove_computer_players(s.world);
    const std::size_t before0 = live(s.world, 0), before1 = live(s.world, 1);
    app::shot_scene::place_fight(s.world);
    EXPECT_TRUE(s.world.ai.empty());
    EXPECT_EQ(live(s.world, 0), before0 + 10);
    EXPECT_EQ(live(s.world, 1), before1 + 10);
  }
  for (std::uint8_t f : {0, 3, 6}) {
    Session s = staged(Kind::Hangar, f);
    const std::size_t before = live(s.world, 0);
    app::shot_scene::place_hangar(s.world, f);
    std::size_t ships = 0;
    // The comparison adds 0 or 1, which makes this the number of the faction's units that are not
    // platforms. One of each is expected.
    for (const UnitDef& d : defs()->units) ships += d.faction == f && !d.is_platform();
    EXPECT_EQ(live(s.world, 0), before + ships) << int(f);
    // Every third new ship is at a quarter of its hull.
    std::size_t damaged = 0;
    for (const Entity& e : s.world.entities) {
      // Multiplying the current hull by four keeps the test exact in raw units: 100 of 400 counts,
      // while 100 of 401 would not. The scan covers all of owner 0, so it also relies on the
      // preset's own entities not being at a quarter.
      damaged += e.alive && e.owner == 0 && e.hull.raw * 4 == s.world.def_of(e).hull.raw;
    }
    // The division rounds down: 8 ships give 2 damaged, the third and the sixth. Damaging the
    // first of each three instead would give 3.
    EXPECT_EQ(damaged, ships / 3) << int(f);
  }
  {
    Session s = staged(Kind::Stations, 5);
    const std::size_t before = live(s.world, 0);
    app::shot_scene::place_stations(s.world, 5);
    std::size_t platforms = 0;
    for (const UnitDef& d : defs()->units) platforms += d.faction == 5 && d.is_platform();
    EXPECT_EQ(live(s.world, 0), before + platforms);
  }
  {
    Session s = staged(Kind::Ring, 2);
    // The lambda captures the session by reference, so calling it again after the placing counts
    // the new state.
    auto in_orbit = [&] {
      return std::count_if(s.world.entities.begin(), s.world.entities.end(),
                           [](const Entity& e) { return e.alive && e.owner == 0 && e.orbit; });
    };
    const std::size_t before = live(s.world, 0);
    const auto orbiting = in_orbit();
    app::shot_scene::place_ring(s, 2);
    // Without this check, a ring that placed nothing would pass the next comparison as 0 == 0.
    EXPECT_GT(live(s.world, 0), before);
    // Every ring piece sits in its orbit slot.
    EXPECT_EQ(in_orbit() - orbiting, static_cast<std::ptrdiff_t>(live(s.world, 0) - before));
  }
}

TEST(ShotScenes, CursorTargetsAndPowers) {
  constexpr float kW = 1600, kH = 900;
  for (std::uint32_t n : {0u, 1u, 2u, 3u}) {
    Session s = staged(Kind::Battle, 0);
    frame::InputState in;
    // This starts outside the picture, so an x of zero or more shows that stage_cursor moved the
    // mouse.
    in.mouse = {-1, -1};
    app::shot_scene::stage_cursor(s, in, n, kW, kH);
    EXPECT_GE(in.mouse[0], 0.0f) << "the cursor sits on the target of scene " << n;
    if (n >= 2) {
      EXPECT_FALSE(s.selection.empty()) << n;
    }
  }
  Session s = staged(Kind::Battle, 0);
  frame::InputState in;
  control::PlayUi ui;
  app::shot_scene::stage_powers(s, ui, in, kW, kH);
  EXPECT_EQ(ui.targeting, control::Targeting::Power);
  EXPECT_EQ(s.cameras[s.viewed_system].distance, 95.0f);
  EXPECT_TRUE(s.sounds.empty());

  Session p = staged(Kind::Battle, 0);
  app::shot_scene::add_plans(p, "plans");
  // The assertion stops the test here, since the next line reads the first selected entity.
  ASSERT_EQ(p.selection.size(), 1u);
  const Entity* builder = p.world.entity(p.selection[0]);
  ASSERT_TRUE(builder);
  EXPECT_EQ(builder->order_queue.size(), 2u);  // the second and third plans wait behind the first
}

TEST(ShotScenes, MissionsPastTheCampaignStayOnTheMenuAndTheListSelectsAnyMission) {
  static app::AppState* app = new app::AppState(app::initial_state());
  for (const char* key : {"play99", "enemybase99", "briefing99"}) {
    // Were the menu already showing, a set_up that did nothing would pass the checks below.
    app->screen = app::PlayScreen{};  // whatever was shown, a start that fails leaves the menu
    app::shot_scene::set_up(*app, key, 1.0f, 1600, 900);
    const auto* m = std::get_if<menu::MenuState>(&app->screen);
    ASSERT_NE(m, nullptr) << key;
    EXPECT_EQ(m->screen, menu::MenuScreen::Main) << key;
  }
  struct Case {
    const char* key;
    std::optional<std::uint64_t> selected;
  };
  // Selecting in the list does not check the range: "campaign99" keeps 99, though starting mission
  // 99 above fails.
  for (const Case c : {Case{"campaign", std::nullopt}, {"campaign3", 3}, {"campaign99", 99}}) {
    // A new menu for each key keeps one key's selection from reaching the next.
    app->screen = menu::MenuState::create();
    app::shot_scene::set_up(*app, c.key, 1.0f, 1600, 900);
    const auto* m = std::get_if<menu::MenuState>(&app->screen);
    ASSERT_NE(m, nullptr) << c.key;
    EXPECT_EQ(m->screen, menu::MenuScreen::Campaign) << c.key;
    EXPECT_EQ(m->campaign_mission, c.selected) << c.key;
    EXPECT_FALSE(m->campaign_act) << c.key << ": no act tab was chosen";
  }
}

TEST(ShotScenes, SheetsCoverThePicture) {
  portrait_art::PortraitArtCache art;
  for (const char* key : {"faces", "faces6", "faces7", "icons", "tech"}) {
    UiBatch ui;
    ui::fill_rect(ui, 0, 0, 10, 10, {1, 0, 0, 1});  // the frame's interface, to be dropped
    app::shot_scene::draw_sheet(ui, *defs(), key, 1600, 900, art);
    // This guards the reads of vertices 0 and 5 below.
    ASSERT_GE(ui.vertices.size(), 6u) << key;
    EXPECT_EQ(ui.vertices[0].color[0], ui.vertices[5].color[0]) << key;
    // If the sheet were only appended, the red rectangle from above would still come first.
    EXPECT_NE(ui.vertices[0].color, (std::array<float, 4>{1, 0, 0, 1})) << key;
  }
  UiBatch ui;
  // "battle" names no sheet, so nothing is drawn into the batch.
  app::shot_scene::draw_sheet(ui, *defs(), "battle", 1600, 900, art);
  EXPECT_TRUE(ui.vertices.empty());
}

// The relay's answers as a slow network brings them: the link says it is still connecting the
// first `connecting` times it is asked, and its first `silent` polls hand over nothing.
class LateLink final : public Link {
 public:
  LateLink(std::unique_ptr<Link> link, int connecting, int silent)
      : link_(std::move(link)), connecting_(connecting), silent_(silent) {}
  void send(ClientMsg msg) override { link_->send(std::move(msg)); }
  // While silent, the wrapped link is not polled at all, so its messages are held back and not
  // lost. With 60 silent polls, the 61st is the first to reach it.
  std::vector<RelayMsg> poll() override {
    if (silent_ > 0) {
      --silent_;
      return {};
    }
    return link_->poll();
  }
  LinkStatus status() const override {
    if (connecting_ > 0) {
      --connecting_;
      return {};
    }
    return link_->status();
  }

 private:
  std::unique_ptr<Link> link_;
  // It is mutable because status() is const in the interface but has to count its calls. Counting
  // calls, not time, makes the delay independent of the machine's speed.
  mutable int connecting_;
  int silent_;
};

// The picture's text comes from the glyph atlas as the staging's frames filled it, so a relay that
// answers sooner or later than usual must leave the same atlas behind, and the same full room.
TEST(ShotScenes, TheLobbyIsStagedAlikeHoweverSoonItsRelayAnswers) {
  static app::AppState* app = new app::AppState(app::initial_state());
  app->writes_files = false;
  struct Late {
    int connecting;
    int silent;
  };
  // Up before the page first looks; slow to connect; slow to answer, past the staging's frames.
  const Late cases[] = {{0, 0}, {3, 0}, {3, 60}};
  std::optional<std::vector<std::uint8_t>> first_atlas;
  for (const Late late : cases) {
    const std::string label = fmt::format("connecting {}, silent {}", late.connecting, late.silent);
    // A relay of its own, as the scene has: its first room is the one hosted on this computer.
    relay::Options options;
    // Port 0 lets the system pick a free port, which is why the real one is read back from the
    // server below.
    options.port = 0;
    options.address = "127.0.0.1";
    auto server = relay::Server::start(options);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<relay::Server>>(server)) << label;
    const std::uint16_t port = std::get<std::unique_ptr<relay::Server>>(server)->port();
    std::unique_ptr<Link> client = net::NetClient::connect(fmt::format("ws://127.0.0.1:{}", port));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waiting for the real connection first leaves LateLink as the source of the connecting delay.
    // The limit keeps a connection that never comes up from hanging the test.
    while (client->status().state == LinkStatus::State::Connecting &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    app->screen = menu::MenuState::create();
    // Each case needs a new batch: glyphs left in the atlas by the case before would hide a
    // difference in the order they are added.
    app->ui = UiBatch::create();
    app::shot_scene::stage_hosted_lobby(
        *app, std::make_unique<LateLink>(std::move(client), late.connecting, late.silent), 320, 180);

    const auto* m = std::get_if<menu::MenuState>(&app->screen);
    ASSERT_NE(m, nullptr) << label;
    ASSERT_TRUE(m->lobby.room) << label;
    ASSERT_EQ(m->lobby.room->seats.size(), 3u) << label;
    EXPECT_EQ(m->lobby.room->seats[1].faction, 4) << label;
    EXPECT_EQ(m->lobby.room->seats[2].faction, 5) << label;
    ASSERT_EQ(m->lobby.chat_log.size(), 1u) << label;
    EXPECT_EQ(m->lobby.chat_log[0].second, "Ready when you are!") << label;
    if (!first_atlas) {
      // The first case, with no delay, sets the atlas that the two slower ones are compared with.
      first_atlas = app->ui.text.atlas;
    } else {
      // Comparing inside EXPECT_TRUE keeps the atlas bytes out of the failure message.
      EXPECT_TRUE(app->ui.text.atlas == *first_atlas) << label << ": the glyphs lie elsewhere";
    }
  }
}

}  // namespace
}  // namespace qv
