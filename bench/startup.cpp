// startup: how long the game takes to become ready, and one full-size screenshot, on this device.
//
// Prints the time of each start-up stage (content and background battle, mesh list, device,
// renderer, first frame), then the icon atlas the window fills over its following frames, and a
// default `--shot` at 1600 x 900, in seconds. Headless: it sets
// EGL_PLATFORM=surfaceless when unset.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <span>
#include <variant>

#include <fmt/core.h>

#include "cli.h"
#include "qv_base/process_start.h"
#include "qv_data/data.h"
#include "qv_game/app/app_state.h"
#include "qv_game/app/shot.h"
#include "qv_gfx/render/gpu.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/render/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  qv::process::prepare(qv::process::Screen::None);
  // It takes no flags: anything on the command line is answered before any device starts.
  if (!qv::cli::parse_flags(argc, argv, {})) {
    std::fputs("usage: startup\n", stderr);
    return 2;
  }
  const auto start = Clock::now();

  auto t = Clock::now();
  const qv::app::AppState state = qv::app::initial_state();
  const double state_s = since(t);

  // As the game does it: the mesh list is built on other threads while the device starts and
  // the renderer compiles its pipelines; the renderer waits for it only to upload it.
  t = Clock::now();
  const qv::Defs defs = qv::data::build_defs();
  double meshes_s = 0.0;
  auto building = std::async(std::launch::async, [&defs, &meshes_s, t] {
    auto list = qv::meshgen::mesh_list(defs);
    meshes_s = since(t);
    return list;
  });
  std::vector<qv::Mesh> meshes;

  t = Clock::now();
  std::string error;
  auto gpu = qv::gpu::start_headless(&error);
  if (!gpu) {
    std::fprintf(stderr, "startup: %s\n", error.c_str());
    return 1;
  }
  const double device_s = since(t);

  t = Clock::now();
  qv::RendererConfig config;
  config.hdr_format = qv::pick_hdr_format(*gpu, 4);
  config.samples = 4;
  config.width = 1600;
  config.height = 900;
  const auto take_meshes = [&]() -> std::span<const qv::Mesh> {
    meshes = building.get();
    return meshes;
  };
  auto renderer =
      qv::Renderer::create(*gpu, config, take_meshes, {}, &error, qv::IconTiming::Deferred);
  if (!renderer) {
    std::fprintf(stderr, "startup: %s\n", error.c_str());
    return 1;
  }
  const double renderer_s = since(t);

  // The window's first frame: the background battle's scene and an empty interface.
  t = Clock::now();
  qv::gpu::TextureDesc desc;
  desc.label = "frame";
  desc.width = config.width;
  desc.height = config.height;
  desc.format = WGPUTextureFormat_RGBA8UnormSrgb;
  const qv::gpu::Texture target = qv::gpu::create_texture(*gpu, desc);
  const qv::gpu::TextureView view = qv::gpu::default_view(target.get());
  qv::app::AppState frame_state = qv::app::initial_state();
  qv::SceneFrame scene = qv::app::update_frame(frame_state, 1.0f / 60.0f, 1600.0f, 900.0f);
  renderer->render(*gpu, view.get(), scene, frame_state.ui);
  qv::gpu::wait_idle(*gpu);
  const double first_frame_s = since(t);
  const double total_s = since(start);

  // What the following frames finish: the icon atlas, a few cells per frame.
  t = Clock::now();
  while (renderer->icons_pending()) renderer->prerender_icons(*gpu, 12);
  qv::gpu::wait_idle(*gpu);
  const double icons_s = since(t);

  t = Clock::now();
  const auto shot = qv::app::take_shot(qv::app::ShotRequest{});
  const double shot_s = since(t);

  fmt::print("application state with the 3,000-tick background battle: {:.2f} s\n", state_s);
  fmt::print("mesh list ({} meshes, on other threads meanwhile): {:.2f} s\n", meshes.size(),
             meshes_s);
  fmt::print("GPU device: {:.2f} s\n", device_s);
  fmt::print("renderer (pipelines, waiting for the meshes, upload): {:.2f} s\n", renderer_s);
  fmt::print("first frame at 1600 x 900: {:.2f} s\n", first_frame_s);
  fmt::print("start-up total (to the first frame): {:.2f} s\n", total_s);
  fmt::print("icon atlas over the following frames ({} icons): {:.2f} s\n", meshes.size(),
             icons_s);
  if (std::holds_alternative<qv::app::ShotImage>(shot)) {
    fmt::print("--shot at 1600 x 900 (default scene, 300 s simulated): {:.2f} s\n", shot_s);
  } else {
    fmt::print("--shot failed: {}\n", std::get<qv::app::ShotFailure>(shot).step);
  }
  return 0;
}
