// Reading and rewriting the "mouse=" line of settings.cfg.
#include "qv_game/play/mouse_setting.h"

#include "qv_game/audio/text_utf8.h"
#include "qv_math/safe_file.h"

namespace qv::play {
namespace {

constexpr std::string_view kKey = "mouse=";
// settings.cfg is a handful of short lines; anything far larger is not a settings file.
constexpr std::uint64_t kMaxSettingsBytes = 1u << 20;

}  // namespace

bool left_click_orders_in(std::string_view text) {
  for (std::string_view line : audio::split_lines(text)) {
    if (line == "mouse=right") return false;
  }
  return true;
}

bool read_left_click_orders(const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxSettingsBytes);
  if (!read || !audio::is_valid_utf8(read.text())) return true;
  return left_click_orders_in(read.text());
}

std::string with_mouse_line(std::string_view text, bool right_click_orders) {
  std::string out;
  for (std::string_view line : audio::split_lines(text)) {
    if (line.starts_with(kKey)) continue;
    out.append(line);
    out.push_back('\n');
  }
  out.append(kKey);
  out.append(right_click_orders ? "right" : "left");
  out.push_back('\n');
  return out;
}

bool write_mouse_setting(bool right_click_orders, const std::filesystem::path& file) {
  const files::ReadResult read = files::read_regular(file, kMaxSettingsBytes);
  // Writing over a file we could not read would lose the other owners' lines.
  if (read.exists_but_unusable()) return false;
  const std::string_view old = read ? read.text() : std::string_view{};
  return files::write_atomic(file, with_mouse_line(old, right_click_orders)).ok();
}

}  // namespace qv::play
