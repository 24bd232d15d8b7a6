// brain.bin: loading and safely replacing the neural player's stored weights, and the built-in
// default brain that serves when there is no usable file.
//
// Every failure here is silent by design: a missing or damaged file only means the bots start from
// the built-in brain, and a failed save keeps the previous file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "qv_base/safe_file.h"
#include "qv_brain/brain.h"

namespace qv::neural {

// In the working directory, beside the other per-player files.
inline const std::filesystem::path kBrainFile = "brain.bin";

struct StoredBrain {
  std::optional<Brain> brain;  // none when the file is missing, unreadable or no valid image
  // Something is there that we may not read (permissions, a FIFO): perhaps a trained brain, so
  // it must not be written over. A missing or damaged file is replaced as usual.
  bool present_but_unreadable = false;
};
StoredBrain read_brain_file(const std::filesystem::path& path = kBrainFile);
// The parsed file, or none when it cannot be read or is not a valid image.
std::optional<Brain> load_brain_file(const std::filesystem::path& path = kBrainFile);
// Replaces the file whole (a fresh temporary file, synced, renamed over it), so a crash or a
// second copy of the game saving at once never leaves a truncated brain behind. On failure the
// old file is untouched and the result says why.
files::WriteResult save_brain(const Brain& brain, const std::filesystem::path& path = kBrainFile);

// The weights image built into the program.
const std::vector<std::uint8_t>& builtin_image();
// The built-in brain; Brain::create(1) should the image ever fail to parse.
Brain default_brain();
// Matches the stored brain has learned from: that of the file when it loads, else the built-in's.
std::uint32_t trained_games(const std::filesystem::path& path = kBrainFile);

}  // namespace qv::neural
