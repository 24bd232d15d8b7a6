// Whole-file writes that replace the target in one step, and reads that take regular files only.
#include "qv_base/safe_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "common/file_faults.h"
#include "common/scratch_dir.h"

namespace qv::files {
namespace {

using test::slurp;
using test::spill;

using test::names_in;

TEST(WriteAtomic, CreatesAndReplacesLeavingNothingElse) {
  test::ScratchDir dir;
  const auto file = dir / "brain.bin";
  ASSERT_TRUE(write_atomic(file, std::string_view{"first"}));
  EXPECT_EQ(slurp(file), "first");
  ASSERT_TRUE(write_atomic(file, std::string_view{""}));
  EXPECT_EQ(slurp(file), "");
  ASSERT_TRUE(write_atomic(file, std::string_view{"second, longer"}));
  EXPECT_EQ(slurp(file), "second, longer");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"brain.bin"});
}

TEST(WriteAtomic, NeverWritesThroughPlantedLinks) {
  test::ScratchDir dir;
  const auto victim = dir / "victim.txt";
  spill(victim, "precious");
  // The old fixed temporary name, and the target itself.
  std::filesystem::create_symlink(victim, dir / "brain.bin.tmp");
  ASSERT_TRUE(write_atomic(dir / "brain.bin", std::string_view{"new brain"}));
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_EQ(slurp(dir / "brain.bin"), "new brain");

  std::filesystem::create_symlink(victim, dir / "save0.qvr");
  ASSERT_TRUE(write_atomic(dir / "save0.qvr", std::string_view{"record"}));
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "save0.qvr"));
  EXPECT_EQ(slurp(dir / "save0.qvr"), "record");
}

TEST(WriteAtomic, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  test::ScratchDir dir;
  const auto file = dir / "shot.png";
  spill(file, "old picture");
  {
    test::FileSizeLimit disk_full(4096);
    const WriteResult r = write_atomic(file, std::string(10000, 'x'));
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("shot.png"), std::string::npos) << r.error;
    EXPECT_EQ(r.reason(), std::strerror(EFBIG)) << "the system's words, for the player";
  }
  EXPECT_EQ(slurp(file), "old picture");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shot.png"});

  // A planned failure is one of the system's, for as many writes as planned; then writes work.
  testing::fail_next_writes(file, 2, ENOSPC);
  for (int i = 0; i < 2; ++i) {
    const WriteResult r = write_atomic(file, std::string_view{"new picture"});
    EXPECT_EQ(r.system_error, ENOSPC);
    EXPECT_EQ(r.reason(), std::strerror(ENOSPC));
  }
  EXPECT_EQ(slurp(file), "old picture");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shot.png"});
  ASSERT_TRUE(write_atomic(file, std::string_view{"new picture"}));
  EXPECT_EQ(slurp(file), "new picture");
  EXPECT_EQ(write_atomic(file, std::string_view{"x"}).reason(), "");

  EXPECT_FALSE(write_atomic(dir / "no_such_folder" / "f", std::string_view{"x"}).ok());
  std::filesystem::create_directory(dir / "a_folder");
  EXPECT_FALSE(write_atomic(dir / "a_folder", std::string_view{"x"}).ok());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a_folder", "shot.png"}));
}

// What a killed write leaves behind is removed by the next write into the folder once it is a
// minute old; a fresh one may be another copy of the game at work, and nothing of another shape
// is ever touched.
TEST(WriteAtomic, RemovesOnlyStaleTemporariesOfItsOwn) {
  test::ScratchDir dir;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  const char* stale[] = {".brain.bin.0123456789abcdef.tmp", ".replay3.qvr.fedcba9876543210.tmp"};
  const char* kept[] = {
      ".brain.bin.0123456789abcdef.tmp.keep",  // other endings
      ".brain.bin.0123456789ABCDEF.tmp",       // not our digits
      ".brain.bin.0123456789abcde.tmp",        // too few
      "brain.bin.0123456789abcdef.tmp",        // no leading dot
      "..0123456789abcdef.tmp",                // no target name
      ".brain.bin.tmp",
      "notes.txt",
  };
  for (const char* name : stale) spill(dir / name, "left by a killed write");
  for (const char* name : kept) spill(dir / name, "someone else's");
  std::filesystem::create_directory(dir / ".saves.0123456789abcdef.tmp");  // a folder
  std::filesystem::create_symlink(dir / "notes.txt", dir / ".link.0123456789abcdef.tmp");
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::filesystem::last_write_time(e.path(), old);
  }
  spill(dir / ".settings.cfg.00000000000000aa.tmp", "a write under way");

  ASSERT_TRUE(write_atomic(dir / "brain.bin", std::string_view{"new brain"}));
  std::vector<std::string> want{"brain.bin", ".saves.0123456789abcdef.tmp",
                                ".link.0123456789abcdef.tmp", ".settings.cfg.00000000000000aa.tmp"};
  want.insert(want.end(), std::begin(kept), std::end(kept));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names_in(dir.path()), want);
}

