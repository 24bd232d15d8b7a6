// settings.cfg, the one small key=value file that several modules share: each module owns a few
// keys and rewrites only its own lines, keeping everyone else's byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "qv_base/safe_file.h"

namespace qv::files {

inline constexpr const char* kSettingsFile = "settings.cfg";

// settings.cfg is a handful of short lines; anything far larger is not a settings file.
inline constexpr std::uint64_t kMaxSettingsBytes = 1u << 20;

// The whole file, when it is a regular file of sane size; nothing otherwise.
std::optional<std::string> read_settings_text(const std::filesystem::path& file);

// The text with every line that starts with one of `owned` dropped, the others kept in order, and
// `new_lines` appended; every line ends with a line feed.
std::string with_owned_lines(std::string_view text, std::initializer_list<std::string_view> owned,
                             std::initializer_list<std::string_view> new_lines);

// Rewrites the file that way, replacing it in one step. Fails, saying why, when it could not be
// written; a file that exists but cannot be read is left alone, since writing over it would lose
// the other owners' lines.
WriteResult rewrite_settings(const std::filesystem::path& file,
                      std::initializer_list<std::string_view> owned,
                      std::initializer_list<std::string_view> new_lines);

}  // namespace qv::files
