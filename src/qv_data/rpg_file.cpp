// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
// A file that did not read cleanly is never written over: it may be the player's whole campaign
// behind a permission we lack, or a slip of an editor that cost one value in play and would cost
// it for good once saved. The save moves it aside first; only when it cannot be moved does saving
// stop. Reading alone leaves it where it is.
#include "qv_data/rpg.h"
#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"

namespace qv::rpg {
namespace {

// Ten short lines; a file far larger than that is not a progression, and is not read whole.
constexpr std::uint64_t kMaxProgressFileBytes = 1u << 20;

// What the text of a read, if there was one, holds.
ParsedProgress parsed(const files::ReadResult& read) {
  return read ? parse_progress(read.text()) : ParsedProgress{};
}

}  // namespace

ProgressFile read_progress_file(const std::filesystem::path& path) {
  const files::ReadResult read = files::read_regular(path, kMaxProgressFileBytes);
  ParsedProgress found = parsed(read);
  const bool clean = files::read_cleanly(path, read, found.problem);
  return {std::move(found.progress), clean};
}

bool write_progress_file(const std::filesystem::path& path, const Progress& p) {
  // Looked at again rather than trusted from the last read: the file may have changed since, and
  // one set aside by an earlier save is now the clean record that save wrote.
  const files::ReadResult now = files::read_regular(path, kMaxProgressFileBytes);
  if (!files::clear_for_write(path, now, parsed(now).problem)) return false;
  return files::write_atomic(path, save_progress(p)).ok();
}

}  // namespace qv::rpg
