// Reading and raising the campaign unlock number in campaign.cfg.
#include "qv_game/menu/campaign_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "qv_math/parse_number.h"
#include "qv_math/safe_file.h"
#include "qv_math/set_aside.h"
#include "qv_math/text.h"

namespace qv::menu {
namespace {

constexpr std::string_view kKey = "unlocked";
// A few short lines; anything larger is not ours.
constexpr std::uint64_t kMaxBytes = 4096;

struct Unlock {
  std::optional<std::uint64_t> n;
  std::string_view problem;  // when there is no number, in the player's words
};

Unlock unlock_in(std::string_view text) {
  text = without_bom(text);
  if (!is_valid_utf8(text)) return {std::nullopt, "it is not text"};
  std::optional<std::uint64_t> best;
  for (const std::string_view line : split_lines(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim_space(line.substr(0, eq)) != kKey) continue;
    // A damaged number may be the player's real one: another line must not stand in for it.
    const auto n = parse_uint(trim_space(line.substr(eq + 1)));
    if (!n) return {std::nullopt, "its \"unlocked\" line is damaged"};
    best = std::max(best.value_or(0), *n);
  }
  if (!best && trim_space(text).empty()) return {0, {}};
  if (!best) return {std::nullopt, "it holds no unlock number"};
  return {best, {}};
}

// The stored number: 0 for a missing file, and 0 for one we cannot use once it is moved aside;
// none while such a file has to stay where it is.
std::optional<std::uint64_t> stored_progress(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxBytes);
  Unlock unlock;
  if (read) unlock = unlock_in(read.text());
  if (read.fault == files::ReadFault::missing || unlock.n) {
    files::forget_stuck(file);
    return unlock.n.value_or(0);
  }
  if (files::set_aside(file, read, unlock.problem)) return 0;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> campaign_progress_in(std::string_view text) {
  return unlock_in(text).n;
}

std::uint64_t read_campaign_progress(const std::filesystem::path& file) {
  return stored_progress(file).value_or(0);
}

bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file) {
  const std::optional<std::uint64_t> stored = stored_progress(file);
  if (!stored) return false;
  if (n <= *stored) return true;
  return files::write_atomic(file, fmt::format("{}={}\n", kKey, n)).ok();
}

}  // namespace qv::menu
