// Shader texts: module list and prelude, entry points, the compatibility-mode rules, and that every
// module compiles and links on the device with the layouts the renderer binds.
#include "qv_gfx/render/shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shader_rig.h"

namespace {

namespace shaders = qv::shaders;

struct Expected {
  std::string_view label;
  std::vector<std::string_view> fragment_entries;
  std::vector<std::string_view> vertex_entries = {"vs"};
  // Fragment entry points bound with another module's layout: the map readers take "post"'s.
  std::vector<std::string_view> post_layout_entries = {};
};

const std::vector<Expected>& expected_modules() {
  static const std::vector<Expected> modules = {
      {"sky", {"fs", "fs_wash", "fs_washed"}, {"vs"}, {"fs_washed"}},
      {"mesh", {"fs"}},
      {"planet", {"fs_star", "fs_lava", "fs_gas", "fs_ocean", "fs_rocky"}},
      {"sprite", {"fs_plain", "fs_explosion", "fs_nebula", "fs_wormhole"}, {"vs", "vs_ring"}},
      {"line", {"fs"}},
      {"ui", {"fs"}},
      {"post", {"fs_prefilter", "fs_down", "fs_up", "fs_up_tail", "fs_composite", "fs_icon"}},
      {"fog", {"fs", "fs_bake", "fs_mapped"}, {"vs", "vs_bake"}, {"fs_mapped"}},
  };
  return modules;
}

TEST(ShaderTexts, ModulesInOrderEachThePreludeThenItsOwnText) {
  const auto modules = shaders::modules();
  ASSERT_EQ(modules.size(), expected_modules().size());
  const std::string_view prelude = shaders::prelude();
  ASSERT_NE(prelude.find("var<uniform> g: Globals"), std::string_view::npos);
  for (std::size_t i = 0; i < modules.size(); ++i) {
    EXPECT_EQ(modules[i].label, expected_modules()[i].label);
    const std::string source = modules[i].source();
    EXPECT_TRUE(source.starts_with(prelude)) << modules[i].label;
    EXPECT_GT(source.size(), prelude.size()) << modules[i].label;
    // The prelude appears once: a module must not paste it in again.
    EXPECT_EQ(source.find("struct Globals", prelude.size()), std::string::npos) << modules[i].label;
  }
}

TEST(ShaderTexts, EntryPointsCarryTheirStage) {
  for (const auto& module : shaders::modules()) {
    const std::string source = module.source();
    for (const Expected& e : expected_modules()) {
      if (e.label != module.label) continue;
      for (std::string_view vs : e.vertex_entries) {
        EXPECT_NE(source.find("@vertex\nfn " + std::string(vs) + "("), std::string::npos)
            << module.label << " " << vs;
      }
      for (std::string_view fs : e.fragment_entries) {
        EXPECT_NE(source.find("@fragment\nfn " + std::string(fs) + "("), std::string::npos)
            << module.label << " " << fs;
      }
    }
  }
}

// What compatibility mode on OpenGL ES refuses, found in the text before any device is asked:
// interpolation other than perspective or `flat, either`, and storage buffers.
TEST(ShaderTexts, StayInsideCompatibilityMode) {
  for (const auto& module : shaders::modules()) {
    const std::string source = module.source();
    EXPECT_EQ(source.find("var<storage"), std::string::npos) << module.label;
    for (std::size_t at = source.find("@interpolate("); at != std::string::npos;
         at = source.find("@interpolate(", at + 1)) {
      EXPECT_EQ(source.compare(at, 26, "@interpolate(flat, either)"), 0)
          << module.label << ": " << source.substr(at, 40);
    }
  }
}

TEST(ShaderTexts, CompileAndLinkOnTheDeviceWithTheRendererLayouts) {
  std::string why_not;
  qv::test::ShaderRig* rig = qv::test::shader_rig(&why_not);
  if (rig == nullptr) GTEST_SKIP() << "no GPU adapter: " << why_not;
  for (const Expected& e : expected_modules()) {
    const auto* found = [&]() -> const shaders::Module* {
      for (const auto& m : shaders::modules()) {
        if (m.label == e.label) return &m;
      }
      return nullptr;
    }();
    ASSERT_NE(found, nullptr) << e.label;
    std::optional<std::string> error;
    const qv::gpu::ShaderModule module = qv::test::compile(*rig, e.label, found->source(), &error);
    ASSERT_FALSE(error.has_value()) << e.label << ": " << *error;
    // Linking for the GL back end is where compatibility-mode rules on stage interfaces show.
    for (std::string_view vs : e.vertex_entries) {
      for (std::string_view fs : e.fragment_entries) {
        const bool post = std::find(e.post_layout_entries.begin(), e.post_layout_entries.end(),
                                    fs) != e.post_layout_entries.end();
        const qv::gpu::RenderPipeline pipeline =
            qv::test::make_pipeline(*rig, e.label, module.get(), fs, WGPUTextureFormat_RGBA8Unorm,
                                    &error, vs, post ? "post" : "");
        EXPECT_FALSE(error.has_value()) << e.label << " " << vs << " " << fs << ": " << *error;
        EXPECT_TRUE(pipeline) << e.label << " " << vs << " " << fs;
      }
    }
  }
}

}  // namespace
