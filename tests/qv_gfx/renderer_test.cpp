// The renderer on the software device (OpenGL ES through EGL without a display): whole frames
// read back and checked by their pixels, the post-processing curves on hand-made HDR inputs, the
// upload slots of the 2D batch, instance-buffer growth, resize and the icon atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/render/icon_prerender.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/render/renderer.h"
#include "qv_gfx/ui/ui.h"

namespace {

using qv::Renderer;
namespace gpu = qv::gpu;

// Mesh ids of the test's mesh list.
constexpr std::uint32_t kSphere = 0, kRock = 1, kBustHolo = 2, kBustLit = 3, kMeshCount = 4;
constexpr std::array<float, 3> kOrange = {1.0f, 0.5f, 0.0f};

std::vector<qv::Mesh> test_meshes() {
  return {qv::meshgen::sphere_mesh(1), qv::meshgen::asteroid_mesh(3), qv::meshgen::bust_mesh(0),
          qv::meshgen::bust_mesh(1)};
}
const std::vector<qv::TintedIcon> kTinted = {{kBustHolo, kOrange}, {kBustHolo, {0, 1, 0}}};

// One device and one renderer for the whole program: creating them costs more than any test.
struct Env {
  std::optional<gpu::Gpu> gpu;
  std::optional<Renderer> renderer;
  std::string error;
};

Env& env() {
  static Env e = [] {
    Env made;
    made.gpu = gpu::start_headless(&made.error);
    if (!made.gpu) return made;
    qv::RendererConfig config;
    config.surface_format = WGPUTextureFormat_RGBA8UnormSrgb;
    config.hdr_format = qv::pick_hdr_format(*made.gpu, 4);
    config.samples = 4;
    config.width = 320;
    config.height = 180;
    made.renderer = Renderer::create(*made.gpu, config, test_meshes(), kTinted, &made.error);
    return made;
  }();
  return e;
}

const gpu::Gpu& g_gpu() { return *env().gpu; }

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!env().renderer) GTEST_FAIL() << "no renderer: " << env().error;
    errors_before_ = g().errors->count.load();
  }
  void TearDown() override {
    EXPECT_EQ(g().errors->count.load(), errors_before_)
        << "GPU error: " << g().errors->last_message();
  }
  static const gpu::Gpu& g() { return *env().gpu; }
  static Renderer& r() { return *env().renderer; }

 private:
  std::uint32_t errors_before_ = 0;
};

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
  // Mean of one channel over a box centred on (x, y).
  double mean(std::uint32_t x, std::uint32_t y, std::uint32_t half, int channel) const {
    double sum = 0;
    int n = 0;
    for (std::uint32_t yy = y - half; yy <= y + half; ++yy) {
      for (std::uint32_t xx = x - half; xx <= x + half; ++xx) {
        sum += at(xx, yy)[channel];
        ++n;
      }
    }
    return sum / n;
  }
};

// An off-screen target in the renderer's surface format that can be read back.
struct Frame {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint32_t width = 0, height = 0;
};

Frame make_frame(const gpu::Gpu& gpu, std::uint32_t w, std::uint32_t h,
                 WGPUTextureFormat format = WGPUTextureFormat_RGBA8UnormSrgb) {
  Frame f;
  f.texture = gpu::create_texture(gpu, {"screenshot", format, w, h, 1,
                                        WGPUTextureUsage_RenderAttachment |
                                            WGPUTextureUsage_CopySrc});
  f.view = gpu::default_view(f.texture.get());
  f.width = w;
  f.height = h;
  return f;
}

Image read(const gpu::Gpu& gpu, const Frame& f) {
  Image img;
  img.width = f.width;
  img.height = f.height;
  auto pixels = gpu::read_texture(gpu, f.texture.get(), f.width, f.height, 4);
  if (pixels) img.rgba = std::move(*pixels);
  return img;
}

