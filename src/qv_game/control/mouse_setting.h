// The player's mouse mode: the "mouse=" line of settings.cfg, which the sound system ("volumes=")
// and the lobby ("name=", "server=") share. Each owner rewrites only its own line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "qv_base/settings_file.h"

namespace qv::control {

// False (right-click orders) only when some line is exactly "mouse=right": no trimming, no case
// folding; a "\r" before a line feed is not part of the line.
bool left_click_orders_in(std::string_view settings_text);
// Whether the file selects left-click orders; true when it cannot be read or is not UTF-8.
bool read_left_click_orders(const std::filesystem::path& file = files::kSettingsFile);

// The file's text with every "mouse=" line dropped, the others kept byte for byte in order, and
// the new "mouse=right" or "mouse=left" line at the end; every line ends with a line feed.
std::string with_mouse_line(std::string_view settings_text, bool right_click_orders);
// Rewrites the file that way, replacing it in one step; fails, saying why, when it could not be
// written (the mode still holds for this run). A file that exists but cannot be read is left
// alone.
files::WriteResult write_mouse_setting(bool right_click_orders,
                                       const std::filesystem::path& file = files::kSettingsFile);

}  // namespace qv::control
