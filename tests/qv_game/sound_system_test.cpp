// The sound system on a mixer without a device: effect budget, barks and their cooldowns, the
// voice-line queue, announcer alerts with and without synthesised speech, mute, volumes and
// mouth shapes. Clips are put into the library directly, as the loader thread would.
#include <gtest/gtest.h>

#include <algorithm>

#include "qv_data/cast.h"
#include "qv_game/audio/audio.h"
#include "sound_system_fixtures.h"

namespace {

using qv::Bus;
using qv::test::clip_of_seconds;
using qv::test::TestSound;

void add_clip(TestSound& t, const std::string& name, float seconds) {
  t->clips()->insert(name, clip_of_seconds(seconds));
}

void add_barks(TestSound& t, const std::string& voice, const std::string& kind, float seconds) {
  for (int n = 0; n < 3; ++n)
    add_clip(t, "barks/" + voice + "_" + kind + "_" + std::to_string(n), seconds);
}

TEST(SoundSystem, StartsWithSavedVolumesAndNoAssets) {
  TestSound t(false);
  EXPECT_FALSE(t->assets_dir());
  EXPECT_EQ(t->voice(), nullptr);
  EXPECT_EQ(t->clips()->size(), 0u);
  EXPECT_FALSE(t->output().stream_info());
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Music), 0.7f * 0.8f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Voices), 1.0f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Effects), 0.85f);

  qv::test::write_file(t.dir / "settings.cfg", "mouse=left\nvolumes=0.5,0.4,0.3\n");
  t.start(false, false);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Music), 0.4f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Voices), 0.4f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Effects), 0.3f);
  t->apply_volumes(1.0f, 2.0f, NAN);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Music), 0.8f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Voices), 1.0f);
  EXPECT_FLOAT_EQ(t->mixer().bus_volume(Bus::Effects), 0.0f);

  // Without assets nothing speaks, but nothing fails either.
  t->queue_line("voice/0123456789abcdef");
  t->play_bark("compact", "move");
  t->announce("compact", "victory", "Victory!");
  t->update(0.1f);
  EXPECT_TRUE(t->queued_lines().empty());
  EXPECT_TRUE(t->mixer().sounds().empty());
}

TEST(SoundSystem, EffectBudget) {
  TestSound t(false);
  t->play_effect(0, 1.0f);  // the budget starts empty
  EXPECT_TRUE(t->mixer().sounds().empty());
  t->update(1.0f);  // refills to at most 12
  for (int i = 0; i < 13; ++i) t->play_effect(static_cast<std::uint8_t>(i % 7), 1.0f);
  EXPECT_EQ(t->mixer().sounds().size(), 12u);
  for (int i = 0; i < 3; ++i) t->play_effect(static_cast<std::uint8_t>(7 + i), 2.0f);  // exempt
  EXPECT_EQ(t->mixer().sounds().size(), 15u);
  EXPECT_FLOAT_EQ(t->mixer().sounds().back().target_gain, 1.0f);  // volume capped at 1
  t->play_effect(qv::kMusicBedEffect, 1.0f);                      // never as an effect
  t->play_effect(8, 0.01f);                                       // too quiet to bother
  t->play_effect(200, 1.0f);                                      // no such effect
  EXPECT_EQ(t->mixer().sounds().size(), 15u);
  t->update(1.0f / 30.0f);  // about one token
  t->play_effect(10, 1.0f);
  t->play_effect(10, 1.0f);
  const auto sounds = t->mixer().sounds();
  EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(),
                          [&](const qv::ActiveSound& s) { return s.clip == t->effects()[10]; }),
            1);
  t->toggle_mute();
  const std::size_t before = t->mixer().sounds().size();
  t->play_effect(8, 1.0f);
  EXPECT_EQ(t->mixer().sounds().size(), before);
}

TEST(SoundSystem, LineQueueLimits) {
  TestSound t(true);
  for (int i = 0; i < 9; ++i) t->queue_line("voice/line" + std::to_string(i));
  ASSERT_EQ(t->queued_lines().size(), 8u);
  EXPECT_EQ(t->queued_lines().back(), "voice/line7");
  t->clear_voice_queue();
  t->queue_line("voice/a");
  t->queue_line("voice/a");
  EXPECT_EQ(t->queued_lines().size(), 1u);
}

