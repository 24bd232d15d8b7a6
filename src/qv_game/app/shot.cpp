// The screenshot tool: a headless device, the game's state and renderer, a few settling frames
// of one scene, read-back and PNG file.
#include "qv_game/app/shot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include "qv_data/data.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/fatal.h"
#include "qv_game/app/gpu_setup.h"
#include "qv_game/app/shot_scene.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/render/display.h"
#include "qv_gfx/ui/png.h"
#include "qv_math/convert.h"
#include "qv_base/safe_file.h"

namespace qv::app {
namespace {

constexpr float kFrameTime = 1.0f / 30.0f;

// The letters of QV_STRIP each empty one list of the frame, to look at the rest alone.
void strip(SceneFrame& scene) {
  if (const char* value = std::getenv("QV_STRIP")) qv::scene::strip(scene, value);
}

}  // namespace

std::uint32_t shot_ticks(float seconds) {
  return std::min(saturate_cast<std::uint32_t>(static_cast<double>(seconds) * kTicksPerSecond),
                  kMaxShotTicks);
}

files::WriteResult write_png(const std::string& path, const ShotImage& image) {
  // Replaced whole: a full disk or a kill mid-write keeps the previous picture. Only a file is
  // replaced: a device, FIFO or folder of that name is refused.
  return files::write_output(path, png::encode_png(image.rgba, image.width, image.height));
}

ShotStudio::ShotStudio() = default;
ShotStudio::ShotStudio(ShotStudio&&) noexcept = default;
ShotStudio& ShotStudio::operator=(ShotStudio&&) noexcept = default;
ShotStudio::~ShotStudio() = default;

std::variant<ShotStudio, ShotFailure> open_studio(std::uint32_t width, std::uint32_t height,
                                                  bool report) {
  // A size the device cannot take is refused before the content and meshes are built.
  auto device = gfx::Display::headless(width, height);
  if (auto* failure = std::get_if<gfx::DisplayFailure>(&device)) {
    return ShotFailure{failure->step, failure->detail};
  }
  ShotStudio studio;
  studio.defs = std::make_shared<const Defs>(data::build_defs());
  {
    // The mesh list is made on other threads while the device compiles its shaders.
    auto meshes = std::async(std::launch::async,
                             [defs = studio.defs] { return meshgen::mesh_list(*defs); });
    const auto tints = bust_icon_tints(studio.defs->units.size());
    auto started = gfx::Display::offscreen(std::move(std::get<gfx::HeadlessDevice>(device)),
                                           [&meshes] { return meshes.get(); }, tints);
    if (auto* failure = std::get_if<gfx::DisplayFailure>(&started)) {
      return ShotFailure{failure->step, failure->detail};
    }
    studio.display = std::move(std::get<std::unique_ptr<gfx::Display>>(started));
  }
  if (report) {
    const gfx::DisplayReport& chosen = studio.display->report();
    fmt::print(stderr, "adapter: {}\nhdr format: {}\n{}\n", chosen.adapter, chosen.hdr_format,
               chosen.line());
  }
  return studio;
}

std::variant<ShotImage, ShotFailure> take_shot(ShotStudio& studio, std::string_view scene_key,
                                               float seconds) {
  gfx::Display& display = *studio.display;
  const std::uint32_t width = display.width();
  const std::uint32_t height = display.height();
  // Every shot starts where the game starts; the content is all it shares with the one before.
  AppState app = initial_state(studio.defs);
  // A picture plays matches without keeping anything of them: the working folder is left as it
  // was found but for the picture itself.
  app.writes_files = false;
  app.draw_cursor = scene_key.starts_with("cursor");

  app.ui.scale = static_cast<float>(height) / 1080.0f;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Scenes that run on their own stop at the same cap as the simulation before a shot.
  const std::uint32_t ticks = shot_ticks(seconds);
  shot_scene::set_up(app, scene_key, static_cast<float>(ticks) / kTicksPerSecond, w, h);
  shot_scene::after_set_up(app, scene_key, ticks, w, h);

  // The earlier frames let the screen settle; only the last one is drawn. The renderer keeps no
  // picture from frame to frame, so the settling frames drop their triangles and leave queued
  // glyphs, portrait tiles and film frames for the one that is drawn.
  const int frames = app.draw_cursor ? 24 : 12;
  for (int i = 0; i < frames; ++i) {
    SceneFrame scene = update_frame(app, kFrameTime, w, h);
    shot_scene::overlay(app, scene_key, w, h);
    if (i + 1 < frames) {
      app.ui.vertices.clear();
      continue;
    }
    strip(scene);
    display.render(scene, app.ui);
  }

  std::optional<std::vector<std::uint8_t>> pixels = display.read();
  if (!pixels) return ShotFailure{"map", display.last_error()};
  return ShotImage{std::move(*pixels), width, height};
}

std::variant<ShotImage, ShotFailure> take_shot(const ShotRequest& request) {
  auto studio = open_studio(request.width, request.height, request.report);
  if (auto* failure = std::get_if<ShotFailure>(&studio)) return std::move(*failure);
  return take_shot(std::get<ShotStudio>(studio), request.scene, request.seconds);
}

void render_shot(const std::string& path, const std::string& scene, float seconds,
                 std::uint32_t width, std::uint32_t height) {
  ShotRequest request;
  request.scene = scene;
  request.seconds = seconds;
  request.width = width;
  request.height = height;
  request.report = true;
  if (const std::uint32_t ticks = shot_ticks(seconds); ticks > kQuickShotTicks) {
    fmt::print(stderr, "simulating {} ticks ({:.0f} s of game time) before the shot\n", ticks,
               static_cast<double>(ticks) / kTicksPerSecond);
  }
  auto result = take_shot(request);
  if (const auto* failure = std::get_if<ShotFailure>(&result)) fatal(failure->step, failure->detail);
  const ShotImage& image = std::get<ShotImage>(result);
  const files::WriteResult written = write_png(path, image);
  if (!written) fatal("write png", written.error);
  fmt::print(stderr, "saved {}\n", path);
}

}  // namespace qv::app
