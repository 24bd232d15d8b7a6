// What the shaders draw, read back from a small float target: the bloom chain's filters and bright
// pass, the composite and icon tone maps, the interface's texture choice, the ring sprite and its
// band, the fog layer, and the mesh shader's normal fallback, hologram and construction looks and
// blinking lights.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/renderer.h"
#include "qv_gfx/render/shaders.h"
#include "qv_gfx/ui/ui_vertex.h"
#include "shader_rig.h"

namespace {

using qv::test::ShaderRig;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ShaderLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why_not;
    rig_ = qv::test::shader_rig(&why_not);
    if (rig_ == nullptr) GTEST_SKIP() << "no GPU adapter: " << why_not;
  }

  qv::gpu::RenderPipeline pipeline(std::string_view label, const std::string& source,
                                   std::string_view fs = "fs") {
    std::optional<std::string> error;
    const qv::gpu::ShaderModule module = qv::test::compile(*rig_, label, source, &error);
    EXPECT_FALSE(error.has_value()) << *error;
    qv::gpu::RenderPipeline p = qv::test::make_pipeline(*rig_, label, module.get(), fs,
                                                        WGPUTextureFormat_RGBA16Float, &error);
    EXPECT_FALSE(error.has_value()) << *error;
    return p;
  }

  std::vector<float> draw(WGPURenderPipeline p, const qv::test::DrawInputs& in,
                          std::uint32_t size) {
    std::string error;
    std::vector<float> out = qv::test::draw(*rig_, p, in, size, &error);
    EXPECT_EQ(out.size(), std::size_t{size} * size * 4) << error;
    return out;
  }

  qv::gpu::Texture solid(std::array<float, 4> rgba,
                         WGPUTextureFormat format = WGPUTextureFormat_RGBA16Float) {
    return qv::test::solid_texture(*rig_, format, 8, rgba);
  }

  ShaderRig* rig_ = nullptr;
};

// A top view: world x to clip x, world z to clip y (up on screen), everything at depth 0.5.
qv::Globals top_view(std::uint32_t size) {
  qv::Globals g;
  g.view_proj = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1};
  g.cam_pos = {0, 5, 0, 1};
  g.params = {0, 0, 1, 0};
  g.star_color = {1, 1, 1, 1};
  g.screen = {static_cast<float>(size), static_cast<float>(size), 1, 0};
  return g;
}

