// The briefing: its state for a mission, the staged film (layout, timing, waiting, intro clip,
// camera) and the screen (panel, side-choice cards and their rewards, keys, the picture).
#include "qv_game/campaign/briefing.h"

#include <gtest/gtest.h>

#include "common/file_faults.h"
#include "common/scratch_dir.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include "hud_fixtures.h"
#include "jpeg_fixtures.h"
#include "qv_data/campaign/campaign.h"
#include "qv_game/campaign/cinema.h"
#include "qv_base/safe_file.h"
#include "session_fixtures.h"
#include "sound_system_fixtures.h"

namespace qv::briefing {
namespace {

namespace fs = std::filesystem;

// Takes the place of the slot's spawn function: it reports success but never fills the shared
// clip, so a clip asked for through it stays loading for the whole test.
bool hang(std::string, std::shared_ptr<clip::SharedClip>, std::optional<fs::path>) { return true; }

class Briefing : public ::testing::Test {
 protected:
  void SetUp() override { clips.folder = dir.path(); }  // no clips there unless a test writes one
  // Every state opened in a test gets the same requisition file, clip slot and art cache, so what
  // one state leaves in them is there for the next.
  BriefingState open(std::uint64_t mission) {
    return BriefingState::create(test::game_defs(), mission, dir / "requisition.cfg", clips, art);
  }
  // Frames of 0.05 s until the predicate holds (at most `seconds`).
  template <typename Pred>
  void run(BriefingState& st, float seconds, Pred done, SoundSystem* sound = nullptr) {
    // The predicate is asked before each step, so nothing runs if it already holds. Running out of
    // time is not reported; callers check the state afterwards.
    for (float t = 0; t < seconds && !done(); t += 0.05f) update_briefing(st, 0.05f, sound);
  }

