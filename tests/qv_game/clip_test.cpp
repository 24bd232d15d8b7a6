// Recorded clips: Ogg Vorbis decoding of fixtures made with oggenc and of damaged or junk bytes,
// the voice cache's WAV files, clip lengths, the preload order and the loader thread.
#include "qv_game/audio/clip.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "audio_fixtures.h"
#include "qv_data/cast.h"
#include "qv_game/audio/clip_library.h"
#include "qv_game/voice/wav.h"

namespace {

using namespace std::string_literals;

using qv::audio::decode_ogg;
using qv::test::make_ogg;
using qv::test::read_bytes;
using qv::test::ScratchDir;

// Largest magnitude in the samples, 0 for an empty clip. The tests compare levels by peak because
// it does not depend on where in the wave a given sample falls.
float peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

class OggFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so each test of this fixture may
    // take oggenc for granted. Tests that need no encoded file use plain TEST and still run
    // without it.
    if (!qv::test::have_oggenc()) GTEST_SKIP() << "oggenc (vorbis-tools) is not installed";
  }
  ScratchDir dir;
};

TEST_F(OggFixture, DecodesRateChannelsLengthAndLevel) {
  struct Case {
    int rate;
    int channels;
    double seconds;
  };
  for (const Case c : {Case{44100, 1, 0.5}, Case{48000, 2, 1.0}, Case{22050, 1, 0.05}}) {
    SCOPED_TRACE(c.rate);
    const auto file = dir / ("tone" + std::to_string(c.rate) + ".ogg");
    ASSERT_TRUE(make_ogg(file, c.seconds, c.rate, c.channels));
    // Starts at a value other than 0, so the check below shows that a successful decode writes the
    // code itself.
    int err = -1;
    const auto clip = decode_ogg(read_bytes(file), &err);
    ASSERT_TRUE(clip);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(clip->sample_rate, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(clip->channels, c.channels);
    // Vorbis keeps the exact length through the last page's granule position.
    EXPECT_EQ(clip->frame_count(), qv::nearest<std::size_t>(c.seconds * c.rate));
    // Vorbis is lossy, so the level comes back only roughly; the length above is compared exactly.
    EXPECT_NEAR(peak(clip->samples), 0.5f, 0.08f);
    // The range of a signed 16-bit sample divided by 32768, which reaches -1 but stops one step
    // short of +1. A NaN fails both comparisons and is caught here too.
    for (float v : clip->samples) ASSERT_TRUE(v >= -1.0f && v <= 32767.0f / 32768.0f);
  }
}

TEST_F(OggFixture, DamagedFilesKeepWhatDecodedBefore) {
  const auto file = dir / "long.ogg";
  ASSERT_TRUE(make_ogg(file, 2.0, 44100, 1, 440.0, 0.3));  // noisy: many pages
  const std::vector<std::uint8_t> whole = read_bytes(file);
  const std::size_t full = decode_ogg(whole)->samples.size();

  // The Vorbis headers stand at the front of the file, so the first half can still be opened and
  // yields some of the audio, but not all of it.
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
  const auto half = decode_ogg(cut);
  ASSERT_TRUE(half);
  EXPECT_GT(half->samples.size(), 0u);
  EXPECT_LT(half->samples.size(), full);

  // A damaged last page: the audio before it survives.
  std::vector<std::uint8_t> tail = whole;
  // XOR with a nonzero constant changes every one of the last 200 bytes, so none is left intact by
  // chance. The file has to be longer than 200 bytes, or the unsigned start index would wrap.
  for (std::size_t i = tail.size() - 200; i < tail.size(); ++i) tail[i] ^= 0x5A;
  const auto partly = decode_ogg(tail);
  ASSERT_TRUE(partly);
  EXPECT_GT(partly->samples.size(), full / 2);

  // Random damage anywhere never crashes and never yields an impossible clip.
  std::mt19937 rng(7);
  // The fixed seed gives the same 150 damaged files on every run, so a failure can be repeated.
  // Each starts from the whole file and has 1 to 16 bytes overwritten. A refused file is a valid
  // result; only a clip that is returned must have usable channels and rate.
  for (int round = 0; round < 150; ++round) {
    std::vector<std::uint8_t> bytes = whole;
    const int flips = 1 + static_cast<int>(rng() % 16);
    for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
    if (const auto clip = decode_ogg(bytes)) {
      EXPECT_GT(clip->channels, 0);
      EXPECT_GT(clip->sample_rate, 0u);
    }
  }
}

TEST(Ogg, JunkIsRefusedCleanly) {
  std::mt19937 rng(3);
  std::vector<std::uint8_t> junk(4096);
  for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
  int err = 0;
  EXPECT_FALSE(decode_ogg(junk, &err));
  EXPECT_EQ(err, OV_ENOTVORBIS);

  EXPECT_FALSE(decode_ogg({}, &err));
  EXPECT_NE(err, 0);
  // Has the capture pattern that opens an Ogg page but no complete page header. It is also decoded
  // without an error pointer, which must be optional on failure as well.
  const std::string not_vorbis = "OggS but nothing after it";
  EXPECT_FALSE(
      decode_ogg({reinterpret_cast<const std::uint8_t*>(not_vorbis.data()), not_vorbis.size()}));
}

TEST(Clip, SecondsAndFrames) {
  qv::SoundClip stereo{std::vector<float>(48000), 24000, 2};
  EXPECT_FLOAT_EQ(stereo.seconds(), 1.0f);
  EXPECT_EQ(stereo.frame_count(), 24000u);
  // Five samples in two channels are 2.5 frames. The frame count drops the half, while the seconds
  // keep it: 5 / 2 / 10 = 0.25, not 0.2.
  qv::SoundClip odd{std::vector<float>(5), 10, 2};
  EXPECT_EQ(odd.frame_count(), 2u);  // the half frame never plays
  EXPECT_FLOAT_EQ(odd.seconds(), 0.25f);
  // A zero rate or channel count is treated as 1, so the length is 100 / 1 / 1.
  qv::SoundClip broken{std::vector<float>(100), 0, 0};  // no division by zero
  EXPECT_FLOAT_EQ(broken.seconds(), 100.0f);
}

TEST(Clip, ReadWholeFileRefusesFoldersAndOversizedFiles) {
  ScratchDir dir;
  qv::test::write_file(dir / "f.bin", std::string(100, 'x'));
  // The limit is inclusive: 100 bytes pass at 100 and are refused at 99.
  EXPECT_EQ(qv::audio::read_whole_file(dir / "f.bin", 100)->size(), 100u);
  EXPECT_FALSE(qv::audio::read_whole_file(dir / "f.bin", 99));
  EXPECT_FALSE(qv::audio::read_whole_file(dir.path(), 1000));
  EXPECT_FALSE(qv::audio::read_whole_file(dir / "missing", 1000));
}

TEST(VoiceWav, RoundTripsThroughTheCacheFormat) {
  // Besides plain levels, these cover values beyond full scale, a NaN and one too small for a
  // 16-bit step.
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 2.0f, -2.0f, NAN, 1e-6f};
  const auto bytes = qv::voice_engine::encode_voice_wav(samples);
  ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
  // The RIFF size counts what follows its own 8 bytes: 44 + 14 - 8 = 50 = 0x32. The s suffix keeps
  // the zero bytes, at which a plain C string would end.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "RIFF\x32\x00\x00\x00WAVEfmt "s);
  EXPECT_EQ(bytes[24] | (bytes[25] << 8) | (bytes[26] << 16), 24000);
  const auto back = qv::voice_engine::decode_voice_wav(bytes);
  ASSERT_TRUE(back);
  // Encoding clamps to -1..1 and scales by 32000, and decoding divides by 32768, so the trip is
  // not exact: 0.5 becomes 16000 and returns as about 0.488. NaN becomes 0, and 1e-6 scales to
  // 0.032 and rounds to 0.
  const float expected[] = {0, 16000, -16000, 32000, -32000, 0, 0};
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_FLOAT_EQ((*back)[i], expected[i] / 32768.0f);
}

