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
  // Something is at the path, but we could not use it; such a file must not be written over.
  bool exists_but_unusable() const { return fault != ReadFault::none && fault != ReadFault::missing; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// The whole of `path`, following links, if it is a regular file of at most `max_bytes`.
ReadResult read_regular(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace qv::files