void save_png(const Image& img, const std::string& name) {
  const auto file = qv::png::encode_png(img.rgba, img.width, img.height);
  std::ofstream out(testing::TempDir() + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

qv::MeshInstance placed(glm::vec3 at, float scale, qv::Vec4f team, float progress) {
  qv::MeshInstance m;
  m.m0 = {scale, 0, 0, 0};
  m.m1 = {0, scale, 0, 0};
  m.m2 = {0, 0, scale, 0};
  m.m3 = {at.x, at.y, at.z, 1};
  m.team = team;
  m.extra = {0, 0, progress, 0};
  return m;
}

// Camera and layout of the synthetic scene; the tests project these points to find things.
const glm::vec3 kEye(0.0f, 7.0f, 30.0f);
const glm::vec3 kLookAt(0.0f, 0.0f, -5.0f);
glm::vec3 planet_center(int kind) { return {-15.0f + 6.0f * float(kind), -1.0f, -5.0f}; }
constexpr float kPlanetRadius = 2.4f;

glm::mat4 view_proj(float aspect) {
  return glm::perspectiveRH_ZO(glm::radians(55.0f), aspect, 0.5f, 500.0f) *
         glm::lookAtRH(kEye, kLookAt, glm::vec3(0, 1, 0));
}

std::array<std::uint32_t, 2> to_pixel(const glm::mat4& vp, glm::vec3 p, std::uint32_t w,
                                      std::uint32_t h) {
  const glm::vec4 c = vp * glm::vec4(p, 1.0f);
  const float x = (c.x / c.w * 0.5f + 0.5f) * float(w);
  const float y = (0.5f - c.y / c.w * 0.5f) * float(h);
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// A sky, one planet of each kind (the star reddish), built and ghost units, an out-of-range mesh
// id, asteroids, a nebula cloud, sprites of every kind and lines.
qv::SceneFrame synthetic_scene(std::uint32_t w, std::uint32_t h) {
  qv::SceneFrame s;
  s.view_proj = view_proj(float(w) / float(h));
  s.cam_pos = {kEye.x, kEye.y, kEye.z};
  s.time = 12.5f;
  s.sky_seed = 3.0f;
  s.star_color = {1.0f, 0.95f, 0.9f};

  const std::array<std::array<qv::Vec4f, 2>, 6> colours = {{
      {{{0.45f, 0.38f, 0.30f, 0}, {0.25f, 0.22f, 0.20f, 0.5f}}},  // rocky
      {{{0.80f, 0.60f, 0.40f, 0}, {0.60f, 0.40f, 0.30f, 0.5f}}},  // gas
      {{{0.05f, 0.15f, 0.40f, 0}, {0.20f, 0.40f, 0.15f, 0.6f}}},  // ocean
      {{{0.80f, 0.85f, 0.90f, 0}, {0.60f, 0.70f, 0.80f, 0.4f}}},  // ice
      {{{0.30f, 0.10f, 0.05f, 0}, {0.10f, 0.05f, 0.03f, 0.0f}}},  // lava
      {{{1.00f, 0.45f, 0.15f, 0}, {0.00f, 0.00f, 0.00f, 0.0f}}},  // star
  }};
  for (int kind = 0; kind < 6; ++kind) {
    const glm::vec3 c = planet_center(kind);
    s.planets.push_back({{c.x, c.y, c.z, kPlanetRadius}, colours[kind][0], colours[kind][1],
                         {3.7f * float(kind), float(kind), 0.1f, 0}});
  }

  const qv::Vec4f blue = {0.3f, 0.6f, 1.0f, 1};
  s.units.push_back({kBustLit, placed({6, 7, 6}, 1.2f, blue, 0.5f)});  // ghost
  s.units.push_back({kSphere, placed({-6, 7, 6}, 1.4f, blue, 1.0f)});
  s.units.push_back({kMeshCount, placed({0, 2, 10}, 3.0f, blue, 1.0f)});  // no such mesh
  s.units.push_back({kBustHolo, placed({0, 7, 6}, 1.2f, blue, 1.0f)});
  s.units.push_back({kRock, placed({-10, 4, 8}, 0.8f, blue, 1.0f)});
  for (int i = 0; i < 3; ++i) {
    s.asteroids.push_back(placed({-4.0f + 4.0f * float(i), -6, 4}, 0.7f, {1, 1, 1, 1}, 1.0f));
  }

  s.clouds.push_back({{0, -8, -15, 12}, {0.4f, 0.3f, 0.8f, 0.8f}, {3, 1, 0, 0.7f}});
  for (int kind = 0; kind <= 6; ++kind) {
    s.sprites.push_back({{-12.0f + 4.0f * float(kind), 11.0f, 0, 1.3f},
                         {0.9f, 0.7f, 0.3f, 0.9f},
                         {float(kind), kind == 1 ? 1.0f : 0.0f, kind == 2 ? 0.4f : 0.0f, 0.3f}});
  }
  s.lines.push_back({{-14, -3, 10, 0.15f}, {14, -3, 10, 0.05f}, {0.2f, 1.0f, 0.4f, 1.0f}});
  s.lines.push_back({{3, 3, 3, 0.1f}, {3, 3, 3, 0.1f}, {1, 1, 1, 1}});  // both ends equal
  return s;
}

// Text, solid fills of known colours and two icon quads, at fixed places in the lower band.
struct UiLayout {
  float x0, y0;  // green square
  float gx, gy;  // mid-grey square
  float tx, ty;  // text
  float ix, iy, icon_side;
};

UiLayout layout_for(std::uint32_t w, std::uint32_t h) {
  const float s = float(h) / 180.0f;
  return {8 * s, float(h) - 40 * s, 40 * s, float(h) - 40 * s,
          80 * s, float(h) - 44 * s, float(w) - 80 * s, float(h) - 44 * s, 36 * s};
}

void fill_ui(qv::UiBatch& batch, const UiLayout& l, float s) {
  batch.vertices.clear();
  qv::ui::fill_rect(batch, l.x0, l.y0, 24 * s, 24 * s, {0, 1, 0, 1});
  qv::ui::fill_rect(batch, l.gx, l.gy, 24 * s, 24 * s, {0.5f, 0.5f, 0.5f, 1});
  qv::ui::draw_text(batch, l.tx, l.ty, 18 * s, {1, 1, 1, 1}, "QUORVANE 0123");
  qv::ui::draw_icon(batch, l.ix, l.iy, l.icon_side, l.icon_side, kSphere, {1, 1, 1, 1});
  qv::ui::draw_icon(batch, l.ix + l.icon_side + 2 * s, l.iy, l.icon_side, l.icon_side, kBustHolo,
                    {1, 1, 1, 1});
}

// What every frame of the synthetic scene shows, the interface left out: a sky with stars and
// nebula, each planet apart from the sky, and the star in its own red-orange. The darkest value
// of the sky band comes back for comparisons.
int expect_the_scene(const Image& scene_only) {
  const std::uint32_t w = scene_only.width, h = scene_only.height;
  int lo = 255, hi = 0;
  double sky_sum = 0;
  for (std::uint32_t y = 0; y < h / 10; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const int v = scene_only.at(x, y)[0] + scene_only.at(x, y)[1] + scene_only.at(x, y)[2];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      sky_sum += v;
    }
  }
  EXPECT_GE(hi - lo, 20) << "the sky is uniform";
  EXPECT_GT(sky_sum / (w * (h / 10)), 3.0) << "the sky is black";

  const glm::mat4 vp = view_proj(float(w) / float(h));
  const std::uint32_t half = std::max(1u, h / 180);
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(testing::Message() << "planet kind " << kind);
    const auto p = to_pixel(vp, planet_center(kind), w, h);
    double diff = 0;
    for (int c = 0; c < 3; ++c) diff += std::abs(scene_only.mean(p[0], p[1], half, c) - lo / 3.0);
    EXPECT_GT(diff, 30.0);
  }
  const auto star = to_pixel(vp, planet_center(5), w, h);
  const double sr = scene_only.mean(star[0], star[1], half, 0);
  const double sg = scene_only.mean(star[0], star[1], half, 1);
  const double sb = scene_only.mean(star[0], star[1], half, 2);
  EXPECT_GT(sr, 150.0);
  EXPECT_GT(sr, sg + 20.0);
  EXPECT_GT(sg, sb + 20.0);
  return lo;
}

// The interface of fill_ui over the same frame: exact fills (sRGB encoding, RGBA order), text
// pixels where the text is, the icons (the hologram bust orange), and outside the interface's
// rectangles the frame as it was to the byte.
void expect_the_interface(const Image& with_ui, const Image& scene_only, const UiLayout& l,
                          float s) {
  const auto px = [&](float x, float y) { return with_ui.at(std::uint32_t(x), std::uint32_t(y)); };
  const std::uint8_t* green = px(l.x0 + 12 * s, l.y0 + 12 * s);
  EXPECT_EQ((std::array<int, 4>{green[0], green[1], green[2], green[3]}),
            (std::array<int, 4>{0, 255, 0, 255}));
  const std::uint8_t* grey = px(l.gx + 12 * s, l.gy + 12 * s);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[c], 188, 1) << "0.5 must be stored sRGB-encoded";

  int bright_text = 0;
  for (std::uint32_t y = std::uint32_t(l.ty); y < std::uint32_t(l.ty + 18 * s); ++y) {
    for (std::uint32_t x = std::uint32_t(l.tx); x < std::uint32_t(l.tx + 100 * s); ++x) {
      const std::uint8_t* p = with_ui.at(x, y);
      if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++bright_text;
    }
  }
  EXPECT_GT(bright_text, int(40 * s * s)) << "no text pixels";

  int icon_changed = 0, orange = 0;
  for (std::uint32_t y = std::uint32_t(l.iy); y < std::uint32_t(l.iy + l.icon_side); ++y) {
    for (std::uint32_t x = std::uint32_t(l.ix); x < std::uint32_t(l.ix + 2 * l.icon_side); ++x) {
      const std::uint8_t* a = with_ui.at(x, y);
      const std::uint8_t* b = scene_only.at(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) {
        ++icon_changed;
      }
      if (x > l.ix + l.icon_side && a[0] > 150 && a[0] > a[1] + 30 && a[1] > a[2] + 30) ++orange;
    }
  }
  EXPECT_GT(icon_changed, int(l.icon_side * l.icon_side / 6)) << "icons not drawn";
  EXPECT_GT(orange, int(l.icon_side * l.icon_side / 20)) << "no orange hologram icon";

  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < with_ui.height / 2; ++y) {
    for (std::uint32_t x = 0; x < with_ui.width; ++x) {
      if (std::memcmp(with_ui.at(x, y), scene_only.at(x, y), 4) != 0) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
}

// The synthetic scene rendered by `renderer` at its size, with the interface and without.
struct SceneShots {
  Image with_ui;
  Image scene_only;
  UiLayout layout;
  float scale = 1.0f;
};

SceneShots shoot_the_scene(Renderer& renderer, const gpu::Gpu& gpu) {
  const std::uint32_t w = renderer.config.width, h = renderer.config.height;
  SceneShots shots;
  shots.scale = float(h) / 180.0f;
  shots.layout = layout_for(w, h);
  Frame frame = make_frame(gpu, w, h);
  qv::UiBatch batch;
  batch.scale = shots.scale;
  fill_ui(batch, shots.layout, shots.scale);
  qv::SceneFrame scene = synthetic_scene(w, h);
  renderer.render(gpu, frame.view.get(), scene, batch);
  shots.with_ui = read(gpu, frame);
  // The same frame without the interface, to see exactly what the interface pass changed.
  qv::UiBatch empty;
  empty.scale = shots.scale;
  qv::SceneFrame again = synthetic_scene(w, h);
  renderer.render(gpu, frame.view.get(), again, empty);
  shots.scene_only = read(gpu, frame);

  // The units were sorted by mesh id, stably.
  EXPECT_EQ(scene.units.size(), 5u);
  for (std::size_t i = 1; i < scene.units.size(); ++i) {
    EXPECT_LE(scene.units[i - 1].mesh_id, scene.units[i].mesh_id);
  }
  return shots;
}

TEST_F(RendererTest, SyntheticFrameAtTwoSizes) {
  for (const auto& [w, h] : {std::pair{320u, 180u}, std::pair{1600u, 900u}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    r().resize(g(), w, h);
    const SceneShots shots = shoot_the_scene(r(), g());
    ASSERT_EQ(shots.with_ui.rgba.size(), std::size_t{w} * h * 4);
    save_png(shots.with_ui,
             "qv_renderer_frame_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    expect_the_scene(shots.scene_only);
    expect_the_interface(shots.with_ui, shots.scene_only, shots.layout, shots.scale);
  }
  r().resize(g(), 320, 180);
}

// The renderer a software rasteriser gets (one sample, smoothed edges, the sky's wash and the
// fog's cover from maps), at 320 x 180 on the test's device and mesh list; null when it failed.
Renderer* software_renderer() {
  static std::optional<Renderer> made = [] {
    const qv::RendererConfig config = qv::renderer_config_for(
        true, qv::probe_rgba16f(*env().gpu), WGPUTextureFormat_RGBA8UnormSrgb, 320, 180);
    std::string error;
    std::optional<Renderer> r =
        Renderer::create(*env().gpu, config, test_meshes(), kTinted, &error);
    EXPECT_TRUE(r.has_value()) << error;
    return r;
  }();
  return made ? &*made : nullptr;
}

int pixel_difference(const Image& a, const Image& b, std::size_t i) {
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
  return sum;
}

double difference(const Image& a, const Image& b, const std::vector<std::size_t>& pixels) {
  double sum = 0;
  for (std::size_t i : pixels) sum += pixel_difference(a, b, i);
  return sum;
}

TEST_F(RendererTest, SoftwareSettingsDrawTheWholeFrameWithSmoothedEdges) {
  Renderer* soft = software_renderer();
  ASSERT_NE(soft, nullptr);
  ASSERT_EQ(soft->config.samples, 1u);
  EXPECT_FALSE(soft->targets.scene_msaa.has_value());
  const SceneShots shots = shoot_the_scene(*soft, g());
  save_png(shots.with_ui, "qv_renderer_frame_software.png");
  expect_the_scene(shots.scene_only);
  expect_the_interface(shots.with_ui, shots.scene_only, shots.layout, shots.scale);

  // The same frame with four samples, and with one sample left as drawn. Where those two differ
  // most the single sample left its stair steps; there the smoothed frame comes much closer to
  // the multisampled one.
  r().resize(g(), 320, 180);
  const Image four = shoot_the_scene(r(), g()).scene_only;
  qv::RendererConfig config = r().config;
  config.samples = 1;
  std::string error;
  std::optional<Renderer> one = Renderer::create(g(), config, test_meshes(), kTinted, &error);
  ASSERT_TRUE(one.has_value()) << error;
  const Image stepped = shoot_the_scene(*one, g()).scene_only;
  std::vector<std::size_t> steps;
  for (std::size_t i = 0; i < std::size_t{320} * 180; ++i) {
    if (pixel_difference(stepped, four, i) > 90) steps.push_back(i);
  }
  ASSERT_GT(steps.size(), 100u);
  const double left = difference(stepped, four, steps);
  const double smoothed = difference(shots.scene_only, four, steps);
  EXPECT_LT(smoothed, 0.75 * left) << steps.size() << " stepped pixels";
}

// Only the sky and the planets of the synthetic scene (and these asteroids), with this sky seed
// and fog layer.
Image sky_and_planets(Renderer& renderer, float sky_seed, const qv::FogLayer& fog,
                      std::vector<qv::MeshInstance> asteroids = {}) {
  Frame frame = make_frame(g_gpu(), 320, 180);
  qv::SceneFrame scene = synthetic_scene(320, 180);
  scene.units.clear();
  scene.asteroids = std::move(asteroids);
  scene.clouds.clear();
  scene.sprites.clear();
  scene.lines.clear();
  scene.sky_seed = sky_seed;
  scene.fog = fog;
  qv::UiBatch batch;
  renderer.render(g_gpu(), frame.view.get(), scene, batch);
  return read(g_gpu(), frame);
}

// A fog layer over the planets that hides the cells on one side of x = 0.
qv::FogLayer fog_on(bool left) {
  qv::FogLayer fog;
  fog.side = 8;
  fog.half_extent = 24.0f;
  fog.height = 2.0f;
  fog.colour = {0.0f, 0.0f, 0.0f};
  fog.cells.resize(64);
  for (std::uint32_t i = 0; i < 64; ++i) {
    if ((i % 8 < 4) == left) fog.cells[i] = {1.0f, 12.0f};
  }
  return fog;
}

// The software renderer draws the sky's nebula wash and the fog's cover into maps: they must be
// drawn again when the sky seed or the fog's cells change, and only then.
TEST_F(RendererTest, SoftwareMapsFollowTheSkySeedAndTheFogCells) {
  Renderer* soft = software_renderer();
  ASSERT_NE(soft, nullptr);
  r().resize(g(), 320, 180);
  // The multisampled renderer computes the wash for every pixel: the software frame of a seed
  // stays near it, and far from the frame of another seed.
  const qv::FogLayer none;
  const Image seed3 = sky_and_planets(*soft, 3.0f, none);
  const Image seed7 = sky_and_planets(*soft, 7.0f, none);
  const Image seed3_again = sky_and_planets(*soft, 3.0f, none);
  EXPECT_TRUE(seed3_again.rgba == seed3.rgba);
  std::vector<std::size_t> everywhere(std::size_t{320} * 180);
  for (std::size_t i = 0; i < everywhere.size(); ++i) everywhere[i] = i;
  const Image computed3 = sky_and_planets(r(), 3.0f, none);
  const Image computed7 = sky_and_planets(r(), 7.0f, none);
  EXPECT_LT(difference(seed7, computed7, everywhere),
            0.5 * difference(seed7, computed3, everywhere));
  EXPECT_LT(difference(seed3, computed3, everywhere),
            0.5 * difference(seed3, computed7, everywhere));

  // The rocky planet lies left of x = 0, the star right of it.
  const glm::mat4 vp = view_proj(320.0f / 180.0f);
  const auto rocky = to_pixel(vp, planet_center(0), 320, 180);
  const auto star = to_pixel(vp, planet_center(5), 320, 180);
  const auto brightness = [](const Image& img, std::array<std::uint32_t, 2> p) {
    return img.mean(p[0], p[1], 1, 0) + img.mean(p[0], p[1], 1, 1) + img.mean(p[0], p[1], 1, 2);
  };
  const Image clear = sky_and_planets(*soft, 3.0f, none);
  const Image left = sky_and_planets(*soft, 3.0f, fog_on(true));
  const Image right = sky_and_planets(*soft, 3.0f, fog_on(false));
  const Image left_again = sky_and_planets(*soft, 3.0f, fog_on(true));
  EXPECT_TRUE(left_again.rgba == left.rgba);
  EXPECT_LT(brightness(left, rocky), 0.5 * brightness(clear, rocky));
  EXPECT_NEAR(brightness(left, star), brightness(clear, star), 3.0);
  EXPECT_LT(brightness(right, star), 0.5 * brightness(clear, star));
  EXPECT_NEAR(brightness(right, rocky), brightness(clear, rocky), 3.0);
}

// The fog lies flat through the middle of the bodies, as the game's does a little above the ground
// they stand on. A body that rises through it shows whole; tested against depth alone, the fog
// would black out the part below it, a hard crescent along the lower edge. Anything else under
// the fog is covered as before: the sky below the body, and a rock in front of the body's lower
// part.
TEST_F(RendererTest, ABodyRisingThroughTheFogShowsWhole) {
  Renderer* soft = software_renderer();
  ASSERT_NE(soft, nullptr);
  r().resize(g(), 320, 180);
  qv::FogLayer fog = fog_on(true);
  fog.height = 0.0f;  // the bodies' centres are at -1, their tops at 1.4
  for (qv::FogCell& cell : fog.cells) cell = {1.0f, 12.0f};

  const glm::mat4 vp = view_proj(320.0f / 180.0f);
  for (Renderer* renderer : {&r(), soft}) {
    SCOPED_TRACE(renderer->config.software ? "software" : "four samples");
    const Image clear = sky_and_planets(*renderer, 3.0f, {});
    const Image fogged = sky_and_planets(*renderer, 3.0f, fog);
    for (int kind = 0; kind < 6; ++kind) {
      SCOPED_TRACE(testing::Message() << "planet kind " << kind);
      // A point of the body's near side well below the fog.
      const glm::vec3 c = planet_center(kind);
      const glm::vec3 low = glm::normalize(glm::normalize(kEye - c) - glm::vec3(0, 0.7f, 0));
      const glm::vec3 p = c + kPlanetRadius * low;
      ASSERT_LT(p.y, fog.height - 0.5f);
      const auto px = to_pixel(vp, p, 320, 180);
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(fogged.mean(px[0], px[1], 1, ch), clear.mean(px[0], px[1], 1, ch), 2.0);
      }
      const auto below = to_pixel(vp, c - glm::vec3(0, 1.6f * kPlanetRadius, 0), 320, 180);
      EXPECT_LT(fogged.mean(below[0], below[1], 1, 2), 0.5 * clear.mean(below[0], below[1], 1, 2));
      if (kind == 0) {
        const std::vector<qv::MeshInstance> rock = {
            placed(p + 1.5f * glm::normalize(kEye - p), 0.6f, {1, 1, 1, 1}, 1.0f)};
        const Image lit = sky_and_planets(*renderer, 3.0f, {}, rock);
        const Image hidden = sky_and_planets(*renderer, 3.0f, fog, rock);
        EXPECT_LT(hidden.mean(px[0], px[1], 1, 1), 0.5 * lit.mean(px[0], px[1], 1, 1));
      }
    }
  }
}

// The software renderer's bloom chain is cut short, its smallest level standing in for the
// levels left out: the picture keeps the full chain's light (without that weight it loses about a
// third of what the levels past the first add). A one-level chain lays nothing on.
TEST_F(RendererTest, AShortBloomChainKeepsTheFullChainsLight) {
  Renderer* soft = software_renderer();
  ASSERT_NE(soft, nullptr);
  const auto light_with = [&](std::uint32_t levels) {
    soft->targets = qv::RenderTargets::create(g(), soft->post_layout.get(), soft->sampler.get(),
                                              soft->config.hdr_format, soft->config.samples,
                                              320, 180, levels);
    const Image shot = shoot_the_scene(*soft, g()).scene_only;
    double sum = 0;
    for (std::size_t i = 0; i < shot.rgba.size(); ++i) sum += i % 4 == 3 ? 0 : shot.rgba[i];
    return sum;
  };
  const double full = light_with(qv::kMaxBloomLevels);  // five levels at this size
  const double one = light_with(1);
  const double cut = light_with(soft->config.bloom_levels);  // the renderer's own targets again
  ASSERT_LT(soft->config.bloom_levels, 5u);
  ASSERT_GT(full - one, 5000.0) << "the scene shows too little bloom to tell";
  EXPECT_LT(std::abs(cut - full), 0.1 * (full - one)) << full << " " << cut << " " << one;
}

// Uniform 8 x 8 RGBA16Float input for the post-processing pipelines.
struct HdrInput {
  gpu::Texture texture;
  gpu::TextureView view;
};

std::uint16_t half_bits(float v) {
  if (std::isnan(v)) return 0x7E00;
  if (std::isinf(v)) return v > 0 ? 0x7C00 : 0xFC00;
  // Exact for the values the tests use (small multiples of 1/8).
  std::uint32_t f;
  std::memcpy(&f, &v, 4);
  const std::uint32_t sign = (f >> 16) & 0x8000;
  const int exponent = int((f >> 23) & 0xFF) - 127 + 15;
  if (v == 0.0f) return static_cast<std::uint16_t>(sign);
  return static_cast<std::uint16_t>(sign | (std::uint32_t(exponent) << 10) | ((f >> 13) & 0x3FF));
}

HdrInput hdr_input(const gpu::Gpu& gpu, float value) {
  HdrInput in;
  in.texture = gpu::create_texture(gpu, {"hdr input", WGPUTextureFormat_RGBA16Float, 8, 8, 1,
                                         WGPUTextureUsage_TextureBinding |
                                             WGPUTextureUsage_CopyDst});
  in.view = gpu::default_view(in.texture.get());
  std::vector<std::uint16_t> texels(8 * 8 * 4, half_bits(value));
  for (std::size_t i = 3; i < texels.size(); i += 4) texels[i] = half_bits(1.0f);
  gpu::write_texture(gpu, in.texture.get(), 0, 0, 8, 8, 8,
                     {reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size() * 2});
  return in;
}

// Runs one post pipeline reading `in` (as tex_a and tex_b) into an 8 x 8 target.
Image post_once(const gpu::Gpu& gpu, Renderer& r, qv::Pipe pipe, const HdrInput& in,
                WGPUTextureFormat format) {
  Frame out = make_frame(gpu, 8, 8, format);
  const gpu::BindGroup group = qv::post_bind_group(gpu, "post", r.post_layout.get(),
                                                   in.view.get(), in.view.get(), r.sampler.get());
  WGPUCommandEncoderDescriptor descriptor;
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device.get(), &descriptor));
  qv::post_pass(encoder.get(), r.pipeline(pipe), r.globals_for(pipe), group.get(),
                out.view.get(), false);
  gpu::submit(gpu, std::move(encoder));
  return read(gpu, out);
}

