// Atomic whole-file replacement and bounded reads of regular files, over POSIX calls.
#include "qv_base/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

namespace qv::files {
namespace {

std::string describe(std::string_view what, const std::filesystem::path& path, int err) {
  std::string text{what};
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(err);
  return text;
}

// Temporary names are "." + the target's name + "." + 16 lower-case hex digits + ".tmp".
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryDigits = 16;
// A leftover younger than this may belong to a write still under way in another copy of the game.
constexpr std::time_t kStaleSeconds = 60;

// A name nobody can guess in advance: random bits from the kernel, and a per-process counter in
// case those are unavailable. A name that exists all the same is simply skipped by O_EXCL.
std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t noise = 0;
  if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    noise = 0;
  }
  noise ^= (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(noise));
  return "." + target.filename().string() + suffix;
}

bool is_temporary_name(std::string_view name) {
  // The shortest: ".", a one-letter target, ".", the digits, ".tmp".
  if (name.size() < 3 + kTemporaryDigits + kTemporaryEnd.size()) return false;
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) return false;
  name.remove_suffix(kTemporaryEnd.size());
  const std::string_view digits = name.substr(name.size() - kTemporaryDigits);
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  for (const char c : digits) {
    if (!hex(c)) return false;
  }
  return name[name.size() - kTemporaryDigits - 1] == '.';
}

// How far a test moved the clock of the looks through folders (testing::pass_sweep_time).
std::atomic<std::int64_t> sweep_clock_moved{0};

// Whether `folder` is due to be looked through for leftovers: at the first write into it, then
// once they may have grown stale since the last look.
bool sweep_due(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::chrono::steady_clock::time_point> swept;
  const auto now = std::chrono::steady_clock::now() + std::chrono::seconds(sweep_clock_moved);
  const std::lock_guard lock(mutex);
  const auto [at, first] = swept.try_emplace(folder.lexically_normal(), now);
  if (first) return true;
  if (now - at->second < std::chrono::seconds(kStaleSeconds)) return false;
  at->second = now;
  return true;
}

// Only regular files (a link of that name is not ours) last changed a minute ago or earlier.
void remove_stale_temporaries(const std::filesystem::path& folder) {
  if (!sweep_due(folder)) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // the write itself will say what is wrong with the folder
  const int fd = ::dirfd(dir);
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || now - st.st_mtime < kStaleSeconds) continue;
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string_view kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // never for a regular file, but it must not loop for ever
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// What a test planned for the next operations of one kind on one path (testing::fail_next_reads,
// fail_next_writes, fail_next_syncs and fail_next_renames).
struct PlannedFailures {
  std::mutex mutex;
  std::filesystem::path path;
  unsigned count = 0;
  int error = 0;
};

enum class Planned : std::uint8_t { reads, writes, syncs, renames, renames_onto, links, removes };

PlannedFailures& planned(Planned kind) {
  static PlannedFailures p[7];
  return p[static_cast<std::size_t>(kind)];
}

void plan(PlannedFailures& p, const std::filesystem::path& path, unsigned count, int error) {
  const std::lock_guard lock(p.mutex);
  p.path = path.lexically_normal();
  p.count = count;
  p.error = error;
}

// The errno a test planned for this read or write of `path`, or 0.
int planned_failure(PlannedFailures& p, const std::filesystem::path& path) {
  const std::lock_guard lock(p.mutex);
  if (p.count == 0 || p.path != path.lexically_normal()) return 0;
  --p.count;
  return p.error;
}

// Pushes what was written to `fd`, the new file for `target`, to the disk: 0, or the errno. Every
// write that must reach the disk before it counts syncs here. A sync failure a test planned is
// the answer to the real call, never a stand-in for it: a write that leaves its sync out never
// meets the planned failure, so the test that planned one sees the sync missing.
int sync_to_disk(int fd, const std::filesystem::path& target) {
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  if (const int failed = planned_failure(planned(Planned::syncs), target)) return failed;
  return err;
}

// The errno a test planned for a rename that takes `from` away or puts a file at `to`, or 0.
int planned_rename_failure(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const int err = planned_failure(planned(Planned::renames), from)) return err;
  if (const int err = planned_failure(planned(Planned::renames), to)) return err;
  return planned_failure(planned(Planned::renames_onto), to);
}

}  // namespace

