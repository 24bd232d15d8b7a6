// The size-dependent render targets: multisampled HDR scene, its resolve, depth, the bloom chain
// and the bind groups the post-processing passes read them through; and the HDR format choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qv_gfx/render/gpu.h"

namespace qv {

// Depth with a stencil beside it: the scene pass marks there the pixels where a body that rises
// through the fog layer is the nearest thing drawn, so that the fog leaves them alone.
inline constexpr WGPUTextureFormat kDepthFormat = WGPUTextureFormat_Depth24PlusStencil8;
inline constexpr std::uint32_t kMaxBloomLevels = 6;
// A software rasteriser's chain: every pass ends with all its threads waiting for the slowest,
// which on a busy machine costs the tiny last levels more than their work.
inline constexpr std::uint32_t kShortBloomLevels = 4;

struct Extent2D {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Extent2D&, const Extent2D&) = default;
};

// Level k (k from 0) is (w >> (k + 1)) x (h >> (k + 1)) for as long as both sides handed in are
// at least 8 << k, at most `max_levels` (taken as 1 to 6) levels; a side below 8 gives one 4 x 4
// level.
std::vector<Extent2D> bloom_level_sizes(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t max_levels = kMaxBloomLevels);

// What the smallest level's light counts for as it is laid onto the next: 1, plus one for every
// level a chain cut at `max_levels` leaves out at this size. Each level holds about the light of
// the one above it, spread wider, so the cut chain's bloom keeps the full chain's strength and
// loses only the widest spread.
float bloom_tail_weight(std::uint32_t width, std::uint32_t height, std::uint32_t max_levels);

// What a device can do with RGBA16Float.
struct FormatSupport {
  bool render_attachment = false;
  bool texture_binding = false;
  bool filterable = false;
  bool blendable = false;
  std::vector<std::uint32_t> sample_counts;  // multisample counts besides 1
};

// RGBA16Float when it can be rendered, sampled, filtered and blended at the sample count (0 and 1
// need nothing more; 2, 4, 8 and 16 must be listed); RGBA8Unorm otherwise, an odd count included.
WGPUTextureFormat choose_hdr_format(const FormatSupport& rgba16f, std::uint32_t samples);
// The same choice for a started device. The library does not list format features, so each
// use is tried inside an error scope; Compatibility mode refuses multisampled RGBA16Float and so
// gets RGBA8Unorm.
WGPUTextureFormat pick_hdr_format(const gpu::Gpu& gpu, std::uint32_t samples);
// What the probes of pick_hdr_format found.
FormatSupport probe_rgba16f(const gpu::Gpu& gpu);

struct BloomLevel {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A 2D texture of max(width, 1) x max(height, 1), one mip level, usable as a render attachment
// (and sampled when asked), with its default view.
struct Target {
  gpu::Texture texture;
  gpu::TextureView view;
};
Target create_target(const gpu::Gpu& gpu, std::string_view label, WGPUTextureFormat format,
                     std::uint32_t samples, std::uint32_t width, std::uint32_t height,
                     bool sampled);

// The "post" bind group: tex_a, tex_b and the sampler.
gpu::BindGroup post_bind_group(const gpu::Gpu& gpu, std::string_view label,
                               WGPUBindGroupLayout layout, WGPUTextureView tex_a,
                               WGPUTextureView tex_b, WGPUSampler sampler);

struct RenderTargets {
  std::optional<Target> scene_msaa;  // only with two samples or more
  Target scene;                      // the resolve, sampled by bloom and the composite
  Target depth;
  std::vector<BloomLevel> bloom;     // level 0, the largest, first
  gpu::BindGroup prefilter;          // reads the scene
  std::vector<gpu::BindGroup> down;  // down[k - 1] reads level k - 1, for k from 1
  std::vector<gpu::BindGroup> up;    // up[k] reads level k + 1, for k up to the second smallest
  gpu::BindGroup composite;          // reads the scene and level 0
  float tail_weight = 1.0f;          // bloom_tail_weight, for the up pass reading the smallest

  static RenderTargets create(const gpu::Gpu& gpu, WGPUBindGroupLayout post_layout,
                              WGPUSampler sampler, WGPUTextureFormat hdr, std::uint32_t samples,
                              std::uint32_t width, std::uint32_t height,
                              std::uint32_t bloom_levels);
};

}  // namespace qv
