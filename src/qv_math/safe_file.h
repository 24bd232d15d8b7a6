// Whole-file reads and writes for everything the game keeps on disk: writes replace the file in
// one step, reads take regular files only and never more than the caller's bound.
//
// The player's folder is not ours alone: another copy of the game may be saving the same file,
// the disk may fill up, and anyone who can write there may have planted a link. So a write goes
// to a temporary file of its own (a fresh name, created exclusively, links never followed),
// reaches the disk, and only then is renamed over the target; readers see the old file or the
// new one, never a mix. Reads check the file's type before opening it for reading, so a FIFO or
// a device in place of a file costs nothing and cannot block.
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
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// Replaces `path` with `bytes`. On any failure the target is as it was and no temporary file is
// left behind. A link at `path` itself is replaced, never written through. The folder must exist.
WriteResult write_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
WriteResult write_atomic(const std::filesystem::path& path, std::string_view bytes);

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
  // Renames the staged file over the target and syncs the folder. Only the first call acts.
  WriteResult commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty once committed or when staging failed
  std::string error_;
};

enum class ReadFault : std::uint8_t {
  none,
  missing,      // nothing there (or a dangling link): the caller's defaults apply
  not_regular,  // a folder, FIFO, socket or device
  too_large,    // larger than the caller's bound
  unreadable,   // exists but could not be opened or read (permissions, I/O error)
};

struct ReadResult {
  std::vector<std::uint8_t> bytes;  // the whole file when fault is none
  ReadFault fault = ReadFault::none;
  std::string error;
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

}  // namespace qv::files