TEST(VoiceWav, RejectsWhatIsNotACachedLine) {
  auto good = qv::voice_engine::encode_voice_wav(std::vector<float>{0.25f, -0.25f});
  EXPECT_EQ(qv::voice_engine::decode_voice_wav(good)->size(), 2u);
  auto odd = good;
  odd.push_back(0x7F);  // an odd last byte is ignored
  EXPECT_EQ(qv::voice_engine::decode_voice_wav(odd)->size(), 2u);
  auto longer = good;  // so are bytes past the data the header names
  longer.insert(longer.end(), {1, 2, 3, 4});
  EXPECT_EQ(qv::voice_engine::decode_voice_wav(longer)->size(), 2u);
  auto cut = good;  // a write cut short: one of the two samples the header names is missing
  cut.resize(cut.size() - 2);
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(cut));
  auto no_data = good;  // the header names no sample at all
  // Byte 40 is the low byte of the little-endian data size. Two samples make that size 4, so
  // clearing this byte alone makes it zero.
  no_data[40] = 0;
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(no_data));

  // The encoder accepts an empty line, but its bare 44-byte header is refused on reading, so
  // silence of no length never counts as a cached line.
  auto header_only = qv::voice_engine::encode_voice_wav({});
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(header_only));
  auto riff = good;
  riff[0] = 'X';
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(riff));
  auto data = good;
  data[36] = 'D';
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(data));
  // One byte short of the 44-byte header.
  EXPECT_FALSE(qv::voice_engine::decode_voice_wav(std::vector<std::uint8_t>(43, 0)));
}

