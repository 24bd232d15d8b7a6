// Reading and raising the campaign unlock number in campaign.cfg.
#include "qv_game/menu/campaign_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "qv_math/parse_number.h"
#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"
#include "qv_base/text.h"

namespace qv::menu {
namespace {

constexpr std::string_view kKey = "unlocked";
// A few short lines; anything larger is not ours.
constexpr std::uint64_t kMaxBytes = 4096;

// What the text of a read, if there was one, holds.
Unlock unlock_of(const files::ReadResult& read) {
  return read ? campaign_progress_in(read.text()) : Unlock{};
}

}  // namespace

Unlock campaign_progress_in(std::string_view text) {
  text = without_bom(text);
  if (!is_valid_utf8(text)) return {0, "it is not text"};
  Unlock u;
  bool found = false;
  for (const std::string_view line : split_lines(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim_space(line.substr(0, eq)) != kKey) continue;
    if (const auto n = parse_uint(trim_space(line.substr(eq + 1)))) {
      u.unlocked = std::max(u.unlocked, *n);
      found = true;
    } else if (u.problem.empty()) {
      u.problem = "its \"unlocked\" line is damaged";
    }
  }
  if (u.problem.empty() && !found && !trim_space(text).empty()) {
    u.problem = "it holds no unlock number";
  }
  return u;
}

std::uint64_t read_campaign_progress(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxBytes);
  const Unlock unlock = unlock_of(read);
  files::read_cleanly(file, read, unlock.problem);  // for its note of a stuck file
  return unlock.unlocked;
}

bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file) {
  // Looked at as it is now, and moved aside only when there is something to write.
  const files::ReadResult now = files::read_regular(file, kMaxBytes);
  const Unlock unlock = unlock_of(now);
  if (n <= unlock.unlocked) return true;
  if (!files::clear_for_write(file, now, unlock.problem)) return false;
  return files::write_atomic(file, fmt::format("{}={}\n", kKey, n)).ok();
}

}  // namespace qv::menu
