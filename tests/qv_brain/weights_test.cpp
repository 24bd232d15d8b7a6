// The weights image and brain.bin: exact layout, round trips, rejected images, safe replacement.
#include "qv_brain/weights.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "common/file_faults.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(BrainImage, LayoutOfTheImage) {
  Brain b = Brain::create(17);
  b.games = 0x01020304;
  b.updates = 77;
  const Bytes img = b.to_bytes();
  ASSERT_EQ(img.size(), 106116u);
  EXPECT_EQ(std::memcmp(img.data(), "QVB3", 4), 0);
  EXPECT_EQ(u32_at(img, 4), 128u);
  EXPECT_EQ(u32_at(img, 8), 64u);
  EXPECT_EQ(u32_at(img, 12), 64u);
  EXPECT_EQ(u32_at(img, 16), 24u);
  EXPECT_EQ(img[20], 0x04);  // little-endian counters
  EXPECT_EQ(img[23], 0x01);
  EXPECT_EQ(u32_at(img, 24), 77u);
  EXPECT_EQ(u32_at(img, 28), std::bit_cast<std::uint32_t>(b.policy.params.front()));
  EXPECT_EQ(u32_at(img, 56188), std::bit_cast<std::uint32_t>(b.policy.params.back()));
  EXPECT_EQ(u32_at(img, 56192 + 4 * 5), std::bit_cast<std::uint32_t>(b.value.params[5]));
  EXPECT_EQ(u32_at(img, 106112), std::bit_cast<std::uint32_t>(b.value.params.back()));
}

TEST(BrainImage, RoundTripKeepsParametersAndCounters) {
  Brain b = Brain::create(23);
  b.policy.params[100] = -0.0f;
  b.value.params[7] = std::numeric_limits<float>::denorm_min();
  b.games = 0xFFFFFFFF;
  b.updates = 123456;
  b.anchor = b.policy;  // not stored
  b.policy_lr = 1.0f;   // nor this
  const auto back = Brain::from_bytes(b.to_bytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->policy, b.policy);
  EXPECT_TRUE(std::signbit(back->policy.params[100]));
  EXPECT_EQ(back->value, b.value);
  EXPECT_EQ(back->games, 0xFFFFFFFFu);
  EXPECT_EQ(back->updates, 123456u);
  EXPECT_FALSE(back->anchor);
  EXPECT_EQ(back->policy_lr, 0.0003f);
  EXPECT_EQ(back->policy_opt, Adam::create(kPolicyParams));
  EXPECT_EQ(back->to_bytes(), b.to_bytes());
}

TEST(BrainImage, DamagedImagesAreRejected) {
  const Bytes good = Brain::create(1).to_bytes();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    void (*damage)(Bytes&, float, float);
  } cases[] = {
      {"wrong magic", [](Bytes& b, float, float) { b[3] = '2'; }},
      {"input width 127", [](Bytes& b, float, float) { set_u32(b, 4, 127); }},
      {"third width 65", [](Bytes& b, float, float) { set_u32(b, 12, 65); }},
      {"24 actions as 25", [](Bytes& b, float, float) { set_u32(b, 16, 25); }},
      {"one byte long", [](Bytes& b, float, float) { b.push_back(0); }},
      {"one byte short", [](Bytes& b, float, float) { b.pop_back(); }},
      {"doubled", [](Bytes& b, float, float) { b.insert(b.end(), b.begin(), b.end()); }},
      {"NaN last value parameter",
       [](Bytes& b, float n, float) { set_u32(b, 106112, std::bit_cast<std::uint32_t>(n)); }},
      {"infinite first policy parameter",
       [](Bytes& b, float, float i) { set_u32(b, 28, std::bit_cast<std::uint32_t>(i)); }},
      {"negative infinity mid-file",
       [](Bytes& b, float, float i) { set_u32(b, 56192, std::bit_cast<std::uint32_t>(-i)); }},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    c.damage(b, nan, inf);
    EXPECT_FALSE(Brain::from_bytes(b)) << c.what;
  }
  EXPECT_TRUE(Brain::from_bytes(good));
}

