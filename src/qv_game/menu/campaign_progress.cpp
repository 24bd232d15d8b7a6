// Reading and raising the campaign unlock number in campaign.cfg.
#include "qv_game/menu/campaign_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "qv_math/parse_number.h"
#include "qv_math/safe_file.h"
#include "qv_math/text.h"

namespace qv::menu {
namespace {

constexpr std::string_view kKey = "unlocked";
// A few short lines; anything larger is not ours.
constexpr std::uint64_t kMaxBytes = 4096;

// The stored number, 0 for a missing file, or none (with the reason) for a file we cannot use.
std::optional<std::uint64_t> stored_progress(const std::filesystem::path& file,
                                             std::string& problem) {
  const files::ReadResult read = files::read_regular(file, kMaxBytes);
  if (read.fault == files::ReadFault::missing) return 0;
  if (!read) {
    problem = read.error;
    return std::nullopt;
  }
  const std::optional<std::uint64_t> n = campaign_progress_in(read.text());
  if (!n) problem = fmt::format("{} holds no \"{}=\" number", file.string(), kKey);
  return n;
}

}  // namespace

std::optional<std::uint64_t> campaign_progress_in(std::string_view text) {
  text = without_bom(text);
  if (!is_valid_utf8(text)) return std::nullopt;
  std::optional<std::uint64_t> best;
  for (const std::string_view line : split_lines(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim_space(line.substr(0, eq)) != kKey) continue;
    if (const auto n = parse_uint(trim_space(line.substr(eq + 1)))) best = std::max(best.value_or(0), *n);
  }
  if (!best && trim_space(text).empty()) return 0;
  return best;
}

std::uint64_t read_campaign_progress(const std::filesystem::path& file) {
  std::string problem;
  const std::optional<std::uint64_t> n = stored_progress(file, problem);
  if (!n) files::report_unusable_once(file, problem);
  return n.value_or(0);
}

bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file) {
  std::string problem;
  const std::optional<std::uint64_t> stored = stored_progress(file, problem);
  if (!stored) {
    files::report_unusable_once(file, problem);
    return false;
  }
  if (n <= *stored) return true;
  return files::write_atomic(file, fmt::format("{}={}\n", kKey, n)).ok();
}

}  // namespace qv::menu