int rename_file(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  if (const int err = planned_rename_failure(from, to)) return err;
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without the flag: a second name, which link only takes when it is free, and
  // then the first name dropped.
  if (const int linked = link_file(from, to); linked == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int unlink_err = errno;
    ::unlink(to.c_str());
    return unlink_err;
  } else if (linked != EPERM) {
    return linked;
  }
  // A folder has no second name. rename could only replace an empty folder, which holds nothing
  // to lose, so looking first is enough.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int link_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const int err = planned_failure(planned(Planned::links), from)) return err;
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const std::filesystem::path& path) {
  if (const int err = planned_failure(planned(Planned::removes), path)) return err;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
              std::uint64_t max_bytes) {
  const ReadResult read = read_regular(from, max_bytes);
  if (!read) return read.system_error != 0 ? read.system_error : EIO;
  struct stat st {};
  const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (const int err = planned_failure(planned(Planned::writes), to)) return err;
  // O_EXCL: a name something took meanwhile is never written over, nor a link there followed.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // A copy that is not on the disk yet is no copy: the caller may drop the only other one next.
  int err = write_all(fd, read.bytes.data(), read.bytes.size()) ? sync_to_disk(fd, to) : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(to.c_str());
  return err;
}

std::string WriteResult::reason() const {
  if (ok() || system_error == 0) return error;
  return std::strerror(system_error);
}

std::string why_not_written(const std::filesystem::path& file, const WriteResult& result) {
  if (result.ok()) return {};
  if (result.system_error == 0) return result.error;
  return file.filename().string() + " could not be written (" + result.reason() + ")";
}

StagedFile::StagedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
    : target_(target) {
  if (target.filename().empty()) {
    error_ = "no file name in " + target.string();
    return;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  remove_stale_temporaries(folder);
  if (const int err = planned_failure(planned(Planned::writes), target)) {
    error_ = describe("cannot create a file beside", target, err);
    system_error_ = err;
    return;
  }
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    tmp = folder / temporary_name(target);
    // O_EXCL with O_CREAT never follows a link at the final component; O_NOFOLLOW says so twice.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    system_error_ = errno;
    error_ = describe("cannot create a file beside", target, system_error_);
    return;
  }
  auto fail = [&](std::string_view what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    error_ = describe(what, target, err);
    system_error_ = err;
  };
  if (!write_all(fd, bytes.data(), bytes.size())) {
    fail("cannot write", errno);
    return;
  }
  // The data must be on the disk before the name points at it, or a crash could leave an empty
  // file under the target's name.
  if (const int err = sync_to_disk(fd, target)) {
    fail("cannot sync", err);
    return;
  }
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) {
    fail("cannot close", errno);
    return;
  }
  temporary_ = std::move(tmp);
}

StagedFile::~StagedFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

WriteResult StagedFile::commit() {
  if (!error_.empty()) return result();
  if (temporary_.empty()) return {"already in place: " + target_.string()};
  if (const int err = rename_file(temporary_, target_, true)) {
    system_error_ = err;
    error_ = describe("cannot replace", target_, system_error_);
    return result();  // the destructor removes the temporary
  }
  temporary_.clear();
  // Makes the rename itself durable. The file is in place whatever happens here, so a folder
  // that refuses to sync is no failure of this write.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

WriteResult write_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  StagedFile staged(path, bytes);
  return staged.commit();
}

WriteResult write_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_atomic(path, std::span{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

WriteResult check_output_target(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing there (a dangling link is replaced, never written through); any other trouble
    // with the path shows at the write.
    return {};
  }
  if (S_ISREG(st.st_mode)) return {};
  std::string text = path.string();
  text += " is ";
  text += kind_of(st.st_mode);
  text += ", not a file: left as it is";
  return {text};
}

WriteResult write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // Between this look and the rename a folder, FIFO or device could still take the name, but
  // only at the hands of someone who may write in that folder anyway.
  if (WriteResult refused = check_output_target(path); !refused) return refused;
  return write_atomic(path, bytes);
}

WriteResult write_output(const std::filesystem::path& path, std::string_view bytes) {
  return write_output(path, std::span{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void report_unusable_once(const std::filesystem::path& path, std::string_view problem,
                          std::string_view goes_on_from) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> reported;
  {
    const std::lock_guard lock(mutex);
    if (!reported.insert(path).second) return;
  }
  std::fprintf(stderr, "%.*s; the game goes on from %.*s and leaves %s as it is\n",
               static_cast<int>(problem.size()), problem.data(),
               static_cast<int>(goes_on_from.size()), goes_on_from.data(), path.string().c_str());
}

void testing::fail_next_reads(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::reads), path, count, error);
}

