// The assets folder search.
#include "qv_game/audio/assets.h"

#include <system_error>
#include <vector>

namespace qv::audio {

std::optional<std::filesystem::path> find_assets_dir_from(
    const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& working_dir) {
  std::vector<std::filesystem::path> candidates;
  if (executable && executable->has_parent_path()) {
    std::filesystem::path base = executable->parent_path();
    for (int up = 0; up < 4; ++up) {
      candidates.push_back(base / "assets");
      base /= "..";
    }
  }
  if (working_dir) candidates.push_back(*working_dir / "assets");
  for (const std::filesystem::path& dir : candidates) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir / "audio", ec)) return dir;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_assets_dir() {
  std::error_code ec;
  std::optional<std::filesystem::path> executable;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) executable = std::move(exe);
  std::optional<std::filesystem::path> working_dir;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (!ec) working_dir = std::move(cwd);
  return find_assets_dir_from(executable, working_dir);
}

}  // namespace qv::audio
