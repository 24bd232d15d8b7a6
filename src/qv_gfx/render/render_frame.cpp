// One frame: uploads, the scene pass, bloom, and the composite with the interface over it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qv_gfx/render/renderer.h"
#include "qv_gfx/render/shaders.h"

namespace qv {

namespace {

// Records a frame into one command encoder and submits it once. Renderer::render first culls and
// orders the scene, then writes globals, instances and textures through the queue, so the data is
// in place before any recorded pass runs. The passes follow in a fixed order: the cached sky and
// fog maps when rendering in software, the scene, the bloom chain down and up again, the composite
// with the interface, and an encoding pass if one is set up. Draw calls address instances by
// position, so the lists must not be reordered after their upload. Cached maps and their keys live
// in the Renderer.
constexpr WGPUColor kOpaqueBlack{0.0, 0.0, 0.0, 1.0};

// Binds group 0 only; callers add group 1 and their vertex buffers after this call.
void set_pipeline(WGPURenderPassEncoder pass, const Renderer& r, Pipe p) {
  // Bind groups after the pipeline: this Dawn build on OpenGL applies them per pipeline.
  wgpuRenderPassEncoderSetPipeline(pass, r.pipeline(p));
  wgpuRenderPassEncoderSetBindGroup(pass, 0, r.globals_for(p), 0, nullptr);
}

void draw_range(WGPURenderPassEncoder pass, const MeshRange& range, std::uint32_t first_instance,
                std::uint32_t count) {
  // Covers meshes without triangles and empty instance lists, so callers need not check for them.
  if (range.index_count == 0 || count == 0) return;
  wgpuRenderPassEncoderDrawIndexed(pass, range.index_count, count, range.first_index,
                                   static_cast<std::int32_t>(range.base_vertex), first_instance);
}

void upload_batch(Renderer& r, const gpu::Gpu& gpu, UiBatch& batch) {
  // An atlas of the wrong size is not uploaded and stays dirty, so a later frame with a full one
  // still sends it.
  if (batch.text.dirty && batch.text.atlas.size() == kAtlasBytes) {
    gpu::write_texture(gpu, r.atlas.get(), 0, 0, kAtlasSide, kAtlasSide, 1, batch.text.atlas);
    batch.text.dirty = false;
  }

  const std::uint32_t side = r.portrait_side;
  // Tells the batch how large the portrait texture is; the fit checks and origins below use the
  // same side.
  batch.portrait_side = side;
  for (const PortraitTile& tile : batch.portrait_tiles) {
    if (!ui::portrait_tile_fits(tile, side)) continue;
    const auto origin = ui::portrait_tile_origin(tile.index, side);
    gpu::write_texture(gpu, r.portraits.get(), origin[0], origin[1], kPortraitTileSide,
                       kPortraitTileSide, 4, tile.pixels);
  }
  // Tiles that did not fit are dropped here too, not kept for a later frame.
  batch.portrait_tiles.clear();

  // Moves the frame out and leaves the batch's slot empty, so a clip frame is uploaded at most
  // once, and one that does not fit is discarded.
  if (std::optional<std::vector<std::uint8_t>> frame = std::exchange(batch.clip_frame, {})) {
    if (ui::clip_frame_fits(*frame, side)) {
      const auto origin = ui::clip_frame_origin(side);
      gpu::write_texture(gpu, r.portraits.get(), origin[0], origin[1], kClipFrameWidth,
                         kClipFrameHeight, 4, *frame);
    }
  }
}

template <typename T>
std::uint32_t count_of(const std::vector<T>& items) {
  return static_cast<std::uint32_t>(items.size());
}

// The fog layer's cells into their texture (made again for a new side) and its one instance;
// false when the layer draws nothing.
bool upload_fog(Renderer& r, const gpu::Gpu& gpu, const FogLayer& fog) {
  const std::uint32_t side = fog.side;
  // Rejecting a bad layer here keeps the texture creation and the upload below within bounds;
  // render then skips the fog draw and treats no body as rising through it.
  if (side == 0 || side > gpu.limits.maxTextureDimension2D ||
      fog.cells.size() != std::size_t{side} * side) {
    return false;
  }
  // Texture and bind group are replaced together, since the group refers to a view of the old
  // texture. While the side stays the same, only the contents are written again.
  if (r.fog_side != side) {
    r.fog_cells = gpu::create_texture(gpu, {"fog cells", WGPUTextureFormat_RGBA32Float, side, side,
                                            1, WGPUTextureUsage_TextureBinding |
                                                   WGPUTextureUsage_CopyDst});
    const gpu::TextureView view = gpu::default_view(r.fog_cells.get());
    WGPUBindGroupEntry entry;
    entry.binding = 0;
    entry.textureView = view.get();
    WGPUBindGroupDescriptor descriptor;
    descriptor.label = gpu::text("fog");
    descriptor.layout = r.fog_layout.get();
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    r.fog_group = gpu::BindGroup(wgpuDeviceCreateBindGroup(gpu.device.get(), &descriptor));
    r.fog_side = side;
  }
  std::vector<float> texels;
  texels.reserve(fog.cells.size() * 4);
  // Pads each cell to the four floats of an RGBA32Float texel, 16 bytes. A side of 64 gives 4096
  // cells and 65536 bytes.
  for (const FogCell& c : fog.cells) texels.insert(texels.end(), {c.alpha, c.radius, 0.0f, 0.0f});
  const auto bytes = std::as_bytes(std::span(texels));
  gpu::write_texture(gpu, r.fog_cells.get(), 0, 0, side, side, 16,
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  const auto n = static_cast<float>(side);
  // The third value is the width of one cell: a half extent of 40 over 64 cells gives 80 / 64 =
  // 1.25.
  const FogInstance instance{{fog.half_extent, fog.height, 2.0f * fog.half_extent / n, n},
                             {fog.colour[0], fog.colour[1], fog.colour[2], 1.0f}};
  write_instances(r.fog, gpu, std::as_bytes(std::span(&instance, 1)));
  return true;
}

// The stencil references of the scene pass: a body wholly under the fog layer is covered by it
// like anything else there; one that rises through it is not.
constexpr std::uint32_t kUnderFog = 0;
constexpr std::uint32_t kAboveFog = 1;

bool rises_through(const PlanetInstance& body, float fog_height) {
  // Compares the top of the sphere. With its centre at -3 and radius 2 the top is -1, so under fog
  // at height -1 the body still counts as covered, because touching is not rising. The radius is
  // taken without its sign.
  return body.center[1] + std::abs(body.center[3]) > fog_height;
}

Pipe planet_pipe(PlanetLook look) {
  switch (look) {
    case PlanetLook::kStar: return Pipe::kStar;
    case PlanetLook::kLava: return Pipe::kLava;
    case PlanetLook::kGas: return Pipe::kGasPlanet;
    case PlanetLook::kOcean: return Pipe::kOceanPlanet;
    // Leaves the switch for the shared return, so a value outside the enumeration is drawn as
    // rocky as well. Without a default case, compilers can warn when a new look is not handled.
    case PlanetLook::kRocky: break;
  }
  return Pipe::kRockyPlanet;
}

// A pass drawing `vertices` with one pipeline into all of `target`, cleared first; `group` is bind
// group 1 and `instances` vertex buffer 0 when they are given.
void fill_pass(WGPUCommandEncoder encoder, const Renderer& r, Pipe pipe, WGPUBindGroup group,
               WGPUBuffer instances, std::uint32_t vertices, WGPUTextureView target) {
  gpu::RenderPass pass = gpu::begin_colour_pass(encoder, "map", target, kOpaqueBlack);
  set_pipeline(pass.get(), r, pipe);
  if (group != nullptr) wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, group, 0, nullptr);
  if (instances != nullptr) {
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, instances, 0, WGPU_WHOLE_SIZE);
  }
  wgpuRenderPassEncoderDraw(pass.get(), vertices, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

// The nebula wash of the frame's sky seed in its map, drawn when the seed changed.
void refresh_wash(Renderer& r, const gpu::Gpu& gpu, WGPUCommandEncoder encoder, float seed) {
  if (!r.wash_map) {
    r.wash_map = create_target(gpu, "sky wash", WGPUTextureFormat_RGBA8Unorm, 1, kWashMapSide,
                               kWashMapSide, true);
    const WGPUTextureView view = r.wash_map->view.get();
    r.wash_group = post_bind_group(gpu, "sky wash", r.post_layout.get(), view, view, r.sampler.get());
  }
  // The map outlives the frame, so an unchanged seed costs no pass.
  if (r.wash_seed == seed) return;
  fill_pass(encoder, r, Pipe::kSkyWash, nullptr, nullptr, 3, r.wash_map->view.get());
  r.wash_seed = seed;
}

// The fog's cover in its map, drawn when the layer changed; its cells are uploaded already.
void refresh_cover(Renderer& r, const gpu::Gpu& gpu, WGPUCommandEncoder encoder,
                   const FogLayer& fog) {
  // The map spans four cells more than the fog grid: a side of 64 makes it 68 cells wide.
  const std::uint32_t side = (fog.side + 4) * kCoverTexelsPerCell;
  if (!r.cover_map || r.covered.side != fog.side) {
    r.cover_map = create_target(gpu, "fog cover", WGPUTextureFormat_RGBA8Unorm, 1, side, side, true);
    const WGPUTextureView view = r.cover_map->view.get();
    r.cover_group = post_bind_group(gpu, "fog cover", r.post_layout.get(), view, view,
                                    r.sampler.get());
    // Forgets what the old map held, because nothing has been drawn into the new texture yet.
    r.covered = {};
  }
  if (r.covered == fog) return;
  fill_pass(encoder, r, Pipe::kFogCover, r.fog_group.get(), r.fog.buffer.get(), 6,
            r.cover_map->view.get());
  // Keeps a copy of the whole layer as the key for the next frame's comparison.
  r.covered = fog;
}

// One draw per run of sprites of one look, in list order.
void draw_sprites(WGPURenderPassEncoder pass, const Renderer& r, const InstanceBuffer& buffer,
                  const std::vector<SpriteInstance>& items) {
  // The buffer must hold the same items in the same order, since a run's first index is used
  // directly as its first instance. Plain, plain, ring, plain makes three draws and not two, which
  // keeps the list order on screen.
  for (const SpriteRun& run : sprite_runs(items)) {
    std::uint32_t vertices = 6;
    Pipe pipe = Pipe::kSprite;
    switch (run.look) {
      case SpriteLook::kPlain: break;
      case SpriteLook::kRing:
        pipe = Pipe::kRing;
        // Six vertices, two triangles, for each segment around the ring.
        vertices = 6 * shaders::kRingSegments;
        break;
      case SpriteLook::kExplosion: pipe = Pipe::kExplosion; break;
      case SpriteLook::kNebula: pipe = Pipe::kNebula; break;
      case SpriteLook::kWormhole: pipe = Pipe::kWormhole; break;
    }
    set_pipeline(pass, r, pipe);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, buffer.buffer.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass, vertices, run.count, 0, run.first);
  }
}

// What the frame draws, for the renderer's tally.
FrameTally tally(const Renderer& r, const UnitDraws& draws, std::span<const InstanceRun> runs,
                 std::span<const PlanetInstance> shown_planets, const SceneFrame& scene) {
  const auto triangles = [](const MeshRange& range) {
    return std::uint64_t{range.index_count / 3};
  };
  FrameTally t;
  // Counts what is left after culling; sprites and lines are counted below but add nothing to the
  // triangle total.
  t.units = count_of(draws.built_ids) + count_of(draws.ghost_ids);
  t.asteroids = static_cast<std::uint32_t>(draws.asteroid_count);
  t.planets = static_cast<std::uint32_t>(shown_planets.size());
  t.sprites = count_of(scene.clouds) + count_of(scene.sprites);
  t.lines = count_of(scene.lines);
  for (const InstanceRun& run : runs) {
    t.triangles += triangles(r.mesh_ranges[run.mesh_id]) * run.count;
  }
  for (std::uint32_t id : draws.ghost_ids) {
    // The same bound as in the ghost draw loop, so ghosts that are not drawn add no triangles.
    if (id < r.mesh_ranges.size()) t.triangles += triangles(r.mesh_ranges[id]);
  }
  t.triangles += triangles(r.asteroid_range) * t.asteroids + triangles(r.sphere_range) * t.planets;
  return t;
}

}  // namespace

// Draws one full-screen triangle. With load set, the target keeps its contents for the pipeline to
// draw over, as the upward bloom passes need; otherwise it starts opaque black.
void post_pass(WGPUCommandEncoder encoder, WGPURenderPipeline pipeline, WGPUBindGroup globals,
               WGPUBindGroup post, WGPUTextureView target, bool load) {
  gpu::RenderPass pass = gpu::begin_colour_pass(
      encoder, "post", target, load ? std::nullopt : std::optional<WGPUColor>(kOpaqueBlack));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, globals, 0, nullptr);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, post, 0, nullptr);
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

