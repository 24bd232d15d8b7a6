// campaign.cfg: what counts as an unlock number, that the stored number only grows, and that a
// file that did not read cleanly stays where it is until a win moves it aside.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "../common/file_faults.h"
#include "../common/scratch_dir.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_base/safe_file.h"

namespace qv {
namespace {

TEST(CampaignProgress, ReadsTheUnlockLineAsPeopleTypeIt) {
  struct Case {
    const char* text;
    std::uint64_t unlocked;
    bool clean = true;
  };
  const Case cases[] = {
      {"unlocked=5", 5},
      {"unlocked=5\n", 5},
      {"  unlocked=5 \r\n", 5},
      {"unlocked=+5", 5},
      {"unlocked = 12", 12},
      {"\xEF\xBB\xBFunlocked=12\r\n", 12},            // an editor's byte-order mark
      {"# my save\nunlocked=12\n\n", 12},              // other lines
      {"unlocked=5\nunlocked=6\n", 6},                 // the larger of two
      {"unlocked=18446744073709551615", UINT64_MAX},
      {"", 0},
      {" \n\r\n", 0},
      {"unlocked=18446744073709551616", 0, false},  // overflow
      {"unlocked=-5", 0, false},
      {"unlocked=+", 0, false},
      {"unlocked=++5", 0, false},
      {"unlocked=", 0, false},
      {"unlocked=12x", 0, false},
      {"unlocked=6\nunlocked=x\n", 6, false},  // a damaged number costs only itself
      {"unlocked 5", 0, false},
      {"locked=5", 0, false},
      {"unlocked=5\n\xff", 0, false},  // not text
  };
  for (const Case& c : cases) {
    const menu::Unlock u = menu::campaign_progress_in(c.text);
    EXPECT_EQ(u.unlocked, c.unlocked) << c.text;
    EXPECT_EQ(u.problem.empty(), c.clean) << c.text;
  }
  // What a screen says of it: a damaged line beside a good one costs only itself; alone, the
  // file reads as a new one.
  const menu::Unlock beside = menu::campaign_progress_in("unlocked=6\nunlocked=x\n");
  EXPECT_EQ(beside.problem, "a damaged \"unlocked\" line (counted for nothing)");
  EXPECT_TRUE(beside.rest_counts);
  const menu::Unlock alone = menu::campaign_progress_in("unlocked=12x\n");
  EXPECT_EQ(alone.problem, "its \"unlocked\" line is damaged");
  EXPECT_FALSE(alone.rest_counts);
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

// A file that did not read cleanly stays where it is while it is read, and counts for what it
// holds. A win with a larger number to store moves it aside whole, under a name that replaces
// nothing, then writes the new number; a win that stores nothing moves nothing.
TEST(CampaignProgress, AFileThatDidNotReadCleanlyIsMovedAsideByTheWinThatRaisesIt) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), {}); };
  const std::pair<std::string, std::uint64_t> texts[] = {
      {"unlocked=12x\n", 0},
      {"unlocked: twelve\n", 0},
      {"unlocked=12\nunlocked=12x\n", 12},
      {"unlocked=12\n" + std::string(8000, '\n'), 0},  // far too large
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), 0},
  };
  const auto kept = [&](std::size_t n) {
    return dir / (n == 0 ? std::string("campaign.cfg.unusable")
                         : "campaign.cfg.unusable." + std::to_string(n));
  };
  for (std::size_t n = 0; n < std::size(texts); ++n) {
    const auto& [text, unlocked] = texts[n];
    test::spill(file, text);
    EXPECT_EQ(menu::read_campaign_progress(file), unlocked) << n;
    EXPECT_TRUE(menu::raise_campaign_progress(unlocked, file)) << n;
    EXPECT_EQ(test::slurp(file), text) << n;
    EXPECT_EQ(entries(), static_cast<std::ptrdiff_t>(n + 1)) << n;
    ASSERT_TRUE(menu::raise_campaign_progress(unlocked + 1, file)) << n;
    EXPECT_EQ(test::slurp(kept(n)), text) << n;
    EXPECT_EQ(test::slurp(file), "unlocked=" + std::to_string(unlocked + 1) + "\n") << n;
    ASSERT_TRUE(menu::raise_campaign_progress(unlocked + 2, file)) << n;
    EXPECT_EQ(entries(), static_cast<std::ptrdiff_t>(n + 2)) << "kept once: " << n;
  }
  // A file the game may not open holds what it holds: a failed reading, neither written over
  // nor moved aside, and the win says why it stored nothing.
  test::spill(file, "unlocked=12\n");
  {
    test::UnreadableFile locked(file);
    const menu::UnlockFile refused = menu::read_campaign_file(file);
    EXPECT_EQ(refused.unlocked, 0u);
    EXPECT_TRUE(refused.reading.failed());
    EXPECT_EQ(refused.reading.problem, "Permission denied");
    const files::WriteResult raised = menu::raise_campaign_progress(1, file);
    EXPECT_FALSE(raised.ok());
    EXPECT_EQ(raised.reason(), "campaign.cfg could not be read (Permission denied)");
  }
  EXPECT_FALSE(std::filesystem::exists(kept(std::size(texts))));
  EXPECT_EQ(test::slurp(file), "unlocked=12\n");
  EXPECT_EQ(menu::read_campaign_progress(file), 12u);
}

// Where the new number cannot be written (a folder we may not change) or the file cannot be kept
// aside (here a folder in its place, which the system refuses to move), the file is never written
// over and a win reports that nothing was stored; a file stuck there is said on standard error
// once.
TEST(CampaignProgress, AFileThatCannotBeReplacedIsKept) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  test::spill(file, "unlocked=12x\n");
  {
    test::ReadOnlyFolder locked(dir.path());
    EXPECT_EQ(menu::read_campaign_progress(file), 0u);
    EXPECT_EQ(files::why_not_written(file, menu::raise_campaign_progress(1, file)),
              "campaign.cfg could not be written (Permission denied)");
  }
  EXPECT_EQ(test::slurp(file), "unlocked=12x\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    files::testing::fail_next_renames(file, 1, EACCES);
    EXPECT_EQ(menu::raise_campaign_progress(1, file).error,
              "campaign.cfg could not be moved aside (Permission denied)");
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("campaign.cfg"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A win while the file cannot be read (EMFILE for that one read) stores nothing, though the file
// reads again a moment later: the number it holds is not known. The next win raises it.
TEST(CampaignProgress, AWinWhileTheFileCannotBeReadWritesNothing) {
  test::ScratchDir dir;
  const auto file = dir / "campaign.cfg";
  test::spill(file, "unlocked=12\n");
  files::testing::fail_next_reads(file, 1, EMFILE);
  EXPECT_FALSE(menu::raise_campaign_progress(3, file));
  EXPECT_EQ(test::slurp(file), "unlocked=12\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  files::testing::fail_next_reads(file, 1, EMFILE);
  const menu::UnlockFile failed = menu::read_campaign_file(file);
  EXPECT_EQ(failed.unlocked, 0u);
  EXPECT_TRUE(failed.reading.failed());
  EXPECT_TRUE(menu::raise_campaign_progress(3, file));
  ASSERT_TRUE(menu::raise_campaign_progress(13, file));
  EXPECT_EQ(menu::read_campaign_progress(file), 13u);
}

}  // namespace
}  // namespace qv