TEST_F(RendererTest, NonFiniteHdrContributesNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {nan, inf, -inf}) {
    SCOPED_TRACE(testing::Message() << "scene value " << v);
    const HdrInput in = hdr_input(g(), v);
    const Image bloom = post_once(g(), r(), qv::Pipe::kBloomPrefilter, in, r().config.hdr_format);
    const Image shown = post_once(g(), r(), qv::Pipe::kComposite, in, r().output_format());
    for (std::size_t i = 0; i < 64; ++i) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bloom.rgba[i * 4 + c], 0);
        // Black plus at most half a step of dither, stored sRGB-encoded: 0.5 / 255 -> 6.5 / 255.
        EXPECT_LE(shown.rgba[i * 4 + c], 6);
      }
    }
  }
  // The same path does show an ordinary value.
  const Image shown =
      post_once(g(), r(), qv::Pipe::kComposite, hdr_input(g(), 0.5f), r().output_format());
  EXPECT_GT(shown.at(4, 4)[0], 100);
}

TEST_F(RendererTest, LinearTargetSingleSampleAndNoMeshes) {
  // A second renderer: a target format without sRGB encoding, no multisampling, no meshes.
  qv::RendererConfig config = r().config;
  config.surface_format = WGPUTextureFormat_RGBA8Unorm;
  config.samples = 1;
  config.width = 64;
  config.height = 36;
  std::string error;
  std::optional<Renderer> plain = Renderer::create(g(), config, {}, {}, &error);
  ASSERT_TRUE(plain.has_value()) << error;
  EXPECT_FALSE(plain->targets.scene_msaa.has_value());
  EXPECT_TRUE(plain->mesh_ranges.empty());
  EXPECT_GT(plain->sphere_range.index_count, 0u);
  EXPECT_GT(plain->asteroid_range.index_count, 0u);

  // A black scene and black bloom composite to black give or take half a step of dither, which
  // the sRGB encoding stretches to at most 6.5 / 255.
  const Image black = post_once(g(), *plain, qv::Pipe::kComposite, hdr_input(g(), 0.0f),
                                plain->output_format());
  for (std::size_t i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_LE(black.rgba[i * 4 + c], 6);
    EXPECT_EQ(black.rgba[i * 4 + 3], 255);
  }

  // A whole frame: every unit names a mesh the list lacks, so the sky, planets and sprites show;
  // the linear target still receives sRGB-encoded colour.
  Frame frame = make_frame(g(), 64, 36, config.surface_format);
  qv::SceneFrame scene = synthetic_scene(64, 36);
  qv::UiBatch batch;
  qv::ui::fill_rect(batch, 2, 2, 8, 8, {0.5f, 0.5f, 0.5f, 1});
  qv::ui::fill_rect(batch, 12, 2, 8, 8, {1.0f, 0.0f, 0.0f, 1});
  plain->render(g(), frame.view.get(), scene, batch);
  const Image img = read(g(), frame);
  const auto star = to_pixel(view_proj(64.0f / 36.0f), planet_center(5), 64, 36);
  EXPECT_GT(img.at(star[0], star[1])[0], 100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(img.at(6, 6)[c], 188, 1);
  EXPECT_EQ((std::array<int, 4>{img.at(16, 6)[0], img.at(16, 6)[1], img.at(16, 6)[2],
                                img.at(16, 6)[3]}),
            (std::array<int, 4>{255, 0, 0, 255}));

  // After a resize the encoding pass covers the whole new size.
  plain->resize(g(), 96, 48);
  Frame larger = make_frame(g(), 96, 48, config.surface_format);
  batch.vertices.clear();
  qv::ui::fill_rect(batch, 80, 34, 14, 12, {0.5f, 0.5f, 0.5f, 1});
  qv::SceneFrame again = synthetic_scene(96, 48);
  plain->render(g(), larger.view.get(), again, batch);
  EXPECT_NEAR(read(g(), larger).at(88, 40)[1], 188, 1);
}

TEST_F(RendererTest, BloomPrefilterCurve) {
  // brightness -> fraction passed into bloom, with threshold 1 and knee 0.5
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{0.25f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.125f}, {1.25f, 0.28124f},
                        {1.5f, 0.49998f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "brightness " << c.in);
    const Image bloom = post_once(g(), r(), qv::Pipe::kBloomPrefilter, hdr_input(g(), c.in),
                                  r().config.hdr_format);
    EXPECT_NEAR(bloom.at(4, 4)[0], c.out * 255.0f, 1.0f);
  }
}

