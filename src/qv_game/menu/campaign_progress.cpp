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

UnlockFile read_at(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxBytes);
  const Unlock unlock = read ? campaign_progress_in(read.text()) : Unlock{};
  return {unlock.unlocked, files::reading_of(read, unlock.problem, unlock.rest_counts)};
}

}  // namespace

Unlock campaign_progress_in(std::string_view text) {
  text = without_bom(text);
  if (!is_valid_utf8(text)) return {0, "it is not text", false};
  Unlock u;
  bool found = false;
  for (const std::string_view line : split_lines(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim_space(line.substr(0, eq)) != kKey) continue;
    if (const auto n = parse_uint(trim_space(line.substr(eq + 1)))) {
      u.unlocked = std::max(u.unlocked, *n);
      found = true;
    } else if (u.problem.empty()) {
      u.problem = fmt::format("a damaged \"{}\" line (counted for nothing)", kKey);
    }
  }
  if (!found && !u.problem.empty()) {
    u.problem = fmt::format("its \"{}\" line is damaged", kKey);  // nothing else counts
    u.rest_counts = false;
  } else if (!found && !trim_space(text).empty()) {
    u.problem = "it holds no unlock number";
    u.rest_counts = false;
  }
  return u;
}

UnlockFile read_campaign_file(const std::filesystem::path& file) {
  UnlockFile found = read_at(file);
  files::note_reading(file, found.reading);
  return found;
}

std::uint64_t read_campaign_progress(const std::filesystem::path& file) {
  return read_campaign_file(file).unlocked;
}

files::WriteResult raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file) {
  // Looked at as it is now, and kept aside only when there is something to write. A reading the
  // system failed counts as 0, so it always has something to write, and write_replacing leaves
  // the file as it is.
  const UnlockFile now = read_at(file);
  if (n <= now.unlocked) return {};
  return files::write_replacing(file, fmt::format("{}={}\n", kKey, n), now.reading);
}

}  // namespace qv::menu
