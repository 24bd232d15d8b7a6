// Renders screenshot scenes one after another in one process, as `qv --shot FILE --scene KEY
// --seconds 2 --w 320 --h 180` renders each: the device, pipelines, meshes and content are made
// once and every scene starts from fresh application state. Writes FOLDER/scene_KEY.png
// ("scene_empty.png" for the empty key).
//
//   scene_shots FOLDER KEY... [--player-files KEY...]
//
// It runs in an empty working folder (and refuses any other). Before each scene it prints
// "starting scene 'KEY'" on standard output, so a scene that stops the program is named by the
// last such line; a scene that fails prints "scene 'KEY': why". The last line, "scene_shots: N
// scenes, M failed", says that it came to the end. Every scene must leave the working folder as
// it found it: one that leaves something there, or changes, moves or removes anything, is named,
// and the folder is put back so that the next scene is judged on its own. Status 1 when any
// scene failed, 2 for bad usage.
//
// The keys after --player-files are taken with a player's files in the working folder: a
// campaign.cfg and a requisition.cfg that do not read cleanly, settings.cfg, a saved game, a
// replay and brain.bin. A shot reads them as the game does and must leave each byte for byte as
// it was. Their pictures are FOLDER/files_KEY.png.
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "qv_brain/weights.h"
#include "qv_game/app/shot.h"
#include "qv_game/session/record.h"
#include "qv_base/process_start.h"
#include "qv_base/safe_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr float kSeconds = 2.0f;
constexpr std::string_view kPlayerFiles = "--player-files";

// What the working folder holds: every entry by its path inside the folder ("." for the folder
// itself), with the time it was last written and the bytes of each file. A folder has no bytes;
// anything else that is not a regular file holds what reading it said, so it differs from a file.
// The times show a file written again with the same bytes, or a folder that had a file come and go.
struct Entry {
  std::optional<std::string> bytes;
  fs::file_time_type written;
  bool operator==(const Entry&) const = default;
};
using Contents = std::map<fs::path, Entry>;

Entry entry_of(const fs::path& path) {
  Entry e;
  std::error_code error;
  e.written = fs::last_write_time(path, error);
  if (!fs::is_directory(path, error)) {
    const qv::files::ReadResult read = qv::files::read_regular(path, UINT64_MAX);
    e.bytes = std::string(read.text());
    if (!read) *e.bytes += "\n(" + read.error + ")";
  }
  return e;
}

Contents contents_of(const fs::path& folder) {
  Contents found{{".", entry_of(folder)}};
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    found.emplace(it->path().lexically_relative(folder), entry_of(it->path()));
  }
  return found;
}

