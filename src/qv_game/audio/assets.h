// The assets folder: where the game's sound files, speech model, portraits and film clips live.
//
// The game runs from an installed folder (assets beside the executable), from a build tree
// (assets a few folders above it) and from the project folder (assets in the working directory).
// Those are the only places searched. A folder recorded when the game was built is not one of
// them: on the player's machine that path may be anyone's to create, and whoever writes there
// would choose the pictures and sounds the game shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::audio {

// The first of <exe folder>/assets, <exe folder>/../assets, /../../assets, /../../../assets
// and <working directory>/assets that holds a folder named audio. The ".." steps are kept as
// written, not resolved. Nothing when none does; nothing is printed.
std::optional<std::filesystem::path> find_assets_dir();

// The same search from a given executable path and working directory; either may be unknown.
std::optional<std::filesystem::path> find_assets_dir_from(
    const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir);

// The folder <candidate>/<name> (portraits, clips) of the first of those candidates where it is
// a folder; nothing when none is.
std::optional<std::filesystem::path> find_asset_folder(std::string_view name);
std::optional<std::filesystem::path> find_asset_folder_from(
    std::string_view name, const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir);

}  // namespace qv::audio
