// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
// A file that did not read cleanly is never written over: it may be a slip of an editor that cost
// one value in play and would cost it for good once saved. The save keeps it aside as the new
// record takes its place, once the new record is written and synced; a save that fails on the
// way leaves it where it was, so the next try reads its values again. Only when it cannot be
// kept aside does saving stop. Reading alone leaves it where it is. A reading the system failed
// (out of descriptors, a failing disk, a permission we lack) gave a new record, not the player's:
// nothing is saved from it, or the next save would find the file readable again and replace the
// player's whole record with that new one.
#include "qv_data/rpg.h"
#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"

namespace qv::rpg {
namespace {

// Ten short lines; a file far larger than that is not a progression, and is not read whole.
constexpr std::uint64_t kMaxProgressFileBytes = 1u << 20;

ProgressFile read_at(const std::filesystem::path& path) {
  const files::ReadResult read = files::read_regular(path, kMaxProgressFileBytes);
  ParsedProgress parsed = read ? parse_progress(read.text()) : ParsedProgress{};
  return {std::move(parsed.progress), files::reading_of(read, parsed.problem, parsed.rest_counts),
          read.fault != files::ReadFault::missing};
}

// Writes the record in place of the file as the reading `now` found it.
files::WriteResult write_over(const std::filesystem::path& path, ProgressFile& record,
                              const files::Reading& now) {
  files::WriteResult written = files::write_replacing(path, save_progress(record.progress), now);
  if (written) record.reading = {};
  return written;
}

}  // namespace

ProgressFile read_progress_file(const std::filesystem::path& path) {
  ProgressFile found = read_at(path);
  files::note_reading(path, found.reading);
  return found;
}

files::WriteResult write_progress_file(const std::filesystem::path& path, ProgressFile& record) {
  if (record.reading.failed()) return files::refused_write(path, record.reading);
  // Looked at again rather than trusted from the last read: the file may have changed since, and
  // one set aside by an earlier save is now the clean record that save wrote.
  const ProgressFile now = read_at(path);
  if (!record.reading.clean() && now.reading.clean() && now.present) {
    return {path.filename().string() + " changed since it was read"};
  }
  return write_over(path, record, now.reading);
}

files::WriteResult write_progress_file_as_read(const std::filesystem::path& path,
                                               ProgressFile& record) {
  if (record.reading.failed()) return files::refused_write(path, record.reading);
  const files::Reading now = record.reading;
  return write_over(path, record, now);
}

}  // namespace qv::rpg
