// The player's three volume levels, kept on the "volumes=" line of settings.cfg.
#pragma once

#include <filesystem>

#include "qv_base/settings_file.h"

namespace qv {

// Each level in 0..1.
struct Volumes {
  float music = 0.7f;
  float voices = 1.0f;
  float effects = 0.85f;
};

namespace audio {

// The first "volumes=" line that holds exactly three numbers, each clamped into 0..1; the
// defaults when the file, the line or valid numbers are missing. Never fails.
Volumes load_volumes(const std::filesystem::path& file = files::kSettingsFile);

// Rewrites the file with the levels as "volumes=" and two decimals each, at the end, keeping
// every other line in order. On failure the levels stay in effect in the game, and the result
// says why the next run will not have them.
files::WriteResult save_volumes(const Volumes& volumes,
                                const std::filesystem::path& file = files::kSettingsFile);

}  // namespace audio
}  // namespace qv
