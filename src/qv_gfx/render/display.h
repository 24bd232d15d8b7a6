// The game's handle on the GPU: a started device with the renderer, drawing either into the
// game window or into an off-screen picture. The WebGPU library's types stay behind this file;
// the game hands it scenes and interface batches and gets pixels or presented frames back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/native_window.h"
#include "qv_gfx/render/render_plan.h"
#include "qv_gfx/render/scene.h"
#include "qv_gfx/ui/ui.h"

namespace qv::gfx {

// Why the GPU could not start: the step ("surface", "No GPU adapter found", "device",
// "surface config", "size", "renderer") and the library's own words.
struct DisplayFailure {
  std::string step;
  std::string detail;
};

// What was chosen, for the start-up line the game prints.
struct DisplayReport {
  std::string backend;  // "Vulkan", "OpenGL ES" ...
  std::string adapter;
  bool fallback = false;  // the OpenGL ES Compatibility-mode fallback
  std::string surface_format;
  std::string hdr_format;
  std::uint32_t samples = 4;

  std::string line() const;  // "GPU: OpenGL ES (llvmpipe ...), fallback; scene Rgba8Unorm x4 ..."
};

struct DisplayState;

// A started headless device that can hold and read back pictures of one size, not drawing yet
// (Display::offscreen makes it draw). Starting it first tells a caller that a size is refused
// before it builds what it would draw.
class HeadlessDevice {
 public:
  HeadlessDevice(HeadlessDevice&&) noexcept;
  HeadlessDevice& operator=(HeadlessDevice&&) noexcept;
  ~HeadlessDevice();

 private:
  friend class Display;
  HeadlessDevice(std::unique_ptr<DisplayState> state, std::uint32_t width, std::uint32_t height);
  std::unique_ptr<DisplayState> state_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

class Display {
 public:
  // The device on the window's surface and the renderer with every mesh; the icon atlas fills
  // over the first frames (see draw_icons). `meshes` is asked for once the device and the
  // pipelines are ready, so a list built on other threads meanwhile costs no extra time.
  static std::variant<std::unique_ptr<Display>, DisplayFailure> for_window(
      gpu::X11Window window, std::uint32_t width, std::uint32_t height,
      const std::function<std::vector<Mesh>()>& meshes, std::span<const TintedIcon> tints);
  // A headless device for width x height pictures: "size" when it cannot hold or read back a
  // picture that big.
  static std::variant<HeadlessDevice, DisplayFailure> headless(std::uint32_t width,
                                                               std::uint32_t height);
  // The renderer on that device, drawing its pictures; the icon atlas is complete on return.
  // `meshes` is asked for once the pipelines are ready, as for the window.
  static std::variant<std::unique_ptr<Display>, DisplayFailure> offscreen(
      HeadlessDevice device, const std::function<std::vector<Mesh>()>& meshes,
      std::span<const TintedIcon> tints);
  // Both steps in one.
  static std::variant<std::unique_ptr<Display>, DisplayFailure> offscreen(
      std::uint32_t width, std::uint32_t height,
      const std::function<std::vector<Mesh>()>& meshes, std::span<const TintedIcon> tints);

  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display();

  const DisplayReport& report() const;
  std::uint32_t width() const;
  std::uint32_t height() const;

  // A new client size (at least 1 x 1); the same size changes nothing.
  void resize(std::uint32_t width, std::uint32_t height);

  // Window: renders the frame into the surface's next texture and presents it. False when the
  // surface was out of date (it is configured again; the next frame will show).
  bool present(SceneFrame& scene, UiBatch& ui);
  // Off-screen: renders the frame into the picture; read() copies the last one back as RGBA rows.
  void render(SceneFrame& scene, UiBatch& ui);
  std::optional<std::vector<std::uint8_t>> read();
  // Blocks until the device has finished every frame handed to it so far (for measuring).
  void finish();
  // What the latest frame drew (for measuring programs that check their scene).
  const FrameTally& drawn() const;

  // Pre-renders up to `count` more icons into the atlas; true once it is complete.
  bool draw_icons(std::size_t count);

  // The device's latest error message, for failures found after start-up.
  std::string last_error() const;

 private:
  explicit Display(std::unique_ptr<DisplayState> state);
  std::unique_ptr<DisplayState> state_;
};

}  // namespace qv::gfx
