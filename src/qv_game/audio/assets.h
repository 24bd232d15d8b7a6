// The assets folder: where the game's sound files and speech model live.
//
// The game runs from an installed folder (assets beside the executable), from a build tree
// (assets a few folders above it) and from the project folder (assets in the working directory).
#pragma once

#include <filesystem>
#include <optional>

namespace qv::audio {

// The first of <exe folder>/assets, <exe folder>/../assets, /../../assets, /../../../assets
// and <working directory>/assets that holds a folder named audio. The ".." steps are kept as
// written, not resolved. Nothing when none does; nothing is printed.
std::optional<std::filesystem::path> find_assets_dir();

// The same search from a given executable path and working directory; either may be unknown.
std::optional<std::filesystem::path> find_assets_dir_from(
    const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir);

}  // namespace qv::audio
