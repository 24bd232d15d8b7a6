// Render targets of the current size, the bloom chain and the HDR format choice.
#include "qv_gfx/render/render_targets.h"

#include <algorithm>
#include <array>
#include <string>

namespace qv {

// Both sides are tested at full size while each stored size is already halved. 1920 x 1080 passes
// all six tests, since 1080 is at least 256, and gives 960 x 540 down to 30 x 16. 100 x 20 gives
// 50 x 10 and 25 x 5, then stops because 20 is below 32.
std::vector<Extent2D> bloom_level_sizes(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t max_levels) {
  std::vector<Extent2D> levels;
  // The clamp turns a request for 0 levels into 1 and keeps k at 5 or less, so the shift below
  // stays at 256 at most.
  for (std::uint32_t k = 0; k < std::clamp(max_levels, 1u, kMaxBloomLevels); ++k) {
    const std::uint32_t need = 8u << k;
    // A side of at least 8 << k is still at least 4 after the shift by k + 1, so no level gets
    // thinner than 4 texels.
    if (width < need || height < need) break;
    levels.push_back({std::max(width, 1u) >> (k + 1), std::max(height, 1u) >> (k + 1)});
  }
  // The list must not be empty: RenderTargets::create binds level 0 for the composite without
  // asking whether there is one.
  if (levels.empty()) levels.push_back({4, 4});
  return levels;
}

// Both counts come from bloom_level_sizes, and the cut chain cannot be longer than the full one,
// so the unsigned subtraction does not wrap. At 1920 x 1080 with 4 levels it is 1 + 6 - 4 = 3; at
// 100 x 20 both chains have 2 levels and the weight is 1.
float bloom_tail_weight(std::uint32_t width, std::uint32_t height, std::uint32_t max_levels) {
  const std::size_t full = bloom_level_sizes(width, height).size();
  const std::size_t kept = bloom_level_sizes(width, height, max_levels).size();
  return static_cast<float>(1 + full - kept);
}

WGPUTextureFormat choose_hdr_format(const FormatSupport& rgba16f, std::uint32_t samples) {
  const bool base = rgba16f.render_attachment && rgba16f.texture_binding && rgba16f.filterable &&
                    rgba16f.blendable;
  bool counted = false;
  if (samples <= 1) {
    counted = true;
  } else if (samples <= 16 && (samples & (samples - 1)) == 0) {
    // Only 2, 4, 8 and 16 get here: a power of two shares no bit with the number below it (4 & 3
    // is 0, but 6 & 5 is 4). Other counts above 1 leave `counted` false, even when the device
    // lists them.
    counted = std::find(rgba16f.sample_counts.begin(), rgba16f.sample_counts.end(), samples) !=
              rgba16f.sample_counts.end();
  }
  return base && counted ? WGPUTextureFormat_RGBA16Float : WGPUTextureFormat_RGBA8Unorm;
}

namespace {

// True when `attempt` raised no validation error.
template <typename Attempt>
bool passes(const gpu::Gpu& gpu, Attempt attempt) {
  // Push and pop must stay paired around the attempt, so that an expected refusal lands in this
  // scope and not in one the caller has open. What the attempt creates is local to its lambda and
  // released before the pop.
  gpu::push_error_scope(gpu);
  attempt();
  return !gpu::pop_error_scope(gpu).has_value();
}

// The least that makes a complete pipeline: both stages, and one colour output at location 0 to
// match the probe's single target. Nothing is drawn with it.
constexpr std::string_view kProbeShader = R"wgsl(
@vertex fn vs() -> @builtin(position) vec4<f32> { return vec4<f32>(0.0, 0.0, 0.0, 1.0); }
@fragment fn fs() -> @location(0) vec4<f32> { return vec4<f32>(0.0); }
)wgsl";

// Creating the pipeline is the whole test, as WebGPU refuses a blend state on a target format that
// cannot blend.
bool blend_probe(const gpu::Gpu& gpu) {
  return passes(gpu, [&] {
    WGPUShaderSourceWGSL source;
    source.code = gpu::text(kProbeShader);
    WGPUShaderModuleDescriptor module_descriptor;
    // The WGSL text reaches the descriptor through the chain pointer, so `source` has to live
    // until the module is created.
    module_descriptor.nextInChain = &source.chain;
    module_descriptor.label = gpu::text("format probe");
    gpu::ShaderModule module(wgpuDeviceCreateShaderModule(gpu.device.get(), &module_descriptor));
    WGPUBlendState blend;
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One};
    blend.alpha = blend.color;
    WGPUColorTargetState target;
    target.format = WGPUTextureFormat_RGBA16Float;
    target.blend = &blend;
    WGPUFragmentState fragment;
    fragment.module = module.get();
    fragment.entryPoint = gpu::text("fs");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor descriptor;
    descriptor.label = gpu::text("format probe");
    descriptor.vertex.module = module.get();
    descriptor.vertex.entryPoint = gpu::text("vs");
    descriptor.fragment = &fragment;
    gpu::RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(gpu.device.get(), &descriptor));
  });
}

