// Reading requisition.cfg and replacing it whole, through a temporary file beside it.
//
// The screens save after every purchase and toggle; writing in place would leave a truncated
// record if the game died mid-write. A rename within one folder replaces the target in one step.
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
  if (!r) return std::nullopt;
  return load_progress(r.text());
}

bool write_progress_file(const std::filesystem::path& path, const Progress& p) {
  return files::write_atomic(path, save_progress(p)).ok();
}

}  // namespace qv::rpg