void testing::fail_next_writes(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::writes), path, count, error);
}

void testing::fail_next_syncs(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::syncs), path, count, error);
}

void testing::fail_next_renames(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::renames), path, count, error);
}

void testing::fail_next_renames_onto(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::renames_onto), path, count, error);
}

void testing::fail_next_links(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::links), path, count, error);
}

void testing::fail_next_removes(const std::filesystem::path& path, unsigned count, int error) {
  plan(planned(Planned::removes), path, count, error);
}

void testing::pass_sweep_time(unsigned seconds) { sweep_clock_moved += seconds; }

namespace {

// Empties `r` and records the fault; the caller returns it.
void set_fault(ReadResult& r, ReadFault f, std::string_view what, const std::filesystem::path& path,
               int err) {
  r.bytes.clear();
  r.file_size = 0;
  r.fault = f;
  r.error = describe(what, path, err);
  r.system_error = err;
}

// The checks both reads share: a regular file (links followed) of at most `max_bytes`, opened
// without blocking. The descriptor, or -1 with the fault in `r`.
int open_regular(const std::filesystem::path& path, std::uint64_t max_bytes, ReadResult& r) {
  auto fault = [&](ReadFault f, std::string_view what, int err) {
    set_fault(r, f, what, path, err);
    return -1;
  };

  // The type is checked before the file is opened for reading: opening a FIFO waits for a
  // writer, and opening a device may do something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return fault(ReadFault::missing, "no file", err);
    return fault(ReadFault::unreadable, "cannot look at", err);
  }
  if (!S_ISREG(st.st_mode)) return fault(ReadFault::not_regular, "not a regular file:", EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return fault(ReadFault::too_large, "too large:", EFBIG);
  }
  if (const int err = planned_failure(planned(Planned::reads), path)) {
    return fault(ReadFault::unreadable, "cannot open", err);
  }

  // O_NONBLOCK covers a swap between the check and the open; fstat below catches the swap.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return fault(ReadFault::missing, "no file", err);
    return fault(ReadFault::unreadable, "cannot open", err);
  }
  auto close_and = [&](ReadFault f, std::string_view what, int err) {
    ::close(fd);
    return fault(f, what, err);
  };
  if (::fstat(fd, &st) != 0) return close_and(ReadFault::unreadable, "cannot look at", errno);
  if (!S_ISREG(st.st_mode)) return close_and(ReadFault::not_regular, "not a regular file:", EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return close_and(ReadFault::too_large, "too large:", EFBIG);
  }
  r.file_size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

}  // namespace

ReadResult read_head(const std::filesystem::path& path, std::uint64_t max_bytes,
                     std::size_t head_bytes) {
  ReadResult r;
  const int fd = open_regular(path, max_bytes, r);
  if (fd < 0) return r;
  r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(r.file_size, head_bytes)));
  std::size_t got = 0;
  while (got < r.bytes.size()) {
    const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_fault(r, ReadFault::unreadable, "cannot read", path, errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;  // the file shrank under us: the head is what is there
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.bytes.resize(got);
  return r;
}

ReadResult read_regular(const std::filesystem::path& path, std::uint64_t max_bytes) {
  ReadResult r;
  const int fd = open_regular(path, max_bytes, r);
  if (fd < 0) return r;
  auto close_and = [&](ReadFault f, std::string_view what, int err) {
    set_fault(r, f, what, path, err);
    ::close(fd);
    return std::move(r);
  };

  // Read to the end rather than to the size seen above, so a file growing under us is noticed;
  // one byte past the bound is enough to know it is too large.
  r.bytes.resize(static_cast<std::size_t>(r.file_size));
  std::size_t got = 0;
  for (;;) {
    if (got == r.bytes.size()) {
      if (got > max_bytes) return close_and(ReadFault::too_large, "too large:", EFBIG);
      std::uint64_t step = 64 * 1024;
      if (max_bytes - got < step) step = max_bytes - got + 1;
      r.bytes.resize(got + static_cast<std::size_t>(step));
    }
    const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_and(ReadFault::unreadable, "cannot read", errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.bytes.resize(got);
  r.file_size = got;
  return r;
}

}  // namespace qv::files