TEST(SoundSystem, QueuedLinesPlayOneAtATime) {
  TestSound t(true);
  add_clip(t, "voice/a", 1.0f);
  add_clip(t, "voice/b", 2.0f);
  t->queue_line("voice/missing");  // not loaded: dropped on the way
  t->queue_line("voice/a");
  t->queue_line("voice/b");
  t->set_hold_lines(true);
  t->update(0.0f);
  EXPECT_FALSE(t->is_line_playing());
  t->set_hold_lines(false);
  t->update(0.0f);
  ASSERT_TRUE(t->current_line());
  EXPECT_EQ(t->current_line()->name, "voice/a");
  EXPECT_TRUE(t->is_line_playing());
  EXPECT_EQ(t->queued_lines().size(), 1u);
  EXPECT_FLOAT_EQ(t->bark_cooldown(), 1.5f);
  t->update(0.5f);
  EXPECT_EQ(t->current_line()->name, "voice/a");
  t->update(0.6f);  // a has ended; b follows in the same frame
  ASSERT_TRUE(t->current_line());
  EXPECT_EQ(t->current_line()->name, "voice/b");
  // Skipping the line lets the next one start at once.
  t->queue_line("voice/a");
  t->stop_voice();
  EXPECT_FALSE(t->is_line_playing());
  t->update(0.0f);
  EXPECT_EQ(t->current_line()->name, "voice/a");
}

TEST(SoundSystem, BarkCooldowns) {
  struct Case {
    const char* kind;
    float cooldown;
  };
  for (const Case c : {Case{"select", 2.2f}, Case{"move", 1.6f}, Case{"attack", 1.6f}}) {
    SCOPED_TRACE(c.kind);
    TestSound t(true);
    add_barks(t, "compact", c.kind, 1.0f);
    t->play_bark("compact", c.kind);
    ASSERT_TRUE(t->current_line());
    EXPECT_EQ(t->current_line()->name, std::string("barks/compact_") + c.kind + "_1");
    EXPECT_FLOAT_EQ(t->bark_cooldown(), c.cooldown);
    ASSERT_EQ(t.on_bus(Bus::Voices).size(), 1u);
    EXPECT_FLOAT_EQ(t.on_bus(Bus::Voices)[0].target_gain, 0.85f);
    t->play_bark("compact", c.kind);  // during the cooldown: dropped, not delayed
    EXPECT_EQ(t.on_bus(Bus::Voices).size(), 1u);
    EXPECT_FALSE(t->is_line_playing());  // a bark is not a voice line
  }
  // Variants rotate by one or two depending on the budget's whole part.
  TestSound t(true);
  add_barks(t, "kesh", "ready", 0.1f);
  std::vector<std::string> heard;
  for (int i = 0; i < 4; ++i) {
    t->update(1.0f);  // cooldown over; 12 tokens: even, so one step each
    t->play_bark("kesh", "ready");
    heard.push_back(t->current_line()->name);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"barks/kesh_ready_1", "barks/kesh_ready_2",
                                             "barks/kesh_ready_0", "barks/kesh_ready_1"}));
  // A missing variant plays nothing and leaves the cooldown at 0.
  TestSound none(true);
  none->play_bark("syndicate", "move");
  EXPECT_FALSE(none->current_line());
  EXPECT_FLOAT_EQ(none->bark_cooldown(), 0.0f);
}

TEST(SoundSystem, QueuedLineCutsABark) {
  TestSound t(true);
  add_barks(t, "compact", "move", 3.0f);
  add_clip(t, "voice/a", 1.0f);
  t->play_bark("compact", "move");
  const std::uint32_t bark = t->current_line()->id;
  t->queue_line("voice/a");
  t->update(0.0f);
  EXPECT_FALSE(t->mixer().is_playing(bark));  // faded over 0.08 s
  EXPECT_EQ(t->current_line()->name, "voice/a");
  EXPECT_FLOAT_EQ(t->bark_cooldown(), 1.5f);
}

TEST(SoundSystem, MutedLinesAreConsumedSilently) {
  TestSound t(true);
  add_clip(t, "voice/a", 1.0f);
  add_barks(t, "compact", "move", 1.0f);
  t->toggle_mute();
  EXPECT_EQ(t->play_line("voice/a"), 1.0f);
  EXPECT_FLOAT_EQ(t->bark_cooldown(), 1.5f);
  EXPECT_FALSE(t->current_line());
  t->update(2.0f);
  t->play_bark("compact", "move");
  EXPECT_TRUE(t->mixer().sounds().empty());
  EXPECT_EQ(t->play_line("voice/nothing"), std::nullopt);
}

