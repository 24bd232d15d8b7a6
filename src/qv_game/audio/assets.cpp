// The assets folder search.
#include "qv_game/audio/assets.h"

#include <system_error>
#include <utility>
#include <vector>

namespace qv::audio {
namespace {

// Finds asset folders by listing candidate paths, nearest to the executable first and the working
// directory last, and returning the first that is a folder. The public searches read both starting
// points from the running process and pass them to variants that take them as arguments.
struct Bases {
  std::optional<std::filesystem::path> executable, working_dir;
};

Bases this_process() {
  Bases b;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) b.executable = std::move(exe);
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  // One error code serves both calls, since each clears it on success; a failed link read does not
  // lose the working directory.
  if (!ec) b.working_dir = std::move(cwd);
  return b;
}

}  // namespace

std::optional<std::filesystem::path> find_asset_folder_from(
    std::string_view name, const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir) {
  std::vector<std::filesystem::path> candidates;
  if (executable && executable->has_parent_path()) {
    std::filesystem::path base = executable->parent_path();
    for (int up = 0; up < 4; ++up) {
      candidates.push_back(base / "assets" / name);
      // From /g/bin/game the candidates run /g/bin/assets, /g/bin/../assets and so on, four in
      // all.
      base /= "..";
    }
  }
  if (working_dir) candidates.push_back(*working_dir / "assets" / name);
  for (const std::filesystem::path& dir : candidates) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return dir;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_asset_folder(std::string_view name) {
  const Bases b = this_process();
  return find_asset_folder_from(name, b.executable, b.working_dir);
}

std::optional<std::filesystem::path> find_assets_dir_from(
    const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir) {
  const auto audio = find_asset_folder_from("audio", executable, working_dir);
  if (!audio) return std::nullopt;
  // The match ends in assets/audio, so its parent is the assets folder itself.
  return audio->parent_path();
}

std::optional<std::filesystem::path> find_assets_dir() {
  const Bases b = this_process();
  return find_assets_dir_from(b.executable, b.working_dir);
}

}  // namespace qv::audio
