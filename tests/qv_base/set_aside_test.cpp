// Moving an unusable player file aside, and what the run remembers of it.
#include "qv_base/set_aside.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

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

// A read the system failed says nothing of the file; one that found the file at fault, or its
// text, says what is wrong with it in the player's words.
TEST(Reading, TellsAFailedReadFromAFaultOfTheFile) {
  const auto fault = [](ReadFault f, int err) {
    ReadResult r;
    r.fault = f;
    r.system_error = err;
    return r;
  };
  struct Case {
    ReadResult read;
    std::string_view content_problem;
    bool rest_counts;
    ReadingKind kind;
    std::string_view problem;
  };
  const Case cases[] = {
      {fault(ReadFault::missing, ENOENT), "", true, ReadingKind::clean, ""},
      {ReadResult{}, "", true, ReadingKind::clean, ""},
      {ReadResult{}, "a damaged line", true, ReadingKind::damaged, "a damaged line"},
      {ReadResult{}, "it is not a record", false, ReadingKind::unusable, "it is not a record"},
      {fault(ReadFault::not_regular, EINVAL), "", true, ReadingKind::unusable, "it is not a file"},
      {fault(ReadFault::too_large, EFBIG), "", true, ReadingKind::unusable, "it is far too large"},
      // A file the game may not open is there, and most likely the player's: a failed reading.
      {fault(ReadFault::unreadable, EACCES), "", true, ReadingKind::failed, "Permission denied"},
      {fault(ReadFault::unreadable, EPERM), "", true, ReadingKind::failed,
       "Operation not permitted"},
      {fault(ReadFault::unreadable, ELOOP), "", true, ReadingKind::unusable,
       "it cannot be read (Too many levels of symbolic links)"},
      {fault(ReadFault::unreadable, EMFILE), "", true, ReadingKind::failed, "Too many open files"},
      {fault(ReadFault::unreadable, ENFILE), "", true, ReadingKind::failed,
       "Too many open files in system"},
      {fault(ReadFault::unreadable, ENOMEM), "", true, ReadingKind::failed,
       "Cannot allocate memory"},
      {fault(ReadFault::unreadable, EIO), "", true, ReadingKind::failed, "Input/output error"},
      {fault(ReadFault::unreadable, EINTR), "", true, ReadingKind::failed,
       "Interrupted system call"},
      {fault(ReadFault::unreadable, EAGAIN), "", true, ReadingKind::failed,
       "Resource temporarily unavailable"},
  };
  for (const Case& c : cases) {
    const Reading r = reading_of(c.read, c.content_problem, c.rest_counts);
    EXPECT_EQ(r.kind, c.kind) << c.problem;
    EXPECT_EQ(r.problem, c.problem);
  }
}

