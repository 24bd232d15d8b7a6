// Reading and rewriting the "volumes=" line of settings.cfg.
#include "qv_game/audio/volume.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_math/parse_number.h"
#include "qv_base/safe_file.h"
#include "qv_base/settings_file.h"
#include "qv_base/text.h"

namespace qv::audio {
namespace {

constexpr std::string_view kKey = "volumes=";

// NaN and negative zero read as silence too, so a saved file never says "-0.00".
float clamp_level(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

}  // namespace

Volumes load_volumes(const std::filesystem::path& file) {
  // Lines are bytes: other modules' keys may hold anything, and a stray byte in one of them must
  // not void this line. Only the numbers of our own line are parsed.
  const files::ReadResult r = files::read_regular(file, files::kMaxSettingsBytes);
  if (!r) return Volumes{};
  for (std::string_view line : split_lines(r.text())) {
    if (!line.starts_with(kKey)) continue;
    std::vector<float> numbers;
    std::string_view rest = trim_space(line.substr(kKey.size()));
    for (;;) {
      const std::size_t comma = rest.find(',');
      if (auto n = parse_float(trim_space(rest.substr(0, comma)))) numbers.push_back(*n);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (numbers.size() == 3) {
      return {clamp_level(numbers[0]), clamp_level(numbers[1]), clamp_level(numbers[2])};
    }
  }
  return Volumes{};
}

files::WriteResult save_volumes(const Volumes& v, const std::filesystem::path& file) {
  const std::string line =
      fmt::format("{}{:.2f},{:.2f},{:.2f}", kKey, v.music, v.voices, v.effects);
  // The levels stay in effect for this run either way; the caller says when the next run will
  // not have them.
  return files::rewrite_settings(file, {kKey}, {line});
}

}  // namespace qv::audio