// A Float sample type in the layout asks for a filterable format. The layout alone says nothing
// about RGBA16Float; the answer comes when the texture's view is bound to it.
bool filter_probe(const gpu::Gpu& gpu) {
  return passes(gpu, [&] {
    WGPUBindGroupLayoutEntry entry;
    entry.binding = 0;
    entry.visibility = WGPUShaderStage_Fragment;
    entry.texture.sampleType = WGPUTextureSampleType_Float;
    entry.texture.viewDimension = WGPUTextureViewDimension_2D;
    WGPUBindGroupLayoutDescriptor layout_descriptor;
    layout_descriptor.label = gpu::text("format probe");
    layout_descriptor.entryCount = 1;
    layout_descriptor.entries = &entry;
    gpu::BindGroupLayout layout(
        wgpuDeviceCreateBindGroupLayout(gpu.device.get(), &layout_descriptor));
    gpu::Texture texture = gpu::create_texture(
        gpu, {"format probe", WGPUTextureFormat_RGBA16Float, 4, 4, 1,
              WGPUTextureUsage_TextureBinding});
    gpu::TextureView view = gpu::default_view(texture.get());
    WGPUBindGroupEntry bound;
    bound.binding = 0;
    bound.textureView = view.get();
    WGPUBindGroupDescriptor group_descriptor;
    group_descriptor.label = gpu::text("format probe");
    group_descriptor.layout = layout.get();
    group_descriptor.entryCount = 1;
    group_descriptor.entries = &bound;
    gpu::BindGroup group(wgpuDeviceCreateBindGroup(gpu.device.get(), &group_descriptor));
  });
}

bool texture_probe(const gpu::Gpu& gpu, std::uint32_t samples, WGPUTextureUsage usage) {
  return passes(gpu, [&] {
    gpu::Texture texture = gpu::create_texture(
        gpu, {"format probe", WGPUTextureFormat_RGBA16Float, 4, 4, samples, usage});
  });
}

}  // namespace

// Each use is tried in a scope of its own, so one refusal does not hide the answers to the others.
FormatSupport probe_rgba16f(const gpu::Gpu& gpu) {
  FormatSupport support;
  support.render_attachment = texture_probe(gpu, 1, WGPUTextureUsage_RenderAttachment);
  support.texture_binding = texture_probe(gpu, 1, WGPUTextureUsage_TextureBinding);
  support.filterable = filter_probe(gpu);
  support.blendable = blend_probe(gpu);
  // WebGPU knows no multisample count but 4.
  if (texture_probe(gpu, 4, WGPUTextureUsage_RenderAttachment)) support.sample_counts.push_back(4);
  return support;
}

// The answer is not kept: every call runs all the probes again and creates their GPU objects.
WGPUTextureFormat pick_hdr_format(const gpu::Gpu& gpu, std::uint32_t samples) {
  return choose_hdr_format(probe_rgba16f(gpu), samples);
}