// A fault of the file keeps it aside; a failed reading (here a failing disk) leaves it to be read
// again; a file that cannot be kept aside (here a folder where the system refuses the move)
// stays stuck. Stuck notes go once the file reads again (a failed reading's note once its text
// can be read at all), what was kept stays on record for the run, beside a later note that the
// same file is stuck.
TEST(SetAside, RemembersWhatBecameOfEachFileOfTheFolder) {
  test::ScratchDir dir;
  spill(dir / "a.cfg", "junk");
  spill(dir / "b.cfg", "fine");
  const Reading junk{ReadingKind::unusable, "it is not a campaign record"};
  const Reading damaged{ReadingKind::damaged, "a damaged line"};
  const Reading failing_disk{ReadingKind::failed, "Input/output error"};
  EXPECT_TRUE(write_replacing(dir / "a.cfg", "new", junk));
  EXPECT_EQ(slurp(dir / "a.cfg"), "new");
  EXPECT_EQ(slurp(dir / "a.cfg.unusable"), "junk");
  EXPECT_EQ(write_replacing(dir / "b.cfg", "new", failing_disk).error,
            "b.cfg could not be read (Input/output error)");
  EXPECT_EQ(slurp(dir / "b.cfg"), "fine");

  std::vector<SetAside> noted = set_aside_in(dir.path());
  ASSERT_EQ(noted.size(), 2u);
  EXPECT_EQ(noted[0].file, dir / "a.cfg");
  EXPECT_EQ(noted[0].kept, dir / "a.cfg.unusable");
  EXPECT_EQ(noted[0].kind, ReadingKind::unusable);
  EXPECT_EQ(noted[0].problem, "it is not a campaign record");
  EXPECT_EQ(noted[1].file, dir / "b.cfg");
  EXPECT_TRUE(noted[1].kept.empty());
  EXPECT_EQ(noted[1].kind, ReadingKind::failed);
  EXPECT_EQ(noted[1].move_error, "");

  note_reading(dir / "b.cfg", damaged);  // read at all: the system is fine again
  note_reading(dir / "a.cfg", Reading{});
  ASSERT_EQ(set_aside_in(dir.path()).size(), 1u);
  EXPECT_EQ(set_aside_in(dir.path())[0].file, dir / "a.cfg");

  const auto game = dir / "game";
  std::filesystem::create_directory(game);
  spill(game / "c.cfg", "junk");
  EXPECT_TRUE(write_replacing(game / "c.cfg", "new", junk));
  std::filesystem::remove(game / "c.cfg");
  std::filesystem::create_directory(game / "c.cfg");  // no second name: it must move, and cannot
  testing::fail_next_renames(game / "c.cfg", 1, EACCES);
  EXPECT_EQ(write_replacing(game / "c.cfg", "new", damaged).error,
            "c.cfg could not be moved aside (Permission denied)");
  EXPECT_TRUE(std::filesystem::is_directory(game / "c.cfg"));
  noted = set_aside_in(game);
  ASSERT_EQ(noted.size(), 2u) << "kept once, stuck now";
  EXPECT_EQ(noted[0].kept, game / "c.cfg.unusable");
  EXPECT_TRUE(noted[1].kept.empty());
  EXPECT_EQ(noted[1].kind, ReadingKind::damaged);
  EXPECT_EQ(noted[1].move_error, "Permission denied");
  note_reading(game / "c.cfg", damaged);
  EXPECT_EQ(set_aside_in(game).size(), 2u) << "read again, still stuck";
  note_reading(game / "c.cfg", Reading{});
  EXPECT_EQ(set_aside_in(game).size(), 1u);
  EXPECT_EQ(set_aside_in(dir.path()).size(), 1u) << "each folder its own";
}

// A damaged requisition.cfg beside a copy kept last week, on a file system with second names or,
// without `links`, on one that refuses them as FAT does.
struct DamagedRecord {
  explicit DamagedRecord(bool links) {
    spill(file, kOld);
    spill(dir / "requisition.cfg.unusable", "kept last week");
    if (!links) testing::fail_next_links(file, 1000000, EPERM);
  }
  ~DamagedRecord() { testing::fail_next_links(file, 0, 0); }
  DamagedRecord(const DamagedRecord&) = delete;
  DamagedRecord& operator=(const DamagedRecord&) = delete;

  WriteResult write() { return write_replacing(file, kNew, damaged); }

  static constexpr const char* kOld = "renown=12x\nspent=300\n";
  static constexpr const char* kNew = "renown=0\nspent=300\n";
  test::ScratchDir dir;
  std::filesystem::path file = dir / "requisition.cfg";
  std::filesystem::path copy = dir / "requisition.cfg.unusable.1";  // the first free kept name
  Reading damaged{ReadingKind::damaged, "a damaged line"};
};

// A write over a file that did not read cleanly fails at each of its steps in turn: making the
// new file, syncing it, keeping the old one (on a file system without second names, where it is
// copied: the copy cannot be made, or not synced), renaming the new one over the old. Each
// failure leaves the old file where it was, and what was kept aside before stays as it was;
// nothing more is kept aside but, without second names, the copy made before a failed rename,
// which stays for the next try. The write that works keeps the old file once, under the next
// free name. The same with second names and without them (FAT has none).
TEST(WriteReplacing, AWriteThatFailsAtAnyStepLeavesTheFileInItsPlace) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with second names" : "without second names");
    DamagedRecord d(links);
    struct Fault {
      void (*plan)(const std::filesystem::path&, unsigned, int);
      std::filesystem::path at;
      int error;
    };
    std::vector<Fault> faults = {
        {testing::fail_next_writes, d.file, ENOSPC}, {testing::fail_next_writes, d.file, EIO},
        {testing::fail_next_syncs, d.file, EIO},     {testing::fail_next_syncs, d.file, EDQUOT}};
    if (!links) {
      faults.push_back({testing::fail_next_writes, d.copy, ENOSPC});
      faults.push_back({testing::fail_next_syncs, d.copy, EIO});
    }
    const std::size_t renames = faults.size();  // the faults from here on come after the keeping
    faults.push_back({testing::fail_next_renames, d.file, EIO});
    faults.push_back({testing::fail_next_renames_onto, d.file, EBUSY});
    for (std::size_t i = 0; i < faults.size(); ++i) {
      const Fault& f = faults[i];
      f.plan(f.at, 1, f.error);
      const WriteResult r = d.write();
      EXPECT_FALSE(r) << f.at;
      EXPECT_EQ(slurp(d.file), d.kOld);
      std::vector<std::string> names{"requisition.cfg", "requisition.cfg.unusable"};
      if (!links && i >= renames) names.push_back("requisition.cfg.unusable.1");
      EXPECT_EQ(test::names_in(d.dir.path()), names) << r.error;
    }
    ASSERT_TRUE(d.write());
    EXPECT_EQ(slurp(d.file), d.kNew);
    EXPECT_EQ(slurp(d.dir / "requisition.cfg.unusable"), "kept last week");
    EXPECT_EQ(slurp(d.copy), d.kOld);
  }
}

