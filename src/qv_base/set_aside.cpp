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

std::filesystem::path kept_name(const std::filesystem::path& file, int n) {
  std::filesystem::path kept = file;
  kept += n == 0 ? std::string(".unusable") : ".unusable." + std::to_string(n);
  return kept;
}

constexpr std::string_view kNoFreeName = "every name for a kept copy is taken";

// The most a kept file is copied of. Every record the game reads whole is far smaller; a larger
// file is no record of the game's and has nothing in it that it reads.
constexpr std::uint64_t kCopyBytes = 1u << 20;

// How a file came to lie under a kept name as well, or instead of its own.
enum class KeptAs : std::uint8_t {
  second_name,  // a hard link: the same file under both names
  copy,         // a copy of its bytes, made and synced where the file system has no second names
  found,        // a copy of the same bytes that was there already (a try before this one made it
                // and could not drop it again): the file is kept once, not once per try
  moved,        // it has only the kept name now: a folder, or far too large a file to copy
};

struct Kept {
  std::filesystem::path kept;  // empty when it could not be kept
  KeptAs as = KeptAs::second_name;
  std::string error;
};

// Whether `kept` holds what `file` holds: the same file under a second name, or a regular file
// of the same bytes.
bool holds_the_same(const std::filesystem::path& kept, const std::filesystem::path& file) {
  struct stat k {}, f {};
  if (::lstat(kept.c_str(), &k) != 0 || ::stat(file.c_str(), &f) != 0) return false;
  if (!S_ISREG(k.st_mode) || !S_ISREG(f.st_mode)) return false;
  if (k.st_dev == f.st_dev && k.st_ino == f.st_ino) return true;
  if (k.st_size != f.st_size || static_cast<std::uint64_t>(f.st_size) > kCopyBytes) return false;
  const ReadResult a = read_regular(kept, kCopyBytes);
  const ReadResult b = read_regular(file, kCopyBytes);
  return a && b && a.bytes == b.bytes;
}

bool copied_not_moved(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) <= kCopyBytes;
}

// The file under the first free kept name as well as its own, so that a write that then fails
// to replace it leaves it where it was: a second name, or, on a file system without them (FAT), a
// copy of its bytes. Only what cannot be copied, a folder, a file far too large to be a record or
// one the game could not read (`readable` false), is moved there instead. A kept name that holds
// the same bytes already is taken as it is.
Kept keep_aside(const std::filesystem::path& file, bool readable) {
  for (int n = 0; n < kKeptNames; ++n) {
    const std::filesystem::path kept = kept_name(file, n);
    if (holds_the_same(kept, file)) return {kept, KeptAs::found, {}};
    int err = link_file(file, kept);
    if (err == 0) return {kept, KeptAs::second_name, {}};
    if (err == EPERM || err == EMLINK || err == EOPNOTSUPP || err == ENOSYS) {
      if (readable && copied_not_moved(file)) {
        err = copy_file(file, kept, kCopyBytes);
        if (err == 0) return {kept, KeptAs::copy, {}};
      } else {
        err = rename_file(file, kept, false);
        if (err == 0) return {kept, KeptAs::moved, {}};
      }
    }
    if (err != EEXIST) return {{}, KeptAs::second_name, std::strerror(err)};
  }
  return {{}, KeptAs::second_name, std::string(kNoFreeName)};
}

// What is wrong with a file that did not read cleanly, as a clause for standard error.
std::string what_is_wrong(const Reading& reading) {
  return reading.failed() ? "it cannot be read (" + reading.problem + ")" : reading.problem;
}

// Why a file could not be kept aside, as a write that did not go ahead says it.
WriteResult not_moved_aside(const std::filesystem::path& file, const std::string& why) {
  const std::string reason = why.empty() ? std::string{} : " (" + why + ")";
  return {file.filename().string() + " could not be moved aside" + reason};
}

// What the game goes on from while a file that did not read cleanly stays as it is.
std::string_view goes_on_from(const Reading& reading) {
  return reading.kind == ReadingKind::damaged ? "its other values" : "the defaults";
}

// A file that did not read cleanly and could not be kept aside: remembered, said once.
void note_stuck(const std::filesystem::path& file, const Reading& reading, std::string why) {
  SetAside entry{key_of(file), reading.kind, reading.problem, {}, std::move(why), reading.lasting};
  if (reading.failed() && entry.move_error.empty()) {
    const char* how =
        reading.lasting ? ": the game may not read it (" : ": it cannot be read just now (";
    report_unusable_once(file, file.string() + how + reading.problem + ")");
  } else {
    report_unusable_once(file,
                         file.string() + ": " + what_is_wrong(reading) +
                             "; it cannot be moved aside: " + entry.move_error,
                         goes_on_from(reading));
  }
  remember(std::move(entry));
}