// Samples are read as 16-bit mono at 24 kHz whatever the header says, so a file in any other
// format must be a miss (and be made again) rather than play as noise for ever.
TEST(VoiceWav, FilesInAnotherFormatAreMisses) {
  const auto good = qv::voice_engine::encode_voice_wav(std::vector<float>{0.25f, -0.25f, 0.5f, 0.0f});
  ASSERT_TRUE(qv::voice_engine::decode_voice_wav(good));
  // Each case overwrites one header field of a good file, so a refusal can only come from that
  // field. The numbers are little-endian: 0x44, 0xAC is 44100, and 0x00, 0x77, 0x01 is 96000,
  // twice the 48000 bytes per second of 16-bit mono at 24 kHz.
  const struct {
    const char* name;
    std::size_t at;
    std::vector<std::uint8_t> value;  // little-endian
  } cases[] = {
      {"not WAVE", 8, {'A', 'V', 'I', ' '}},
      {"no fmt chunk first", 12, {'L', 'I', 'S', 'T'}},
      {"format chunk size", 16, {18, 0, 0, 0}},
      {"IEEE float", 20, {3, 0}},
      {"extensible", 20, {0xFE, 0xFF}},
      {"stereo", 22, {2, 0}},
      {"44.1 kHz", 24, {0x44, 0xAC, 0, 0}},
      {"byte rate", 28, {0x00, 0x77, 0x01, 0}},
      {"block align", 32, {4, 0}},
      {"8-bit", 34, {8, 0}},
      {"24-bit", 34, {24, 0}},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    std::copy(c.value.begin(), c.value.end(), bytes.begin() + static_cast<long>(c.at));
    EXPECT_FALSE(qv::voice_engine::decode_voice_wav(bytes)) << c.name;
  }
}

