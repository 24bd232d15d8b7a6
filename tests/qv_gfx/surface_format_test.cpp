// The window surface's configuration choice: sRGB formats first, linear surfaces drawn through
// their sRGB twin (except in Compatibility mode), sizes of at least one pixel, relaxed vsync.
#include <gtest/gtest.h>

#include <vector>

#include "qv_gfx/render/surface_format.h"

namespace qv::gpu {
namespace {

// The offered list is in the surface's order, which matters to the choice. The expected format is
// what the surface is configured with; the view format is what is drawn through.
struct FormatCase {
  std::vector<WGPUTextureFormat> offered;
  bool compatibility;
  WGPUTextureFormat format;
  WGPUTextureFormat view_format;
};

TEST(SurfaceConfig, FormatChoice) {
  // In turn: an sRGB format wins though listed second; with only linear ones the first is kept and
  // viewed as sRGB; Compatibility mode keeps that view linear; a leading float format beats the
  // sRGB one behind it and is its own view; Compatibility mode still prefers an offered sRGB
  // format.
  const FormatCase cases[] = {
      {{WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb}, false,
       WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_BGRA8UnormSrgb},
      {{WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm}, false,
       WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb},
      {{WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm}, true,
       WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8Unorm},
      {{WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_RGBA8UnormSrgb}, false,
       WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_RGBA16Float},
      {{WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8UnormSrgb}, true,
       WGPUTextureFormat_RGBA8UnormSrgb, WGPUTextureFormat_RGBA8UnormSrgb},
  };
  for (const FormatCase& c : cases) {
    // An empty list of present modes does not prevent a configuration; only the formats are under
    // test here.
    const auto config = choose_surface_config({c.offered, {}}, 800, 600, c.compatibility);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->format, c.format) << format_name(c.offered.front());
    EXPECT_EQ(config->view_format, c.view_format) << format_name(c.offered.front());
  }
}

TEST(SurfaceConfig, SizePresentModeAndNothingOffered) {
  const std::vector<WGPUTextureFormat> rgba = {WGPUTextureFormat_RGBA8UnormSrgb};
  // A 0 x 0 window is raised to 1 x 1, since WebGPU rejects a surface configured with a zero side.
  const auto tiny = choose_surface_config({rgba, {WGPUPresentMode_Fifo}}, 0, 0, false);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width, 1u);
  EXPECT_EQ(tiny->height, 1u);
  EXPECT_EQ(tiny->present_mode, WGPUPresentMode_Fifo);
  const auto relaxed = choose_surface_config(
      {rgba, {WGPUPresentMode_Fifo, WGPUPresentMode_FifoRelaxed}}, 1600, 900, false);
  // Relaxed vsync is taken although plain Fifo is listed first.
  ASSERT_TRUE(relaxed);
  EXPECT_EQ(relaxed->present_mode, WGPUPresentMode_FifoRelaxed);
  EXPECT_FALSE(choose_surface_config({}, 1600, 900, false));
}

}  // namespace
}  // namespace qv::gpu
