// Film clips: the slot, its loader thread, playback timing and the one-copy-per-frame upload.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "jpeg_fixtures.h"
#include "qv_game/campaign/film_clip.h"

namespace qv::clip {
namespace {

namespace fs = std::filesystem;
using art::Bytes;
using art::make_jpeg;

int g_spawns = 0;
bool count_and_hang(std::string, std::shared_ptr<SharedClip>, std::optional<fs::path>) {
  ++g_spawns;  // the loader "runs" but never answers
  return true;
}
bool refuse(std::string, std::shared_ptr<SharedClip>, std::optional<fs::path>) { return false; }

class FilmClip : public ::testing::Test {
 protected:
  void SetUp() override {
    slot.folder = dir.path();
    ui.portrait_side = 3072;
    g_spawns = 0;
  }
  void write(const std::string& name, const Bytes& b) {
    std::ofstream(dir / (name + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::optional<float> wait(const std::string& name) {
    for (int i = 0; i < 1000; ++i) {
      if (auto r = clip_ready(name, slot)) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  bool draw(const std::string& name, float t) {
    return draw_clip(ui, name, t, 0, 0, 640, 360, {1, 1, 1, 1}, slot);
  }

  test::ScratchDir dir;
  ClipSlot slot;
  UiBatch ui;
};

// 25 painted cells of a 4 x 8 grid: 25 frames, each with its own colour.
Bytes clip_of_25() { return make_jpeg(4096, 1152, 512, 288, [](int i) { return i < 25; }); }

TEST_F(FilmClip, TimingAndFrameChoice) {
  const Bytes jpeg = clip_of_25();
  const auto frames = art::decode_clip(jpeg);
  ASSERT_TRUE(frames);
  write("convoy", jpeg);
  request_clip("convoy", slot);
  EXPECT_EQ(wait("convoy"), 2.5f);
  EXPECT_FALSE(clip_ready("other", slot));
  struct Case {
    float t;
    std::size_t frame;
  };
  for (const auto c : {Case{1.23f, 12}, {7.0f, 24}, {-1.0f, 0}, {0.0f, 0}, {2.49f, 24}}) {
    ASSERT_TRUE(draw("convoy", 0.55f));  // frame 5 first, so that every case uploads
    ui.clip_frame.reset();
    ASSERT_TRUE(draw("convoy", c.t));
    ASSERT_TRUE(ui.clip_frame) << c.t;
    EXPECT_TRUE(*ui.clip_frame == (*frames)[c.frame]) << c.t;
  }
  EXPECT_FALSE(draw("other", 0.0f)) << "only the clip in the slot draws";
}

TEST_F(FilmClip, OneUploadPerClipFrame) {
  write("convoy", clip_of_25());
  request_clip("convoy", slot);
  ASSERT_TRUE(wait("convoy"));
  ASSERT_TRUE(draw("convoy", 0.31f));
  EXPECT_TRUE(ui.clip_frame);
  const std::size_t vertices = ui.vertices.size();
  EXPECT_GT(vertices, 0u);
  ui.clip_frame.reset();
  ASSERT_TRUE(draw("convoy", 0.35f));  // frame 3 again
  EXPECT_FALSE(ui.clip_frame);
  EXPECT_GT(ui.vertices.size(), vertices) << "the quad is drawn every time";
  ASSERT_TRUE(draw("convoy", 0.41f));
  EXPECT_TRUE(ui.clip_frame);

  // Asking again for the clip in the slot changes nothing, not even the upload state.
  ui.clip_frame.reset();
  request_clip("convoy", slot);
  ASSERT_TRUE(draw("convoy", 0.42f));
  EXPECT_FALSE(ui.clip_frame);

  // Another clip always uploads its first frame, whatever its index.
  write("refinery", clip_of_25());
  request_clip("refinery", slot);
  ASSERT_TRUE(wait("refinery"));
  EXPECT_FALSE(clip_ready("convoy", slot));
  ASSERT_TRUE(draw("refinery", 0.42f));
  EXPECT_TRUE(ui.clip_frame);
}

TEST_F(FilmClip, BeforeTheLoaderAnswers) {
  slot.spawn = count_and_hang;
  request_clip("vault", slot);
  EXPECT_FALSE(clip_ready("vault", slot));
  EXPECT_FALSE(draw("vault", 0.5f));
  EXPECT_FALSE(ui.clip_frame);
  EXPECT_TRUE(ui.vertices.empty());
  request_clip("vault", slot);
  EXPECT_EQ(g_spawns, 1) << "the same clip is not loaded twice";
  release_clip(slot);
  EXPECT_FALSE(clip_ready("vault", slot));
  release_clip(slot);  // releasing an empty slot is harmless
  request_clip("vault", slot);
  EXPECT_EQ(g_spawns, 2) << "after a release the file is read again";
}

TEST_F(FilmClip, FailuresReportLengthZero) {
  write("grey", make_jpeg(512, 288, 512, 288, art::all, true));
  write("black", make_jpeg(1024, 288, 512, 288, [](int) { return false; }));
  const Bytes good = clip_of_25();
  write("truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 3)));
  fs::create_directories(dir / "folder.jpg");
  for (const std::string name : {"grey", "black", "truncated", "missing", "folder"}) {
    request_clip(name, slot);
    EXPECT_EQ(wait(name), 0.0f) << name;
    EXPECT_FALSE(draw(name, 0.0f)) << name;
  }
  EXPECT_FALSE(ui.clip_frame);

  // A loader thread that cannot start fails the clip; the game goes on.
  slot.spawn = refuse;
  request_clip("convoy", slot);
  EXPECT_EQ(clip_ready("convoy", slot), 0.0f);
}

}  // namespace
}  // namespace qv::clip
