// The 3D scene of one frame as the renderer receives it, and the byte-exact GPU records in it.
//
// World conventions every record follows: positions, sizes and widths in render units (simulation
// metres x 0.01); right-handed, +Y up; the system's star at the origin (meshes and planets are lit
// from there); matrices column-major, mapping to clip space with depth 0..1 where nearer is
// smaller; colours linear RGB. `time` is in seconds and only animates, so it need not start at
// zero.
//
// The instance records are copied to the GPU byte for byte: their layouts are the vertex-buffer
// layouts of the pipelines and the @location inputs of the WGSL modules (see shaders.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

namespace qv {

using Vec4f = std::array<float, 4>;

// Per-instance record of the mesh pipelines (locations 4..9).
struct MeshInstance {
  Vec4f m0{};  // model matrix columns; m3 holds the translation with w = 1
  Vec4f m1{};
  Vec4f m2{};
  Vec4f m3{};
  Vec4f team{};  // rgb: team paint, glow mix, rim, selection tint, hologram colour; a unread
  // x: selection tint 0..1; y: hit flash 0..1; z: build progress, 1 = built;
  // w: above 0.5 draws the comms hologram instead of the lit look.
  Vec4f extra{};
};
static_assert(sizeof(MeshInstance) == 96);
static_assert(offsetof(MeshInstance, m0) == 0);
static_assert(offsetof(MeshInstance, m1) == 16);
static_assert(offsetof(MeshInstance, m2) == 32);
static_assert(offsetof(MeshInstance, m3) == 48);
static_assert(offsetof(MeshInstance, team) == 64);
static_assert(offsetof(MeshInstance, extra) == 80);

// One item of the unit list. Packed: the renderer copies bytes 4..100 (the instance) verbatim.
struct UnitInstance {
  std::uint32_t mesh_id = 0;  // index into the renderer's mesh list; out of range draws nothing
  MeshInstance instance;
};
static_assert(sizeof(UnitInstance) == 100);
static_assert(offsetof(UnitInstance, mesh_id) == 0);
static_assert(offsetof(UnitInstance, instance) == 4);

// Planet kinds, carried as floats in PlanetInstance::prm.y and tested by ranges in the shader.
namespace planet_kind {
inline constexpr float kRocky = 0.0f;
inline constexpr float kGas = 1.0f;
inline constexpr float kOcean = 2.0f;
inline constexpr float kIce = 3.0f;  // drawn with the rocky look, in its own colours
inline constexpr float kLava = 4.0f;
inline constexpr float kStar = 5.0f;
}  // namespace planet_kind

// Per-instance record of the planet pipeline (locations 4..7), drawn on the unit sphere mesh.
struct PlanetInstance {
  Vec4f center{};  // xyz centre, w radius
  Vec4f c1{};      // rgb first surface colour (a star's emitted colour); a unread
  Vec4f c2{};      // rgb second surface colour; a: city lights (ocean) and atmospheric rim
  Vec4f prm{};     // x surface seed, y kind, z spin about +Y in rad/s; w unread
};
static_assert(sizeof(PlanetInstance) == 64);
static_assert(offsetof(PlanetInstance, center) == 0);
static_assert(offsetof(PlanetInstance, c1) == 16);
static_assert(offsetof(PlanetInstance, c2) == 32);
static_assert(offsetof(PlanetInstance, prm) == 48);

// Sprite kinds, carried as floats in SpriteInstance::prm.x and tested at the half steps.
namespace sprite_kind {
inline constexpr float kGlow = 0.0f;       // adds light
inline constexpr float kRing = 1.0f;       // adds light
inline constexpr float kExplosion = 2.0f;  // adds light
inline constexpr float kNebula = 3.0f;     // translucent cloud
inline constexpr float kWormhole = 4.0f;   // darkens its centre
inline constexpr float kSpeck = 5.0f;      // asteroid speck or dust; covers
inline constexpr float kDisc = 6.0f;       // markers, minimap dots; covers
}  // namespace sprite_kind

// Per-instance record of the sprite and cloud pipelines (locations 0..2); one quad per instance.
struct SpriteInstance {
  Vec4f pos{};    // xyz centre, w half-width
  Vec4f color{};  // straight rgb and alpha
  // x kind; y above 0.5 lays the quad flat in XZ, else it faces the camera; z ring thickness
  // (0 or less means 0.12) or explosion age 0..1; w flat rotation in radians and noise offset.
  Vec4f prm{};
};
static_assert(sizeof(SpriteInstance) == 48);
static_assert(offsetof(SpriteInstance, pos) == 0);
static_assert(offsetof(SpriteInstance, color) == 16);
static_assert(offsetof(SpriteInstance, prm) == 32);

// Per-instance record of the line pipeline (locations 0..2); one camera-facing ribbon, adds light.
struct LineInstance {
  Vec4f a{};  // xyz start, w half-width there
  Vec4f b{};  // xyz end, w half-width there
  Vec4f color{};
};
static_assert(sizeof(LineInstance) == 48);
static_assert(offsetof(LineInstance, a) == 0);
static_assert(offsetof(LineInstance, b) == 16);
static_assert(offsetof(LineInstance, color) == 32);

// One cell of a fog layer: the cell darkens a soft disc of `radius` render units around its
// centre by `alpha` at most, as an asteroid speck of that size would. A radius beyond two cells
// is drawn as two cells.
struct FogCell {
  float alpha = 0.0f;
  float radius = 0.0f;
  friend bool operator==(const FogCell&, const FogCell&) = default;
};

// Fog of war: a square grid of `side` x `side` cells, centred on the origin in the XZ plane at
// `height`, rows along +Z. Drawn after the clouds, as one pass: each pixel is darkened towards
// `colour` by every cell disc that reaches it, as if the discs had been drawn one over another.
struct FogLayer {
  std::uint32_t side = 0;    // 0: no fog
  float half_extent = 0.0f;  // render units from the origin to the grid's edge
  float height = 0.0f;
  std::array<float, 3> colour{};
  std::vector<FogCell> cells;  // side x side, row by row; anything else draws no fog
  friend bool operator==(const FogLayer&, const FogLayer&) = default;
};

// A mesh whose pre-rendered icon is a comms hologram in `tint`, seen from the bust angle. When two
// entries name the same mesh the first one counts.
struct TintedIcon {
  std::uint32_t mesh_index = 0;
  std::array<float, 3> tint{};
};
static_assert(sizeof(TintedIcon) == 16);
static_assert(offsetof(TintedIcon, mesh_index) == 0);
static_assert(offsetof(TintedIcon, tint) == 4);

// The uniform block at group 0, binding 0 of every pipeline, written whole before each use.
struct Globals {
  std::array<float, 16> view_proj{};      // column-major
  std::array<float, 16> inv_view_proj{};  // general inverse of view_proj
  Vec4f cam_pos{};                        // w = 1
  Vec4f params{};                         // time, sky seed, bloom tail weight, 0 (w unread)
  Vec4f star_color{};                     // w = 1
  Vec4f screen{};                         // target width and height in pixels, UI scale, 0
};
static_assert(sizeof(Globals) == 192);
static_assert(offsetof(Globals, view_proj) == 0);
static_assert(offsetof(Globals, inv_view_proj) == 64);
static_assert(offsetof(Globals, cam_pos) == 128);
static_assert(offsetof(Globals, params) == 144);
static_assert(offsetof(Globals, star_color) == 160);
static_assert(offsetof(Globals, screen) == 176);

// The whole 3D input of one frame. Owned by the caller and lent to the renderer for one call; the
// renderer keeps nothing of it and only reorders `units`. An empty list draws nothing of its kind.
struct SceneFrame {
  glm::mat4 view_proj{1.0f};            // projection x view
  std::vector<UnitInstance> units;      // ships, platforms, ring pieces, speaker busts
  std::vector<MeshInstance> asteroids;  // all drawn with the renderer's own rock
  std::vector<PlanetInstance> planets;  // planets and stars
  std::vector<SpriteInstance> clouds;   // drawn before the fog and the lines
  FogLayer fog;
  std::vector<SpriteInstance> sprites;  // effects and markers, drawn last
  std::vector<LineInstance> lines;      // beams, routes, ribbons
  std::array<float, 3> cam_pos{};
  float time = 0.0f;
  float sky_seed = 0.0f;  // the same seed gives the same star field and nebula wash
  std::array<float, 3> star_color{};
};

namespace scene {

// Build progress at or above which a unit item is finished and drawn opaque.
inline constexpr float kBuiltProgress = 0.999f;

// A finished unit item: drawn opaque, writes depth.
inline bool is_built(const MeshInstance& m) { return m.extra[2] >= kBuiltProgress; }
// Under construction: drawn as a translucent hologram after the opaque geometry. A progress that
// is not a number is neither built nor a ghost, and is not drawn at all.
inline bool is_ghost(const MeshInstance& m) { return m.extra[2] < kBuiltProgress; }

// Orders the units by mesh id, ascending as unsigned numbers, keeping the order of equal ids, so
// that every built instance of one mesh becomes one instanced draw.
void sort_units_by_mesh(std::vector<UnitInstance>& units);

// Empties one list of the frame for each of these letters in `letters`, to look at or time the
// rest alone: u units, r asteroids, p planets, c clouds and the fog, s sprites, l lines. Other
// characters change nothing.
void strip(SceneFrame& frame, std::string_view letters);

// The uniform block for this frame: the scene's camera, clock and star, the size of the render
// targets in pixels and the interface scale.
Globals make_globals(const SceneFrame& frame, std::uint32_t width, std::uint32_t height,
                     float ui_scale);

}  // namespace scene

}  // namespace qv
