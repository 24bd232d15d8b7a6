// Which adapters count as software rasterisers, and the frame settings each kind of adapter gets.
#include <gtest/gtest.h>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/render/renderer.h"

namespace {

TEST(SoftwareAdapter, ByTypeOrByTheRasterisersName) {
  struct Case {
    WGPUAdapterType type;
    const char* name;
    bool software;
  };
  const Case cases[] = {
      {WGPUAdapterType_Unknown, "llvmpipe (LLVM 15.0.6, 256 bits)", true},  // OpenGL ES on Mesa
      {WGPUAdapterType_CPU, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {WGPUAdapterType_CPU, "Some future rasteriser", true},
      {WGPUAdapterType_Unknown, "SwiftShader Device (Subzero)", true},
      {WGPUAdapterType_Unknown, "softpipe", true},
      {WGPUAdapterType_Unknown, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {WGPUAdapterType_DiscreteGPU, "NVIDIA GeForce RTX 3060", false},
      {WGPUAdapterType_IntegratedGPU, "AMD Radeon Graphics (llvmpipe-free)", false},
      {WGPUAdapterType_Unknown, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::gpu::is_software_adapter(c.type, c.name), c.software) << c.name;
  }
}

// A real adapter draws four samples per pixel in the HDR format four samples get; a software
// rasteriser one sample, with its edges smoothed and its costly sky and fog drawn into maps, in
// that same format. Neither choice needs a device.
TEST(FrameSettings, RealAdaptersMultisampleSoftwareOnesSmoothTheirEdges) {
  qv::FormatSupport full;  // RGBA16Float renders, samples, filters, blends and takes 4 samples
  full.render_attachment = full.texture_binding = full.filterable = full.blendable = true;
  full.sample_counts = {4};
  qv::FormatSupport compatibility = full;  // OpenGL ES: no multisampled RGBA16Float
  compatibility.sample_counts.clear();
  struct Case {
    bool software;
    const qv::FormatSupport* rgba16f;
    std::uint32_t samples;
    WGPUTextureFormat hdr;
  };
  const Case cases[] = {
      {false, &full, 4, WGPUTextureFormat_RGBA16Float},
      {false, &compatibility, 4, WGPUTextureFormat_RGBA8Unorm},
      {true, &compatibility, 1, WGPUTextureFormat_RGBA8Unorm},  // llvmpipe
      {true, &full, 1, WGPUTextureFormat_RGBA16Float},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "software " << c.software << ", samples " << c.samples);
    const qv::RendererConfig config = qv::renderer_config_for(
        c.software, *c.rgba16f, WGPUTextureFormat_BGRA8UnormSrgb, 1600, 0);
    EXPECT_EQ(config.software, c.software);
    EXPECT_EQ(config.samples, c.samples);
    // Coarse meshes for small units, and a short bloom chain, only where every triangle costs
    // the drawing thread and every pass a wait for all of the rasteriser's threads.
    EXPECT_EQ(config.coarse_meshes, c.software);
    EXPECT_EQ(config.bloom_levels, c.software ? qv::kShortBloomLevels : qv::kMaxBloomLevels);
    EXPECT_EQ(config.hdr_format, c.hdr);
    EXPECT_EQ(config.surface_format, WGPUTextureFormat_BGRA8UnormSrgb);
    EXPECT_EQ(config.width, 1600u);
    EXPECT_EQ(config.height, 1u);
  }
}

}  // namespace
