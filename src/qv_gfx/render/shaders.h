// The WGSL texts of the eight shader modules, each the shared prelude followed by its own text.
//
// What the pipelines must match (module label: entry points; bindings; vertex inputs):
//
//   every module  group 0 binding 0: `g`, the Globals uniform block (192 bytes, scene.h), read by
//                 the vertex and fragment stages.
//   "sky"     vs / fs. No vertex buffer, 3 vertices (a full-screen triangle at depth 0).
//   "mesh"    vs / fs, for both "mesh" and "mesh_ghost".
//             buffer 0, per vertex, MeshVertex (48 bytes): @location(0) pos f32x3 @0,
//               (1) normal f32x3 @12, (2) color f32x3 @24, (3) paint f32 @36, (10) ao f32 @40,
//               (11) seed f32 @44;
//             buffer 1, per instance, MeshInstance (96 bytes): (4) m0 @0, (5) m1 @16, (6) m2 @32,
//               (7) m3 @48, (8) team @64, (9) extra @80, all f32x4.
//   "planet"  vs / fs. buffer 0: MeshVertex as above (the shader reads locations 0..3);
//             buffer 1, per instance, PlanetInstance (64 bytes): (4) center @0, (5) c1 @16,
//               (6) c2 @32, (7) prm @48, all f32x4.
//   "sprite"  vs (6 vertices per instance, one quad) and vs_ring (6 x kRingSegments vertices
//             per instance, a ring's band); fs_plain (glow, ring, speck, disc), fs_explosion,
//             fs_nebula, fs_wormhole, for the clouds and the sprites alike;
//             buffer 0, per instance, SpriteInstance (48 bytes): (0) pos @0, (1) color @16,
//               (2) prm @32, all f32x4.
//   "line"    vs / fs. 6 vertices per instance;
//             buffer 0, per instance, LineInstance (48 bytes): (0) a @0, (1) b @16, (2) color @32.
//   "ui"      vs / fs. group 1: binding 0 `atlas` (texture, glyph coverage in red),
//               1 `samp` (filtering sampler), 2 `icons` (texture), 3 `portraits` (texture);
//             buffer 0, per vertex, UiVertex (32 bytes): (0) pos f32x2 @0, (1) uv f32x2 @8,
//               (2) color f32x4 @16.
//   "post"    vs, and fragment entry points fs_prefilter, fs_down, fs_up, fs_up_tail,
//             fs_composite, fs_composite_smoothed, fs_icon.
//             No vertex buffer, 3 vertices. group 1: binding 0 `tex_a` (texture),
//               1 `tex_b` (texture), 2 `samp` (filtering sampler).
//   "fog"     vs / fs. 6 vertices; group 1: binding 0 `cells` (unfilterable float texture, one
//               texel per cell: alpha, radius); buffer 0, per instance, FogInstance (32 bytes):
//               (0) area @0, (1) color @16, both f32x4.
//
// Textures are float, filterable (but the fog's cells), 2D, single-sampled. Every fragment entry
// point writes one colour target at @location(0). Scene modules write linear HDR colour capped at
// 32 per component; the sprite, line and fog outputs are premultiplied.
//
// The texts stay inside what the GPU API's compatibility mode accepts on OpenGL ES: no `linear`
// interpolation, `flat` only as `flat, either`, no storage buffers, derivatives and implicit-level
// samples only in uniform control flow.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv::shaders {

// How many quads make up the band a ring sprite is drawn as.
inline constexpr std::uint32_t kRingSegments = 32;

// The declarations every module sees: `Globals` bound as `g`, and `hash31`, `hash33`, `noise3`,
// `fbm`.
std::string_view prelude();

// prelude() followed directly by `body`.
std::string with_prelude(std::string_view body);

// Full module sources, each prelude() + the module's own text.
std::string sky();
std::string mesh();
std::string planet();
std::string sprite();
std::string line();
std::string ui();
std::string post();
std::string fog();

// One module as the renderer creates it: its GPU label and full source.
struct Module {
  std::string_view label;
  std::string (*source)();
};

// The eight modules in creation order: "sky", "mesh", "planet", "sprite", "line", "ui", "post",
// "fog".
std::span<const Module> modules();

}  // namespace qv::shaders
