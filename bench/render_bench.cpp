// GPU cost on the software device: one whole frame at 1600 x 900 (scene, bloom, composite and
// interface, waited for until the GPU is idle) and the icon pre-render of the sphere, the rock
// and the nine busts.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/render/renderer.h"
#include "qv_gfx/ui/ui.h"

namespace {

// Times two kinds of GPU work on a headless device, a full frame and a pass over the icons, both
// drawing from one lazily built set of meshes and one renderer. Whichever benchmark runs first
// builds that set, and the other reuses it. Each timed pass submits its work and then waits for
// the device to go idle, so the figure covers finished rendering, not just submission. Without a
// renderer both benchmarks report an error and stop. The renderer is declared last, so it is
// destroyed before the device it was created on.
struct Bench {
  std::optional<qv::gpu::Gpu> gpu;
  std::vector<qv::Mesh> meshes;
  std::vector<qv::TintedIcon> tinted;
  std::optional<qv::Renderer> renderer;
};

// Built once, on the first call; a failed start is kept too, so later calls get the same empty
// renderer and must check it before use.
Bench& bench() {
  static Bench b = [] {
    Bench made;
    made.gpu = qv::gpu::start_headless();
    if (!made.gpu) return made;
    made.meshes = {qv::meshgen::sphere_mesh(2), qv::meshgen::asteroid_mesh(7)};
    // The index is taken before the bust is appended, so it names that bust: the sphere and rock
    // hold 0 and 1, and the busts get 2 to 10.
    for (std::uint32_t i = 0; i < 9; ++i) {
      made.tinted.push_back({static_cast<std::uint32_t>(made.meshes.size()), {1.0f, 0.6f, 0.2f}});
      made.meshes.push_back(qv::meshgen::bust_mesh(i));
    }
    qv::RendererConfig config;
    config.hdr_format = qv::pick_hdr_format(*made.gpu, 4);
    config.width = 1600;
    config.height = 900;
    made.renderer = qv::Renderer::create(*made.gpu, config, made.meshes, made.tinted);
    return made;
  }();
  return b;
}

// Columns of a uniform scale and translation matrix, with the position in the fourth.
qv::MeshInstance placed(float x, float y, float z, float scale, float progress) {
  qv::MeshInstance m;
  m.m0 = {scale, 0, 0, 0};
  m.m1 = {0, scale, 0, 0};
  m.m2 = {0, 0, scale, 0};
  m.m3 = {x, y, z, 1};
  m.team = {0.3f, 0.6f, 1.0f, 1};
  m.extra = {0, 0, progress, 0};
  return m;
}

// A busy system: six planets, 200 units over a few meshes, 20 ghosts, 150 asteroids, clouds,
// 300 sprites and 100 beams.
qv::SceneFrame busy_scene() {
  qv::SceneFrame s;
  const glm::vec3 eye(0, 14, 40);
  // The ZO form gives depth from 0 to 1, the range WebGPU clips to, and 16:9 matches the 1600 x
  // 900 target.
  s.view_proj = glm::perspectiveRH_ZO(glm::radians(55.0f), 16.0f / 9.0f, 0.5f, 500.0f) *
                glm::lookAtRH(eye, glm::vec3(0, 0, -5), glm::vec3(0, 1, 0));
  s.cam_pos = {eye.x, eye.y, eye.z};
  s.time = 20.0f;
  s.sky_seed = 5.0f;
  s.star_color = {1.0f, 0.95f, 0.9f};
  for (int k = 0; k < 6; ++k) {
    s.planets.push_back({{-15.0f + 6.0f * float(k), -1, -8, 2.4f},
                         {0.5f, 0.4f, 0.3f, 0},
                         {0.2f, 0.3f, 0.5f, 0.5f},
                         {float(k), float(k), 0.1f, 0}});
  }
  // Cycles through all 11 meshes, 20 to a row; from i = 200 on, progress drops to 0.4, which makes
  // the ghosts. The last, i = 219, uses mesh 10 at x 18, y 14.
  for (int i = 0; i < 220; ++i) {
    const auto mesh = static_cast<std::uint32_t>(i % 11);
    s.units.push_back({mesh, placed(-20.0f + float(i % 20) * 2.0f, 4.0f + float(i / 20),
                                    float(i % 7), 0.6f, i < 200 ? 1.0f : 0.4f)});
  }
  for (int i = 0; i < 150; ++i) {
    s.asteroids.push_back(placed(-25.0f + float(i % 50), -6.0f, float(i / 50) * 3.0f, 0.4f, 1));
  }
  for (int i = 0; i < 8; ++i) {
    s.clouds.push_back({{-20.0f + 6.0f * float(i), -10, -20, 10}, {0.4f, 0.3f, 0.8f, 0.6f},
                        {3, 1, 0, float(i)}});
  }
  for (int i = 0; i < 300; ++i) {
    s.sprites.push_back({{-20.0f + float(i % 40), 1.0f + float(i / 40), 6, 0.5f},
                         {0.9f, 0.7f, 0.3f, 0.9f},
                         {float(i % 7), 0, 0.4f, 0.3f}});
  }
  for (int i = 0; i < 100; ++i) {
    s.lines.push_back({{-20.0f + 0.4f * float(i), 0, 4, 0.05f},
                       {-18.0f + 0.4f * float(i), 6, -4, 0.05f},
                       {0.2f, 1.0f, 0.4f, 1.0f}});
  }
  return s;
}

void BM_RenderFrame1600x900(benchmark::State& state) {
  Bench& b = bench();
  if (!b.renderer) {
    state.SkipWithError("no GPU renderer");
    return;
  }
  qv::Renderer& r = *b.renderer;
  r.resize(*b.gpu, 1600, 900);
  // Takes the renderer's own surface format, since a WebGPU pipeline can only draw to an
  // attachment of the format it was made for.
  qv::gpu::Texture target = qv::gpu::create_texture(
      *b.gpu, {"bench target", r.config.surface_format, 1600, 900, 1,
               WGPUTextureUsage_RenderAttachment});
  qv::gpu::TextureView view = qv::gpu::default_view(target.get());
  qv::UiBatch batch;
  batch.scale = 900.0f / 1080.0f;
  for (int row = 0; row < 20; ++row) {
    qv::ui::draw_panel(batch, 20, 20.0f + 40.0f * float(row), 420, 36);
    qv::ui::draw_text(batch, 30, 28.0f + 40.0f * float(row), 18, {1, 1, 1, 1},
                      "Resupply convoy inbound, 12 ore 40 gas");
    qv::ui::draw_icon(batch, 400, 22.0f + 40.0f * float(row), 32, 32,
                      static_cast<std::uint32_t>(row % 11), {1, 1, 1, 1});
  }
  {
    // The first frame also compiles the driver's shader variants.
    qv::SceneFrame warm = busy_scene();
    r.render(*b.gpu, view.get(), warm, batch);
    qv::gpu::wait_idle(*b.gpu);
  }
  for (auto _ : state) {
    // Building the scene falls inside the timed loop, so its processor cost counts; the interface
    // batch is built once, outside it.
    qv::SceneFrame scene = busy_scene();
    r.render(*b.gpu, view.get(), scene, batch);
    qv::gpu::wait_idle(*b.gpu);
  }
  state.counters["ui_vertices"] = static_cast<double>(batch.vertices.size());
}
// Wall time, because processor time would miss work the calling thread only waits for.
BENCHMARK(BM_RenderFrame1600x900)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_IconPrerender(benchmark::State& state) {
  Bench& b = bench();
  if (!b.renderer) {
    state.SkipWithError("no GPU renderer");
    return;
  }
  for (auto _ : state) {
    // Queued again on every pass, so each iteration asks for the same 11 icons.
    qv::queue_icons(*b.renderer, *b.gpu, b.meshes, b.tinted);
    qv::render_queued_icons(*b.renderer, *b.gpu, b.meshes.size());
    qv::gpu::wait_idle(*b.gpu);
  }
  state.counters["icons"] = static_cast<double>(b.meshes.size());
}
BENCHMARK(BM_IconPrerender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
