// campaign.cfg: what counts as an unlock number, and that the stored number only grows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../common/scratch_dir.h"
#include "qv_game/menu/campaign_progress.h"

namespace qv {
namespace {

TEST(CampaignProgress, ReadsOnlyOneWellFormedLine) {
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"unlocked=5", 5},
      {"unlocked=5\n", 5},
      {"  unlocked=5 \r\n", 5},
      {"unlocked=+5", 5},
      {"unlocked=18446744073709551615", UINT64_MAX},
      {"unlocked=18446744073709551616", 0},  // overflow
      {"unlocked=-5", 0},
      {"unlocked=+", 0},
      {"unlocked=++5", 0},
      {"unlocked=", 0},
      {"unlocked=5x", 0},
      {"unlocked = 5", 0},
      {"unlocked=5\nunlocked=6\n", 0},  // a second line
      {"", 0},
      {"unlocked=\xff" "5", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(menu::campaign_progress_in(text), want) << text;
}

TEST(CampaignProgress, RaiseWritesOnlyWhenLarger) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  EXPECT_EQ(menu::read_campaign_progress(file), 0u);
  ASSERT_TRUE(menu::raise_campaign_progress(12, file));
  EXPECT_EQ(menu::read_campaign_progress(file), 12u);
  {
    std::ofstream touch(file, std::ios::binary | std::ios::app);  // a rewrite would drop it
    touch << " ";
  }
  EXPECT_TRUE(menu::raise_campaign_progress(8, file));
  EXPECT_TRUE(menu::raise_campaign_progress(12, file));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "unlocked=12\n ");
  ASSERT_TRUE(menu::raise_campaign_progress(13, file));
  EXPECT_EQ(menu::read_campaign_progress(file), 13u);
  // Only the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // Where no file can be written the raise reports it and nothing else changes.
  EXPECT_FALSE(menu::raise_campaign_progress(1, dir / "missing" / "campaign.cfg"));
}

}  // namespace
}  // namespace qv
