// The cutscene player: reading times, line and finale timing, Space and Escape, the group's
// protection and finale beam, the camera, and the overlay's picture.
#include "qv_game/campaign/cinema.h"

#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "session_fixtures.h"
#include "sound_system_fixtures.h"

namespace qv::cinema {
namespace {

using test::kHub;
using test::kLight;
using test::metres;

TEST(Cinema, LineDuration) {
  struct Case {
    const char* text;
    float seconds;
  };
  const Case cases[] = {
      {"", 2.2f},
      {"Hold fire.", 2.2f},                                          // 1.7 floored at 2.2
      {"one two three four five six seven eight nine ten", 4.9f},
      {"  spaced \t out\n\n words\u00a0here\u3000too  ", 2.9f},     // 5 words, Unicode spaces
      {"Ash\u00e9 fall", 2.2f},
  };
  for (const auto& c : cases) EXPECT_NEAR(line_duration(c.text), c.seconds, 1e-5f) << c.text;
  EXPECT_EQ(voice_clip_path("Captain Vance", "Hold fire."),
            "voice/" + cast::voice_line_key("Captain Vance", "Hold fire."));
  EXPECT_EQ(typed_prefix("a\u00b7b", 0.67f), "a\u00b7") << "whole characters, never bytes";
  EXPECT_EQ(typed_prefix("abcd", 2.0f), "abcd");
  EXPECT_EQ(typed_prefix("abcd", -1.0f), "");
}

constexpr std::uint8_t kGroup = 5;

// Player 0 (local) and player 1; a mission with group 5 made of two of player 1's ships at
// (10000, 0) and (10000, 200). Player 1 also owns a ship at 3000 m and a hub at 9000 m.
struct Scene {
  Session s = test::session_on(test::small_world());
  std::vector<EntityId> group;
  EntityId near_ship, far_ship, hub;
  portrait_art::PortraitArtCache art;