Target create_target(const gpu::Gpu& gpu, std::string_view label, WGPUTextureFormat format,
                     std::uint32_t samples, std::uint32_t width, std::uint32_t height,
                     bool sampled) {
  WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
  if (sampled) usage |= WGPUTextureUsage_TextureBinding;
  Target target;
  // WebGPU refuses textures with a side of 0, which a minimised window can ask for; hence the
  // lower limit of 1.
  target.texture = gpu::create_texture(
      gpu, {label, format, std::max(width, 1u), std::max(height, 1u), samples, usage});
  target.view = gpu::default_view(target.texture.get());
  return target;
}

// The binding numbers must match the post layout that create_layouts builds: textures at 0 and 1,
// the sampler at 2. Every slot has to be filled, so a pass that reads one texture gets its view
// twice.
gpu::BindGroup post_bind_group(const gpu::Gpu& gpu, std::string_view label,
                               WGPUBindGroupLayout layout, WGPUTextureView tex_a,
                               WGPUTextureView tex_b, WGPUSampler sampler) {
  std::array<WGPUBindGroupEntry, 3> entries;
  entries[0].binding = 0;
  entries[0].textureView = tex_a;
  entries[1].binding = 1;
  entries[1].textureView = tex_b;
  entries[2].binding = 2;
  entries[2].sampler = sampler;
  WGPUBindGroupDescriptor descriptor;
  descriptor.label = gpu::text(label);
  descriptor.layout = layout;
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(gpu.device.get(), &descriptor));
}

RenderTargets RenderTargets::create(const gpu::Gpu& gpu, WGPUBindGroupLayout post_layout,
                                    WGPUSampler sampler, WGPUTextureFormat hdr,
                                    std::uint32_t samples, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t bloom_levels) {
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  RenderTargets t;
  // With 0 or 1 samples this stays empty and there is nothing to resolve into `scene`.
  if (samples >= 2) t.scene_msaa = create_target(gpu, "scene msaa", hdr, samples, w, h, false);
  t.scene = create_target(gpu, "scene", hdr, 1, w, h, true);
  // Depth takes the scene pass's sample count, since all attachments of one pass must agree on it.
  t.depth = create_target(gpu, "depth", kDepthFormat, samples, w, h, false);

  // The sizes as handed in serve here as well as w and h: a side of 0 or 1 leads to the single 4 x
  // 4 level either way.
  const std::vector<Extent2D> sizes = bloom_level_sizes(width, height, bloom_levels);
  t.tail_weight = bloom_tail_weight(width, height, bloom_levels);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const std::string label = "bloom " + std::to_string(k);
    Target level = create_target(gpu, label, hdr, 1, sizes[k].width, sizes[k].height, true);
    t.bloom.push_back({std::move(level.texture), std::move(level.view), sizes[k].width,
                       sizes[k].height});
  }

  // The bind groups come after all the textures, because up[k] needs the view of a level made
  // later than level k.
  const WGPUTextureView scene = t.scene.view.get();
  t.prefilter = post_bind_group(gpu, "post", post_layout, scene, scene, sampler);
  for (std::size_t k = 1; k < t.bloom.size(); ++k) {
    const WGPUTextureView above = t.bloom[k - 1].view.get();
    t.down.push_back(post_bind_group(gpu, "post", post_layout, above, above, sampler));
  }
  // Written as k + 1 < size so that it holds without unsigned subtraction. Six levels give five
  // down and five up groups; a single level gives none of either, and the composite then reads
  // what the prefilter left.
  for (std::size_t k = 0; k + 1 < t.bloom.size(); ++k) {
    const WGPUTextureView below = t.bloom[k + 1].view.get();
    t.up.push_back(post_bind_group(gpu, "post", post_layout, below, below, sampler));
  }
  t.composite = post_bind_group(gpu, "post", post_layout, scene, t.bloom[0].view.get(), sampler);
  return t;
}

}  // namespace qv
