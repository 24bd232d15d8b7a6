// Renderer creation, resize and the growable instance buffers.
#include "qv_gfx/render/renderer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/render/mesh_detail.h"

namespace qv {

namespace {

// Every per-frame instance buffer is a vertex buffer written through the queue.
constexpr WGPUBufferUsage kInstanceUsage = WGPUBufferUsage_Vertex;

// Describes a texture read by fragment shaders through a filtering sampler. The fog layout takes
// this entry and changes its sample type.
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry e;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.texture.sampleType = WGPUTextureSampleType_Float;
  e.texture.viewDimension = WGPUTextureViewDimension_2D;
  e.texture.multisampled = 0;
  return e;
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry e;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  // A filtering sampler may only be used with textures of a filterable format. The post layout
  // pairs it with the HDR targets, which is why choose_hdr_format insists on filtering.
  e.sampler.type = WGPUSamplerBindingType_Filtering;
  return e;
}

gpu::BindGroupLayout bind_group_layout(const gpu::Gpu& gpu, const char* label,
                                       std::span<const WGPUBindGroupLayoutEntry> entries) {
  WGPUBindGroupLayoutDescriptor descriptor;
  descriptor.label = gpu::text(label);
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(gpu.device.get(), &descriptor));
}

// Must run before create_sampler, which needs the atlas layout, and before RenderTargets::create,
// which needs the post layout.
void create_layouts(Renderer& r, const gpu::Gpu& gpu) {
  WGPUBindGroupLayoutEntry uniform;
  uniform.binding = 0;
  uniform.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  uniform.buffer.type = WGPUBufferBindingType_Uniform;
  // With the size stated here, a buffer too small for Globals is refused when its bind group is
  // made, not at each draw.
  uniform.buffer.minBindingSize = sizeof(Globals);
  r.globals_layout = bind_group_layout(gpu, "globals", std::span(&uniform, 1));

  // The slots are the glyph of a contract with create_sampler, which fills them in this order:
  // atlas, sampler, icons, portraits.
  const std::array<WGPUBindGroupLayoutEntry, 4> atlas = {texture_entry(0), sampler_entry(1),
                                                         texture_entry(2), texture_entry(3)};
  r.atlas_layout = bind_group_layout(gpu, "atlas", atlas);
  const std::array<WGPUBindGroupLayoutEntry, 3> post = {texture_entry(0), texture_entry(1),
                                                        sampler_entry(2)};
  r.post_layout = bind_group_layout(gpu, "post", post);
  WGPUBindGroupLayoutEntry cells = texture_entry(0);
  // The fog texture is bound without a sampler, so its format need not be filterable.
  cells.texture.sampleType = WGPUTextureSampleType_UnfilterableFloat;
  r.fog_layout = bind_group_layout(gpu, "fog", std::span(&cells, 1));
}

void create_textures(Renderer& r, const gpu::Gpu& gpu) {
  // The atlas and the portraits are filled by copies and so carry CopyDst; the icons are drawn on
  // the GPU and need RenderAttachment instead.
  r.atlas = gpu::create_texture(gpu, {"atlas", WGPUTextureFormat_R8Unorm, kAtlasSide, kAtlasSide,
                                      1, WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst});
  r.atlas_view = gpu::default_view(r.atlas.get());
  // CopySrc only so that tools and tests can read the pre-rendered icons back.
  r.icons = gpu::create_texture(
      gpu, {"icons", WGPUTextureFormat_RGBA8UnormSrgb, kIconAtlasSide, kIconAtlasSide, 1,
            WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment |
                WGPUTextureUsage_CopySrc});
  r.icons_view = gpu::default_view(r.icons.get());
  // The side depends on the device, so it is kept for later use: a limit of 8192 gives 3072, a
  // limit of 2048 gives 2048.
  r.portrait_side = portraits_side(gpu.limits.maxTextureDimension2D);
  r.portraits = gpu::create_texture(
      gpu, {"portraits", WGPUTextureFormat_RGBA8UnormSrgb, r.portrait_side, r.portrait_side, 1,
            WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst});
  r.portraits_view = gpu::default_view(r.portraits.get());
}

