// Off-screen screenshots: the game's own state and renderer without a window, one named scene,
// read back and written as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "qv_math/safe_file.h"

namespace qv::app {

struct ShotRequest {
  std::string scene = "battle";
  float seconds = 300.0f;  // simulated before the frames
  std::uint32_t width = 1600;
  std::uint32_t height = 900;
  bool report = false;  // print the GPU line on standard error
};

struct ShotImage {
  std::vector<std::uint8_t> rgba;  // rows from the top, sRGB-encoded as rendered
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Why a shot could not be taken: the step ("No GPU adapter found", "device", "size", "renderer",
// "map") and
// what the library said.
struct ShotFailure {
  std::string step;
  std::string detail;
};

// Renders the scene and reads it back.
std::variant<ShotImage, ShotFailure> take_shot(const ShotRequest& request);

// The longest simulation a shot runs first: two hours of game time, a few minutes' work on a slow
// machine. Longer times ("inf", "1e308") are taken as this rather than as days of silent work.
inline constexpr std::uint32_t kMaxShotTicks = 2 * 3600 * 20;
// More ticks than this take over a minute on a slow machine; the tool says how many will run.
inline constexpr std::uint32_t kQuickShotTicks = 30'000;

// Ticks simulated for `seconds`: none for a negative or undefined time, at most kMaxShotTicks.
std::uint32_t shot_ticks(float seconds);

// Encodes the image as PNG and replaces `path` with it whole.
files::WriteResult write_png(const std::string& path, const ShotImage& image);

// The --shot tool: takes the shot and writes it to `path`, printing the GPU chosen and "saved
// <path>" on standard error. Any failure is a fatal stop.
void render_shot(const std::string& path, const std::string& scene, float seconds,
                 std::uint32_t width, std::uint32_t height);

}  // namespace qv::app
