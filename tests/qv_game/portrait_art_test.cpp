// Painted portraits: art keys, frame choice, and the tile cache with its loader threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "jpeg_fixtures.h"
#include "qv_game/campaign/face.h"
#include "qv_game/campaign/portrait_art.h"

namespace qv::portrait_art {
namespace {

namespace fs = std::filesystem;
using art::Bytes;
using art::make_jpeg;

TEST(ArtKeys, FactionCharacterAndSeed) {
  // The last argument picks the variant: 0.0 gives the first, and 1.0 gives the last one rather
  // than running past it. NaN falls back to the first.
  EXPECT_EQ(art_key_for_faction("compact", false, 0.0f), "compact_m1");
  EXPECT_EQ(art_key_for_faction("compact", true, 0.7f), "compact_f2");
  EXPECT_EQ(art_key_for_faction("brood", true, 1.0f), "brood_3");
  EXPECT_EQ(art_key_for_faction("lattice", false, std::nanf("")), "lattice_1");
  // Faction and character names match by exact case, and an unknown one gives no key.
  EXPECT_FALSE(art_key_for_faction("Compact", false, 0.5f));
  EXPECT_EQ(art_key_for_character("Pip Vance"), "pip");
  EXPECT_FALSE(art_key_for_character("pip vance"));
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    const auto key = art_key_for_seed("synod", seed);
    // The key must agree with the procedural face made from the same seed, or a speaker could
    // change sex when the painting replaces the drawn face.
    const bool female = portrait::speaker_portrait("synod", seed, false, false, {}).portrait.female;
    EXPECT_EQ(key->find("_f") != std::string::npos, female) << *key;
  }
}

TEST(FrameChoice, BlinkMouthAndIdle) {
  EXPECT_EQ(key_hash(""), 7u);
  // The hash starts at 7 and takes h * 31 + c for each character, so "a" gives 217 + 97 = 314.
  EXPECT_EQ(key_hash("a"), 7u * 31u + 'a');
  const std::string key = "vance";
  const std::uint32_t h = key_hash(key);
  const float period = 3.2f + 0.12f * static_cast<float>(h % 23u);
  // The hash spreads blinks out between characters. For "vance" h % 23 is 8, a period of 4.16 s,
  // and h % 97 is 21, a shift of 7.77 s. Five periods less the shift put t0 at 13.03 s, the start
  // of a blink.
  const float t0 = period * 5.0f - 0.37f * static_cast<float>(h % 97u);  // p = 0 here
  struct Case {
    float dt;
    std::size_t frame;
  };
  // A blink runs through frames 9, 10 and 9 again, and it wins over the mouth: speaking 'A' would
  // otherwise give frame 1.
  for (const auto c : {Case{0.01f, 9}, {0.07f, 10}, {0.12f, 9}})
    EXPECT_EQ(choose_frame(key, 16, t0 + c.dt, 1.0f, 'A'), c.frame) << c.dt;
  EXPECT_EQ(choose_frame(key, 15, t0 + 0.07f, 1.0f, 'A'), 0u) << "fewer than 16 frames: rest face";
  // Speaking: the mouth slot's letter, "X" and letters past "H" the rest face.
  const float talk = t0 + 1.0f;
  for (const auto& [letter, frame] : {std::pair{'A', 1u}, {'H', 8u}, {'X', 0u}, {'I', 0u}})
    EXPECT_EQ(choose_frame(key, 16, talk, 1.0f, letter), frame);
  // Without a mouth track the ten-letter cycle B C D C B A E C B X at 9 per second.
  const std::size_t cycle[] = {2, 3, 4, 3, 2, 1, 5, 3, 2, 0};
  for (int i = 0; i < 10; ++i) {
    // Half a slot is added so that rounding cannot tip t into a neighbour. 90 is a multiple of
    // ten, so i = 0 lands on the first letter of the cycle.
    const float t = (90.0f + static_cast<float>(i) + 0.5f) / 9.0f;
    if (choose_frame(key, 16, t, 0.0f, -1) >= 9) continue;  // a blink wins
    EXPECT_EQ(choose_frame(key, 16, t, 1.0f, -1), cycle[i]) << i;
  }
  // Idle: one look of 1.1 s in each 9 s span, starting 2 to 6 s in.
  int looks = 0;
  // 900 samples 0.01 s apart cover the first 9 s span once.
  for (int i = 0; i < 900; ++i) {
    const std::size_t f = choose_frame(key, 16, static_cast<float>(i) * 0.01f, 0.0f, -1);
    EXPECT_TRUE(f == 0 || f >= 9) << f;
    if (f >= 11) {
      ++looks;
      EXPECT_GE(i, 200);
      // The latest start is 6 s and a look lasts 1.1 s, so it is over by 7.1 s, which is sample
      // 710.
      EXPECT_LT(i, 710);
    }
  }
  // 1.1 s is 110 samples, and one more may fall on the edge.
  EXPECT_LE(looks, 111);
}

struct Cache : ::testing::Test {
  fs::path dir;
  PortraitArtCache c;
  UiBatch ui;
  void SetUp() override {
    // Each test gets a folder named after itself, emptied first in case an earlier run left files
    // behind.
    dir = fs::temp_directory_path() /
          ("qv_art_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.folder = dir;
    // 3072 px hold 12 by 12 tiles of 256 px, 144 in all.
    ui.portrait_side = 3072;
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& key, const Bytes& b) {
    // Binary mode keeps the JPEG bytes unchanged on platforms that translate line ends.
    std::ofstream(dir / (key + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  bool draw(const std::string& key, float t = 0.0f) {
    return draw_art_portrait(ui, key, 0, 0, 128, t, 0.0f, {1, 1, 1, 1}, c);
  }
  // Draws until the loader has answered.
  const ArtEntry* settle(const std::string& key) {
    // The first draw requests the key, the loader thread posts its result, and the second draw
    // takes it into entries. Use this for keys not yet answered: a known key starts no load, so
    // the wait would run its full 5000 rounds. The pointer returned lasts only until the entry is
    // evicted.
    draw(key);
    for (int i = 0; i < 5000; ++i) {
      {
        // Loader threads write to results, so it is read under the lock, which is released before
        // the sleep to let them in.
        const std::lock_guard lock(c.shared->lock);
        if (!c.shared->results.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    draw(key);
    const auto it = c.entries.find(key);
    return it == c.entries.end() ? nullptr : &it->second;
  }
};

TEST_F(Cache, LoadsOnceIntoAscendingTiles) {
  write("a", make_jpeg(768, 512, 256, 256, art::all));
  EXPECT_FALSE(draw("a")) << "requested by this very call";
  const auto* e = settle("a");
  ASSERT_TRUE(e && std::holds_alternative<Loaded>(*e));
  // Of the 144 tiles 4 are kept back for the clip, which leaves 140.
  EXPECT_EQ(c.usable_tiles, 140u);
  EXPECT_EQ(std::get<Loaded>(*e).tiles, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(ui.portrait_tiles.size(), 6u);
  EXPECT_EQ(ui.portrait_tiles[5].index, 5u);
  // Emptied so that a second upload of the same frames would show.
  ui.portrait_tiles.clear();
  const auto before = ui.vertices.size();
  EXPECT_TRUE(draw("a", 1.0f));
  EXPECT_TRUE(ui.portrait_tiles.empty()) << "frames are uploaded once";
  EXPECT_GT(ui.vertices.size(), before);
}

TEST_F(Cache, BadFilesFailOnceAndShowTheProceduralFace) {
  const Bytes good = make_jpeg(512, 256, 256, 256, art::all);
  write("truncated", Bytes(good.begin(), good.begin() + 300));
  Bytes corrupt = good;
  // Flipping bits in every fifth byte from 200 on leaves the start of the file intact, so the
  // damage is met further into decoding.
  for (std::size_t i = 200; i < corrupt.size(); i += 5) corrupt[i] ^= 0xA5;
  write("corrupt", corrupt);
  Bytes huge = good;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // FF C0 opens the frame header. Bytes 5 to 8 from there are the height and width, so the
      // file now claims 65535 by 65535 pixels with hardly any data behind it.
      huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
      break;
    }
  write("huge", huge);
  write("text", Bytes{'h', 'i'});
  for (const char* key : {"truncated", "corrupt", "huge", "text", "missing"}) {
    const auto* e = settle(key);
    ASSERT_TRUE(e) << key;
    EXPECT_TRUE(std::holds_alternative<Failed>(*e)) << key;
    EXPECT_FALSE(draw(key));
  }
  // No folder at all.
  c.folder = dir / "nowhere";
  // "a" has not been asked for in this test, so the result comes from the absent folder and not
  // from a remembered failure.
  EXPECT_TRUE(std::holds_alternative<Failed>(*settle("a")));
  EXPECT_TRUE(ui.portrait_tiles.empty());
}

TEST_F(Cache, ThreadThatCannotStartIsAFailedLoad) {
  c.spawn = [](std::string, std::shared_ptr<SharedResults>, std::optional<fs::path>) { return false; };
  EXPECT_FALSE(draw("x"));
  EXPECT_TRUE(std::holds_alternative<Failed>(c.entries.at("x")));
}

TEST_F(Cache, EvictsTheOldestUnusedAndFailsWhatCanNeverFit) {
  ui.portrait_side = 768;  // 9 tiles, 4 kept for the clip: 5 usable
  write("three", make_jpeg(768, 256, 256, 256, art::all));
  write("other", make_jpeg(768, 256, 256, 256, art::all));
  write("six", make_jpeg(768, 512, 256, 256, art::all));
  ASSERT_TRUE(std::holds_alternative<Loaded>(*settle("three")));
  // Moves on a frame so that "three" no longer counts as in use. The two sheets need 3 + 3 tiles
  // and only 5 are usable, so loading "other" has to evict it.
  bump_frame(c);
  ASSERT_TRUE(std::holds_alternative<Loaded>(*settle("other")));
  EXPECT_FALSE(c.entries.contains("three")) << "evicted to make room";
  EXPECT_TRUE(std::holds_alternative<Failed>(*settle("six"))) << "more tiles than the texture has";
  const auto requests = c.entries.size();
  EXPECT_FALSE(draw("six"));
  EXPECT_EQ(c.entries.size(), requests) << "not requested again";
}

TEST_F(Cache, CrossFadeDrawsBothFramesFor60Ms) {
  // 1024 by 1024 gives 16 frames, the number choose_frame needs before it shows anything but the
  // rest face.
  write("kade", make_jpeg(1024, 1024, 256, 256, art::all));
  ASSERT_TRUE(std::holds_alternative<Loaded>(*settle("kade")));
  set_mouth('C', c);
  // A moment with no blink: speaking shows mouth frame 3 after a fade from the rest face.
  float t = 1.0f;
  // Both ends of the fade must show frame 3, so the search steps on until no blink touches t or t
  // + 0.1.
  while (choose_frame("kade", 16, t, 1.0f, 'C') != 3 || choose_frame("kade", 16, t + 0.1f, 1.0f, 'C') != 3)
    t += 0.05f;
  ui.vertices.clear();
  ASSERT_TRUE(draw_art_portrait(ui, "kade", 0, 0, 128, t, 1.0f, {1, 1, 1, 1}, c));
  const auto both = ui.vertices.size();
  ui.vertices.clear();
  // 0.07 s is past the 60 ms fade, so one frame is drawn instead of two and the vertex count
  // halves.
  ASSERT_TRUE(draw_art_portrait(ui, "kade", 0, 0, 128, t + 0.07f, 1.0f, {1, 1, 1, 1}, c));
  EXPECT_EQ(ui.vertices.size() * 2, both);
  EXPECT_EQ(std::get<Loaded>(c.entries.at("kade")).current, 3u);
}

TEST(DrawPortrait, WithoutArtTheProceduralFaceIsDrawn) {
  UiBatch ui;
  ui.portrait_side = 3072;
  const auto p = *portrait::named_portrait("Professor Kade");
  PortraitArtCache c;
  portrait::draw_portrait(ui, std::string_view("no_such_art_key"), true, 0, 0, 128, p, {0, 1, 1},
                          c);
  // A painted frame is a simple textured tile, so several hundred vertices with no tile uploaded
  // mean the procedural face was drawn.
  EXPECT_GT(ui.vertices.size(), 300u);
  EXPECT_TRUE(ui.portrait_tiles.empty());
}

}  // namespace
}  // namespace qv::portrait_art
