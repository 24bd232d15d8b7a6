// Renders screenshot scenes one after another in one process, as `qv --shot FILE --scene KEY
// --seconds 2 --w 320 --h 180` renders each: the device, pipelines, meshes and content are made
// once and every scene starts from fresh application state. Writes FOLDER/scene_KEY.png
// ("scene_empty.png" for the empty key).
//
//   scene_shots FOLDER KEY...
//
// It runs in an empty working folder (and refuses any other). Before each scene it prints
// "starting scene 'KEY'" on standard output, so a scene that stops the program is named by the
// last such line; a scene that fails prints "scene 'KEY': why". The last line, "scene_shots: N
// scenes, M failed", says that it came to the end. Every scene must leave the working folder
// empty: one that leaves something there is named, and what it left is removed so that the next
// scene is judged on its own. Status 1 when any scene failed, 2 for bad usage.
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "qv_game/app/shot.h"
#include "qv_gfx/render/gpu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr float kSeconds = 2.0f;

std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    found.push_back(it->path());
  }
  return found;
}

// Takes one scene and writes its picture; false (with the reason printed) when it failed.
bool shoot(qv::app::ShotStudio& studio, const std::string& key, const fs::path& folder) {
  auto shot = qv::app::take_shot(studio, key, kSeconds);
  if (const auto* failure = std::get_if<qv::app::ShotFailure>(&shot)) {
    fmt::print("scene '{}': {}: {}\n", key, failure->step, failure->detail);
    return false;
  }
  const fs::path file = folder / fmt::format("scene_{}.png", key.empty() ? "empty" : key);
  const auto written = qv::app::write_png(file.string(), std::get<qv::app::ShotImage>(shot));
  if (!written) {
    fmt::print("scene '{}': {}: {}\n", key, file.string(), written.error);
    return false;
  }
  return true;
}

// Nothing may be left in the working folder, empty at the start; what a scene left is named and
// removed.
bool left_nothing(const std::string& key, const fs::path& work) {
  const std::vector<fs::path> left = entries_of(work);
  if (left.empty()) return true;
  std::string names;
  for (const fs::path& path : left) {
    names += " " + path.filename().string();
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fmt::print("scene '{}': left in the working folder:{}\n", key, names);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qv::gpu::spread_software_raster();
  if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
    fmt::print(stderr, "usage: scene_shots FOLDER KEY...\n");
    return 2;
  }
  std::error_code error;
  const fs::path folder = fs::absolute(argv[1], error);
  const fs::path work = fs::current_path(error);
  if (error) {
    fmt::print(stderr, "scene_shots: {}\n", error.message());
    return 2;
  }
  // What a scene leaves in the working folder is removed: the pictures go elsewhere.
  const fs::path inside = fs::weakly_canonical(folder, error)
                              .lexically_relative(fs::weakly_canonical(work, error));
  if (!entries_of(work).empty() || inside.empty() || *inside.begin() != "..") {
    fmt::print(stderr, "scene_shots: run it in an empty working folder, with FOLDER outside it\n");
    return 2;
  }
  fs::create_directories(folder, error);

  auto opened = qv::app::open_studio(kWidth, kHeight, false);
  if (const auto* failure = std::get_if<qv::app::ShotFailure>(&opened)) {
    fmt::print(stderr, "the device did not start: {}: {}\n", failure->step, failure->detail);
    return 1;
  }
  qv::app::ShotStudio& studio = std::get<qv::app::ShotStudio>(opened);
  int failed = left_nothing("(start-up)", work) ? 0 : 1;  // the device's own files, if any
  for (int i = 2; i < argc; ++i) {
    const std::string key = argv[i];
    fmt::print("starting scene '{}'\n", key);
    std::fflush(stdout);
    const bool shot = shoot(studio, key, folder);
    const bool clean = left_nothing(key, work);
    if (!shot || !clean) ++failed;
  }
  fmt::print("scene_shots: {} scenes, {} failed\n", argc - 2, failed);
  return failed == 0 ? 0 : 1;
}
