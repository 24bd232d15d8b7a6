// The renderer: every long-lived GPU resource of the game, and the drawing of one frame (scene,
// bloom, tone mapping, 2D interface) into a target texture. It owns no window and no clock; the
// caller hands it the device, the target and the frame's inputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/render_plan.h"
#include "qv_gfx/render/render_targets.h"
#include "qv_gfx/render/icon_prerender.h"
#include "qv_gfx/render/scene.h"
#include "qv_gfx/ui/ui.h"

namespace qv {

// A per-frame vertex buffer that is rewritten from the start each frame and grows by doubling.
struct InstanceBuffer {
  gpu::Buffer buffer;
  std::string label;
  std::uint64_t capacity = 0;
  WGPUBufferUsage usage = WGPUBufferUsage_Vertex;  // copy destination is always added
};
InstanceBuffer create_instance_buffer(const gpu::Gpu& gpu, std::string label);
// The only way per-frame data reaches an instance buffer. Nothing happens for no bytes (no draw
// reads the old contents then); a buffer too small is replaced by one of the grown capacity.
void write_instances(InstanceBuffer& target, const gpu::Gpu& gpu, std::span<const std::byte> bytes);

template <typename T>
std::span<const std::byte> bytes_of(const std::vector<T>& items) {
  return std::as_bytes(std::span(items));
}

// The one instance of the fog pass: the layer's grid and colour.
struct FogInstance {
  Vec4f area{};  // half extent, height, cell side (render units), cells per row
  Vec4f color{};
};
static_assert(sizeof(FogInstance) == 32);

// Records one full-screen pass labelled "post" into `target`: cleared to opaque black, or with
// its contents kept when `load` is set.
void post_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup globals,
               WGPUBindGroup post, WGPUTextureView target, bool load);

// The pipelines, in creation order. Clouds and sprites share the five sprite pipelines.
enum class Pipe : std::size_t {
  kSky,
  kMesh,
  kMeshGhost,
  kStar,
  kLava,
  kGasPlanet,
  kOceanPlanet,
  kRockyPlanet,
  kSprite,  // glow, speck and disc
  kRing,
  kExplosion,
  kNebula,
  kWormhole,
  kLine,
  kFog,
  // A software rasteriser's (RendererConfig::software): drawing the maps and reading them.
  kSkyWash,
  kSkyWashed,
  kFogCover,
  kFogMapped,
  kUi,
  kBloomPrefilter,
  kBloomDown,
  kBloomUp,
  kBloomUpTail,  // the up pass reading the smallest level, weighed by bloom_tail_weight
  kComposite,
  kCompositeSmoothed,  // a software rasteriser's: the composite smoothing the scene's edges
  kIcon,
};
inline constexpr std::size_t kPipeCount = 27;

struct RendererConfig {
  WGPUTextureFormat surface_format = WGPUTextureFormat_RGBA8UnormSrgb;  // of every target view
  WGPUTextureFormat hdr_format = WGPUTextureFormat_RGBA8Unorm;          // from pick_hdr_format
  std::uint32_t samples = 4;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // A software rasteriser: the sky's nebula wash and the fog's cover, costly per pixel, are drawn
  // into maps when they change and read from there, and the composite smooths the edges that one
  // sample per pixel leaves stair-stepped.
  bool software = false;
  // Units that show small are drawn with coarse copies of their meshes (kDetailLevels). A
  // software rasteriser sets up and bins every triangle on the drawing thread, so the thousands
  // of sub-pixel triangles of far-off ships cost it more than anything they show.
  bool coarse_meshes = false;
  // How long the bloom chain may be (bloom_level_sizes): a software rasteriser's is cut short,
  // its smallest level standing in for the rest (bloom_tail_weight).
  std::uint32_t bloom_levels = kMaxBloomLevels;
};

