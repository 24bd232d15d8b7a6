// Off-screen screenshots: the game's own state and renderer without a window, one named scene,
// read back and written as a PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_base/safe_file.h"
#include "qv_sim/defs.h"

namespace qv::gfx {
class Display;
}

namespace qv::app {

struct ShotRequest {
  std::string scene = "battle";
  float seconds = 300.0f;  // simulated before the frames
  std::uint32_t width = 1600;
  std::uint32_t height = 900;
  bool report = false;  // print the adapter, the scene format and the GPU line on standard error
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

// What every shot of one size has in common, made once: the device with its pipelines, meshes
// and icon atlas, and the content. A shot taken on it starts from application state as fresh as
// in a process of its own, and nothing the renderer keeps shows in the next picture: its sky and
// fog maps are drawn again whenever what they show differs, a fresh interface batch uploads its
// whole glyph atlas, and portrait tiles are drawn only once their scene has uploaded them.
struct ShotStudio {
  std::shared_ptr<const Defs> defs;
  std::unique_ptr<gfx::Display> display;

  ShotStudio();
  ShotStudio(ShotStudio&&) noexcept;
  ShotStudio& operator=(ShotStudio&&) noexcept;
  ~ShotStudio();
};

// Starts the device for width x height pictures (refusing a size it cannot take before anything
// else is built) and the renderer; with `report`, prints the adapter, the scene format and the
// GPU line on standard error.
std::variant<ShotStudio, ShotFailure> open_studio(std::uint32_t width, std::uint32_t height,
                                                  bool report);

// Sets up the scene on fresh application state, simulates `seconds` of it, renders it and reads
// it back, at the studio's size.
std::variant<ShotImage, ShotFailure> take_shot(ShotStudio& studio, std::string_view scene,
                                               float seconds);

// Both in one: a studio for this one picture.
std::variant<ShotImage, ShotFailure> take_shot(const ShotRequest& request);

// The longest simulation a shot runs first: a day of game time, the longest match a saved game
// may hold, and a few minutes' work. Longer times ("inf", "1e308") are taken as this rather than
// as days of silent work.
inline constexpr std::uint32_t kMaxShotTicks = 24 * 3600 * kTicksPerSecond;
// About a minute's work (the battle scene runs some 7,500 ticks a second on the reference
// machine); a longer run first says on standard error how many ticks it simulates.
inline constexpr std::uint32_t kQuickShotTicks = 450'000;

// Ticks simulated for `seconds`: none for a negative or undefined time, at most kMaxShotTicks.
std::uint32_t shot_ticks(float seconds);

// Encodes the image as PNG and replaces `path` with it whole.
files::WriteResult write_png(const std::string& path, const ShotImage& image);

// The --shot tool: takes the shot and writes it to `path`, printing on standard error
// "adapter: <name>", "hdr format: <format>", the GPU line and "saved <path>". Any failure is a
// fatal stop.
void render_shot(const std::string& path, const std::string& scene, float seconds,
                 std::uint32_t width, std::uint32_t height);

}  // namespace qv::app