// Centre of pixel (col, row) in clip space; row 0 is the top.
std::array<float, 2> clip_of(std::uint32_t col, std::uint32_t row, std::uint32_t size) {
  return {(static_cast<float>(col) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f,
          1.0f - (static_cast<float>(row) + 0.5f) / static_cast<float>(size) * 2.0f};
}

float aces(float x) {
  return std::clamp(x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
}

// ---- post ----

TEST_F(ShaderLooks, BloomFiltersKeepAFlatImageAndTheBrightPassHasASoftKnee) {
  struct Case {
    std::string_view entry;
    float in, out;
    float tail_weight = 1.0f;
  };
  // The bright pass keeps nothing at or below 0.5, 0.25 / 2.0001 of a brightness of 1.0, half of
  // 2.0, clamps at 40 before weighting, and turns non-finite light into none. The tail's up pass
  // scales by its weight.
  const Case cases[] = {
      {"fs_prefilter", 0.5f, 0.0f}, {"fs_prefilter", 1.0f, 0.25f / 2.0001f},
      {"fs_prefilter", 2.0f, 1.0f}, {"fs_prefilter", 80.0f, 39.0f},
      {"fs_prefilter", kNaN, 0.0f}, {"fs_prefilter", kInf, 0.0f},
      {"fs_down", 3.0f, 3.0f},      {"fs_up", 3.0f, 3.0f},
      {"fs_up", 3.0f, 3.0f, 2.0f},  {"fs_up_tail", 3.0f, 3.0f},
      {"fs_up_tail", 3.0f, 9.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " of " + std::to_string(c.in));
    const auto p = pipeline("post", qv::shaders::post(), c.entry);
    const auto a = solid({c.in, c.in, c.in, 1});
    const auto b = solid({0, 0, 0, 1});
    const auto va = qv::gpu::default_view(a.get());
    const auto vb = qv::gpu::default_view(b.get());
    qv::test::DrawInputs in;
    in.globals = top_view(8);
    in.globals.params[2] = c.tail_weight;
    in.textures = {va.get(), vb.get()};
    const auto px = draw(p.get(), in, 8);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      ASSERT_NEAR(px[i], c.out, 1e-4f + 2e-3f * c.out) << "pixel " << i / 4;
      ASSERT_EQ(px[i + 3], 1.0f);
    }
  }
}

TEST_F(ShaderLooks, CompositeToneMapsVignettesDithersAndDropsNonFiniteLight) {
  struct Case {
    float scene, bloom, before_vignette;
  };
  const Case cases[] = {{0, 0, 0},    {kNaN, 0, 0},       {kInf, 0, 0},        {0, kNaN, 0},
                        {0, kInf, 0}, {1, 0, aces(0.9f)}, {0, 10, aces(0.81f)}};
  const auto p = pipeline("post", qv::shaders::post(), "fs_composite");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scene) + " + bloom " + std::to_string(c.bloom));
    const auto a = solid({c.scene, c.scene, c.scene, 1});
    const auto b = solid({c.bloom, c.bloom, c.bloom, 1});
    const auto va = qv::gpu::default_view(a.get());
    const auto vb = qv::gpu::default_view(b.get());
    qv::test::DrawInputs in;
    in.globals = top_view(8);
    in.globals.params[0] = 12.25f;  // the dither follows the clock
    in.textures = {va.get(), vb.get()};
    const auto px = draw(p.get(), in, 8);
    for (std::uint32_t row = 0; row < 8; ++row) {
      for (std::uint32_t col = 0; col < 8; ++col) {
        const float u = (col + 0.5f) / 8.0f - 0.5f;
        const float v = (row + 0.5f) / 8.0f - 0.5f;
        const float want = c.before_vignette * (1.0f - 0.5f * (u * u + v * v));
        const float* rgba = &px[(row * 8 + col) * 4];
        for (int k = 0; k < 3; ++k) {
          // Dither stays within half a step of 8-bit output; half floats add a little.
          ASSERT_NEAR(rgba[k], want, 0.5f / 255.0f + 1e-3f) << col << "," << row;
        }
        ASSERT_EQ(rgba[3], 1.0f);
      }
    }
  }
}

TEST_F(ShaderLooks, IconToneMapKeepsPremultipliedAlpha) {
  struct Case {
    std::array<float, 4> in;
    float rgb, alpha;
  };
  const Case cases[] = {
      {{5, 5, 5, 0}, 0, 0},  // nothing drawn stays empty
      {{0.25f, 0.25f, 0.25f, 0.5f}, aces(0.525f) * 0.5f, 0.5f},
      {{0.5f, 0.5f, 0.5f, 1}, aces(0.525f), 1},
  };
  const auto p = pipeline("post", qv::shaders::post(), "fs_icon");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in[3]);
    const auto a = solid(c.in);
    const auto b = solid({0, 0, 0, 0});
    const auto va = qv::gpu::default_view(a.get());
    const auto vb = qv::gpu::default_view(b.get());
    qv::test::DrawInputs in;
    in.globals = top_view(8);
    in.textures = {va.get(), vb.get()};
    const auto px = draw(p.get(), in, 8);
    EXPECT_NEAR(px[0], c.rgb, 2e-3f);
    EXPECT_NEAR(px[3], c.alpha, 1e-3f);
  }
}

// ---- interface ----

