// Whole-file reads and writes for everything the game keeps on disk: writes replace the file in
// one step, reads take regular files only and never more than the caller's bound.
//
// The player's folder is not ours alone: another copy of the game may be saving the same file,
// the disk may fill up, and anyone who can write there may have planted a link. So a write goes
// to a temporary file of its own (a fresh name, created exclusively, links never followed),
// reaches the disk, and only then is renamed over the target; readers see the old file or the
// new one, never a mix. Reads check the file's type before opening it for reading, so a FIFO or
// a device in place of a file costs nothing and cannot block.
//
// A write killed half-way leaves its temporary file behind; a later write into the same folder
// removes such leftovers of ours once they are a minute old (no live write pauses that long
// between two of its steps), and never touches a name of any other shape. The folder is looked
// through at the first write into it and then at most once a minute: a file tried again a few
// times a second does not list its folder every time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::files {

// Empty `error` means success; otherwise it says what failed, for a message or a log.
struct WriteResult {
  std::string error;
  int system_error = 0;  // the errno behind a failure; 0 for one the system did not report
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
  // Why it failed, for the player: the system's own words ("No space left on device") when it
  // gave a reason, else `error`. Empty on success.
  std::string reason() const;
};

// What a failed write of `file` means, for the player, as a clause with the file's name:
// "requisition.cfg could not be written (No space left on device)". A result without a reason of
// the system's (a writer that refused to write, and said why in the player's words) is given as
// it is. Empty on success.
std::string why_not_written(const std::filesystem::path& file, const WriteResult& result);

// Replaces `path` with `bytes`. On any failure the target is as it was and no temporary file is
// left behind. A link at `path` itself is replaced, never written through. The folder must exist.
WriteResult write_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
WriteResult write_atomic(const std::filesystem::path& path, std::string_view bytes);

// For a file the player names on a command line (a screenshot, an exported list, a trained
// brain): empty when nothing is at `path` or a regular file is (links followed), otherwise why
// the path is refused. A folder, device, FIFO or socket there is not ours to replace.
WriteResult check_output_target(const std::filesystem::path& path);
// check_output_target, then write_atomic.
WriteResult write_output(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
WriteResult write_output(const std::filesystem::path& path, std::string_view bytes);

// Gives `from` the name `to` in one step: with `replace`, over whatever file holds that name;
// without, only while nothing does (EEXIST otherwise; a file system without that guarantee gets
// a second name that only a free name takes, then loses the first). 0, or the errno of the
// failure, when both names are as they were.
int rename_file(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);
// Gives the file at `from` the second name `to`, only while nothing holds that name (a hard
// link): 0, or the errno of the failure (EEXIST; EPERM where the file system has no second names,
// as FAT has none).
int link_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the name `path` (a file, or one name of a file that has two): 0, or the errno.
int remove_file(const std::filesystem::path& path);
// Makes `to`, where nothing may be, a copy of the regular file `from` of at most `max_bytes` (with
// its permissions), written whole and synced to the disk before it returns: 0, or the errno of
// the failure (EEXIST when `to` was taken, EFBIG for a larger file), and then no `to` is left.
int copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
              std::uint64_t max_bytes);

// Under a file-size limit the kernel kills a process that writes past it; with the signal ignored
// the write fails with EFBIG instead, and the caller keeps the old file and says so. Every
// program that writes files calls this first.
void ignore_file_size_signal();

// The first half of write_atomic, for a caller with more to do before the new file takes the
// target's place (the replay list shifts its older files first): the bytes, complete and synced,
// under a temporary name beside `target`. Dropping it uncommitted removes the temporary.
class StagedFile {
 public:
  StagedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Empty when the bytes are staged.
  const std::string& error() const { return error_; }
  // The staging's failure, or success, as a write's result.
  WriteResult result() const { return {error_, system_error_}; }
  // Renames the staged file over the target and syncs the folder. Only the first call acts.
  WriteResult commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty once committed or when staging failed
  std::string error_;
  int system_error_ = 0;
};

