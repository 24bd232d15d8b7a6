// The screenshot tool in-process: a small picture that is a picture, the strip switch, shots that
// share a studio, sizes the device cannot take, and the file size of the full default shot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "common/file_faults.h"
#include "common/scratch_dir.h"
#include "qv_game/app/shot.h"
#include "qv_gfx/ui/png.h"

namespace qv::app {
namespace {

// The shot builds the game's state and plays matches, but keeps nothing of them: each test runs
// in a folder of its own to see that nothing is left behind but the pictures it writes.
class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

 private:
  test::ScratchDir dir_;
  std::filesystem::path previous_;
};

ShotImage small_shot(ShotStudio& studio, std::string_view scene = "battle") {
  auto result = take_shot(studio, scene, 5.0f);
  if (auto* failure = std::get_if<ShotFailure>(&result)) {
    ADD_FAILURE() << failure->step << ": " << failure->detail;
    return {};
  }
  return std::get<ShotImage>(std::move(result));
}

double luminance_variance(const ShotImage& image, double* mean_out = nullptr) {
  double sum = 0, sq = 0;
  const std::size_t n = image.rgba.size() / 4;
  for (std::size_t i = 0; i < n; ++i) {
    const double l = image.rgba[4 * i] + image.rgba[4 * i + 1] + image.rgba[4 * i + 2];
    sum += l;
    sq += l * l;
  }
  const double mean = sum / static_cast<double>(n);
  if (mean_out != nullptr) *mean_out = mean;
  return sq / static_cast<double>(n) - mean * mean;
}

// The studio (device, pipelines, mesh list, icon atlas) is the most of a shot's cost: one serves
// every picture here. Upper-case letters strip nothing, so the whole picture is taken with them
// set; were they taken for lists, it would be the stripped one. A shot after others on the same
// studio is the picture it is when taken first: nothing of a scene (its fog map and sky, its
// text, its matches) is carried into the next.
TEST_F(ShotTest, SmallBattleIsAPictureAndStrippingLeavesADarkerSky) {
  auto opened = open_studio(320, 180, false);
  if (auto* failure = std::get_if<ShotFailure>(&opened)) {
    FAIL() << failure->step << ": " << failure->detail;
  }
  ShotStudio& studio = std::get<ShotStudio>(opened);
  setenv("QV_STRIP", "URPCSL", 1);
  const ShotImage full = small_shot(studio);
  unsetenv("QV_STRIP");
  ASSERT_EQ(full.rgba.size(), 320u * 180u * 4u);
  double full_mean = 0;
  EXPECT_GT(luminance_variance(full, &full_mean), 100.0);

  setenv("QV_STRIP", "urpcsl", 1);
  const ShotImage sky = small_shot(studio);
  unsetenv("QV_STRIP");
  double sky_mean = 0;
  luminance_variance(sky, &sky_mean);
  EXPECT_EQ(sky.rgba.size(), full.rgba.size());
  EXPECT_NE(sky.rgba, full.rgba);
  EXPECT_LT(sky_mean, full_mean);

  const ShotImage fog = small_shot(studio, "fog");
  EXPECT_NE(fog.rgba, full.rgba);
  EXPECT_EQ(small_shot(studio).rgba, full.rgba);

  // Skirmishes with neural opponents over the menu's background battle, and not a file written:
  // no brain, no replay, no progress.
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// Refused before the game's state and meshes are built: each size costs a device start.
TEST_F(ShotTest, SizesTheDeviceCannotTakeFailPlainly) {
  for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{0, 900}, {1600, 0},
                             {1u << 20, 64}, {64, 4'000'000}}) {
    ShotRequest r;
    r.width = w;
    r.height = h;
    r.seconds = 0;
    const auto result = take_shot(r);
    ASSERT_TRUE(std::holds_alternative<ShotFailure>(result)) << w << " x " << h;
    EXPECT_EQ(std::get<ShotFailure>(result).step, "size");
  }
}

TEST_F(ShotTest, TicksFromSeconds) {
  EXPECT_EQ(shot_ticks(300.0f), 6000u);
  EXPECT_EQ(shot_ticks(0.0f), 0u);
  EXPECT_EQ(shot_ticks(-5.0f), 0u);
  EXPECT_EQ(shot_ticks(std::nanf("")), 0u);
  EXPECT_EQ(shot_ticks(7200.0f), 144'000u);
  EXPECT_EQ(shot_ticks(86400.0f), kMaxShotTicks);
  EXPECT_EQ(shot_ticks(90000.0f), kMaxShotTicks);
  EXPECT_EQ(shot_ticks(1e30f), kMaxShotTicks);
  EXPECT_EQ(shot_ticks(INFINITY), kMaxShotTicks);
}

// A picture that cannot be written whole (a full disk) leaves the previous one as it was.
TEST_F(ShotTest, AFailedWriteKeepsThePreviousPicture) {
  test::spill("shot.png", "previous picture");
  const ShotImage image{std::vector<std::uint8_t>(64 * 64 * 4, 200), 64, 64};
  {
    test::FileSizeLimit disk_full(1024);
    EXPECT_FALSE(write_png("shot.png", image).ok());
  }
  EXPECT_EQ(test::slurp("shot.png"), "previous picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
  ASSERT_TRUE(write_png("shot.png", image).ok());
  EXPECT_EQ(test::slurp("shot.png").substr(1, 3), "PNG");
}

// The default shot: 900 rows of 6401 bytes in 88 stored blocks make a file of exactly this size.
TEST_F(ShotTest, FullDefaultShotFileSize) {
  const auto path = std::filesystem::temp_directory_path() / "qv_shot_test.png";
  render_shot(path.string(), "battle", 300.0f, 1600, 900);
  EXPECT_EQ(std::filesystem::file_size(path), 5'761'403u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace qv::app
