// Test rig for the WGSL modules: a headless device, the bind-group and vertex layouts the renderer
// uses for each module, one-pass draws into a small float target, and half-float helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/render/scene.h"

namespace qv::test {

// The device and the layouts every module is bound with: group 0 the Globals block, group 1 the
// interface textures ("ui"), the post-processing inputs ("post") or the fog's cells ("fog").
struct ShaderRig {
  gpu::Gpu gpu;
  gpu::BindGroupLayout globals_layout;
  gpu::BindGroupLayout atlas_layout;
  gpu::BindGroupLayout post_layout;
  gpu::BindGroupLayout fog_layout;
  gpu::PipelineLayout scene_pipeline_layout;
  gpu::PipelineLayout ui_pipeline_layout;
  gpu::PipelineLayout post_pipeline_layout;
  gpu::PipelineLayout fog_pipeline_layout;
  gpu::Sampler sampler;  // linear, clamp to edge
};

// One rig for the whole test program; null when this machine offers no adapter, with the reason.
ShaderRig* shader_rig(std::string* why_not);

// Creates a module; the validation error's text when it does not compile.
gpu::ShaderModule compile(const ShaderRig& rig, std::string_view label, const std::string& source,
                          std::optional<std::string>* error);

// A pipeline of module `label` (which fixes its vertex buffers and layout, unless `layout` names
// another module's) with fragment entry point `fs` and vertex entry point `vs`, one colour target
// of `format`, no blending, no depth, one sample.
gpu::RenderPipeline make_pipeline(const ShaderRig& rig, std::string_view label,
                                  WGPUShaderModule module, std::string_view fs,
                                  WGPUTextureFormat format, std::optional<std::string>* error,
                                  std::string_view vs = "vs", std::string_view layout = {});

// What one draw binds besides the pipeline.
struct DrawInputs {
  Globals globals;
  // Group 1 textures in binding order: three ("ui") or two ("post") get the sampler added, one
  // is the fog's cells.
  std::vector<WGPUTextureView> textures;
  std::vector<std::vector<std::byte>> buffers;  // vertex buffers by slot
  std::uint32_t vertex_count = 3;
  std::uint32_t instance_count = 1;
};

// Draws once into a size x size RGBA16Float target cleared to zero and reads it back: four floats
// per pixel, rows from the top. Empty when anything failed (the reason in *error).
std::vector<float> draw(const ShaderRig& rig, WGPURenderPipeline pipeline, const DrawInputs& in,
                        std::uint32_t size, std::string* error);

// A texture of one colour, for sampling: RGBA16Float (rgba), RGBA8Unorm or R8Unorm.
gpu::Texture solid_texture(const ShaderRig& rig, WGPUTextureFormat format, std::uint32_t size,
                           std::span<const float> rgba);

std::uint16_t to_half(float f);
float from_half(std::uint16_t h);

template <typename T>
std::vector<std::byte> bytes_of(std::span<const T> items) {
  const auto* p = reinterpret_cast<const std::byte*>(items.data());
  return {p, p + items.size_bytes()};
}

}  // namespace qv::test
