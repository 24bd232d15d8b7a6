// Moving unusable player files aside, and the run's record of what was moved.
#include "qv_base/set_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

namespace qv::files {
namespace {

// More kept files than this beside one file means something keeps breaking it; moving yet another
// aside would not help the player.
constexpr int kKeptNames = 1000;

// 0, or the errno of the failure. EEXIST when `to` is taken.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without the flag: a second name, which link only takes when it is free, and
  // then the first name dropped.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int unlink_err = errno;
    ::unlink(to.c_str());
    return unlink_err;
  }
  if (errno != EPERM) return errno;
  // A folder has no second name. rename could only replace an empty folder, which holds nothing
  // to lose, so looking first is enough.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Whether the read failed because of the file itself, so that moving it aside helps; the other
// faults are the system's (memory, descriptors, a failing disk) and may be gone at the next read.
// A file this process may not open (EACCES, EPERM: no read permission, another user's file) is
// there and holds what it holds, the player's record most likely: it is a failed reading, kept
// where it is and never written over, not a file to set aside and start afresh from.
bool fault_of_the_file(const ReadResult& read) {
  switch (read.fault) {
    case ReadFault::none:
    case ReadFault::not_regular:
    case ReadFault::too_large: return true;
    case ReadFault::unreadable: return read.system_error == ELOOP;
    case ReadFault::missing: return false;
  }
  return false;
}

// What is wrong with a file a read could not take whole, in the player's words.
std::string problem_of(const ReadResult& read) {
  switch (read.fault) {
    case ReadFault::not_regular: return "it is not a file";
    case ReadFault::too_large: return "it is far too large";
    case ReadFault::none:
    case ReadFault::unreadable:
    case ReadFault::missing: break;
  }
  return std::string("it cannot be read (") + std::strerror(read.system_error) + ")";
}

// Files are told apart by their absolute, normalised path, so that "campaign.cfg" and
// "./campaign.cfg" are one file and a folder matches whichever way it was named.
std::filesystem::path key_of(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path key = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) key = path;
  key = key.lexically_normal();
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();
  return key;
}

struct Table {
  std::mutex mutex;
  std::vector<SetAside> entries;
};

Table& table() {
  static Table t;
  return t;
}

// Replaces what was noted of the same file in the same state, keeping its place in the order: a
// file stuck now may have been moved aside earlier in the run, and both are worth telling.
void remember(SetAside entry) {
  Table& t = table();
  const std::lock_guard lock(t.mutex);
  for (SetAside& e : t.entries) {
    if (e.file == entry.file && e.kept.empty() == entry.kept.empty()) {
      e = std::move(entry);
      return;
    }
  }
  t.entries.push_back(std::move(entry));
}

// Drops the notes that `file` is stuck, or only those of a failed reading.
void forget_stuck_notes(const std::filesystem::path& file, bool failed_only) {
  Table& t = table();
  const std::filesystem::path key = key_of(file);
  const std::lock_guard lock(t.mutex);
  std::erase_if(t.entries, [&](const SetAside& e) {
    return e.file == key && e.kept.empty() && (!failed_only || e.kind == ReadingKind::failed);
  });
}

}  // namespace

MovedAside move_aside(const std::filesystem::path& file) {
  for (int n = 0; n < kKeptNames; ++n) {
    std::filesystem::path kept = file;
    kept += n == 0 ? std::string(".unusable") : ".unusable." + std::to_string(n);
    const int err = rename_without_replacing(file, kept);
    if (err == 0) return {kept, {}};
    if (err != EEXIST) return {{}, std::strerror(err)};
  }
  return {{}, "every name for a kept copy is taken"};
}

Reading reading_of(const ReadResult& read, std::string_view content_problem, bool rest_counts) {
  if (read.fault == ReadFault::missing) return {};
  if (read.ok()) {
    if (content_problem.empty()) return {};
    return {rest_counts ? ReadingKind::damaged : ReadingKind::unusable,
            std::string(content_problem)};
  }
  if (!fault_of_the_file(read)) return {ReadingKind::failed, std::strerror(read.system_error)};
  return {ReadingKind::unusable, problem_of(read)};
}

bool set_aside(const std::filesystem::path& file, const Reading& reading) {
  SetAside entry{key_of(file), reading.kind, reading.problem, {}, {}};
  if (reading.failed()) {
    report_unusable_once(file, file.string() + ": it cannot be read just now (" +
                                   reading.problem + ")");
    remember(std::move(entry));
    return false;
  }
  MovedAside moved = move_aside(file);
  if (moved.kept.empty()) {
    entry.move_error = std::move(moved.error);
    report_unusable_once(file, file.string() + ": " + entry.problem +
                                   "; it cannot be moved aside: " + entry.move_error);
    remember(std::move(entry));
    return false;
  }
  std::fprintf(stderr, "%s: %s; kept as %s, and a new one is started\n", file.c_str(),
               entry.problem.c_str(), moved.kept.c_str());
  entry.kept = key_of(moved.kept);
  forget_stuck_notes(file, false);  // it moved: nothing is stuck there any more
  remember(std::move(entry));
  return true;
}

void note_reading(const std::filesystem::path& file, const Reading& reading) {
  if (reading.clean()) {
    forget_stuck_notes(file, false);
  } else if (!reading.failed()) {
    forget_stuck_notes(file, true);
  }
}

bool clear_for_write(const std::filesystem::path& file, const Reading& now) {
  note_reading(file, now);
  return now.clean() || set_aside(file, now);
}

WriteResult refused_write(const std::filesystem::path& file, const Reading& now) {
  const std::string name = file.filename().string();
  if (now.failed()) return {name + " could not be read (" + now.problem + ")"};
  // Not clean, and set_aside could not move it: the run's note of it says why.
  std::string why;
  {
    Table& t = table();
    const std::filesystem::path key = key_of(file);
    const std::lock_guard lock(t.mutex);
    for (const SetAside& e : t.entries) {
      if (e.file == key && e.kept.empty() && !e.move_error.empty()) why = " (" + e.move_error + ")";
    }
  }
  return {name + " could not be moved aside" + why};
}

std::vector<SetAside> set_aside_in(const std::filesystem::path& folder) {
  Table& t = table();
  const std::filesystem::path key = key_of(folder);
  const std::lock_guard lock(t.mutex);
  std::vector<SetAside> found;
  for (const SetAside& e : t.entries) {
    if (e.file.parent_path() == key) found.push_back(e);
  }
  return found;
}

}  // namespace qv::files