TEST_F(RendererTest, InstanceBufferGrowsAndIgnoresEmptyWrites) {
  qv::InstanceBuffer b = qv::create_instance_buffer(g(), "units");
  EXPECT_EQ(b.capacity, 65'536u);
  const WGPUBuffer first = b.buffer.get();
  qv::write_instances(b, g(), {});
  EXPECT_EQ(b.buffer.get(), first);
  std::vector<std::byte> bytes(65'540);
  qv::write_instances(b, g(), bytes);
  EXPECT_EQ(b.capacity, 131'072u);
  EXPECT_NE(b.buffer.get(), nullptr);
  const WGPUBuffer grown = b.buffer.get();
  qv::write_instances(b, g(), std::span(bytes).first(16));
  EXPECT_EQ(b.buffer.get(), grown);  // never shrinks
  EXPECT_TRUE(gpu::wait_idle(g()));
}

TEST_F(RendererTest, ResizeRebuildsOnlyOnChange) {
  r().resize(g(), 320, 180);
  const WGPUTexture before = r().targets.scene.texture.get();
  r().resize(g(), 320, 180);
  EXPECT_EQ(r().targets.scene.texture.get(), before);
  r().resize(g(), 640, 100);
  EXPECT_EQ(r().targets.bloom.size(), 4u);
  EXPECT_EQ(r().config.width, 640u);
  r().resize(g(), 0, 0);  // a minimised window
  EXPECT_EQ(r().config.width, 1u);
  EXPECT_EQ(r().targets.bloom.size(), 1u);
  EXPECT_EQ(r().targets.bloom[0].width, 4u);
  r().resize(g(), 320, 180);
  EXPECT_TRUE(r().targets.scene_msaa.has_value());
}

std::vector<std::uint8_t> solid_tile(std::size_t bytes, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels(bytes);
  for (std::size_t i = 0; i < bytes; ++i) pixels[i] = rgba[i % 4];
  return pixels;
}

TEST_F(RendererTest, PortraitTilesAndClipFrameUploads) {
  Frame frame = make_frame(g(), 320, 180);
  qv::UiBatch batch;
  const std::uint32_t side = r().portrait_side;
  const std::uint32_t n = side / 256;
  ASSERT_EQ(side, qv::portraits_side(g().limits.maxTextureDimension2D));
  qv::ui::queue_portrait_tile(batch, n * n, solid_tile(qv::kPortraitTileBytes, {0, 255, 0, 255}));
  qv::ui::queue_portrait_tile(batch, 2, solid_tile(qv::kPortraitTileBytes - 1, {0, 255, 0, 255}));
  qv::ui::queue_portrait_tile(batch, 1, solid_tile(qv::kPortraitTileBytes, {255, 0, 0, 255}));
  qv::ui::set_clip_frame(batch, solid_tile(qv::kClipFrameBytes, {0, 0, 255, 255}));
  qv::SceneFrame scene;
  r().render(g(), frame.view.get(), scene, batch);
  EXPECT_TRUE(batch.portrait_tiles.empty());
  EXPECT_FALSE(batch.clip_frame.has_value());
  EXPECT_EQ(batch.portrait_side, side);

  // Next frame: show tile 1 (copied), tile 2 (dropped: still empty) and the clip frame.
  batch.vertices.clear();
  qv::ui::draw_portrait_tile(batch, 10, 10, 40, 40, 1, 1.0f, 0, 0, {1, 1, 1, 1});
  qv::ui::draw_portrait_tile(batch, 60, 10, 40, 40, 2, 1.0f, 0, 0, {1, 1, 1, 1});
  qv::ui::draw_clip_frame(batch, 110, 10, 64, 36, {1, 1, 1, 1});
  qv::SceneFrame next;
  r().render(g(), frame.view.get(), next, batch);
  const Image img = read(g(), frame);
  const auto rgb = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = img.at(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(rgb(30, 30), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb(80, 30), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(142, 28), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(RendererTest, IconAtlasHoldsEveryMeshAndNothingElse) {
  auto pixels = gpu::read_texture(g(), r().icons.get(), qv::kIconAtlasSide, qv::kIconAtlasSide, 4);
  ASSERT_TRUE(pixels.has_value());
  const auto texel = [&](std::uint32_t mesh, std::uint32_t dx, std::uint32_t dy) {
    const auto o = qv::icon_cell_origin(mesh);
    return pixels->data() + (std::size_t{o[1] + dy} * qv::kIconAtlasSide + o[0] + dx) * 4;
  };
  const auto cell_stats = [&](std::uint32_t mesh) {
    struct Stats {
      int opaque = 0;
      double r = 0, g = 0, b = 0;
    } s;
    for (std::uint32_t y = 0; y < 128; ++y) {
      for (std::uint32_t x = 0; x < 128; ++x) {
        const std::uint8_t* p = texel(mesh, x, y);
        if (p[3] > 200) {
          ++s.opaque;
          s.r += p[0];
          s.g += p[1];
          s.b += p[2];
        }
      }
    }
    return s;
  };
  for (std::uint32_t mesh = 0; mesh < kMeshCount; ++mesh) {
    SCOPED_TRACE(testing::Message() << "mesh " << mesh);
    const auto s = cell_stats(mesh);
    EXPECT_GT(s.opaque, 128 * 128 / 10) << "empty icon";
    // The framing keeps the mesh inside its cell: the border stays transparent.
    EXPECT_EQ(texel(mesh, 0, 0)[3], 0);
    EXPECT_EQ(texel(mesh, 127, 127)[3], 0);
  }
  // The tinted bust is an orange hologram; the same kind of mesh without an entry is not.
  const auto holo = cell_stats(kBustHolo);
  EXPECT_GT(holo.r, holo.g * 1.3);
  EXPECT_GT(holo.g, holo.b * 3.0);
  const auto lit = cell_stats(kBustLit);
  EXPECT_LT(lit.r, lit.g * 1.3);
  // Cells after the mesh list stay transparent.
  const auto unused = cell_stats(kMeshCount);
  EXPECT_EQ(unused.opaque, 0);
  EXPECT_EQ(texel(kMeshCount, 64, 64)[3], 0);
}

// A window renderer fills its atlas a few icons per frame; the finished atlas is the same.
TEST_F(RendererTest, DeferredIconAtlasMatchesTheOneMadeAtCreation) {
  std::string error;
  std::optional<Renderer> deferred = Renderer::create(g(), r().config, test_meshes(), kTinted,
                                                      &error, qv::IconTiming::Deferred);
  ASSERT_TRUE(deferred) << error;
  EXPECT_TRUE(deferred->icons_pending());
  int steps = 0;
  while (deferred->icons_pending()) {
    deferred->prerender_icons(g(), 3);
    ++steps;
  }
  EXPECT_EQ(steps, 2);
  deferred->prerender_icons(g(), 3);  // nothing left: does nothing
  const auto read = [&](const Renderer& renderer) {
    return gpu::read_texture(g(), renderer.icons.get(), qv::kIconAtlasSide, qv::kIconAtlasSide, 4);
  };
  const auto made_later = read(*deferred);
  const auto made_at_once = read(r());
  ASSERT_TRUE(made_later && made_at_once);
  EXPECT_TRUE(*made_later == *made_at_once);
}

}  // namespace
