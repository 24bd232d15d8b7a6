// Moving an unusable player file aside, and what the run remembers of it.
#include "qv_base/set_aside.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/file_faults.h"
#include "common/scratch_dir.h"

namespace qv::files {
namespace {

using test::slurp;
using test::spill;

TEST(MoveAside, TakesTheFirstFreeNameAndNeverReplacesAnything) {
  test::ScratchDir dir;
  spill(dir / "campaign.cfg", "mine");
  spill(dir / "campaign.cfg.unusable", "kept last week");
  std::filesystem::create_directory(dir / "campaign.cfg.unusable.1");
  const MovedAside moved = move_aside(dir / "campaign.cfg");
  EXPECT_EQ(moved.kept, dir / "campaign.cfg.unusable.2") << moved.error;
  EXPECT_EQ(slurp(dir / "campaign.cfg.unusable.2"), "mine");
  EXPECT_EQ(slurp(dir / "campaign.cfg.unusable"), "kept last week");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "campaign.cfg.unusable.1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "campaign.cfg"));

  // A folder in the file's place moves with what it holds.
  std::filesystem::create_directory(dir / "requisition.cfg");
  spill(dir / "requisition.cfg" / "notes", "x");
  EXPECT_EQ(move_aside(dir / "requisition.cfg").kept, dir / "requisition.cfg.unusable");
  EXPECT_EQ(slurp(dir / "requisition.cfg.unusable" / "notes"), "x");

  const MovedAside nothing = move_aside(dir / "missing.cfg");
  EXPECT_TRUE(nothing.kept.empty());
  EXPECT_NE(nothing.error, "");
}

// A fault of the file moves it; a fault of the system (here a failing disk) leaves it to be read
// again; a folder we may not change keeps it stuck. Stuck notes go once the file reads again,
// what was moved stays on record for the run.
TEST(SetAside, RemembersWhatBecameOfEachFileOfTheFolder) {
  test::ScratchDir dir;
  spill(dir / "a.cfg", "junk");
  spill(dir / "b.cfg", "fine");
  ReadResult junk;  // a read that worked, of a text the reader refused
  ReadResult failing_disk;
  failing_disk.fault = ReadFault::unreadable;
  failing_disk.system_error = EIO;
  EXPECT_TRUE(set_aside(dir / "a.cfg", junk, "it is not a campaign record"));
  EXPECT_FALSE(set_aside(dir / "b.cfg", failing_disk, ""));
  EXPECT_EQ(slurp(dir / "b.cfg"), "fine");

  std::vector<SetAside> noted = set_aside_in(dir.path());
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_EQ(noted[0].file, dir / "a.cfg");
  EXPECT_EQ(noted[0].kept, dir / "a.cfg.unusable");
  EXPECT_EQ(noted[0].problem, "it is not a campaign record");
  EXPECT_EQ(noted[1].file, dir / "b.cfg");
  EXPECT_TRUE(noted[1].kept.empty());
  EXPECT_EQ(noted[1].problem, "it cannot be read (Input/output error)");
  EXPECT_EQ(noted[1].move_error, "");

  forget_stuck(dir / "b.cfg");
  forget_stuck(dir / "a.cfg");
  ASSERT_EQ(set_aside_in(dir.path()).size(), 1u);
  EXPECT_EQ(set_aside_in(dir.path())[0].file, dir / "a.cfg");

  const auto game = dir / "game";
  std::filesystem::create_directory(game);
  spill(game / "c.cfg", "junk");
  {
    test::ReadOnlyFolder locked(game);
    EXPECT_FALSE(set_aside(game / "c.cfg", junk, "it is not a campaign record"));
  }
  EXPECT_EQ(slurp(game / "c.cfg"), "junk");
  noted = set_aside_in(game);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_TRUE(noted[0].kept.empty());
  EXPECT_EQ(noted[0].move_error, "Permission denied");
  EXPECT_EQ(set_aside_in(dir.path()).size(), 1u) << "each folder its own";
}

}  // namespace
}  // namespace qv::files