TEST_F(ShaderLooks, InterfaceTexturePickedByUvRange) {
  // Coverage 1 in the glyph atlas, red icons, green portraits.
  const auto atlas = solid({1, 1, 1, 1}, WGPUTextureFormat_R8Unorm);
  const auto icons = solid({1, 0, 0, 1}, WGPUTextureFormat_RGBA8Unorm);
  const auto portraits = solid({0, 1, 0, 1}, WGPUTextureFormat_RGBA8Unorm);
  const auto va = qv::gpu::default_view(atlas.get());
  const auto vi = qv::gpu::default_view(icons.get());
  const auto vp = qv::gpu::default_view(portraits.get());
  struct Case {
    float u, alpha;
    std::array<float, 4> want;
  };
  const Case cases[] = {
      {0.5f, 1, {1, 1, 1, 1}}, {1.49f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
      {1.5f, 1, {1, 0, 0, 1}}, {3.49f, 0.5f, {0.5f, 0, 0, 0.5f}},
      {3.5f, 1, {0, 1, 0, 1}}, {4.5f, 0.5f, {0, 0.5f, 0, 0.5f}},
  };
  const auto p = pipeline("ui", qv::shaders::ui());
  constexpr std::uint32_t kSize = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    std::vector<qv::UiVertex> quad;
    for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {8, 8}, {0, 0}, {8, 8}, {0, 8}}) {
      quad.push_back(
          {{static_cast<float>(x), static_cast<float>(y)}, {c.u, 0.5f}, {1, 1, 1, c.alpha}});
    }
    qv::test::DrawInputs in;
    in.globals = top_view(kSize);
    in.textures = {va.get(), vi.get(), vp.get()};
    in.buffers = {qv::test::bytes_of(std::span<const qv::UiVertex>(quad))};
    in.vertex_count = 6;
    const auto px = draw(p.get(), in, kSize);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(px[i + k], c.want[k], 3e-3f) << "pixel " << i / 4;
    }
  }
}

// ---- sprites ----

TEST_F(ShaderLooks, RingSpriteCoversItsThicknessAndDefaultsTo012) {
  struct Case {
    float thickness;
    float empty_below, full_from, full_to;
  };
  // Thickness t gives an edge e = max(0.008, 0.35 t): coverage rises over 1 - t - e .. 1 - t and
  // falls over 1 - e .. 1. Zero or less means 0.12.
  const Case cases[] = {
      {0.5f, 0.32f, 0.51f, 0.82f}, {0.0f, 0.835f, 0.885f, 0.955f}, {-1.0f, 0.835f, 0.885f, 0.955f}};
  const auto p = pipeline("sprite", qv::shaders::sprite(), "fs_plain");
  constexpr std::uint32_t kSize = 128;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness);
    // Flat, white, rotated (rotation must not matter to a ring), size 1 at the origin.
    const qv::SpriteInstance ring{{0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, c.thickness, 0.7f}};
    qv::test::DrawInputs in;
    in.globals = top_view(kSize);
    in.buffers = {qv::test::bytes_of(std::span<const qv::SpriteInstance>(&ring, 1))};
    in.vertex_count = 6;
    const auto px = draw(p.get(), in, kSize);
    int full = 0;
    for (std::uint32_t row = 0; row < kSize; ++row) {
      for (std::uint32_t col = 0; col < kSize; ++col) {
        const auto [x, z] = clip_of(col, row, kSize);
        const float r = std::hypot(x, z);
        const float* rgba = &px[(row * kSize + col) * 4];
        ASSERT_EQ(rgba[3], 0.0f);  // a ring only adds light
        if (r < c.empty_below || r > 1.0f) {
          ASSERT_LT(rgba[0], 1e-3f) << "r " << r;
        } else if (r > c.full_from && r < c.full_to) {
          ASSERT_NEAR(rgba[0], 1.0f, 2e-3f) << "r " << r;
          ++full;
        }
      }
    }
    EXPECT_GT(full, 0);
  }
}

