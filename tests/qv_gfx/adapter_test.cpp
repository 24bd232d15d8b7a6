// Which adapters count as software rasterisers: the ones that get the lighter frame settings.
#include <gtest/gtest.h>

#include "qv_gfx/render/gpu.h"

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

}  // namespace
