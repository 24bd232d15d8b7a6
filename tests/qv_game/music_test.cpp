// Music playback: the generated bed for missing tracks, playlist order and wrap-around, newer
// requests replacing older ones, muting while a track loads, and the menu's music switch.
#include <gtest/gtest.h>

#include <limits>

#include "qv_game/audio/audio.h"
#include "sound_system_fixtures.h"

namespace {

using qv::Bus;
using qv::test::TestSound;

constexpr float kNever = std::numeric_limits<float>::max();

TEST(Music, MissingTrackLoopsTheBedAndStopsThePlaylist) {
  TestSound t(false);
  t->play_music("frontier");
  EXPECT_EQ(t->next_track(), 6u);  // after frontier in the default playlist
  EXPECT_TRUE(t->music_pending());
  ASSERT_TRUE(t.settle([&] { return !t->music_pending(); }));
  const auto music = t.on_bus(Bus::Music);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].clip, t->effects()[qv::kMusicBedEffect]);
  EXPECT_TRUE(music[0].looping);
  EXPECT_FLOAT_EQ(music[0].target_gain, 0.6f);
  EXPECT_FLOAT_EQ(music[0].gain, 0.0f);  // fading in
  EXPECT_TRUE(t->music_fallback());
  EXPECT_EQ(t->music_left(), kNever);
  t->update(100.0f);
  EXPECT_FALSE(t->music_pending());  // the bed never advances the playlist
  EXPECT_EQ(t->expected_track(), "frontier");
}

TEST(Music, RequestsAndTheMenuSwitch) {
  TestSound t(false);
  t->play_music("requiem");
  EXPECT_EQ(t->next_track(), 0u);  // not in the playlist: first_light follows
  EXPECT_EQ(t->playlist().front(), "first_light");
  ASSERT_TRUE(t.settle([&] { return !t->music_pending(); }));
  const std::uint32_t id = t->music_id();

  // The same track again: nothing restarts, but the playlist is replaced.
  const std::vector<std::string> list = {"a", "requiem", "b"};
  t->play_music("requiem", list);
  EXPECT_FALSE(t->music_pending());
  EXPECT_EQ(t->playlist(), list);
  EXPECT_EQ(t->next_track(), 2u);
  t->set_menu_music(true);  // music is on: left alone
  EXPECT_EQ(t->expected_track(), "requiem");
  EXPECT_TRUE(t->mixer().is_playing(id));

  t->stop_music();
  EXPECT_FALSE(t->music_on());
  EXPECT_FALSE(t->expected_track());
  EXPECT_FALSE(t->mixer().is_playing(id));
  t->set_menu_music(true);
  EXPECT_EQ(t->expected_track(), "frontier");
  t->set_menu_music(false);
  EXPECT_FALSE(t->music_on());
}

class MusicTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qv::test::have_oggenc()) GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
    const auto music = t.dir / "assets/audio/music";
    ASSERT_TRUE(qv::test::make_ogg(music / "frontier.ogg", 3.0));
    ASSERT_TRUE(qv::test::make_ogg(music / "the_light_between.ogg", 4.0, 22050));
    ASSERT_TRUE(qv::test::make_ogg(music / "first_light.ogg", 3.5, 48000, 2));
    qv::test::write_file(music / "contact.ogg", std::string(5000, 'j'));  // junk
  }
  bool arrive() {
    return t.settle([&] { return !t->music_pending(); });
  }

  TestSound t{true};
};

TEST_F(MusicTracks, PlaylistAdvancesBeforeEachEndAndWraps) {
  t->play_music("frontier");
  ASSERT_TRUE(arrive());
  EXPECT_FLOAT_EQ(t->music_left(), 3.0f);
  EXPECT_FALSE(t->music_fallback());
  ASSERT_EQ(t.on_bus(Bus::Music).size(), 1u);

  t->update(0.4f);
  EXPECT_FALSE(t->music_pending());
  t->update(0.2f);  // 2.4 s left: the next track is asked for
  EXPECT_EQ(t->expected_track(), "the_light_between");
  EXPECT_TRUE(t->music_pending());
  ASSERT_TRUE(arrive());
  EXPECT_FLOAT_EQ(t->music_left(), 4.0f);
  const auto music = t.on_bus(Bus::Music);
  ASSERT_EQ(music.size(), 2u);  // cross-fade: the old one fading out, the new one in
  EXPECT_FLOAT_EQ(music[0].target_gain, 0.0f);
  EXPECT_FLOAT_EQ(music[1].target_gain, 1.0f);
  EXPECT_EQ(music[1].clip->sample_rate, 22050u);

  t->update(1.6f);
  EXPECT_EQ(t->expected_track(), "first_light");  // the index wrapped
  ASSERT_TRUE(arrive());
  EXPECT_EQ(t.on_bus(Bus::Music).back().clip->channels, 2);
  t->update(1.1f);
  EXPECT_EQ(t->expected_track(), "smugglers_run");  // not shipped: the bed
  ASSERT_TRUE(arrive());
  EXPECT_TRUE(t->music_fallback());
}

TEST_F(MusicTracks, NewerRequestReplacesAnOlderOne) {
  t->play_music("frontier");
  t->play_music("the_light_between");  // before frontier could arrive
  ASSERT_TRUE(arrive());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  t->update(0.0f);
  const auto music = t.on_bus(Bus::Music);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_FLOAT_EQ(music[0].clip->seconds(), 4.0f);

  t->play_music("contact");  // junk file: the bed takes over with a cross-fade
  ASSERT_TRUE(arrive());
  EXPECT_TRUE(t->music_fallback());
  EXPECT_EQ(t.on_bus(Bus::Music).size(), 2u);
}

TEST_F(MusicTracks, MutingWhileATrackLoadsDropsItAndUnmutingReloads) {
  t->play_music("frontier");
  t->toggle_mute();
  ASSERT_TRUE(arrive());
  EXPECT_TRUE(t.on_bus(Bus::Music).empty());
  t->update(10.0f);  // no playlist advance while muted
  EXPECT_FALSE(t->music_pending());
  t->toggle_mute();
  EXPECT_TRUE(t->music_pending());
  ASSERT_TRUE(arrive());
  const auto music = t.on_bus(Bus::Music);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_FLOAT_EQ(music[0].gain, 0.0f);  // it fades back in
  EXPECT_FLOAT_EQ(music[0].clip->seconds(), 3.0f);
}

}  // namespace