// Changes its arguments: scene.units is sorted in place, and pending portrait tiles and the clip
// frame are taken out of the batch.
void Renderer::render(const gpu::Gpu& gpu, WGPUTextureView target, SceneFrame& scene,
                      UiBatch& batch) {
  Globals g = scene::make_globals(scene, config.width, config.height, batch.scale);
  // Has to be set before the write below, which is the frame's single upload of the globals.
  g.params[2] = targets.tail_weight;
  wgpuQueueWriteBuffer(gpu.queue.get(), globals.get(), 0, &g, sizeof g);

  // Brings units of one mesh together so that instance_runs can cover them with few instanced
  // draws.
  scene::sort_units_by_mesh(scene.units);
  const CameraCut cut{frustum_of(scene.view_proj), mesh_bounds, asteroid_bounds,
                      screen_scale(scene.view_proj, config.height),
                      config.coarse_meshes ? std::span<const DetailLevel>(kDetailLevels)
                                           : std::span<const DetailLevel>()};
  const UnitDraws draws = split_units(scene.units, scene.asteroids, &cut);
  std::vector<PlanetInstance> shown_planets;
  for (const PlanetInstance& planet : scene.planets) {
    const glm::vec3 centre(planet.center[0], planet.center[1], planet.center[2]);
    const float radius = planet.center[3];
    // Tests the sphere mesh's own bounds scaled to the body. The absolute radius keeps the tested
    // size positive even when the stored one is negative.
    if (may_show(cut.frustum, centre + radius * sphere_bounds.centre,
                 std::abs(radius) * sphere_bounds.radius)) {
      shown_planets.push_back(planet);
    }
  }
  const bool fogged = upload_fog(*this, gpu, scene.fog);
  // Bodies under the fog come first and rising ones last, each part in scene order. If A rises and
  // B and C do not, the list becomes B, C, A and under_fog is 2. Without fog every body falls in
  // the first part. This must happen before the planets are uploaded, as the draws below index
  // into the new order.
  const auto rising = std::stable_partition(
      shown_planets.begin(), shown_planets.end(), [&](const PlanetInstance& body) {
        return !fogged || !rises_through(body, scene.fog.height);
      });
  const auto under_fog = static_cast<std::uint32_t>(rising - shown_planets.begin());
  const auto built = count_of(draws.built_ids);
  const auto ghosts = count_of(draws.ghost_ids);
  const auto asteroids = static_cast<std::uint32_t>(draws.asteroid_count);
  const std::vector<InstanceRun> runs = instance_runs(draws.built_ids, mesh_ranges.size());
  drawn = tally(*this, draws, runs, shown_planets, scene);
  // One buffer holds built units, then ghosts, then asteroids. With 10 built, 2 ghosts and 5
  // asteroids they occupy 0 to 9, 10 to 11 and 12 to 16; the scene pass relies on these offsets.
  write_instances(units, gpu, bytes_of(draws.instances));
  write_instances(planets, gpu, bytes_of(shown_planets));
  write_instances(clouds, gpu, bytes_of(scene.clouds));
  write_instances(sprites, gpu, bytes_of(scene.sprites));
  write_instances(lines, gpu, bytes_of(scene.lines));
  write_instances(ui, gpu, bytes_of(batch.vertices));
  upload_batch(*this, gpu, batch);

  WGPUCommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = gpu::text("frame");
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device.get(), &encoder_descriptor));
  // These maps need passes of their own, and an encoder can have only one pass open, so they are
  // drawn before the scene pass begins. The fog map also reads the cells uploaded above.
  if (config.software) {
    refresh_wash(*this, gpu, encoder.get(), scene.sky_seed);
    if (fogged) refresh_cover(*this, gpu, encoder.get(), scene.fog);
  }

  {
    const bool msaa = targets.scene_msaa.has_value();
    gpu::RenderPass pass = gpu::begin_scene_pass(
        encoder.get(), "scene", msaa ? targets.scene_msaa->view.get() : targets.scene.view.get(),
        msaa ? targets.scene.view.get() : nullptr, {0.0, 0.0, 0.0, 1.0},
        targets.depth.view.get());
    const WGPURenderPassEncoder p = pass.get();

    // Bodies, units, asteroids and ghosts share this binding. Sprites, fog and lines put their own
    // buffers in slot 0, so an indexed mesh draw placed after the clouds would have to bind the
    // mesh buffer again.
    wgpuRenderPassEncoderSetVertexBuffer(p, 0, mesh_vb.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderSetIndexBuffer(p, mesh_ib.get(), WGPUIndexFormat_Uint32, 0,
                                        WGPU_WHOLE_SIZE);
    // Bodies under the fog layer first, then those that rise through it, which mark their pixels
    // for the fog to leave alone (render_pipelines.cpp).
    const auto draw_bodies = [&](std::uint32_t first, std::uint32_t count, std::uint32_t mark) {
      wgpuRenderPassEncoderSetStencilReference(p, mark);
      const auto part = std::span<const PlanetInstance>(shown_planets).subspan(first, count);
      for (const PlanetRun& run : planet_runs(part)) {
        set_pipeline(p, *this, planet_pipe(run.look));
        wgpuRenderPassEncoderSetVertexBuffer(p, 1, planets.buffer.get(), 0, WGPU_WHOLE_SIZE);
        // Runs count from the start of the part, while the buffer holds both parts, so the offset
        // is added back: with under_fog at 2, the first rising run starts at instance 2.
        draw_range(p, sphere_range, first + run.first, run.count);
      }
    };
    draw_bodies(0, under_fog, kUnderFog);
    draw_bodies(under_fog, count_of(shown_planets) - under_fog, kAboveFog);
    if (built + asteroids > 0) {
      set_pipeline(p, *this, Pipe::kMesh);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, units.buffer.get(), 0, WGPU_WHOLE_SIZE);
      for (const InstanceRun& run : runs) {
        draw_range(p, mesh_ranges[run.mesh_id], run.first, run.count);
      }
      // Skips the ghosts, which sit between the built units and the asteroids and are drawn after
      // the sky.
      draw_range(p, asteroid_range, built + ghosts, asteroids);
    }
    // The sky fills what the opaque geometry left uncovered, so no covered pixel is shaded twice.
    if (config.software) {
      set_pipeline(p, *this, Pipe::kSkyWashed);
      wgpuRenderPassEncoderSetBindGroup(p, 1, wash_group.get(), 0, nullptr);
    } else {
      set_pipeline(p, *this, Pipe::kSky);
    }
    wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
    // Ghosts come after the sky, which would otherwise treat them as uncovered background if they
    // leave no depth.
    if (ghosts > 0) {
      set_pipeline(p, *this, Pipe::kMeshGhost);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, units.buffer.get(), 0, WGPU_WHOLE_SIZE);
      for (std::uint32_t k = 0; k < ghosts; ++k) {
        const std::uint32_t id = draws.ghost_ids[k];
        // Each ghost is drawn singly in list order. An id without a mesh is skipped, but k still
        // advances, so the instances of the others stay aligned.
        if (id < mesh_ranges.size()) draw_range(p, mesh_ranges[id], built + k, 1);
      }
    }
    draw_sprites(p, *this, clouds, scene.clouds);
    if (fogged) {
      // Set explicitly so the fog does not depend on which reference the body draws left behind.
      wgpuRenderPassEncoderSetStencilReference(p, kAboveFog);
      set_pipeline(p, *this, config.software ? Pipe::kFogMapped : Pipe::kFog);
      // The software path samples the cover map drawn earlier; the other reads the cell texture
      // directly.
      wgpuRenderPassEncoderSetBindGroup(p, 1, (config.software ? cover_group : fog_group).get(), 0,
                                        nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, fog.buffer.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderDraw(p, 6, 1, 0, 0);
    }
    if (!scene.lines.empty()) {
      set_pipeline(p, *this, Pipe::kLine);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, lines.buffer.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderDraw(p, 6, count_of(scene.lines), 0, 0);
    }
    // Comes last in the scene pass, so these sprites are drawn over the fog and the lines, unlike
    // the clouds, which go beneath both.
    draw_sprites(p, *this, sprites, scene.sprites);
    wgpuRenderPassEncoderEnd(p);
  }

  const WGPUCommandEncoder e = encoder.get();
  const std::size_t levels = targets.bloom.size();
  // Writes level 0 unconditionally, so the bloom chain must have at least one level.
  post_pass(e, pipeline(Pipe::kBloomPrefilter), globals_for(Pipe::kBloomPrefilter),
            targets.prefilter.get(), targets.bloom[0].view.get(), false);
  // Each pass reads the level written just before it, so the order from fine to coarse matters.
  for (std::size_t k = 1; k < levels; ++k) {
    post_pass(e, pipeline(Pipe::kBloomDown), globals_for(Pipe::kBloomDown),
              targets.down[k - 1].get(), targets.bloom[k].view.get(), false);
  }
  // Walks back from the second coarsest level to the finest. With 5 levels k runs 3, 2, 1, 0, and
  // k = 3 takes the tail pipeline because 3 + 2 == 5. With a single level the loop does not run.
  // Loading keeps what the downward pass left in each level.
  for (std::size_t k = levels - 1; k-- > 0;) {
    const Pipe up = k + 2 == levels ? Pipe::kBloomUpTail : Pipe::kBloomUp;
    post_pass(e, pipeline(up), globals_for(up), targets.up[k].get(), targets.bloom[k].view.get(),
              true);
  }
  // The composite and the interface in one pass: the picture is written to the target once.
  const WGPUTextureView output = encode_source ? encode_source->view.get() : target;
  {
    gpu::RenderPass pass = gpu::begin_colour_pass(e, "composite", output, kOpaqueBlack);
    set_pipeline(pass.get(), *this,
                 config.software ? Pipe::kCompositeSmoothed : Pipe::kComposite);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, targets.composite.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    if (!batch.vertices.empty()) {
      set_pipeline(pass.get(), *this, Pipe::kUi);
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, ui_group.get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, ui.buffer.get(), 0, WGPU_WHOLE_SIZE);
      // Interface geometry is plain vertices, not instances, although it was uploaded with the
      // same helper.
      wgpuRenderPassEncoderDraw(pass.get(), count_of(batch.vertices), 1, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass.get());
  }

  if (encode_source) {
    post_pass(e, encode_pipeline.get(), encode_globals.get(), encode_group.get(), target, false);
  }

  // Nothing recorded above reaches the GPU until here. The encoder is given up, so e must not be
  // used afterwards.
  gpu::submit(gpu, std::move(encoder), "frame");
}

}  // namespace qv