void empty(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// Writes the files of `contents` into the empty `folder`.
void fill(const fs::path& folder, const Contents& contents) {
  for (const auto& [path, entry] : contents) {
    std::error_code ignored;
    if (!entry.bytes) {
      fs::create_directories(folder / path, ignored);
    } else {
      fs::create_directories((folder / path).parent_path(), ignored);
      (void)qv::files::write_atomic(folder / path, *entry.bytes);
    }
  }
}

// A player's files as the game writes them, but for two progress files an editor damaged: one
// value each that does not read. False when one could not be written.
bool write_player_files(const fs::path& work) {
  bool ok = qv::files::write_atomic(work / "campaign.cfg", "unlocked=12x\n").ok();
  ok &= qv::files::write_atomic(work / "requisition.cfg",
                                "renown=1,200\nspent=300\nupgrades=1,2,0,0,0,0\nsquads=10000\n"
                                "squads_on=10000\npowers=0,0,0,0\npowers_on=0000\n"
                                "best=100,200\nchoices=\nlevel=1\n")
            .ok();
  ok &= qv::files::write_atomic(work / "settings.cfg",
                                "mouse=right\nname=Tessaline\nserver=ws://127.0.0.1:7777\n"
                                "volumes=0.40,0.90,0.60\n")
            .ok();
  qv::GameRecord game;
  game.label = "Mission 4";
  game.setup = qv::CampaignSetup{3, ""};
  ok &= qv::record::store_save(game, 0, work).ok();
  game.label = "Skirmish - Victory";
  game.setup = qv::SkirmishSetup{{{4, 2}}, {}, 5, 3, 0};
  ok &= qv::record::store_replay(game, work).ok();
  ok &= qv::neural::save_brain(qv::neural::default_brain(), work / qv::neural::kBrainFile).ok();
  return ok;
}

// Takes one scene and writes its picture; false (with the reason printed) when it failed.
bool shoot(qv::app::ShotStudio& studio, const std::string& key, const fs::path& file) {
  auto shot = qv::app::take_shot(studio, key, kSeconds);
  if (const auto* failure = std::get_if<qv::app::ShotFailure>(&shot)) {
    fmt::print("scene '{}': {}: {}\n", key, failure->step, failure->detail);
    return false;
  }
  const auto written = qv::app::write_png(file.string(), std::get<qv::app::ShotImage>(shot));
  if (!written) {
    fmt::print("scene '{}': {}: {}\n", key, file.string(), written.error);
    return false;
  }
  return true;
}

// The working folder must be as it was before the scene; what a scene added, wrote, moved or
// removed is named, and the folder is put back as it was (`before` then holds it as put back).
bool left_as_found(const std::string& key, const fs::path& work, Contents& before) {
  const Contents now = contents_of(work);
  if (now == before) return true;
  std::string added, changed;
  for (const auto& [path, entry] : now) {
    const auto was = before.find(path);
    if (was == before.end()) {
      added += " " + path.string();
    } else if (was->second != entry) {
      changed += " " + path.string();
    }
  }
  for (const auto& [path, entry] : before) {
    if (!now.contains(path)) changed += " " + path.string() + " (gone)";
  }
  if (!added.empty()) fmt::print("scene '{}': left in the working folder:{}\n", key, added);
  if (!changed.empty()) fmt::print("scene '{}': changed in the working folder:{}\n", key, changed);
  empty(work);
  fill(work, before);
  before = contents_of(work);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qv::process::prepare(qv::process::Screen::None);
  if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
    fmt::print(stderr, "usage: scene_shots FOLDER KEY... [--player-files KEY...]\n");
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
  if (!fs::is_empty(work, error) || inside.empty() || *inside.begin() != "..") {
    fmt::print(stderr, "scene_shots: run it in an empty working folder, with FOLDER outside it\n");
    return 2;
  }
  fs::create_directories(folder, error);
  Contents found = contents_of(work);  // what the working folder should hold

  auto opened = qv::app::open_studio(kWidth, kHeight, false);
  if (const auto* failure = std::get_if<qv::app::ShotFailure>(&opened)) {
    fmt::print(stderr, "the device did not start: {}: {}\n", failure->step, failure->detail);
    return 1;
  }
  qv::app::ShotStudio& studio = std::get<qv::app::ShotStudio>(opened);
  int failed = left_as_found("(start-up)", work, found) ? 0 : 1;  // the device's own files, if any
  int scenes = 0;
  std::string_view picture = "scene";
  for (int i = 2; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == kPlayerFiles) {
      if (!write_player_files(work)) {
        fmt::print("scene_shots: the player's files could not be written\n");
        ++failed;
      }
      found = contents_of(work);
      picture = "files";
      continue;
    }
    ++scenes;
    fmt::print("starting scene '{}'\n", key);
    std::fflush(stdout);
    const fs::path file = folder / fmt::format("{}_{}.png", picture, key.empty() ? "empty" : key);
    const bool shot = shoot(studio, key, file);
    const bool clean = left_as_found(key, work, found);
    if (!shot || !clean) ++failed;
  }
  empty(work);  // it was empty, and all it holds now are the player's files written above
  fmt::print("scene_shots: {} scenes, {} failed\n", scenes, failed);
  return failed == 0 ? 0 : 1;
}