TEST(ClipLibrary, PreloadOrder) {
  const std::vector<qv::VoicedLine> lines = {{"Admiral Vance", "Hold the line."}, {"a", "b"}};
  const auto names = qv::audio::preload_list(lines);
  ASSERT_EQ(names.size(), 2u + 105u + 66u);
  // The voiced lines passed in come first, at 0 and 1, which puts the first bark at 2 and the
  // first announcer clip at 17.
  EXPECT_EQ(names[0], "voice/" + qv::cast::voice_line_key("Admiral Vance", "Hold the line."));
  EXPECT_EQ(names[2], "barks/compact_select_0");
  EXPECT_EQ(names[3], "barks/compact_select_1");
  EXPECT_EQ(names[17], "announcer/compact_construction_complete");
  EXPECT_EQ(names.back(), "announcer/synod_defeat");
  EXPECT_TRUE(std::count(names.begin(), names.end(), "barks/brood_annoyed_2"));
  EXPECT_FALSE(std::any_of(names.begin(), names.end(),
                           [](const std::string& n) { return n.starts_with("announcer/brood"); }));
}

TEST_F(OggFixture, LoaderFillsTheLibraryAndSkipsBadFilesAndBombs) {
  ASSERT_TRUE(make_ogg(dir / "audio/barks/compact_move_1.ogg", 0.2));
  ASSERT_TRUE(make_ogg(dir / "audio/announcer/kesh_victory.ogg", 0.1, 22050));
  qv::test::write_file(dir / "audio/barks/compact_move_0.ogg", std::string(3000, '\x13'));
  std::filesystem::create_directories(dir / "audio/barks/compact_move_2.ogg");  // a folder
  qv::ClipLibrary library;
  const auto names = qv::audio::preload_list({});
  // Called directly rather than on a thread, so the library is complete when it returns. An empty
  // stop token can never ask it to stop. Of the four paths prepared above, the junk file and the
  // folder are passed over without ending the run.
  qv::audio::loader_thread({}, dir.path(), library, names);
  EXPECT_EQ(library.size(), 2u);
  ASSERT_TRUE(library.get("barks/compact_move_1"));
  EXPECT_EQ(library.get("announcer/kesh_victory")->sample_rate, 22050u);
  EXPECT_FALSE(library.get("barks/compact_move_0"));

  // A small file claiming more than the longest clip is refused whole, before it eats memory.
  const auto bomb = dir / "audio/barks/compact_move_1.ogg";
  // Replaces the good clip of the same name. Silence compresses to almost nothing, so the size on
  // disk does not reveal the length.
  ASSERT_TRUE(qv::test::make_silent_ogg(bomb, qv::audio::kMaxClipSeconds + 5));
  EXPECT_LT(std::filesystem::file_size(bomb), 100'000u);
  EXPECT_FALSE(decode_ogg(read_bytes(bomb)));
  // A fresh library, since the first one still holds the good clip under this name. Only the
  // announcer clip is left to load.
  qv::ClipLibrary without_bomb;
  qv::audio::loader_thread({}, dir.path(), without_bomb, names);
  EXPECT_EQ(without_bomb.size(), 1u);
  EXPECT_FALSE(without_bomb.get("barks/compact_move_1"));

  // A stop request ends it before the next clip.
  qv::ClipLibrary stopped;
  std::stop_source stop;
  // Requested before the loader starts, so the result does not depend on timing: not even the
  // first clip may be loaded.
  stop.request_stop();
  qv::audio::loader_thread(stop.get_token(), dir.path(), stopped, names);
  EXPECT_EQ(stopped.size(), 0u);
}

TEST(ClipLibrary, InsertReplacesAndIgnoresNothing) {
  qv::ClipLibrary library;
  library.insert("dyn/x", qv::test::constant_clip(0.1f, 10));
  const auto second = qv::test::constant_clip(0.2f, 20);
  library.insert("dyn/x", second);
  // A null clip leaves no entry behind, so the size stays at 1.
  library.insert("dyn/y", nullptr);
  EXPECT_EQ(library.get("dyn/x"), second);
  EXPECT_EQ(library.size(), 1u);
}

}  // namespace
