// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
// A file that is there but that we cannot use is never replaced: it may be the player's whole
// campaign behind a permission we lack or a slip of an editor, and a new record written over it
// would lose it for good.
#include <fmt/format.h>

#include "qv_data/rpg.h"
#include "qv_math/safe_file.h"

namespace qv::rpg {
namespace {

// Ten short lines; a file far larger than that is not a progression, and is not read whole.
constexpr std::uint64_t kMaxProgressFileBytes = 1u << 20;

}  // namespace

std::optional<Progress> read_progress_file(const std::filesystem::path& path) {
  const files::ReadResult r = files::read_regular(path, kMaxProgressFileBytes);
  if (r.fault == files::ReadFault::missing) return Progress{};
  std::optional<Progress> p;
  if (r) p = parse_progress(r.text());
  if (!p) {
    files::report_unusable_once(
        path, r ? fmt::format("{} holds no campaign progression", path.string()) : r.error);
  }
  return p;
}

bool write_progress_file(const std::filesystem::path& path, const Progress& p) {
  // Looked at again rather than trusted from the last read: the file may have changed since.
  if (!read_progress_file(path)) return false;
  return files::write_atomic(path, save_progress(p)).ok();
}

}  // namespace qv::rpg