  Scene() {
    World& w = s.world;
    w.mission = MissionState{};
    group.push_back(w.spawn(kLight, 1, 0, metres(10000), metres(0)));
    group.push_back(w.spawn(kLight, 1, 0, metres(10000), metres(200)));
    for (EntityId id : group) w.mission->groups.push_back(GroupMember{id, kGroup, 0});
    hub = w.spawn(kHub, 1, 0, metres(9000), metres(0));
    far_ship = w.spawn(kLight, 1, 0, metres(-20000), metres(0));
    near_ship = w.spawn(kLight, 1, 0, metres(3000), metres(0));
    s.mission = 1;
  }
  Cinematic& start(std::vector<cast::Line> lines, bool with_group, std::uint64_t finale = 1) {
    Cinematic c;
    c.lines = std::move(lines);
    if (with_group) c.group = kGroup;
    c.finale_line = finale;
    c.beam = true;
    c.shooter = 1;
    c.camera_distance = 40.0f;
    s.cinematic = std::move(c);
    return *s.cinematic;
  }
};

const std::vector<cast::Line> kTwoLines = {{"Captain Vance", "Hold fire."},
                                           {"Admiral Okonkwo", "one two three four five six seven eight nine ten"}};

// Frames of `dt` until the scene is over; the elapsed time at which each line began.
std::vector<float> line_starts(Session& s, float dt, float* ended = nullptr,
                               std::vector<float> space_at = {}) {
  std::vector<float> starts;
  std::uint64_t seen = 0;
  for (int i = 0; i < 1000 && s.cinematic; ++i) {
    const float before = s.cinematic->elapsed + dt;
    run_cinematic(s, nullptr, dt);
    if (!s.cinematic) {
      if (ended) *ended = before;
      break;
    }
    if (s.cinematic->next_line > seen) {
      seen = s.cinematic->next_line;
      starts.push_back(s.cinematic->line_start);
    }
    for (float at : space_at) {
      if (std::fabs(s.cinematic->elapsed - s.cinematic->line_start - at) < dt / 2) {
        frame::InputState in;
        in.keys_pressed = {frame::code(frame::Key::Space)};
        UiBatch ui;
        portrait_art::PortraitArtCache art;
        cinematic_overlay(s, in, ui, 1280, 720, art);
      }
    }
  }
  return starts;
}

TEST(Cinema, LinesFollowTheirDurationsAndTheSceneEnds) {
  Scene sc;
  sc.start(kTwoLines, false);
  float ended = 0;
  const auto starts = line_starts(sc.s, 0.05f, &ended);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NEAR(starts[0], 0.05f, 1e-4f);
  EXPECT_NEAR(starts[1], 0.05f + 2.2f + 0.45f, 0.051f);
  EXPECT_NEAR(ended, starts[1] + 4.9f + 1.0f, 0.051f);
  EXPECT_TRUE(sc.s.pending.empty()) << "no group, nothing to protect";
}

TEST(Cinema, SpaceEndsTheLine) {
  struct Case {
    float pressed;  // seconds into the first line
    float next;     // when the second line begins, after the first
  };
  for (const auto c : {Case{0.2f, 0.45f}, Case{2.0f, 2.05f}}) {
    Scene sc;
    sc.start({{"Admiral Okonkwo", "one two three four five six seven eight nine ten"},
              {"Captain Vance", "Hold fire."}},
             false);
    const auto starts = line_starts(sc.s, 0.05f, nullptr, {c.pressed});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[1] - starts[0], c.next, 0.026f) << c.pressed;
    EXPECT_TRUE(sc.s.voice_stop);
  }
}

TEST(Cinema, GroupIsProtectedThenStruckDownByTheNearestShip) {
  Scene sc;
  sc.s.selection = {sc.near_ship};
  sc.start(kTwoLines, true, 1);
  run_cinematic(sc.s, nullptr, 0.05f);
  EXPECT_TRUE(sc.s.selection.empty());
  ASSERT_EQ(sc.s.pending.size(), 1u);
  EXPECT_EQ(sc.s.pending[0].kind, CommandKind(cmd::SetGroupHull{kGroup, 1'000'000}));
  EXPECT_EQ(sc.s.pending[0].player, 0);
  sc.s.world.tick_once(std::exchange(sc.s.pending, {}));
  EXPECT_EQ(sc.s.world.entity(sc.group[0])->hull, Fixed::from_int(1'000'000));

  // The camera eases toward the group's first live member and the scene's distance.
  const Camera before = sc.s.cameras[0];
  run_cinematic(sc.s, nullptr, 0.05f);
  const Camera& cam = sc.s.cameras[0];
  EXPECT_GT(cam.target_x, before.target_x);
  EXPECT_LT(cam.target_x, 100.0f);
  EXPECT_NEAR(cam.target_x - before.target_x, (100.0f - before.target_x) * 0.08f, 1e-3f);
  EXPECT_LT(cam.distance, before.distance);

  // After the first line: the finale, with the beam from the nearest of player 1's ships that
  // is neither a platform (the hub is nearer) nor in the group.
  std::size_t effects = sc.s.effects.size();
  while (sc.s.cinematic && !sc.s.cinematic->finale_done) run_cinematic(sc.s, nullptr, 0.05f);
  ASSERT_TRUE(sc.s.cinematic);
  EXPECT_NEAR(sc.s.cinematic->line_start - 0.05f, 2.2f + 0.45f, 0.051f);
  EXPECT_EQ(sc.s.cinematic->next_line, 1u) << "the second line waits for the finale's pause";
  EXPECT_EQ(sc.s.cinematic->line_duration, 1.6f);
  ASSERT_EQ(sc.s.effects.size(), effects + 1);
  const auto* beam = std::get_if<fx::Beam>(&sc.s.effects.back().kind);
  ASSERT_TRUE(beam);
  EXPECT_NEAR(beam->from.x, 30.0f, 1e-3f);
  EXPECT_NEAR(beam->to.x, 100.0f, 1e-3f);
  EXPECT_NEAR(beam->from.y, 0.6f, 1e-6f);
  ASSERT_EQ(sc.s.pending.back().kind, CommandKind(cmd::SetGroupHull{kGroup, 0}));
  sc.s.world.tick_once(std::exchange(sc.s.pending, {}));
  EXPECT_FALSE(sc.s.world.entity(sc.group[0]));
  EXPECT_FALSE(sc.s.world.entity(sc.group[1]));
}

TEST(Cinema, FinaleBeamSkipsTheGroupsOwnShips) {
  // The shooter owns the group: its members stand nearest (at distance 0), yet the beam must
  // come from another ship.
  Scene sc;
  Cinematic& c = sc.start(kTwoLines, true, 0);
  run_cinematic(sc.s, nullptr, 0.05f);
  ASSERT_TRUE(c.finale_done);
  const auto* beam = std::get_if<fx::Beam>(&sc.s.effects.back().kind);
  ASSERT_TRUE(beam);
  EXPECT_NEAR(beam->from.x, 30.0f, 1e-3f);

  // No ship of the shooter left outside the group: no beam, the group still falls.
  Scene lone;
  lone.s.world.entity_mut(lone.near_ship)->hull = Fixed::zero();
  lone.s.world.entity_mut(lone.far_ship)->hull = Fixed::zero();
  lone.s.world.tick_once({});
  lone.start(kTwoLines, true, 0);
  const std::size_t effects = lone.s.effects.size();
  run_cinematic(lone.s, nullptr, 0.05f);
  EXPECT_EQ(lone.s.effects.size(), effects);
  EXPECT_EQ(lone.s.pending.back().kind, CommandKind(cmd::SetGroupHull{kGroup, 0}));
}

TEST(Cinema, EscapeSkipsToTheFinaleOrTheEnd) {
  for (const bool with_group : {true, false}) {
    Scene sc;
    sc.start(kTwoLines, with_group, 2);
    run_cinematic(sc.s, nullptr, 0.05f);
    frame::InputState in;
    in.keys_pressed = {frame::code(frame::Key::Escape)};
    UiBatch ui;
    cinematic_overlay(sc.s, in, ui, 1280, 720, sc.art);
    EXPECT_TRUE(sc.s.voice_stop);
    run_cinematic(sc.s, nullptr, 0.05f);
    if (with_group) {
      ASSERT_TRUE(sc.s.cinematic);
      EXPECT_TRUE(sc.s.cinematic->finale_done);
      EXPECT_EQ(sc.s.pending.back().kind, CommandKind(cmd::SetGroupHull{kGroup, 0}));
    } else {
      EXPECT_FALSE(sc.s.cinematic) << "no finale pending: the scene ends at the next frame";
    }
  }
}

TEST(Cinema, SoundClipsMusicAndTheLineHold) {
  test::TestSound sound(false);
  auto clip = std::make_shared<SoundClip>();
  clip->samples.assign(24000 * 3, 0.0f);  // 3 s
  clip->sample_rate = 24000;
  clip->channels = 1;
  sound->clips()->insert(voice_clip_path("Captain Vance", "Pip is out there."), clip);
  Scene sc;
  sc.start({{"Captain Vance", "Pip is out there."}, {"Captain Vance", "Hold fire."}}, false);
  run_cinematic(sc.s, &*sound, 0.05f);
  EXPECT_EQ(sound->expected_track(), "requiem");
  EXPECT_NEAR(sc.s.cinematic->line_duration, 3.0f, 1e-4f) << "the clip's length";
  while (sc.s.cinematic && sc.s.cinematic->next_line < 2) run_cinematic(sc.s, &*sound, 0.05f);
  EXPECT_NEAR(sc.s.cinematic->line_duration, 2.2f, 1e-4f) << "no clip: the reading time";
  while (sc.s.cinematic) run_cinematic(sc.s, &*sound, 0.05f);
  // With the scene gone the sound system may start queued lines again.
  sound->queue_line("voice/next");
  run_cinematic(sc.s, &*sound, 0.05f);
}

TEST(Cinema, OverlayLetterboxAndSubtitle) {
  constexpr std::uint32_t kW = 640, kH = 360;  // scale 0.6: bars 39.6 px
  Scene sc;
  sc.start(kTwoLines, false);
  UiBatch ui;
  frame::InputState in;
  auto picture = [&] {
    ui.vertices.clear();
    cinematic_overlay(sc.s, in, ui, kW, kH, sc.art);
    return ui::rasterize_batch(ui.vertices, ui.text.atlas, kW, kH);
  };
  auto alpha_at = [](const std::vector<std::uint8_t>& img, int x, int y) {
    return img[(static_cast<std::size_t>(y) * kW + x) * 4 + 3];
  };
  // The bars grow over the first 0.6 s.
  sc.s.cinematic->elapsed = 0.3f;
  const auto early = picture();
  EXPECT_EQ(alpha_at(early, 320, 10), 255);
  EXPECT_EQ(alpha_at(early, 320, 30), 0);

  // The subtitle of a line stays until 0.45 s past its duration.
  while (sc.s.cinematic->next_line < 2) run_cinematic(sc.s, nullptr, 0.05f);
  const float start = sc.s.cinematic->line_start;
  for (const auto& [age, shown] : {std::pair{4.9f + 0.4f, true}, {4.9f + 0.5f, false}}) {
    sc.s.cinematic->elapsed = start + age;
    const auto img = picture();
    EXPECT_EQ(alpha_at(img, 320, 30), 255) << "grown bars";
    EXPECT_EQ(alpha_at(img, 150, 240) > 0, shown) << age;  // inside the speaker's card
  }
  sc.s.cinematic->elapsed = start + 1.0f;
  picture();
  test::save_picture(ui, kW, kH, "cutscene");
}

}  // namespace
}  // namespace qv::cinema
