// startup: how long the game takes to become ready, and one full-size screenshot, on this device.
//
// Prints the time of each start-up stage (content and background battle, mesh list, renderer
// with the icon pre-render) and of a default `--shot` at 1600 x 900, in seconds. Headless: it sets
// EGL_PLATFORM=surfaceless when unset.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include <fmt/core.h>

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

int main() {
  setenv("EGL_PLATFORM", "surfaceless", 0);
  const auto start = Clock::now();

  auto t = Clock::now();
  const qv::app::AppState state = qv::app::initial_state();
  const double state_s = since(t);

  t = Clock::now();
  const qv::Defs defs = qv::data::build_defs();
  const std::vector<qv::Mesh> meshes = qv::meshgen::mesh_list(defs);
  const double meshes_s = since(t);

  t = Clock::now();
  std::string error;
  auto gpu = qv::gpu::start_headless(&error);
  if (!gpu) {
    std::fprintf(stderr, "startup: %s\n", error.c_str());
    return 1;
  }
  qv::RendererConfig config;
  config.hdr_format = qv::pick_hdr_format(*gpu, 4);
  config.samples = 4;
  config.width = 1600;
  config.height = 900;
  auto renderer = qv::Renderer::create(*gpu, config, meshes, {}, &error);
  if (!renderer || !qv::gpu::wait_idle(*gpu)) {
    std::fprintf(stderr, "startup: %s\n", error.c_str());
    return 1;
  }
  const double renderer_s = since(t);
  const double total_s = since(start);

  t = Clock::now();
  const auto shot = qv::app::take_shot(qv::app::ShotRequest{});
  const double shot_s = since(t);

  fmt::print("application state with the 3,000-tick background battle: {:.2f} s\n", state_s);
  fmt::print("mesh list ({} meshes): {:.2f} s\n", meshes.size(), meshes_s);
  fmt::print("GPU start, renderer and icon pre-render: {:.2f} s\n", renderer_s);
  fmt::print("start-up total: {:.2f} s\n", total_s);
  if (std::holds_alternative<qv::app::ShotImage>(shot)) {
    fmt::print("--shot at 1600 x 900 (default scene, 300 s simulated): {:.2f} s\n", shot_s);
  } else {
    fmt::print("--shot failed: {}\n", std::get<qv::app::ShotFailure>(shot).step);
  }
  return 0;
}