TEST(BrainImage, EveryTruncationIsRejected) {
  const Bytes good = Brain::create(1).to_bytes();
  for (std::size_t len = 0; len < good.size(); ++len) {
    ASSERT_FALSE(Brain::from_bytes(std::span(good).first(len))) << len;
  }
}

// Each test works in its own empty folder.
class BrainFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qv_brain_file_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path path() const { return dir_ / "brain.bin"; }
  void write(const std::filesystem::path& p, const Bytes& bytes) const {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  Bytes read(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
};

TEST_F(BrainFile, SaveReplacesTheFileWhole) {
  Brain b = Brain::create(8);
  b.games = 3;
  ASSERT_TRUE(neural::save_brain(b, path()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "brain.bin.tmp"));
  auto back = neural::load_brain_file(path());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->policy, b.policy);
  EXPECT_EQ(back->games, 3u);

  b.games = 4;
  ASSERT_TRUE(neural::save_brain(b, path()));
  back = neural::load_brain_file(path());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->games, 4u);
}

// A save that cannot be completed (a full disk here) leaves brain.bin as it was.
TEST_F(BrainFile, FailedSaveKeepsThePreviousFile) {
  Brain old = Brain::create(1);
  old.games = 11;
  ASSERT_TRUE(neural::save_brain(old, path()));
  Brain next = Brain::create(2);
  {
    test::FileSizeLimit disk_full(50000);
    EXPECT_FALSE(neural::save_brain(next, path()));
  }
  EXPECT_EQ(read(path()), old.to_bytes());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  EXPECT_FALSE(neural::save_brain(next, dir_ / "no_such_folder" / "brain.bin"));
}

TEST_F(BrainFile, UnusableFilesLoadAsNothing) {
  EXPECT_FALSE(neural::load_brain_file(path()));  // missing
  EXPECT_FALSE(neural::load_brain_file(dir_));    // a folder
  ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);   // must not wait for a writer
  EXPECT_FALSE(neural::load_brain_file(path()));
  EXPECT_TRUE(neural::read_brain_file(path()).present_but_unreadable);
  std::filesystem::remove(path());
  Bytes image = Brain::create(1).to_bytes();
  write(path(), Bytes(image.begin(), image.end() - 1));
  EXPECT_FALSE(neural::load_brain_file(path()));
  image.resize(1 << 20, 0);  // far too long
  write(path(), image);
  EXPECT_FALSE(neural::load_brain_file(path()));
  write(path(), Bytes{});
  EXPECT_FALSE(neural::load_brain_file(path()));
}

TEST_F(BrainFile, TrainedGamesComeFromTheFileOrTheBuiltInBrain) {
  EXPECT_EQ(neural::trained_games(path()), 968u);
  Brain b = Brain::create(5);
  b.games = 0xFFFFFFFF;
  ASSERT_TRUE(neural::save_brain(b, path()));
  EXPECT_EQ(neural::trained_games(path()), 0xFFFFFFFFu);
  write(path(), Bytes{'Q', 'V', 'B', '3'});
  EXPECT_EQ(neural::trained_games(path()), 968u);
}

TEST(BuiltInBrain, ParsesWithItsCountersAndAZeroValueRow) {
  // Parsing checks the size, the header and that every weight is finite; default_brain() would
  // quietly fall back to a fresh brain, so the image itself is parsed here.
  const std::optional<Brain> parsed = Brain::from_bytes(neural::builtin_image());
  ASSERT_TRUE(parsed.has_value());
  const Brain& b = *parsed;
  EXPECT_EQ(b.games, 968u);
  EXPECT_EQ(b.updates, 5784u);
  EXPECT_EQ(neural::builtin_image().size(), kBrainImageBytes);
  for (std::size_t i = b.policy.wout_at() + 24 * 64; i < b.policy.bout_at(); ++i) {
    ASSERT_EQ(b.policy.params[i], 0.0f);
  }
  EXPECT_EQ(b.policy.params.back(), 0.0f);  // the value bias
  // Trained weights, not the fresh brain they started from.
  EXPECT_NE(b.policy.params, Brain::create(1).policy.params);
  EXPECT_NE(b.value.params, Brain::create(1).value.params);
}

}  // namespace
}  // namespace qv