  // The loader thread answers in real time, not in the film's time.
  static void wait_for_clip(clip::ClipSlot& slot) {
    // Up to 1000 polls of 10 ms, so ten seconds at most. A timeout passes silently and shows up in
    // the caller's next assertion.
    for (int i = 0; i < 1000 && !clip::clip_ready("water_ritual", slot); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Declared first and so destroyed last: the folder outlives the slot and the cache.
  test::ScratchDir dir;
  clip::ClipSlot clips;
  portrait_art::PortraitArtCache art;
};

TEST_F(Briefing, ObjectivesUnitsAndIntroClips) {
  const auto missions = campaign::build_campaign({});
  const BriefingState twelve = open(12);
  ASSERT_GE(twelve.objective_lines.size(), 2u);
  EXPECT_EQ(twelve.objective_lines[0], "Choose a side in the clan war");
  EXPECT_EQ(twelve.objective_lines[1], "Break the other clan's fleet");
  // A side choice replaces the mission's required objectives with its two fixed lines; the visible
  // optional ones follow in campaign order.
  std::vector<std::string> optional = {twelve.objective_lines[0], twelve.objective_lines[1]};
  for (const Objective& o : missions[12].objectives)
    if (!o.hidden && !o.required) optional.push_back(o.text);
  EXPECT_EQ(twelve.objective_lines, optional);

  // An ordinary mission lists every objective that is not hidden, required or not, in campaign
  // order.
  const BriefingState thirteen = open(13);
  std::vector<std::string> visible;
  for (const Objective& o : missions[13].objectives)
    if (!o.hidden) visible.push_back(o.text);
  EXPECT_EQ(thirteen.objective_lines, visible);
  EXPECT_EQ(thirteen.mission_title, missions[13].title);
  ASSERT_TRUE(thirteen.intro_clip);
  EXPECT_EQ(thirteen.intro_clip->clip, "water_ritual");
  EXPECT_EQ(thirteen.music_track, cast::cinematic(13).music);

  // An index past the campaign's end is kept as given, while the title falls back to the last
  // mission's and no new units are shown.
  const BriefingState past = open(70);
  EXPECT_EQ(past.mission_index, 70u);
  EXPECT_EQ(past.mission_title, missions.back().title);
  EXPECT_TRUE(past.new_unit_defs.empty());
  EXPECT_FALSE(open(0).new_unit_defs.empty());

  for (const auto& [mission, clip] : {std::pair<std::uint64_t, const char*>{5, "kesh_convoy"},
                                      {43, "okonkwo_bridge"}, {40, "lattice_heart"}})
    EXPECT_EQ(intro_clip_for(mission)->clip, clip) << mission;
  EXPECT_FALSE(intro_clip_for(0));
  EXPECT_EQ(intro_clip_for(11)->caption, "Archive feed  \u00b7  Kade's Vault");
  for (std::uint64_t m : {12u, 21u, 30u, 43u}) {
    EXPECT_TRUE(is_side_choice(m));
    EXPECT_GE(open(m).objective_lines.size(), 2u);
  }
  EXPECT_FALSE(is_side_choice(13));
}

// A hand-made film: roster (compact, team 0) and (kesh, team 1).
cast::CinematicScript test_script() {
  cast::CinematicScript script;
  // Faction, then team. Groups name a player by position in this list, so owner 1 is faction 3,
  // which the staging test checks.
  script.players = {{0, 0}, {3, 1}};
  cast::CinematicShot first;
  // Seven light ships of player 1 around (-2000, 500), heading for (3000, 0). The offsets count
  // from the film's origin.
  first.groups.push_back({std::pair<std::int64_t, std::int64_t>{3000, 0}, 7, -2000, 500,
                          static_cast<std::uint8_t>(UnitCategory::Light), 1});
  // Without a target, and of a category that takes an orbital slot, so staging has to handle both
  // cases.
  first.groups.push_back({std::nullopt, 1, 0, 0, static_cast<std::uint8_t>(UnitCategory::Refinery), 0});
  first.focus = 0;
  first.duration = 3.0f;
  // Distance goes from 100 to 60 and pitch from 0.5 to 0.9, so the halfway values are 80 and 0.7.
  first.from = {0, 0, 100, 0.5f, 0.0f};
  first.to = {1000, 0, 60, 0.9f, 1.0f};
  first.blasts.push_back({100, 100, 0.5f, false});
  cast::CinematicShot second;
  // Keeps the first shot's eight units on stage and adds two ships to them.
  second.keep_units = true;
  second.groups.push_back({std::nullopt, 2, 0, 2000, static_cast<std::uint8_t>(UnitCategory::Light), 0});
  // Both lines are short enough to get the same 2.2 s when no voice clip gives their length.
  second.lines = {{"Captain Vance", "Two words."}, {"Admiral Okonkwo", "Three short words."}};
  script.shots = {first, second};
  return script;
}

// Calls step_film directly, without a sound system, so each shot is staged without the waiting
// that update_briefing does before a film.
TEST_F(Briefing, StagingLayoutAndKeptUnits) {
  BriefingState st = open(2);
  st.script = test_script();
  step_film(st, nullptr);
  const World& w = st.preview->world;
  ASSERT_EQ(st.group_units.size(), 2u);
  ASSERT_EQ(st.group_units[0].size(), 7u);
  const Vec2 centre{st.origin_x + Fixed::from_int(-2000), st.origin_y + Fixed::from_int(500)};
  const Vec2 target{st.origin_x + Fixed::from_int(3000), st.origin_y};
  for (std::size_t j = 0; j < 7; ++j) {
    const Entity* e = w.entity(st.group_units[0][j]);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->owner, 1);
    EXPECT_EQ(w.def_of(*e).faction, 3);
    // Positions are fixed point with 16 fraction bits, so raw / 65536 gives world units.
    const double d = std::hypot((e->pos.x - centre.x).raw / 65536.0, (e->pos.y - centre.y).raw / 65536.0);
    // The first ship stands on the group's centre and the other six on a ring of radius 480 around
    // it; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(d, j == 0 ? 0.0 : 480.0, 2.0) << j;
    // Each ship faces the target from its own place, not from the group's centre, so the headings
    // differ slightly across the ring.
    EXPECT_EQ(e->facing, fixed::atan2(target.x - e->pos.x, target.y - e->pos.y)) << j;
  }
  const Entity* refinery = w.entity(st.group_units[1][0]);
  ASSERT_TRUE(refinery);
  EXPECT_TRUE(refinery->orbit) << "orbital platforms take a slot";
  EXPECT_EQ(st.shot_duration, 3.0f) << "a silent shot lasts max(minimum, 1.1)";
  EXPECT_EQ(st.effect_fired.size(), 1u);
  ASSERT_EQ(st.preview->visible.size(), w.entities.size());

  // Moving the index by hand is enough: the next step_film sees a shot that is not staged yet and
  // stages it.
  st.shot_index = 1;
  step_film(st, nullptr);
  std::size_t alive = 0;
  for (const Entity& e : st.preview->world.entities) alive += e.alive ? 1 : 0;
  EXPECT_EQ(alive, 10u) << "the kept shot adds two ships to the eight";
  ASSERT_EQ(st.lines.size(), 2u);
  // A lead-in of 0.6 s, 2.2 s of speech and a 0.4 s gap put the second line at 3.2 s.
  EXPECT_NEAR(st.lines[1].start, 0.6f + 2.2f + 0.4f, 1e-5f);
  // The second line and its gap end at 5.8 s, and a 0.5 s tail makes 6.3 s, longer than the shot's
  // own minimum.
  EXPECT_NEAR(st.shot_duration, 0.6f + 2.2f + 0.4f + 2.2f + 0.4f + 0.5f, 1e-5f);
}

TEST_F(Briefing, LineTimesFromClipsAndTheFilmPlaysThrough) {
  test::TestSound sound(false);
  cast::CinematicScript script = test_script();
  for (const auto& [line, seconds] : {std::pair{script.shots[1].lines[0], 2.0f},
                                      {script.shots[1].lines[1], 3.0f}}) {
    // Silence of a known length: 48000 samples at 24 kHz make 2 s for the first line, 72000 make 3
    // s for the second. Only the length matters here.
    auto clip = std::make_shared<SoundClip>();
    clip->samples.assign(static_cast<std::size_t>(24000 * seconds), 0.0f);
    clip->sample_rate = 24000;
    clip->channels = 1;
    // Stored under the path the film derives from speaker and text, and before the first update,
    // so the film finds the voice already loaded.
    sound->clips()->insert(cinema::voice_clip_path(line.speaker, line.text), clip);
  }
  BriefingState st = open(2);
  st.script = script;
  update_briefing(st, 0.05f, &*sound);
  ASSERT_TRUE(st.started) << "the first line's voice is loaded: no waiting";
  EXPECT_EQ(st.shot_index, 0u);

  // The blast fires at 0.5 s; the camera eases from its start to its end key.
  const std::size_t effects = st.preview->effects.size();
  run(st, 1.0f, [&] { return st.shot_time >= 0.5f; }, &*sound);
  EXPECT_GT(st.preview->effects.size(), effects);
  run(st, 2.0f, [&] { return st.shot_time >= 1.5f; }, &*sound);
  // The run stops on the first step at or past 1.5 s, at most 0.05 s late. At 1.55 s of 3 the
  // eased value is about 0.525, which gives distance 79, inside the tolerance.
  EXPECT_NEAR(st.preview->cameras[0].distance, 80.0f, 1.5f) << "half way: smoothstep 0.5";
  EXPECT_NEAR(st.preview->cameras[0].pitch, 0.7f, 0.02f);

  // The kesh ships keep moving toward their target although the film's sides own no base.
  const Entity* ship = st.preview->world.entity(st.group_units[0][0]);
  ASSERT_TRUE(ship);
  // Copied out as a value because the next shot adds ships to the world, after which the pointer
  // may no longer be good.
  const Fixed x0 = ship->pos.x;
  run(st, 1.6f, [&] { return st.shot_index == 1; }, &*sound);
  ASSERT_EQ(st.shot_index, 1u);
  EXPECT_NEAR(st.shot_duration, 6.9f, 1e-4f) << "0.6 + 2.4 + 3.4 + 0.5";
  EXPECT_NEAR(st.lines[1].start, 3.0f, 1e-4f);
  // The target lies at a greater x than the start, so a kept ship that is still under way must
  // have passed x0. The first living one is compared.
  for (const Entity& e : st.preview->world.entities) {
    if (e.alive && e.owner == 1) {
      EXPECT_GT(e.pos.x, x0) << "moved on";
      break;
    }
  }
  run(st, 8.0f, [&] { return st.finished; }, &*sound);
  EXPECT_TRUE(st.finished);
  EXPECT_EQ(st.next_line, 2u);
  // run stops on the very step that ends the film, so the recorded finish time still equals the
  // running total.
  EXPECT_EQ(st.finish_time, st.total_time);
}

// Uses two clip slots: the fixture's, whose loader never answers, and a second one that really
// loads a file.
TEST_F(Briefing, IntroClipWaitingAndReplay) {
  // Still loading: six seconds of waiting, then the film without the clip.
  clips.spawn = hang;
  // Opened only after spawn is replaced, so no request for its clip can reach the real loader.
  BriefingState slow = open(13);
  // 5.9 s and then 0.2 s more bracket the six-second limit from both sides.
  run(slow, 5.9f, [&] { return slow.started; });
  EXPECT_FALSE(slow.started);
  run(slow, 0.2f, [&] { return slow.started; });
  EXPECT_TRUE(slow.started);
  EXPECT_FALSE(slow.clip_intro);

  // A clip that loads plays first, then the film; a failed one is skipped at once.
  clip::ClipSlot loaded;
  loaded.folder = dir.path();
  // Four 512-pixel frames side by side in a 2048-pixel strip, each shown for 0.1 s.
  const art::Bytes jpeg = art::make_jpeg(2048, 288, 512, 288, art::all);  // 4 frames: 0.4 s
  // The stream is a temporary, so it is closed at the end of this statement and the whole file is
  // on disk before the state is opened.
  std::ofstream(dir / "water_ritual.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // Built by hand rather than with open(), which would pass the fixture's slot and its hanging
  // loader.
  BriefingState st =
      BriefingState::create(test::game_defs(), 13, dir / "requisition.cfg", loaded, art);
  // run steps the film's clock without sleeping, so its six seconds could pass before the loader
  // thread answers. Waiting in real time first rules that out.
  wait_for_clip(loaded);
  run(st, 10.0f, [&] { return st.started; });
  ASSERT_TRUE(st.clip_intro);
  UiBatch ui;
  ui.portrait_side = 3072;
  frame::InputState in;
  EXPECT_EQ(briefing_screen(st, in, ui, 1280, 720).first, kStay);
  EXPECT_TRUE(ui.clip_frame) << "the intro shows its first frame";
  in.keys_pressed = {frame::code(frame::Key::Escape)};
  EXPECT_EQ(briefing_screen(st, in, ui, 1280, 720).first, kStay) << "Escape waits for the film";
  run(st, 1.0f, [&] { return !st.clip_intro; });
  EXPECT_FALSE(st.clip_intro);
  EXPECT_FALSE(clip::clip_ready("water_ritual", loaded)) << "released after the intro";

  // Skip to the panel, then Replay: the clip is asked for again and plays before the film.
  in.keys_pressed = {frame::code(frame::Key::Enter)};
  briefing_screen(st, in, ui, 1280, 720);
  EXPECT_TRUE(st.finished);
  EXPECT_TRUE(st.voice_stop_pending);
  const float s = 720.0f / 1080.0f;
  // Panel height in pixels: a base of 150 and 30 for each objective, scaled from a 1080-high
  // layout. The new-unit and card rows that Panel allows for are left out for this mission.
  float ph = 150 * s + 30 * s * static_cast<float>(st.objective_lines.size());
  const float x = 1280 - 520 * s - 60 * s, y = 360 - ph / 2;
  in = test::mouse_at(x + 300 * s, y + ph - 62 * s + 20 * s, true);
  // The click position holds for a panel at rest, so a second of film time passes before the
  // click.
  run(st, 1.0f, [] { return false; });  // the panel has slid in
  EXPECT_EQ(briefing_screen(st, in, ui, 1280, 720).first, kStay);
  EXPECT_FALSE(st.started);
  EXPECT_FALSE(st.finished);
  // The clip was released after its first showing, so Replay has to load it from the file again.
  wait_for_clip(loaded);
  run(st, 10.0f, [&] { return st.started; });
  EXPECT_TRUE(st.clip_intro);
}

// The panel's geometry at 1280 x 720 once it has slid in.
struct Panel {
  float s = 720.0f / 1080.0f, x = 0, y = 0, h = 0;
  // With two objectives, a side choice and no new units the height is (150 + 60 + 150) x 2/3 =
  // 240, centred on the screen from y 240 to 480. A change to the screen's layout must be repeated
  // here.
  explicit Panel(const BriefingState& st) {
    h = 150 * s + 30 * s * static_cast<float>(st.objective_lines.size()) +
        (st.new_unit_defs.empty() ? 0 : 96 * s) + (is_side_choice(st.mission_index) ? 150 * s : 0);
    x = 1280 - 580 * s;
    y = 360 - h / 2;
  }
  // The top of the button row, 62 layout units above the panel's lower edge. Buttons are clicked
  // 20 units below it, cards lie above it.
  float bottom() const { return y + h - 62 * s; }
  // The centre of card i of n.
  std::array<float, 2> card(int i, int n) const {
    // The cards share 480 units with gaps of 12: two cards are 234 wide each, three are 152.
    const float w = (480 * s - 12 * s * static_cast<float>(n - 1)) / static_cast<float>(n);
    return {x + 20 * s + (w + 12 * s) * static_cast<float>(i) + w / 2, bottom() - 144 * s + 53 * s};
  }
};

class BriefingPanel : public Briefing {
 protected:
  // Sets the flags by hand instead of playing the film. The clock stands one second past the
  // finish, so the panel has already slid in and clicks land where Panel says.
  BriefingState finished(std::uint64_t mission) {
    BriefingState st = open(mission);
    st.started = true;
    st.finished = true;
    st.total_time = 5.0f;
    st.finish_time = 4.0f;
    return st;
  }
  // Draws one fresh frame and returns the action with its mission. The method shares its name with
  // a namespace, but frame:: still finds the namespace, since a lookup before :: ignores
  // functions.
  std::pair<std::uint8_t, std::uint64_t> frame(BriefingState& st, frame::InputState in) {
    ui.vertices.clear();
    return briefing_screen(st, in, ui, 1280, 720);
  }
  frame::InputState key(frame::Key k) {
    frame::InputState in;
    in.keys_pressed = {frame::code(k)};
    return in;
  }
  UiBatch ui;
};

TEST_F(BriefingPanel, CardsRecordTheChoiceAndRewardOnlyOnce) {
  // One card and everything it should add to a new record; the zeros are checked too, so a reward
  // of the wrong kind fails.
  struct Case {
    std::uint64_t mission;
    int cards;
    int pick;
    std::uint32_t renown;
    std::uint8_t strike, emp;
    bool water_detail;
  };
  const Case cases[] = {
      {12, 2, 0, 0, 0, 0, true}, {12, 2, 1, 250, 0, 0, false}, {21, 2, 0, 300, 0, 0, false},
      {21, 2, 1, 0, 1, 0, false}, {30, 2, 0, 250, 0, 0, false}, {30, 2, 1, 0, 0, 1, false},
      {43, 3, 2, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    // Each case starts without a file, so the earlier cases' choices and rewards cannot count.
    fs::remove(dir / "requisition.cfg");
    BriefingState st = finished(c.mission);
    const auto at = Panel(st).card(c.pick, c.cards);
    EXPECT_EQ(frame(st, test::mouse_at(at[0], at[1], true)),
              (std::pair<std::uint8_t, std::uint64_t>{kBegin, c.mission}));
    const rpg::Progress p = requisition::load_requisition(dir / "requisition.cfg");
    ASSERT_EQ(p.choices.size(), 1u) << c.mission;
    EXPECT_EQ(p.choices[0], (std::pair<std::uint8_t, std::uint8_t>(c.mission, c.pick)));
    EXPECT_EQ(p.renown, c.renown) << c.mission << "/" << c.pick;
    EXPECT_EQ(p.powers[0], c.strike);
    EXPECT_EQ(p.powers[1], c.emp);
    EXPECT_EQ(p.squads[3], c.water_detail);
    ASSERT_TRUE(st.chosen);
    // The record handed on for the mission must match the saved file in full, not just in the
    // choice.
    EXPECT_EQ(*st.chosen, p);

    // Picking again, the same side or the other: the value is recorded, nothing is granted.
    BriefingState again = finished(c.mission);
    // Mirrors the pick: 0 and 1 swap in a two-card row, and card 2 of three becomes card 0.
    const auto other = Panel(again).card(c.cards - 1 - c.pick, c.cards);
    EXPECT_EQ(frame(again, test::mouse_at(other[0], other[1], true)).first, kBegin);
    const rpg::Progress q = requisition::load_requisition(dir / "requisition.cfg");
    // The new side replaces the old one, yet renown, powers and squads stay as the first pick left
    // them, so switching back and forth cannot collect rewards.
    EXPECT_EQ(q.choices[0].second, c.cards - 1 - c.pick);
    EXPECT_EQ(q.renown, p.renown);
    EXPECT_EQ(q.powers, p.powers);
    EXPECT_EQ(q.squads, p.squads);
  }
  // Mission 43's cards are narrower: where a two-card row has its second card, a three-card row
  // has its third.
  fs::remove(dir / "requisition.cfg");
  BriefingState twelve = finished(12);
  // The third of three cards is centred 424 units from the panel's left edge. The second of two
  // spans 266 to 500, so the same point hits it.
  const auto third = Panel(twelve).card(2, 3);
  EXPECT_EQ(frame(twelve, test::mouse_at(third[0], third[1], true)).first, kBegin);
  EXPECT_EQ(requisition::load_requisition(dir / "requisition.cfg").choices[0].second, 1);
}

// A read that fails for a moment as a card is picked (EMFILE; the next read works) gave a new
// record, not the player's: the choice is not saved over the player's file. Picked again once the
// file reads, it is recorded beside everything the file held.
TEST_F(BriefingPanel, AChoiceMadeWhileTheFileCannotBeReadIsNotSavedOverIt) {
  const std::string mine = "renown=900\nupgrades=1,2,0,0,0,0\nbest=150,200\nlevel=2\n";
  const auto file = dir / "requisition.cfg";
  test::spill(file, mine);
  for (const bool fails : {true, false}) {
    BriefingState st = finished(12);
    const auto at = Panel(st).card(1, 2);
    // Armed after the state is open, so the single failing read is the one made when the card is
    // clicked.
    if (fails) files::testing::fail_next_reads(file, 1, EMFILE);
    EXPECT_EQ(frame(st, test::mouse_at(at[0], at[1], true)).first, kBegin);
  }
  const rpg::Progress p = requisition::load_requisition(file);
  // A single entry, from the second pass.
  EXPECT_EQ(p.choices, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{12, 1}}));
  // Had the first pass saved its new record, the 900 would be gone.
  EXPECT_EQ(p.renown, 900u + 250u) << "the second card's reward, paid once";
  EXPECT_EQ(p.upgrades[1], 2);
  EXPECT_EQ(p.best, (std::vector<std::uint32_t>{150, 200}));
  EXPECT_EQ(p.level, 2);
}

TEST_F(BriefingPanel, KeysAndButtons) {
  // Enter begins an ordinary mission but not a side choice; Escape goes back once the film runs.
  BriefingState plain = finished(3);
  EXPECT_EQ(frame(plain, key(frame::Key::Enter)),
            (std::pair<std::uint8_t, std::uint64_t>{kBegin, 3}));
  EXPECT_TRUE(plain.voice_stop_pending);
  BriefingState choice = finished(21);
  EXPECT_EQ(frame(choice, key(frame::Key::Enter)).first, kStay);
  EXPECT_EQ(frame(choice, key(frame::Key::Escape)).first, kBack);

  BriefingState waiting = open(3);
  EXPECT_EQ(frame(waiting, key(frame::Key::Escape)).first, kStay);
  // One update is enough: this mission has no intro clip to wait for, and without a sound system
  // there is no voice to load.
  update_briefing(waiting, 0.05f, nullptr);
  ASSERT_TRUE(waiting.started);
  EXPECT_EQ(frame(waiting, key(frame::Key::Escape)).first, kBack) << "from the film on";

  // Space ends the shot; "Back" leaves.
  BriefingState film = open(3);
  update_briefing(film, 0.05f, nullptr);
  frame(film, key(frame::Key::Space));
  // Checked before any further update: the key itself moves the shot clock to the shot's end.
  EXPECT_EQ(film.shot_time, film.shot_duration);
  const Panel p(plain);
  EXPECT_EQ(frame(plain, test::mouse_at(p.x + 430 * p.s, p.bottom() + 20 * p.s, true)).first, kBack);
  const auto begin = test::mouse_at(p.x + 100 * p.s, p.bottom() + 20 * p.s, true);
  EXPECT_EQ(frame(plain, begin).first, kBegin);
}

// A choice whose save fails still begins the mission from it, and says why it is not in the file
// (the application keeps it to save later): a missing folder, or a full disk.
TEST_F(BriefingPanel, AFailedSaveStillBeginsWithTheChoice) {
  BriefingState st = finished(12);
  // Redirected after opening to a folder that does not exist, so the write fails with a real
  // system error.
  st.progress_file = dir / "missing" / "requisition.cfg";
  const auto at = Panel(st).card(1, 2);
  EXPECT_EQ(frame(st, test::mouse_at(at[0], at[1], true)).first, kBegin);
  ASSERT_TRUE(st.chosen);
  EXPECT_EQ(st.chosen->renown, 250u);
  EXPECT_EQ(campaign::choice_bits(st.chosen->choices), 1u);
  EXPECT_EQ(st.chosen_option, 1);
  EXPECT_EQ(st.choice_not_saved, "requisition.cfg could not be written (No such file or directory)");

  const std::string mine = "renown=900\n";
  test::spill(dir / "requisition.cfg", mine);
  BriefingState full = finished(12);
  // Only the write fails. The read before it works, so the reward is added to the player's own
  // 900.
  files::testing::fail_next_writes(dir / "requisition.cfg", 1, ENOSPC);
  // The same mission has the same layout, so the click position from the first state still fits.
  EXPECT_EQ(frame(full, test::mouse_at(at[0], at[1], true)).first, kBegin);
  EXPECT_EQ(full.choice_not_saved, "requisition.cfg could not be written (No space left on device)");
  EXPECT_EQ(full.chosen->renown, 1150u);
  // The failed write must leave the old file whole, neither emptied nor half written.
  EXPECT_EQ(test::slurp(dir / "requisition.cfg"), mine);
}

TEST_F(BriefingPanel, PictureOfTheFilmAndThePanel) {
  constexpr std::uint32_t kW = 960, kH = 540;
  // Counts the pixels that anything was drawn on, by the fourth byte of each, the alpha.
  auto lit = [&](const UiBatch& batch) {
    const auto img = ui::rasterize_batch(batch.vertices, batch.text.atlas, kW, kH);
    std::size_t n = 0;
    for (std::size_t i = 3; i < img.size(); i += 4) n += img[i] > 0 ? 1 : 0;
    return n;
  };
  // Mission 1's film, a few seconds in: letterbox, header, caption, subtitle card.
  BriefingState st = open(1);
  // The predicate never holds, so the full three seconds run.
  run(st, 3.0f, [] { return false; });
  ASSERT_TRUE(st.started);
  ui.vertices.clear();
  briefing_screen(st, *std::make_unique<frame::InputState>(), ui, kW, kH);
  EXPECT_GT(lit(ui), static_cast<std::size_t>(kW) * kH / 5) << "bars and overlay, not blank";
  test::save_picture(ui, kW, kH, "briefing_film");

  BriefingState panel = finished(43);
  // The batch still holds the film's frame, which would otherwise count towards the panel's
  // pixels.
  ui.vertices.clear();
  frame::InputState in = test::mouse_at(700, 300);
  briefing_screen(panel, in, ui, kW, kH);
  EXPECT_GT(lit(ui), static_cast<std::size_t>(kW) * kH / 5);
  test::save_picture(ui, kW, kH, "briefing_panel");
}

}  // namespace
}  // namespace qv::briefing