// Also builds the UI bind group, so the atlas layout and the three texture views must exist
// already. The post-processing groups share this sampler.
void create_sampler(Renderer& r, const gpu::Gpu& gpu) {
  WGPUSamplerDescriptor descriptor;
  descriptor.label = gpu::text("sampler");
  // Clamping keeps filtered reads at a texture's border from mixing in texels of the opposite
  // edge.
  descriptor.addressModeU = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeV = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
  descriptor.magFilter = WGPUFilterMode_Linear;
  descriptor.minFilter = WGPUFilterMode_Linear;
  descriptor.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  descriptor.lodMinClamp = 0.0f;
  descriptor.lodMaxClamp = 32.0f;
  // A comparison function would make this a comparison sampler, which does not fit the Filtering
  // slots of the layouts.
  descriptor.compare = WGPUCompareFunction_Undefined;
  descriptor.maxAnisotropy = 1;
  r.sampler = gpu::Sampler(wgpuDeviceCreateSampler(gpu.device.get(), &descriptor));

  std::array<WGPUBindGroupEntry, 4> entries;
  entries[0].binding = 0;
  entries[0].textureView = r.atlas_view.get();
  entries[1].binding = 1;
  entries[1].sampler = r.sampler.get();
  entries[2].binding = 2;
  entries[2].textureView = r.icons_view.get();
  entries[3].binding = 3;
  entries[3].textureView = r.portraits_view.get();
  WGPUBindGroupDescriptor group;
  group.label = gpu::text("atlas");
  group.layout = r.atlas_layout.get();
  group.entryCount = entries.size();
  group.entries = entries.data();
  // This group refers to nothing that depends on the window size, so resize can leave it as it is.
  r.ui_group = gpu::BindGroup(wgpuDeviceCreateBindGroup(gpu.device.get(), &group));
}

// Every mesh's copy at each detail level, level by level, made on a few threads: the whole list
// takes the better part of a second on one. A copy that keeps most of the triangles saves too
// little to be worth its memory and is left empty (pack_meshes then uses the mesh itself).
std::vector<Mesh> coarse_copies(std::span<const Mesh> meshes) {
  // Copy k belongs to mesh k % n at level k / n, the order that pack_meshes and drawn_mesh count
  // on. With 10 meshes, copy 13 is mesh 3 at the second level, and its packed id is 10 + 13 = 23.
  std::vector<Mesh> copies(meshes.size() * kDetailLevels.size());
  // The vector has its full size before the threads start and each call writes only its own slot,
  // so no lock is needed.
  meshgen::on_cores(copies.size(), [&](std::size_t k) {
    const Mesh& mesh = meshes[k % meshes.size()];
    Mesh copy = coarse_mesh(mesh, kDetailLevels[k / meshes.size()].cells);
    // A copy is kept at three quarters of the triangles or fewer; multiplying avoids rounding. For
    // a mesh of 100 triangles a copy of 75 stays (300 <= 300) and one of 76 is dropped (304 >
    // 300).
    if (copy.triangle_count() * 4 <= mesh.triangle_count() * 3) copies[k] = std::move(copy);
  }, 8);
  return copies;
}

void create_mesh_buffers(Renderer& r, const gpu::Gpu& gpu, std::span<const Mesh> meshes) {
  // Without coarse copies the packed ranges are just one per mesh, so the ids to draw with must
  // then be the meshes' own.
  const std::vector<Mesh> coarse =
      r.config.coarse_meshes ? coarse_copies(meshes) : std::vector<Mesh>();
  const PackedMeshes packed =
      pack_meshes(meshes, meshgen::sphere_mesh(2), meshgen::asteroid_mesh(7), coarse);
  r.mesh_vb = gpu::create_buffer_with(gpu, "mesh vb", std::as_bytes(std::span(packed.vertices)),
                                      WGPUBufferUsage_Vertex);
  r.mesh_ib = gpu::create_buffer_with(gpu, "mesh ib", std::as_bytes(std::span(packed.indices)),
                                      WGPUBufferUsage_Index);
  // With coarse copies there are more ranges than bounds: 10 meshes at two levels would give 30
  // ranges but 10 bounds. Index the bounds by a unit's own mesh id, not by what drawn_mesh
  // returns.
  r.mesh_ranges = packed.ranges;
  r.mesh_bounds = packed.bounds;
  r.sphere_range = packed.sphere;
  r.asteroid_range = packed.asteroid;
  r.sphere_bounds = packed.sphere_bounds;
  r.asteroid_bounds = packed.asteroid_bounds;
}

}  // namespace

// A software rasteriser gets the cheaper choice throughout: one sample, coarse copies for small
// units and a shorter bloom chain.
RendererConfig renderer_config_for(bool software, const FormatSupport& rgba16f,
                                   WGPUTextureFormat surface, std::uint32_t width,
                                   std::uint32_t height) {
  RendererConfig config;
  config.surface_format = surface;
  config.samples = software ? 1 : 4;
  config.software = software;
  config.coarse_meshes = software;
  config.bloom_levels = software ? kShortBloomLevels : kMaxBloomLevels;
  // The format is asked for at 4 samples on both paths, so the single-sample software path also
  // needs 4 among the listed counts to get RGBA16Float.
  config.hdr_format = choose_hdr_format(rgba16f, 4);
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  return config;
}

InstanceBuffer create_instance_buffer(const gpu::Gpu& gpu, std::string label) {
  InstanceBuffer b;
  b.label = std::move(label);
  b.capacity = kInstanceBufferStart;
  b.usage = kInstanceUsage;
  // CopyDst is added here and not stored in `usage`, so write_instances has to add it again
  // whenever it replaces the buffer.
  b.buffer = gpu::create_buffer(gpu, b.label, b.capacity, b.usage | WGPUBufferUsage_CopyDst);
  return b;
}