// A file kept last week of the same size as the damaged file, but not its bytes, is no copy of
// it: the write keeps the damaged file under the next free name and says that name, with second
// names and without.
TEST(WriteReplacing, AKeptFileOfTheSameSizeIsNoCopyOfIt) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with second names" : "without second names");
    DamagedRecord d(links);
    const std::string last_week = "renown=99x\nspent=100\n";
    ASSERT_EQ(last_week.size(), std::string_view(d.kOld).size());
    spill(d.dir / "requisition.cfg.unusable", last_week);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(d.write());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              d.file.string() + ": a damaged line; kept as " + d.copy.string() +
                  ", and a new one is started\n");
    EXPECT_EQ(slurp(d.dir / "requisition.cfg.unusable"), last_week);
    EXPECT_EQ(slurp(d.copy), d.kOld);
    EXPECT_EQ(slurp(d.file), d.kNew);
  }
}

// A write whose rename in fails ten tries in a row, as a drive that refuses it for a while does:
// the file stays in its place all along. Without second names its copy is made once, by the
// first try, and stays for the whole outage; with them the second name goes again after every
// try, unless it cannot be dropped, when it stays the same way. Standard error says once that the
// file stays as it is beside the copy left, and the try that works takes that copy as the kept
// one, the very file the first try made.
TEST(WriteReplacing, ACopyIsMadeOnceForAWholeOutage) {
  for (const bool links : {true, false}) {
    for (const bool drops : {true, false}) {
      SCOPED_TRACE(std::string(links ? "with" : "without") + " second names, a kept name " +
                   (drops ? "can" : "cannot") + " be dropped");
      DamagedRecord d(links);
      const bool left = !links || !drops;
      testing::fail_next_renames_onto(d.file, 10, EIO);
      testing::fail_next_removes(d.copy, drops ? 0 : 1000000, EIO);
      const auto made_at = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
      ::testing::internal::CaptureStderr();
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d.write().system_error, EIO);
        EXPECT_EQ(slurp(d.file), d.kOld) << "in its place";
        if (i == 0 && left) std::filesystem::last_write_time(d.copy, made_at);
      }
      const std::string said = ::testing::internal::GetCapturedStderr();
      std::vector<std::string> names{"requisition.cfg", "requisition.cfg.unusable"};
      if (left) names.push_back("requisition.cfg.unusable.1");
      EXPECT_EQ(test::names_in(d.dir.path()), names);
      EXPECT_EQ(said, left ? d.file.string() +
                                 ": a damaged line; it stays as it is until a new one can be "
                                 "written, and a copy of it is left as " +
                                 d.copy.string() + "\n"
                           : "")
          << "said once, and true";
      EXPECT_TRUE(set_aside_in(d.dir.path()).empty())
          << "nothing is said kept aside on the screens";

      ::testing::internal::CaptureStderr();
      ASSERT_TRUE(d.write());
      EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                d.file.string() + ": a damaged line; kept as " + d.copy.string() +
                    ", and a new one is started\n");
      EXPECT_EQ(slurp(d.copy), d.kOld);
      if (left) {
        EXPECT_EQ(std::filesystem::last_write_time(d.copy), made_at) << "copied once";
      }
      names = {"requisition.cfg", "requisition.cfg.unusable", "requisition.cfg.unusable.1"};
      EXPECT_EQ(test::names_in(d.dir.path()), names);
      testing::fail_next_removes(d.copy, 0, 0);
    }
  }
}