TEST(SoundSystem, AnnouncerFallsBackUntilSpeechIsReady) {
  TestSound t(true);
  ASSERT_NE(t.voice, nullptr);
  const auto set = qv::cast::find_ack_set("compact");
  const std::string key = qv::voice_engine::clip_key(set->voice, set->effect, "Base under attack");

  t->announce("compact", "base_attack", "Base under attack");
  EXPECT_EQ(t.voice->asked, std::vector<std::string>{key});
  ASSERT_EQ(t->queued_lines().size(), 1u);
  EXPECT_EQ(t->queued_lines()[0], "announcer/compact_base_attack");

  t.voice->ready[key] = clip_of_seconds(0.7f);
  t->announce("compact", "base_attack", "Base under attack");
  ASSERT_EQ(t->queued_lines().size(), 2u);
  EXPECT_EQ(t->queued_lines()[1], "dyn/" + key);
  EXPECT_TRUE(t->clips()->get("dyn/" + key));

  // Two lines waiting: the alert is dropped without even asking for speech.
  t->announce("compact", "victory", "Victory");
  EXPECT_EQ(t.voice->asked.size(), 2u);
  EXPECT_EQ(t->queued_lines().size(), 2u);

  // No speech request for blank text or a voice without an acknowledgement set.
  t->clear_voice_queue();
  t->announce("compact", "defeat", " \t\u3000 ");
  t->announce("brood", "defeat", "Hsss");
  EXPECT_EQ(t.voice->asked.size(), 2u);
  EXPECT_EQ(t->queued_lines(),
            (std::deque<std::string>{"announcer/compact_defeat", "announcer/brood_defeat"}));

  t->prefetch_lines("kesh", std::vector<std::string>{"We go.", "", "The road calls."});
  EXPECT_EQ(t.voice->asked.size(), 4u);
}

TEST(SoundSystem, VoiceRequests) {
  EXPECT_EQ(qv::voice_engine::clip_key("a", "b", "c"), "dyn_e689323f6a5f21c7");
  EXPECT_NE(qv::voice_engine::clip_key("a", "b", "C"), "dyn_e689323f6a5f21c7");
  const auto set = qv::cast::find_ack_set("directorate");
  const auto request = qv::audio::make_voice_request("directorate", " Hold fast ");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->text, " Hold fast ");  // not trimmed
  EXPECT_EQ(request->key, qv::voice_engine::clip_key(set->voice, set->effect, " Hold fast "));
  EXPECT_EQ(request->voice, set->voice);
  EXPECT_EQ(request->effect, set->effect);
  EXPECT_EQ(request->speed, set->speed);
  EXPECT_FALSE(qv::audio::make_voice_request("directorate", "   "));
  EXPECT_FALSE(qv::audio::make_voice_request("nobody", "Hello"));
  EXPECT_FALSE(qv::audio::make_voice_request("compact", "\xFF\xFE"));
}

TEST(SoundSystem, MouthShapeFollowsTheCurrentLine) {
  TestSound probe(true);  // only for its folder layout
  qv::test::write_file(probe.dir / "assets/audio/voice/mouth.txt", "abc A100 E300\n");
  probe.start(true, false);
  auto& t = probe;
  add_clip(t, "voice/abc", 1.0f);
  add_clip(t, "announcer/compact_victory", 1.0f);
  EXPECT_EQ(t->mouth_shape(), std::nullopt);
  t->queue_line("voice/abc");
  t->update(0.0f);
  EXPECT_EQ(t->mouth_shape(), U'X');
  t->update(0.2f);
  EXPECT_EQ(t->mouth_shape(), U'A');
  t->update(0.15f);
  EXPECT_EQ(t->mouth_shape(), U'E');
  t->update(1.0f);  // the line has ended
  EXPECT_EQ(t->mouth_shape(), std::nullopt);
  t->play_line("announcer/compact_victory");  // no lip-sync track
  EXPECT_EQ(t->mouth_shape(), std::nullopt);
}

}  // namespace
