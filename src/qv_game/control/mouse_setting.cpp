// Reading and rewriting the "mouse=" line of settings.cfg.
#include "qv_game/control/mouse_setting.h"

#include "qv_base/settings_file.h"
#include "qv_base/text.h"

namespace qv::control {
namespace {

constexpr std::string_view kKey = "mouse=";

// Both results must start with `kKey`, and the right-click one must match the text
// `left_click_orders_in` compares with, or a saved choice would not be read back.
std::string_view mouse_line(bool right_click_orders) {
  return right_click_orders ? "mouse=right" : "mouse=left";
}

}  // namespace

bool left_click_orders_in(std::string_view text) {
  for (std::string_view line : split_lines(text)) {
    // One matching line decides, wherever it stands: "mouse=right" followed by "mouse=left" still
    // gives right-click orders. "mouse=left" itself is not looked for.
    if (line == "mouse=right") return false;
  }
  return true;
}

bool read_left_click_orders(const std::filesystem::path& file) {
  const std::optional<std::string> text = files::read_settings_text(file);
  if (!text || !is_valid_utf8(*text)) return true;
  return left_click_orders_in(*text);
}

std::string with_mouse_line(std::string_view text, bool right_click_orders) {
  return files::with_owned_lines(text, {kKey}, {mouse_line(right_click_orders)});
}

files::WriteResult write_mouse_setting(bool right_click_orders, const std::filesystem::path& file) {
  return files::rewrite_settings(file, {kKey}, {mouse_line(right_click_orders)});
}

}  // namespace qv::control
