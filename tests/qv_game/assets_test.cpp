// The assets folder search: beside the executable, up to three folders above it, or in the
// working directory, and only where a folder named audio (or portraits, clips) exists.
#include "qv_game/audio/assets.h"

#include <gtest/gtest.h>

#include "audio_fixtures.h"

namespace {

using qv::audio::find_asset_folder_from;
using qv::audio::find_assets_dir_from;

TEST(AssetsDir, SearchOrder) {
  qv::test::ScratchDir root;
  const auto exe = root / "game/build/bin/quorvane";
  std::filesystem::create_directories(exe.parent_path());
  const auto cwd = root / "work";

  EXPECT_EQ(find_assets_dir_from(exe, cwd), std::nullopt);

  // An assets folder without audio beside the executable is skipped for the working directory.
  std::filesystem::create_directories(root / "game/build/bin/assets");
  std::filesystem::create_directories(cwd / "assets/audio");
  EXPECT_EQ(find_assets_dir_from(exe, cwd), cwd / "assets");

  // A file named audio does not count either.
  qv::test::write_file(root / "game/build/bin/assets/audio", "not a folder");
  EXPECT_EQ(find_assets_dir_from(exe, cwd), cwd / "assets");

  // Above the executable's folder, with the ".." kept as written.
  std::filesystem::create_directories(root / "game/assets/audio");
  EXPECT_EQ(find_assets_dir_from(exe, cwd), exe.parent_path() / ".." / ".." / "assets");
  std::filesystem::create_directories(root / "game/build/assets/audio");
  EXPECT_EQ(find_assets_dir_from(exe, cwd), exe.parent_path() / ".." / "assets");

  // Unknown bases are left out.
  EXPECT_EQ(find_assets_dir_from(std::nullopt, cwd), cwd / "assets");
  EXPECT_EQ(find_assets_dir_from(std::filesystem::path("quorvane"), std::nullopt), std::nullopt);
}

// Portraits and clips are searched in the same places and no others: no folder recorded at build
// time (CTest source_paths checks that the game holds no such path).
TEST(AssetsDir, PortraitsAndClipsOnlyBesideTheExecutableOrInTheWorkingDirectory) {
  qv::test::ScratchDir root;
  const auto exe = root / "game/build/bin/quorvane";
  const auto cwd = root / "work";
  std::filesystem::create_directories(exe.parent_path());

  const struct {
    const char* folder;  // created under root; empty for none
    std::optional<std::filesystem::path> exe, cwd;
    std::optional<std::filesystem::path> found;
  } cases[] = {
      {"", exe, cwd, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"work/assets/portraits", exe, cwd, cwd / "assets/portraits"},
      {"work/assets/portraits", std::nullopt, cwd, cwd / "assets/portraits"},
      {"game/assets/portraits", exe, cwd, exe.parent_path() / ".." / ".." / "assets/portraits"},
      {"game/build/bin/assets/portraits", exe, cwd, exe.parent_path() / "assets/portraits"},
      {"game/build/bin/assets/portraits", std::nullopt, cwd, std::nullopt},
  };
  for (const auto& c : cases) {
    if (*c.folder) std::filesystem::create_directories(root / c.folder);
    EXPECT_EQ(find_asset_folder_from("portraits", c.exe, c.cwd), c.found) << c.folder;
    if (*c.folder) std::filesystem::remove_all(root / c.folder);
  }
  // A file is not a folder.
  qv::test::write_file(cwd / "assets/clips", "not a folder");
  EXPECT_EQ(find_asset_folder_from("clips", exe, cwd), std::nullopt);
}

}  // namespace