// A file that cannot be kept aside at all (its second name fails with EIO) is left as it is, and
// standard error says what is wrong with it, why it could not be moved and what the game goes on
// from: the values that read of a damaged file, the defaults for one of which nothing counts. A
// save slot the game could not read is kept aside before a save too, so its line says both that
// it cannot be read and why it could not be moved.
TEST(WriteReplacing, AFileThatCannotBeKeptAsideSaysWhatTheGameGoesOnFrom) {
  struct Case {
    const char* name;
    Reading reading;
    const char* what_is_wrong;
    const char* goes_on_from;
  };
  const Case cases[] = {
      {"requisition.cfg", {ReadingKind::damaged, "a damaged line"}, "a damaged line",
       "its other values"},
      {"requisition.cfg", {ReadingKind::unusable, "it is not a record"}, "it is not a record",
       "the defaults"},
      {"save0.qvr", {ReadingKind::failed, "Permission denied", true},
       "it cannot be read (Permission denied)", "the defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what_is_wrong);
    test::ScratchDir dir;
    const auto file = dir / c.name;
    spill(file, "renown=12x\n");
    testing::fail_next_links(file, 1, EIO);
    ::testing::internal::CaptureStderr();
    const WriteResult r = c.reading.failed()
                              ? write_keeping_aside(file, "renown=0\n", c.reading).written
                              : write_replacing(file, "renown=0\n", c.reading);
    EXPECT_EQ(r.error, std::string(c.name) + " could not be moved aside (Input/output error)");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              file.string() + ": " + c.what_is_wrong +
                  "; it cannot be moved aside: Input/output error; the game goes on from " +
                  c.goes_on_from + " and leaves " + file.string() + " as it is\n");
    EXPECT_EQ(slurp(file), "renown=12x\n");
  }
}

// What has no second name and cannot be copied (a save the game could not read, a folder) is
// moved to its kept name before a write, and goes back to its own name when the new file cannot
// take its place, as a slot whose save fails must still hold the save it held. When it cannot go
// back either, the write says where it lies, and so do standard error and the run's notes.
TEST(WriteKeepingAside, AFileMovedAsideGoesBackWhenTheNewOneCannotGoIn) {
  struct Case {
    const char* name;
    bool folder;
    Reading reading;
  };
  const Case cases[] = {
      {"a save the game may not read", false, {ReadingKind::failed, "Permission denied", true}},
      {"a folder in a save's place", true, {ReadingKind::unusable, "it is not a file"}},
  };
  for (const Case& c : cases) {
    for (const bool back_fails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (back_fails ? ", which cannot go back" : ""));
      test::ScratchDir dir;
      const auto file = dir / "save0.qvr";
      const auto kept = dir / "save0.qvr.unusable";
      const auto holds_the_old = [&](const std::filesystem::path& at) {
        return c.folder ? slurp(at / "notes") == "mine" : slurp(at) == "old save";
      };
      if (c.folder) {
        std::filesystem::create_directory(file);
        spill(file / "notes", "mine");
      } else {
        spill(file, "old save");
      }
      testing::fail_next_links(file, 1, EPERM);  // no second names: it must move
      testing::fail_next_renames_onto(file, back_fails ? 2 : 1, EIO);
      ::testing::internal::CaptureStderr();
      const Replaced r = write_keeping_aside(file, "new save", c.reading);
      const std::string said = ::testing::internal::GetCapturedStderr();
      testing::fail_next_renames_onto(file, 0, 0);
      EXPECT_EQ(r.written.system_error, EIO);
      if (!back_fails) {
        EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"save0.qvr"});
        EXPECT_TRUE(holds_the_old(file));
        EXPECT_TRUE(r.kept.empty());
        EXPECT_EQ(said, "");
        EXPECT_TRUE(set_aside_in(dir.path()).empty());
        continue;
      }
      EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"save0.qvr.unusable"});
      EXPECT_TRUE(holds_the_old(kept));
      EXPECT_EQ(r.kept, kept);
      const std::string what = c.reading.failed() ? "it cannot be read (Permission denied)"
                                                  : "it is not a file";
      EXPECT_EQ(said, file.string() + ": " + what + "; kept as " + kept.string() +
                          ", and no new one is written yet\n");
      const std::vector<SetAside> noted = set_aside_in(dir.path());
      ASSERT_EQ(noted.size(), 1u);
      EXPECT_EQ(noted[0].file, file);
      EXPECT_EQ(noted[0].kept, kept);
    }
  }
}

}  // namespace
}  // namespace qv::files
