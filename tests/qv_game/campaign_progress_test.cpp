// campaign.cfg: what counts as an unlock number, that the stored number only grows, and that a
// file we cannot use is never written over.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../common/file_faults.h"
#include "../common/scratch_dir.h"
#include "qv_game/menu/campaign_progress.h"

namespace qv {
namespace {

TEST(CampaignProgress, ReadsTheUnlockLineAsPeopleTypeIt) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"unlocked=5", 5},
      {"unlocked=5\n", 5},
      {"  unlocked=5 \r\n", 5},
      {"unlocked=+5", 5},
      {"unlocked = 12", 12},
      {"\xEF\xBB\xBFunlocked=12\r\n", 12},            // an editor's byte-order mark
      {"# my save\nunlocked=12\n\n", 12},              // other lines
      {"unlocked=5\nunlocked=6\n", 6},                 // the larger of two
      {"unlocked=6\nunlocked=x\n", 6},
      {"unlocked=18446744073709551615", UINT64_MAX},
      {"", 0},
      {" \n\r\n", 0},
      {"unlocked=18446744073709551616", std::nullopt},  // overflow
      {"unlocked=-5", std::nullopt},
      {"unlocked=+", std::nullopt},
      {"unlocked=++5", std::nullopt},
      {"unlocked=", std::nullopt},
      {"unlocked=5x", std::nullopt},
      {"unlocked 5", std::nullopt},
      {"locked=5", std::nullopt},
      {"unlocked=\xff" "5", std::nullopt},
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
  EXPECT_EQ(test::slurp(file), "unlocked=12\n ");
  ASSERT_TRUE(menu::raise_campaign_progress(13, file));
  EXPECT_EQ(menu::read_campaign_progress(file), 13u);
  // Only the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // Where no file can be written the raise reports it and nothing else changes.
  EXPECT_FALSE(menu::raise_campaign_progress(1, dir / "missing" / "campaign.cfg"));
}

// A hand-edited file keeps the player's number; a win only ever raises it.
TEST(CampaignProgress, AHandEditedFileIsRaisedNotReset) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  for (const char* text : {"\xEF\xBB\xBFunlocked=12\r\n", "unlocked = 12\n", "unlocked=12\nnote\n"}) {
    test::spill(file, text);
    EXPECT_EQ(menu::read_campaign_progress(file), 12u) << text;
    EXPECT_TRUE(menu::raise_campaign_progress(1, file));
    EXPECT_EQ(test::slurp(file), text) << "a lower number writes nothing";
    ASSERT_TRUE(menu::raise_campaign_progress(13, file));
    EXPECT_EQ(test::slurp(file), "unlocked=13\n");
  }
}

// A file that is there but that we cannot use plays as 0, is reported once, and is never
// replaced, however many wins try to raise it.
TEST(CampaignProgress, AFileWeCannotUseIsKept) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  const std::string unknown = "unlocked: twelve\n";
  const std::string huge = "unlocked=12\n" + std::string(8000, '\n');
  for (const std::string& text : {unknown, huge}) {
    test::spill(file, text);
    EXPECT_EQ(menu::read_campaign_progress(file), 0u);
    EXPECT_FALSE(menu::raise_campaign_progress(1, file));
    EXPECT_EQ(test::slurp(file), text);
  }

  test::spill(file, "unlocked=12\n");
  const auto other = dir / "other.cfg";  // a path not reported yet
  test::spill(other, "unlocked=12\n");
  {
    test::UnreadableFile locked(other);
    testing::internal::CaptureStderr();
    EXPECT_EQ(menu::read_campaign_progress(other), 0u);
    EXPECT_FALSE(menu::raise_campaign_progress(1, other));
    EXPECT_EQ(menu::read_campaign_progress(other), 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("other.cfg"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
  }
  EXPECT_EQ(test::slurp(other), "unlocked=12\n");
  EXPECT_EQ(menu::read_campaign_progress(other), 12u);
}

}  // namespace
}  // namespace qv