// A ring drawn as its band must shade every pixel exactly as its whole quad does: the band only
// leaves out pixels the ring does not light. Seen from above and in perspective, flat and facing
// the camera, thin and thick, and a ring so large that part of it lies behind the camera.
TEST_F(ShaderLooks, RingBandShadesWhatItsQuadShades) {
  constexpr std::uint32_t kSize = 96;
  const std::string source = qv::shaders::sprite();
  const auto quad = pipeline("sprite", source, "fs_plain");
  std::optional<std::string> error;
  const qv::gpu::ShaderModule module = qv::test::compile(*rig_, "sprite", source, &error);
  const qv::gpu::RenderPipeline band = qv::test::make_pipeline(
      *rig_, "sprite", module.get(), "fs_plain", WGPUTextureFormat_RGBA16Float, &error, "vs_ring");
  ASSERT_FALSE(error.has_value()) << *error;

  qv::Globals slanted = top_view(kSize);
  const glm::vec3 eye(0.3f, 1.2f, 2.2f);
  const glm::mat4 vp = glm::perspectiveRH_ZO(1.0f, 1.0f, 0.05f, 50.0f) *
                       glm::lookAtRH(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  std::memcpy(slanted.view_proj.data(), &vp[0][0], sizeof slanted.view_proj);
  slanted.cam_pos = {eye.x, eye.y, eye.z, 1.0f};

  struct Case {
    const char* name;
    const qv::Globals* view;
    qv::SpriteInstance ring;
  };
  const qv::Globals from_above = top_view(kSize);
  const Case cases[] = {
      {"from above, thick", &from_above, {{0, 0, 0, 0.9f}, {1, 0.5f, 0.2f, 1}, {1, 1, 0.5f, 0.7f}}},
      {"from above, default", &from_above, {{0.1f, 0, 0, 0.6f}, {1, 1, 1, 1}, {1, 1, 0, 0}}},
      {"slanted, flat", &slanted, {{0, 0, 0, 1}, {1, 1, 1, 0.8f}, {1, 1, 0.12f, 0.3f}}},
      {"slanted, facing", &slanted, {{0, 0.2f, 0, 0.7f}, {0.4f, 1, 0.6f, 1}, {1, 0, 0.3f, 0}}},
      {"slanted, full disc", &slanted, {{0, 0, 0, 0.5f}, {1, 1, 1, 1}, {1, 1, 0.95f, 0}}},
      {"slanted, past the camera", &slanted, {{0, -0.1f, 0, 3.0f}, {1, 1, 1, 1}, {1, 1, 0.004f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::test::DrawInputs in;
    in.globals = *c.view;
    in.buffers = {qv::test::bytes_of(std::span<const qv::SpriteInstance>(&c.ring, 1))};
    in.vertex_count = 6;
    const auto want = draw(quad.get(), in, kSize);
    in.vertex_count = 6 * qv::shaders::kRingSegments;
    const auto got = draw(band.get(), in, kSize);
    ASSERT_EQ(got.size(), want.size());
    int lit = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_NEAR(got[i], want[i], 4e-3f) << "pixel " << i / 4 << " channel " << i % 4;
      if (i % 4 == 0 && want[i] > 0.01f) ++lit;
    }
    EXPECT_GT(lit, 20);
  }
}

// ---- fog ----

// One pass over the grid darkens each pixel as the cells' discs would, drawn one over another:
// what shows through is the product of (1 - a) over every disc that reaches the pixel. Discs of
// the edge cells are cut by nothing, a cell of alpha 0 darkens nothing, and a radius beyond two
// cells is drawn as two cells.
// A 4 x 4 fog grid of half extent 0.8: discs of every alpha and radius, empty cells, and a
// radius beyond two cells.
struct FogGrid {
  static constexpr std::uint32_t kSide = 4;
  static constexpr float kHalf = 0.8f, kCell = 2 * kHalf / kSide;
  std::array<qv::FogCell, kSide * kSide> cells = {{
      {0.48f, 1.9f * kCell}, {0.0f, 1.5f * kCell}, {0.2f, 1.2f * kCell}, {0.3f, 1.6f * kCell},
      {0.2f, 1.3f * kCell},  {0.48f, 1.9f * kCell}, {0.1f, 0.0f},        {0.0f, 0.0f},
      {0.0f, 1.7f * kCell},  {0.35f, 2.6f * kCell}, {0.48f, 1.55f * kCell}, {0.2f, 1.8f * kCell},
      {0.48f, 1.4f * kCell}, {0.0f, 0.0f},         {0.25f, 1.9f * kCell}, {0.48f, 1.2f * kCell},
  }};
  qv::FogInstance layer{{kHalf, 0.4f, kCell, static_cast<float>(kSide)}, {0.5f, 0.25f, 1, 1}};
  qv::gpu::Texture texture;
  qv::gpu::TextureView view;

  explicit FogGrid(const qv::test::ShaderRig& rig) {
    texture = qv::gpu::create_texture(
        rig.gpu, {"cells", WGPUTextureFormat_RGBA32Float, kSide, kSide, 1,
                  WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst});
    std::vector<float> texels;
    for (const qv::FogCell& c : cells) texels.insert(texels.end(), {c.alpha, c.radius, 0, 0});
    qv::gpu::write_texture(rig.gpu, texture.get(), 0, 0, kSide, kSide, 16,
                           {reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size() * 4});
    view = qv::gpu::default_view(texture.get());
  }

  qv::test::DrawInputs inputs(std::uint32_t size) const {
    qv::test::DrawInputs in;
    in.globals = top_view(size);
    in.textures = {view.get()};
    in.buffers = {qv::test::bytes_of(std::span<const qv::FogInstance>(&layer, 1))};
    in.vertex_count = 6;
    return in;
  }
};

// A size x size RGBA16Float texture holding a read-back picture, for sampling.
qv::gpu::Texture picture_texture(const ShaderRig& rig, const std::vector<float>& rgba,
                                 std::uint32_t size) {
  qv::gpu::Texture texture = qv::gpu::create_texture(
      rig.gpu, {"picture", WGPUTextureFormat_RGBA16Float, size, size, 1,
                WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst});
  std::vector<std::uint8_t> bytes;
  for (float c : rgba) {
    const std::uint16_t h = qv::test::to_half(c);
    bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  qv::gpu::write_texture(rig.gpu, texture.get(), 0, 0, size, size, 8, bytes);
  return texture;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
  EXPECT_EQ(a.size(), b.size());
  float worst = 0.0f;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  return worst;
}

// One pass over the grid darkens each pixel as the cells' discs would, drawn one over another:
// what shows through is the product of (1 - a) over every disc that reaches the pixel. Discs of
// the edge cells are cut by nothing, a cell of alpha 0 darkens nothing, and a radius beyond two
// cells is drawn as two cells.
TEST_F(ShaderLooks, FogDarkensByEveryDiscThatReachesAPixel) {
  constexpr std::uint32_t kSize = 64;
  const FogGrid grid(*rig_);
  constexpr auto kSide = FogGrid::kSide;
  constexpr float kHalf = FogGrid::kHalf, kCell = FogGrid::kCell;
  const auto& cells = grid.cells;
  const auto p = pipeline("fog", qv::shaders::fog());
  const auto px = draw(p.get(), grid.inputs(kSize), kSize);

  const auto smoothstep = [](float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  };
  int dark = 0;
  for (std::uint32_t row = 0; row < kSize; ++row) {
    for (std::uint32_t col = 0; col < kSize; ++col) {
      const auto [x, z] = clip_of(col, row, kSize);
      float clear = 1.0f;
      for (std::uint32_t i = 0; i < cells.size(); ++i) {
        const float cx = (static_cast<float>(i % kSide) + 0.5f) * kCell - kHalf;
        const float cz = (static_cast<float>(i / kSide) + 0.5f) * kCell - kHalf;
        const float radius = std::max(std::min(cells[i].radius, 2 * kCell), 1e-6f);
        const float r = std::hypot(x - cx, z - cz) / radius;
        clear *= 1.0f - (1.0f - smoothstep(0.3f, 1.0f, r)) * cells[i].alpha;
      }
      const float a = 1.0f - clear;
      const float* rgba = &px[(row * kSize + col) * 4];
      ASSERT_NEAR(rgba[3], a, 2e-3f) << col << ", " << row;
      ASSERT_NEAR(rgba[0], 0.5f * a, 2e-3f) << col << ", " << row;
      ASSERT_NEAR(rgba[2], a, 2e-3f) << col << ", " << row;
      if (a > 0.5f) ++dark;
    }
  }
  EXPECT_GT(dark, 50);
}

// A software rasteriser draws the fog's cover into a map of six texels per cell and reads it
// bilinearly: the picture must match the cover computed per pixel.
TEST_F(ShaderLooks, FogCoverMapMatchesTheCoverPerPixel) {
  constexpr std::uint32_t kSize = 64;
  constexpr std::uint32_t kMap = (FogGrid::kSide + 4) * qv::kCoverTexelsPerCell;
  const FogGrid grid(*rig_);
  const std::string source = qv::shaders::fog();
  std::optional<std::string> error;
  const qv::gpu::ShaderModule module = qv::test::compile(*rig_, "fog", source, &error);
  const auto bake = qv::test::make_pipeline(*rig_, "fog", module.get(), "fs_bake",
                                            WGPUTextureFormat_RGBA16Float, &error, "vs_bake");
  const auto mapped = qv::test::make_pipeline(*rig_, "fog", module.get(), "fs_mapped",
                                              WGPUTextureFormat_RGBA16Float, &error, "vs", "post");
  ASSERT_FALSE(error.has_value()) << *error;
  const auto exact = draw(pipeline("fog", source).get(), grid.inputs(kSize), kSize);

  const qv::gpu::Texture map = picture_texture(*rig_, draw(bake.get(), grid.inputs(kMap), kMap), kMap);
  const qv::gpu::TextureView map_view = qv::gpu::default_view(map.get());
  qv::test::DrawInputs in = grid.inputs(kSize);
  in.textures = {map_view.get(), map_view.get()};
  const auto read = draw(mapped.get(), in, kSize);
  EXPECT_LT(largest_difference(read, exact), 0.02f);
}

// A software rasteriser draws the sky's nebula wash once per seed into an octahedral map and
// reads it bilinearly: looking down at the plane and up past the horizon, the sky must match
// the one computed per pixel (the stars are computed per pixel either way).
TEST_F(ShaderLooks, WashedSkyMatchesTheSkyPerPixel) {
  constexpr std::uint32_t kSize = 64;
  const std::string source = qv::shaders::sky();
  std::optional<std::string> error;
  const qv::gpu::ShaderModule module = qv::test::compile(*rig_, "sky", source, &error);
  const auto wash = qv::test::make_pipeline(*rig_, "sky", module.get(), "fs_wash",
                                            WGPUTextureFormat_RGBA16Float, &error);
  const auto washed = qv::test::make_pipeline(*rig_, "sky", module.get(), "fs_washed",
                                              WGPUTextureFormat_RGBA16Float, &error, "vs", "post");
  ASSERT_FALSE(error.has_value()) << *error;
  const auto exact_pipeline = pipeline("sky", source);

  for (const glm::vec3 eye : {glm::vec3(0, 100, 70), glm::vec3(0, -20, 60)}) {
    SCOPED_TRACE(eye.y);
    qv::Globals globals = top_view(kSize);
    const glm::mat4 vp = glm::perspectiveRH_ZO(0.75f, 1.0f, 0.5f, 6000.0f) *
                         glm::lookAtRH(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 inverse = glm::inverse(vp);
    std::memcpy(globals.view_proj.data(), &vp[0][0], sizeof globals.view_proj);
    std::memcpy(globals.inv_view_proj.data(), &inverse[0][0], sizeof globals.inv_view_proj);
    globals.params = {0, 3.7f, 1, 0};
    qv::test::DrawInputs in;
    in.globals = globals;
    const auto exact = draw(exact_pipeline.get(), in, kSize);

    const qv::gpu::Texture map =
        picture_texture(*rig_, draw(wash.get(), in, qv::kWashMapSide), qv::kWashMapSide);
    const qv::gpu::TextureView map_view = qv::gpu::default_view(map.get());
    in.textures = {map_view.get(), map_view.get()};
    const auto read = draw(washed.get(), in, kSize);
    EXPECT_LT(largest_difference(read, exact), 0.002f);
  }
}

// ---- meshes ----

// One triangle over the whole top view in the XZ plane, identity model matrix.
struct MeshDraw {
  qv::Vec3f normal{0, 1, 0};
  float paint = qv::paint::kHull;
  float seed = 0;
  qv::Vec4f extra{0, 0, 1, 0};
  float time = 0;
};

TEST_F(ShaderLooks, MeshLooks) {
  const auto p = pipeline("mesh", qv::shaders::mesh());
  constexpr std::uint32_t kSize = 16;
  auto render = [&](const MeshDraw& d) {
    std::vector<qv::MeshVertex> tri(3);
    const qv::Vec3f corners[] = {{-1, 0, -1}, {3, 0, -1}, {-1, 0, 3}};
    for (int i = 0; i < 3; ++i) {
      tri[i].pos = corners[i];
      tri[i].normal = d.normal;
      tri[i].color = {0.5f, 0.5f, 0.5f};
      tri[i].paint = d.paint;
      tri[i].seed = d.seed;
    }
    qv::MeshInstance inst;
    inst.m0 = {1, 0, 0, 0};
    inst.m1 = {0, 1, 0, 0};
    inst.m2 = {0, 0, 1, 0};
    inst.m3 = {0, 0, 0, 1};
    inst.team = {0.2f, 0.4f, 1.0f, 1.0f};
    inst.extra = d.extra;
    qv::test::DrawInputs in;
    in.globals = top_view(kSize);
    in.globals.params[0] = d.time;
    in.buffers = {qv::test::bytes_of(std::span<const qv::MeshVertex>(tri)),
                  qv::test::bytes_of(std::span<const qv::MeshInstance>(&inst, 1))};
    return draw(p.get(), in, kSize);
  };
  const std::size_t centre = ((kSize / 2) * kSize + kSize / 2) * 4;

  {
    SCOPED_TRACE("a zero normal shades as +Y");
    const auto up = render({});
    const auto zero = render({.normal = {0, 0, 0}});
    ASSERT_EQ(up.size(), zero.size());
    EXPECT_GT(up[centre] + up[centre + 1] + up[centre + 2], 0.0f);
    for (std::size_t i = 0; i < up.size(); ++i) ASSERT_EQ(zero[i], up[i]) << "value " << i;
  }

  {
    SCOPED_TRACE("build progress and the comms hologram");
    struct Case {
      qv::Vec4f extra;
      float alpha;
      bool hologram;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, 1, false},         {{0, 0, 0.999f, 0}, 1, false},
        {{0, 0, 0.998f, 0}, 0.6f, false}, {{0, 0, 0.5f, 0}, 0.6f, false},
        {{0, 0, 0.5f, 1}, 1, true},       {{0, 0, 1, 0.6f}, 1, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.extra[2]) + " " + std::to_string(c.extra[3]));
      const auto px = render({.extra = c.extra});
      EXPECT_NEAR(px[centre + 3], c.alpha, 1e-3f);
      if (c.hologram) {
        // The hologram is the team colour times one brightness.
        EXPECT_NEAR(px[centre] / px[centre + 2], 0.2f, 3e-3f);
        EXPECT_NEAR(px[centre + 1] / px[centre + 2], 0.4f, 3e-3f);
      }
    }
  }

  {
    SCOPED_TRACE("lights with a seed above 100 blink: off, then on for the last 45 %");
    const float period = 1.0f / 0.7f;
    struct Case {
      float phase;
      bool on;
    };
    for (const Case& c : {Case{0.1f, false}, Case{0.5f, false}, Case{0.6f, true}, Case{0.95f, true},
                          Case{1.5f, false}, Case{1.7f, true}}) {
      SCOPED_TRACE(c.phase);
      const auto px = render({.paint = qv::paint::kLight, .seed = 150, .time = c.phase * period});
      // On, the light emits 2.4 times its colour; off, only the dim lit base remains.
      if (c.on) {
        EXPECT_GT(px[centre], 1.0f);
      } else {
        EXPECT_LT(px[centre], 0.3f);
      }
    }
  }
}

}  // namespace