// A file that did not read cleanly, kept as `kept`: by the write that replaced it, or moved
// there by one that could neither replace it nor move it back.
void note_kept(const std::filesystem::path& file, const Reading& reading,
               const std::filesystem::path& kept, bool replaced) {
  std::fprintf(stderr, "%s: %s; kept as %s, %s\n", file.c_str(), what_is_wrong(reading).c_str(),
               kept.c_str(),
               replaced ? "and a new one is started" : "and no new one is written yet");
  forget_stuck_notes(file, false);  // it moved: nothing is stuck there any more
  remember({key_of(file), reading.kind, reading.problem, key_of(kept), {}});
}

// A write that could not replace the file left a copy of it beside it (one it made, or a second
// name it could not drop): the file is where it was, and the next try takes that copy as it is.
void note_left_copy(const std::filesystem::path& file, const Reading& reading,
                    const std::filesystem::path& kept) {
  std::fprintf(stderr,
               "%s: %s; it stays as it is until a new one can be written, and a copy of it is "
               "left as %s\n",
               file.c_str(), what_is_wrong(reading).c_str(), kept.c_str());
}

// After the write that was to replace the file failed: a second name goes again and a moved file
// goes back, so the file is where it was. A copy stays for the next try, which takes it as it is:
// a drive that keeps refusing the rename would otherwise have the whole file copied, synced and
// removed again a few times a second for as long as it refuses. What stays is said once. Where
// the file lies when it could not go back to its own name; empty when it is there.
std::filesystem::path after_failed_replace(const Kept& k, const std::filesystem::path& file,
                                           const Reading& now) {
  switch (k.as) {
    case KeptAs::found: return {};  // as the try that made it left it
    case KeptAs::copy: note_left_copy(file, now, k.kept); return {};
    case KeptAs::second_name:
      if (remove_file(k.kept) != 0) note_left_copy(file, now, k.kept);
      return {};
    case KeptAs::moved:
      if (rename_file(k.kept, file, false) == 0) return {};
      // Only a file that had to move can be left away from its place, where the kept name says.
      note_kept(file, now, k.kept, false);
      return k.kept;
  }
  return {};
}

}  // namespace

MovedAside move_aside(const std::filesystem::path& file) {
  for (int n = 0; n < kKeptNames; ++n) {
    const std::filesystem::path kept = kept_name(file, n);
    const int err = rename_file(file, kept, false);
    if (err == 0) return {kept, {}};
    if (err != EEXIST) return {{}, std::strerror(err)};
  }
  return {{}, std::string(kNoFreeName)};
}

Reading reading_of(const ReadResult& read, std::string_view content_problem, bool rest_counts) {
  if (read.fault == ReadFault::missing) return {};
  if (read.ok()) {
    if (content_problem.empty()) return {};
    return {rest_counts ? ReadingKind::damaged : ReadingKind::unusable,
            std::string(content_problem)};
  }
  if (!fault_of_the_file(read)) {
    const bool lasting = read.system_error == EACCES || read.system_error == EPERM;
    return {ReadingKind::failed, std::strerror(read.system_error), lasting};
  }
  return {ReadingKind::unusable, problem_of(read)};
}

void note_reading(const std::filesystem::path& file, const Reading& reading) {
  if (reading.clean()) {
    forget_stuck_notes(file, false);
  } else if (!reading.failed()) {
    forget_stuck_notes(file, true);
  }
}

namespace {

// The new bytes beside the file, then the file kept aside unless it read cleanly, then the new
// file in its place; what the write did with the old file is noted.
Replaced replace(const std::filesystem::path& file, std::string_view bytes, const Reading& now) {
  StagedFile staged(file, std::span{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size()});
  if (!staged.error().empty()) return {staged.result(), {}};
  if (now.clean()) return {staged.commit(), {}};
  const Kept kept = keep_aside(file, !now.failed());
  if (kept.kept.empty()) {
    note_stuck(file, now, kept.error);
    return {not_moved_aside(file, kept.error), {}};
  }
  WriteResult replaced = staged.commit();
  if (!replaced) return {std::move(replaced), after_failed_replace(kept, file, now)};
  note_kept(file, now, kept.kept, true);
  return {std::move(replaced), kept.kept};
}

}  // namespace

WriteResult write_replacing(const std::filesystem::path& file, std::string_view bytes,
                            const Reading& now) {
  note_reading(file, now);
  if (now.failed()) {
    note_stuck(file, now, {});
    return refused_write(file, now);
  }
  return replace(file, bytes, now).written;
}

Replaced write_keeping_aside(const std::filesystem::path& file, std::string_view bytes,
                             const Reading& now) {
  note_reading(file, now);
  return replace(file, bytes, now);
}

WriteResult refused_write(const std::filesystem::path& file, const Reading& now) {
  const std::string name = file.filename().string();
  if (now.failed()) return {name + " could not be read (" + now.problem + ")"};
  // Not clean, and write_replacing could not keep it aside: the run's note of it says why.
  std::string why;
  {
    Table& t = table();
    const std::filesystem::path key = key_of(file);
    const std::lock_guard lock(t.mutex);
    for (const SetAside& e : t.entries) {
      if (e.file == key && e.kept.empty() && !e.move_error.empty()) why = e.move_error;
    }
  }
  return not_moved_aside(file, why);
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