// Replaces the contents from offset 0. Two writes to one buffer before a submit leave only the
// second for all the draws in it, so a frame's records must be gathered first and written once.
void write_instances(InstanceBuffer& target, const gpu::Gpu& gpu,
                     std::span<const std::byte> bytes) {
  // The buffer keeps its earlier records here, so the draw has to go by the frame's own count.
  if (bytes.empty()) return;
  if (target.capacity < bytes.size()) {
    // 200,000 bytes take a fresh buffer from 65,536 over 131,072 to 262,144. The old records are
    // not carried over, since the write below supplies the whole frame, but the handle changes:
    // fetch it after writing, not before.
    target.capacity = grown_capacity(target.capacity, bytes.size());
    target.buffer = gpu::create_buffer(gpu, target.label, target.capacity,
                                       target.usage | WGPUBufferUsage_CopyDst);
  }
  // Queue writes must be a multiple of 4 bytes long; every record we write already is.
  wgpuQueueWriteBuffer(gpu.queue.get(), target.buffer.get(), 0, bytes.data(),
                       bytes.size() & ~std::size_t{3});
}

std::optional<Renderer> Renderer::create(const gpu::Gpu& gpu, const RendererConfig& config,
                                         std::span<const Mesh> meshes,
                                         std::span<const TintedIcon> tinted, std::string* error,
                                         IconTiming icons) {
  // Wraps the finished list in a callback so that both overloads share one order of construction.
  // The lambda copies only the span; the meshes stay the caller's and must outlive the call.
  return create(
      gpu, config, [meshes] { return meshes; }, tinted, error, icons);
}

std::optional<Renderer> Renderer::create(const gpu::Gpu& gpu, const RendererConfig& config,
                                         const std::function<std::span<const Mesh>()>& meshes_later,
                                         std::span<const TintedIcon> tinted, std::string* error,
                                         IconTiming icons) {
  // This scope gathers the validation errors of everything up to the mesh buffers; the steps in
  // between do not check for themselves. Each path out of the function pops what it pushed.
  gpu::push_error_scope(gpu);
  Renderer r;
  r.config = config;
  r.config.width = std::max(config.width, 1u);
  r.config.height = std::max(config.height, 1u);

  r.globals = gpu::create_buffer(gpu, "globals", sizeof(Globals),
                                 WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  // The order matters: the sampler step binds the layouts and views of the two before it, and the
  // targets need the post layout and the sampler.
  create_layouts(r, gpu);
  create_textures(r, gpu);
  create_sampler(r, gpu);
  create_pipelines(r, gpu);
  r.targets = RenderTargets::create(gpu, r.post_layout.get(), r.sampler.get(), config.hdr_format,
                                    config.samples, r.config.width, r.config.height,
                                    config.bloom_levels);
  create_encode_source(r, gpu);
  r.units = create_instance_buffer(gpu, "units");
  r.planets = create_instance_buffer(gpu, "planets");
  r.sprites = create_instance_buffer(gpu, "sprites");
  r.clouds = create_instance_buffer(gpu, "clouds");
  r.lines = create_instance_buffer(gpu, "lines");
  r.ui = create_instance_buffer(gpu, "ui");
  r.fog = create_instance_buffer(gpu, "fog");
  // The meshes are asked for only now, so a caller can still be preparing them while the pipelines
  // are built. The span must stay valid past this call, as the icon queue reads it again below.
  const std::span<const Mesh> meshes = meshes_later();
  create_mesh_buffers(r, gpu, meshes);
  // Pipelines that failed to build would make every later pass fail too: stop here.
  if (auto message = gpu::pop_error_scope(gpu)) {
    if (error != nullptr) *error = *message;
    return std::nullopt;
  }

  // A second scope lets a failure among the icons be reported under its own prefix.
  gpu::push_error_scope(gpu);
  queue_icons(r, gpu, meshes, tinted);
  // With any other timing the icons stay in pending_icons until prerender_icons is called.
  if (icons == IconTiming::AtCreation) render_queued_icons(r, gpu, r.pending_icons.size());
  if (auto message = gpu::pop_error_scope(gpu)) {
    if (error != nullptr) *error = "icon pre-render: " + *message;
    return std::nullopt;
  }
  return r;
}

// Opens no error scope, unlike create, so validation errors go to the caller's scope or the
// device's own handler.
void Renderer::prerender_icons(const gpu::Gpu& gpu, std::size_t count) {
  render_queued_icons(*this, gpu, count);
}

// Only the size-dependent targets and the encode source are rebuilt, in the same order as in
// create. Formats and sample count stay the same, so the pipelines remain valid. Views and bind
// groups taken from `targets` earlier must be fetched again.
void Renderer::resize(const gpu::Gpu& gpu, std::uint32_t width, std::uint32_t height) {
  if (width == config.width && height == config.height) return;
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  targets = RenderTargets::create(gpu, post_layout.get(), sampler.get(), config.hdr_format,
                                  config.samples, config.width, config.height,
                                  config.bloom_levels);
  create_encode_source(*this, gpu);
}

}  // namespace qv