// How a device draws: a real adapter with four samples per pixel in the HDR format four samples
// get (RGBA16Float where it can); a software rasteriser, where multisampling costs the most of any
// setting, with one sample, its edges smoothed in the composite, in that same format so that its
// picture keeps the look, with coarse meshes for small units and a short bloom chain. `rgba16f`
// is what the device can do with RGBA16Float.
RendererConfig renderer_config_for(bool software, const FormatSupport& rgba16f,
                                   WGPUTextureFormat surface, std::uint32_t width,
                                   std::uint32_t height);

// Texels of the sky's nebula-wash map on a side, and of the fog's cover map per cell.
inline constexpr std::uint32_t kWashMapSide = 512;
inline constexpr std::uint32_t kCoverTexelsPerCell = 6;

inline bool is_srgb(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

inline constexpr std::uint32_t kIconAtlasSide = 2048;
inline constexpr std::uint32_t kIconCell = 128;
inline constexpr std::uint32_t kIconGridCells = 16;

// One icon still to pre-render: its framing is all that is left of the mesh's vertices.
struct PendingIcon {
  std::uint32_t mesh = 0;
  bool bust = false;
  TintedIcon tint{};
  IconFraming framing;
};
struct IconStudio;
struct IconStudioDeleter {
  void operator()(IconStudio* studio) const;
};

// When the icon atlas is filled: inside create(), or step by step through prerender_icons()
// (the window shows its first picture sooner; the atlas fills over the first frames).
enum class IconTiming : std::uint8_t { AtCreation, Deferred };

struct Renderer {
  RendererConfig config;  // width and height follow resize()

  gpu::Buffer globals;
  gpu::BindGroupLayout globals_layout;
  gpu::BindGroupLayout atlas_layout;
  gpu::BindGroupLayout post_layout;
  gpu::BindGroupLayout fog_layout;

  gpu::Texture atlas;  // glyph coverage, R8
  gpu::TextureView atlas_view;
  gpu::Texture icons;  // pre-rendered meshes, 16 x 16 cells of 128 pixels
  gpu::TextureView icons_view;
  gpu::Texture portraits;  // portrait tiles and the film-clip frame
  gpu::TextureView portraits_view;
  std::uint32_t portrait_side = 0;
  gpu::Sampler sampler;

  gpu::PipelineLayout layout_3d;
  gpu::PipelineLayout layout_ui;
  gpu::PipelineLayout layout_post;
  gpu::PipelineLayout layout_fog;
  std::array<gpu::RenderPipeline, kPipeCount> pipelines;
  // One "globals" bind group per pipeline: this Dawn build on OpenGL can let a pipeline see the
  // bindings of the previous pipeline when two of them share one bind-group object.
  std::array<gpu::BindGroup, kPipeCount> globals_groups;
  gpu::BindGroup ui_group;  // "atlas": glyph atlas, sampler, icons, portraits

  gpu::Buffer mesh_vb;
  gpu::Buffer mesh_ib;
  // Index = mesh id, then the meshes' coarse copies with config.coarse_meshes (drawn_mesh).
  std::vector<MeshRange> mesh_ranges;
  std::vector<MeshBounds> mesh_bounds;  // index = mesh id
  MeshRange sphere_range;
  MeshRange asteroid_range;
  MeshBounds sphere_bounds;
  MeshBounds asteroid_bounds;

  RenderTargets targets;
  // The composite writes linear colour and the interface blends in linear space, so both draw into
  // an sRGB texture. When the target's own format is not sRGB they draw into "srgb frame" instead,
  // and a last pass ("srgb encode") encodes it into the target explicitly; without it the picture
  // would come out too dark.
  std::optional<Target> encode_source;
  gpu::BindGroup encode_group;
  gpu::RenderPipeline encode_pipeline;
  gpu::BindGroup encode_globals;

  InstanceBuffer units;
  InstanceBuffer planets;
  InstanceBuffer sprites;
  InstanceBuffer clouds;
  InstanceBuffer lines;
  InstanceBuffer ui;
  InstanceBuffer fog;

  // The fog layer's cells, one texel each; made again when the grid's side changes.
  gpu::Texture fog_cells;
  gpu::BindGroup fog_group;
  std::uint32_t fog_side = 0;

  // A software rasteriser's maps, each drawn again only when what it shows changes: the nebula
  // wash of one sky seed and the cover of one fog layer.
  std::optional<Target> wash_map;
  gpu::BindGroup wash_group;
  std::optional<float> wash_seed;
  std::optional<Target> cover_map;
  gpu::BindGroup cover_group;
  FogLayer covered;

  FrameTally drawn;  // of the latest frame

  std::vector<PendingIcon> pending_icons;  // empty once the atlas is complete
  std::size_t next_icon = 0;
  std::unique_ptr<IconStudio, IconStudioDeleter> icon_studio;

  // Builds everything and pre-renders the icon atlas. Mesh id = index in `meshes`; a mesh named
  // by a TintedIcon gets a hologram icon. Nothing when the device refused any of it (a shader
  // that does not compile, say), with the device's message in *error.
  static std::optional<Renderer> create(const gpu::Gpu& gpu, const RendererConfig& config,
                                        std::span<const Mesh> meshes,
                                        std::span<const TintedIcon> tinted,
                                        std::string* error = nullptr,
                                        IconTiming icons = IconTiming::AtCreation);
  // The same, asking for the meshes only once the pipelines are built, so that a list made on
  // other threads overlaps the shader compilation. The span must stay valid during the call.
  static std::optional<Renderer> create(const gpu::Gpu& gpu, const RendererConfig& config,
                                        const std::function<std::span<const Mesh>()>& meshes_later,
                                        std::span<const TintedIcon> tinted, std::string* error,
                                        IconTiming icons);

  // Pre-renders up to `count` more icons of a deferred atlas; nothing once it is complete.
  void prerender_icons(const gpu::Gpu& gpu, std::size_t count);
  bool icons_pending() const { return !pending_icons.empty(); }

  // Rebuilds the targets for a new size (at least 1 x 1); the same size changes nothing.
  void resize(const gpu::Gpu& gpu, std::uint32_t width, std::uint32_t height);

  // Draws one frame into `target`, a view of the surface format at the current size, and submits
  // it. Leaves out the units, asteroids and planets the camera cannot see, and draws units that
  // show small with coarse copies of their meshes when the config has them. Sorts the scene's
  // units by mesh id; uploads and clears the batch's dirty glyph atlas, queued portrait tiles and
  // pending clip frame; writes the portraits side into the batch. The batch's vertices are drawn,
  // not emptied.
  void render(const gpu::Gpu& gpu, WGPUTextureView target, SceneFrame& scene, UiBatch& batch);

  // The format the composite and interface pipelines draw in.
  WGPUTextureFormat output_format() const {
    return is_srgb(config.surface_format) ? config.surface_format
                                          : WGPUTextureFormat_RGBA8UnormSrgb;
  }

  WGPURenderPipeline pipeline(Pipe p) const { return pipelines[static_cast<std::size_t>(p)].get(); }
  WGPUBindGroup globals_for(Pipe p) const {
    return globals_groups[static_cast<std::size_t>(p)].get();
  }
};

// Parts of Renderer::create kept in their own files.
void create_pipelines(Renderer& renderer, const gpu::Gpu& gpu);
// The "srgb frame" of the current size, only for a target format that is not sRGB.
void create_encode_source(Renderer& renderer, const gpu::Gpu& gpu);
// Clears the icon atlas and queues one icon per mesh; render_queued_icons draws them.
void queue_icons(Renderer& renderer, const gpu::Gpu& gpu, std::span<const Mesh> meshes,
                 std::span<const TintedIcon> tinted);
void render_queued_icons(Renderer& renderer, const gpu::Gpu& gpu, std::size_t budget);

}  // namespace qv
