// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
// A file that is there but that we cannot use is never written over: it may be the player's
// whole campaign behind a permission we lack or a slip of an editor. It is moved aside instead,
// and the campaign goes on from a new record; only when it cannot be moved does saving stop.
#include "qv_data/rpg.h"
#include "qv_math/safe_file.h"
#include "qv_math/set_aside.h"

namespace qv::rpg {
namespace {

// Ten short lines; a file far larger than that is not a progression, and is not read whole.
constexpr std::uint64_t kMaxProgressFileBytes = 1u << 20;

}  // namespace

std::optional<Progress> read_progress_file(const std::filesystem::path& path) {
  const files::ReadResult r = files::read_regular(path, kMaxProgressFileBytes);
  ParsedProgress parsed;
  if (r) parsed = parse_progress(r.text());
  if (r.fault == files::ReadFault::missing || parsed.progress) {
    files::forget_stuck(path);
    return parsed.progress.value_or(Progress{});
  }
  if (files::set_aside(path, r, parsed.problem)) return Progress{};
  return std::nullopt;
}

bool write_progress_file(const std::filesystem::path& path, const Progress& p) {
  // Looked at again rather than trusted from the last read: the file may have changed since.
  if (!read_progress_file(path)) return false;
  return files::write_atomic(path, save_progress(p)).ok();
}

}  // namespace qv::rpg
