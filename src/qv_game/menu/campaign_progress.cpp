// Reading and raising the campaign unlock number in campaign.cfg.
#include "qv_game/menu/campaign_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "qv_math/safe_file.h"
#include "qv_math/text.h"

namespace qv::menu {
namespace {

constexpr std::string_view kKey = "unlocked=";
// One short line; anything larger is not ours.
constexpr std::uint64_t kMaxBytes = 4096;

}  // namespace

std::uint64_t campaign_progress_in(std::string_view text) {
  if (!is_valid_utf8(text)) return 0;
  std::string_view rest = trim_space(text);
  if (!rest.starts_with(kKey)) return 0;
  rest.remove_prefix(kKey.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // from_chars alone would take a leading "-" and stop quietly at the first stray character.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), digit)) return 0;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec != std::errc{} || end != rest.data() + rest.size()) return 0;
  return n;
}

std::uint64_t read_campaign_progress(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxBytes);
  return read ? campaign_progress_in(read.text()) : 0;
}

bool raise_campaign_progress(std::uint64_t n, const std::filesystem::path& file) {
  if (n <= read_campaign_progress(file)) return true;
  return files::write_atomic(file, fmt::format("{}{}\n", kKey, n)).ok();
}

}  // namespace qv::menu