enum class ReadFault : std::uint8_t {
  none,
  missing,      // nothing there (or a dangling link): the caller's defaults apply
  not_regular,  // a folder, FIFO, socket or device
  too_large,    // larger than the caller's bound
  unreadable,   // exists but could not be opened or read (permissions, I/O error)
};

struct ReadResult {
  std::vector<std::uint8_t> bytes;  // the whole file when fault is none (its head for read_head)
  std::uint64_t file_size = 0;      // the whole file's size when fault is none
  ReadFault fault = ReadFault::none;
  std::string error;
  int system_error = 0;  // the errno behind a fault, for a caller that must tell causes apart
  bool ok() const { return fault == ReadFault::none; }
  explicit operator bool() const { return ok(); }
  // Something is at the path, but we could not use it: a writer that merges its lines into the
  // file (settings.cfg) must not write over it.
  bool exists_but_unusable() const { return fault != ReadFault::none && fault != ReadFault::missing; }
  // Something is at the path that we could not read: the player's file, which we do not know and
  // so must not write over (a file we could read but found too large or damaged is another case).
  bool present_but_unreadable() const {
    return fault == ReadFault::unreadable || fault == ReadFault::not_regular;
  }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// The whole of `path`, following links, if it is a regular file of at most `max_bytes`.
ReadResult read_regular(const std::filesystem::path& path, std::uint64_t max_bytes);
// The same checks, but only the first `head_bytes` are read (fewer when the file is shorter): for
// a list that shows what a file begins with, whatever its length.
ReadResult read_head(const std::filesystem::path& path, std::uint64_t max_bytes,
                     std::size_t head_bytes);

namespace testing {
// Makes the next `count` reads of `path` (read_regular, read_head) fail as the system fails a read
// for a passing reason, with errno `error` (EMFILE, EIO, ...), once the path is found to hold a
// regular file. A test can then try what a caller does when a read fails and the next one works,
// within one call of the caller. Paths are compared as written, made lexically normal. Not for
// the game itself.
void fail_next_reads(const std::filesystem::path& path, unsigned count, int error);
// The same for writes: the next `count` writes to `path` (write_atomic, write_output, StagedFile,
// copy_file) fail as the system fails to create their temporary file or the copy, with errno
// `error` (ENOSPC, EMFILE, EIO, ...), and the file stays as it was.
void fail_next_writes(const std::filesystem::path& path, unsigned count, int error);
// The same a step later: the temporary file or the copy is written whole, then the system refuses
// to sync it to the disk (EIO, ENOSPC, EDQUOT, as a full or failing disk does). The failure is
// the answer to the real sync, made all the same: a write that never syncs never fails this way.
void fail_next_syncs(const std::filesystem::path& path, unsigned count, int error);
// The next `count` renames that take `path` away or put a file in its place (rename_file, a
// staged file's commit, a file moved aside) fail with errno `error`, both names as they were.
void fail_next_renames(const std::filesystem::path& path, unsigned count, int error);
// The same for the renames that put a file in `path`'s place only: the new file's rename in, a
// file moved back.
void fail_next_renames_onto(const std::filesystem::path& path, unsigned count, int error);
// The next `count` second names given to the file at `path` (link_file) fail with errno `error`:
// EPERM for a file system that has none, as FAT.
void fail_next_links(const std::filesystem::path& path, unsigned count, int error);
// The next `count` removals of the name `path` (remove_file) fail with errno `error`.
void fail_next_removes(const std::filesystem::path& path, unsigned count, int error);
// Moves the clock by which folders are looked through for leftovers of killed writes `seconds`
// on, for every folder of the process, as if that long had passed since each one's last look.
void pass_sweep_time(unsigned seconds);
}  // namespace testing

// Says on standard error, once per path for the whole run, that the file there cannot be used as
// it is (`problem`), what the game goes on from instead ("the defaults", or "its other values" of
// a file only some values of which did not read), and that the file is left as it is.
void report_unusable_once(const std::filesystem::path& path, std::string_view problem,
                          std::string_view goes_on_from = "the defaults");

}  // namespace qv::files