// A folder is looked through for leftovers at the first write into it and then once a minute at
// most: a file written again a few times a second does not have its folder listed every time,
// and a leftover found later goes at the first write a minute after the last look.
TEST(WriteAtomic, LooksForLeftoversAtTheFirstWriteAndThenOnceAMinute) {
  test::ScratchDir dir;
  const auto file = dir / "requisition.cfg";
  const auto leave = [&](const char* digits) {
    const auto left = dir / (std::string(".requisition.cfg.") + digits + ".tmp");
    spill(left, "left by a killed write");
    std::filesystem::last_write_time(
        left, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  };
  const auto write_then_names = [&] {
    EXPECT_TRUE(write_atomic(file, std::string_view{"renown=0\n"}));
    return names_in(dir.path());
  };
  const std::vector<std::string> alone{"requisition.cfg"};
  const std::vector<std::string> left{".requisition.cfg.00000000000000bb.tmp", "requisition.cfg"};
  leave("00000000000000aa");
  EXPECT_EQ(write_then_names(), alone) << "the first write looks";
  leave("00000000000000bb");
  EXPECT_EQ(write_then_names(), left) << "not at every write";
  testing::pass_sweep_time(59);
  EXPECT_EQ(write_then_names(), left) << "not within the minute";
  testing::pass_sweep_time(2);
  EXPECT_EQ(write_then_names(), alone) << "a minute after the last look";
  leave("00000000000000bb");
  EXPECT_EQ(write_then_names(), left) << "and then not again at once";
}

// Output files named on a command line go only where nothing is or a regular file is; anything
// else at that name stays exactly what it was.
TEST(WriteOutput, RefusesAnythingButARegularFile) {
  test::ScratchDir dir;
  spill(dir / "old.png", "old picture");
  spill(dir / "victim.png", "someone's picture");
  std::filesystem::create_symlink(dir / "victim.png", dir / "link.png");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling.png");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir / "socket").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A device node of our own, the same as /dev/full, where we may make one (root).
  const bool device = ::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

  const struct {
    const char* name;
    bool written;
    mode_t type_after;
  } cases[] = {
      {"new.png", true, S_IFREG},   {"old.png", true, S_IFREG},    {"link.png", true, S_IFREG},
      {"dangling.png", true, S_IFREG}, {"folder", false, S_IFDIR}, {"fifo", false, S_IFIFO},
      {"socket", false, S_IFSOCK},  {"full", false, S_IFCHR},
  };
  for (const auto& c : cases) {
    if (std::string_view(c.name) == "full" && !device) continue;
    const WriteResult r = write_output(dir / c.name, std::string_view{"picture"});
    EXPECT_EQ(r.ok(), c.written) << c.name << ": " << r.error;
    struct stat st {};
    ASSERT_EQ(::lstat((dir / c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & S_IFMT, c.type_after) << c.name;
    if (c.written) {
      EXPECT_EQ(slurp(dir / c.name), "picture") << c.name;
    } else {
      EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error;
    }
  }
  ::close(sock);
  EXPECT_EQ(slurp(dir / "victim.png"), "someone's picture") << "links are replaced, never written through";
  EXPECT_FALSE(check_output_target("/dev/full").ok());
}

// Several writers replacing one file while another thread reads it: every read sees one whole
// version, every write succeeds.
TEST(WriteAtomic, ConcurrentWritersNeverExposeAPartialFile) {
  test::ScratchDir dir;
  const auto file = dir / "brain.bin";
  constexpr std::size_t kSize = 48 * 1024;
  ASSERT_TRUE(write_atomic(file, std::string(kSize, 'a')));
  std::atomic<int> failed_writes{0}, bad_reads{0}, writers_left{3};
  std::vector<std::thread> threads;
  for (char id : {'b', 'c', 'd'}) {
    threads.emplace_back([&, id] {
      for (int i = 0; i < 40; ++i) {
        if (!write_atomic(file, std::string(kSize, id))) ++failed_writes;
      }
      --writers_left;
    });
  }
  threads.emplace_back([&] {
    while (writers_left > 0) {
      const ReadResult r = read_regular(file, kSize);
      const std::string_view t = r.text();
      if (!r || t.size() != kSize || t.find_first_not_of(t.front()) != std::string_view::npos) {
        ++bad_reads;
      }
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(bad_reads, 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"brain.bin"});
}

// A copy is whole and on the disk, with the file's permissions, or there is none: a name taken
// meanwhile is never written over, a file past the bound is not copied, and a copy whose write or
// sync the system refuses is removed again.
TEST(CopyFile, MakesAWholeSyncedCopyOrNone) {
  test::ScratchDir dir;
  const auto from = dir / "requisition.cfg", to = dir / "requisition.cfg.unusable";
  spill(from, "renown=12x\n");
  ::chmod(from.c_str(), 0600);
  ASSERT_EQ(copy_file(from, to, 1000), 0);
  EXPECT_EQ(slurp(to), "renown=12x\n");
  struct stat st {};
  ASSERT_EQ(::stat(to.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(copy_file(from, to, 1000), EEXIST);
  std::filesystem::remove(to);

  struct Fault {
    void (*plan)(const std::filesystem::path&, unsigned, int);
    int error;
  };
  for (const Fault f : {Fault{testing::fail_next_writes, ENOSPC},
                        Fault{testing::fail_next_syncs, EIO}}) {
    f.plan(to, 1, f.error);
    EXPECT_EQ(copy_file(from, to, 1000), f.error);
    EXPECT_FALSE(std::filesystem::exists(to));
  }
  EXPECT_EQ(copy_file(from, to, 4), EFBIG);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"requisition.cfg"});
}

TEST(ReadRegular, TellsEachKindOfFault) {
  test::ScratchDir dir;
  spill(dir / "ok", "12345");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // must not wait for a writer
  std::filesystem::create_symlink(dir / "ok", dir / "link");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  const struct {
    const char* name;
    std::uint64_t max;
    ReadFault fault;
  } cases[] = {
      {"ok", 5, ReadFault::none},          {"link", 5, ReadFault::none},
      {"ok", 4, ReadFault::too_large},     {"missing", 5, ReadFault::missing},
      {"dangling", 5, ReadFault::missing}, {"folder", 5, ReadFault::not_regular},
      {"fifo", 5, ReadFault::not_regular},
  };
  for (const auto& c : cases) {
    const ReadResult r = read_regular(dir / c.name, c.max);
    EXPECT_EQ(r.fault, c.fault) << c.name << ": " << r.error;
    EXPECT_EQ(r.text(), c.fault == ReadFault::none ? "12345" : "") << c.name;
    EXPECT_EQ(r.present_but_unreadable(), c.fault == ReadFault::not_regular) << c.name;
    EXPECT_EQ(r.exists_but_unusable(), c.fault != ReadFault::none && c.fault != ReadFault::missing);
  }
  {
    test::UnreadableFile locked(dir / "ok");
    const ReadResult r = read_regular(dir / "ok", 5);
    EXPECT_EQ(r.fault, ReadFault::unreadable) << r.error;
    EXPECT_TRUE(r.present_but_unreadable());
  }
}

// The head of a file under the same checks, with the whole file's size beside it.
TEST(ReadHead, ReadsTheFirstBytesOnly) {
  test::ScratchDir dir;
  spill(dir / "ok", "12345");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const struct {
    const char* name;
    std::uint64_t max;
    std::size_t head;
    ReadFault fault;
    const char* text;
  } cases[] = {
      {"ok", 5, 3, ReadFault::none, "123"},      {"ok", 5, 9, ReadFault::none, "12345"},
      {"ok", 4, 3, ReadFault::too_large, ""},    {"fifo", 5, 3, ReadFault::not_regular, ""},
      {"missing", 5, 3, ReadFault::missing, ""},
  };
  for (const auto& c : cases) {
    const ReadResult r = read_head(dir / c.name, c.max, c.head);
    EXPECT_EQ(r.fault, c.fault) << c.name << ": " << r.error;
    EXPECT_EQ(r.text(), c.text) << c.name;
    EXPECT_EQ(r.file_size, c.fault == ReadFault::none ? 5u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace qv::files
