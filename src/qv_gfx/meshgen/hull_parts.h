// The hull parts the ship plans and platform bodies share: fittings, window rows, style blocks,
// role equipment and armament. Each only appends to the mesh it is given.
#pragma once

#include <cstdint>

#include "qv_gfx/meshgen/body_context.h"
#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/primitives.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

// --- Shared cross-sections, (z, y) points -----------------------------------------------------

const Profile& lens_profile();     // flat lens, widest at y = 0
const Profile& hexagon_profile();  // points up and down
const Profile& arch_profile();     // pointed arch, apex up
const Profile& turret_profile();   // the square with corners cut to 0.7
const Profile& octagon_profile();  // the square with corners cut to 0.65

// An empty mesh that stamps its vertices as `target` would now.
inline Mesh scratch_for(const Mesh& target) {
  Mesh m;
  m.stamp = target.stamp;
  return m;
}

// --- Fittings --------------------------------------------------------------------------------

// A pod from a to b with round ends and two dark bands.
void capsule(Mesh& mesh, Vec3f a, Vec3f b, float radius, const Material& material);
// A gun turret standing on base, barrels along +x; `barrel_length` is in units of size. Fewer
// than two barrels gives one on the centre line.
void turret(Mesh& mesh, Vec3f base, float size, std::uint32_t barrels, float barrel_length,
            const Palette& palette);
// turret and missile_block built at the origin, then appended through basis at pos.
void turret_at(Mesh& mesh, Vec3f pos, const Basis& basis, float size, std::uint32_t barrels,
               float barrel_length, const Palette& palette);
void missile_block_at(Mesh& mesh, Vec3f pos, const Basis& basis, float size,
                      const Palette& palette);
// A parabolic antenna with its vertex at base, opening along direction.
void dish(Mesh& mesh, Vec3f base, Vec3f direction, float size, const Palette& palette);
// A mast rising +y from base with two cross-bars and a red beacon.
void antenna_mast(Mesh& mesh, Vec3f base, float height, const Palette& palette);
// A square lattice girder from a to b.
void truss(Mesh& mesh, Vec3f a, Vec3f b, float half_width, const Palette& palette);
// A main engine at p: housing forward of p, bell and glowing exhaust behind it (toward -x).
void engine_nozzle(Mesh& mesh, Vec3f p, float radius, const Palette& palette);
// One panel quad just off the surface at point, carrying `seed` instead of the mesh's stamp.
void light_panel(Mesh& mesh, Vec3f point, Vec3f normal, float size, const Material& material,
                 float seed);
// `count` light panels strewn over the upper part of an ellipsoid; three draws each.
void scatter_lights(Mesh& mesh, BodyContext& ctx, Vec3f centre, Vec3f radii, std::uint64_t count,
                    float size);

// A blinking red light to port and green to starboard; the stamp is left as it was.
void navigation_lights(Mesh& mesh, Vec3f port, Vec3f starboard, float radius);

// --- Windows and the missile launcher ---------------------------------------------------------

// `count` lit windows from start along direction; one draw each becomes the window's seed.
void window_row(Mesh& mesh, Vec3f start, Vec3f direction, Vec3f normal, std::uint64_t count,
                float spacing, float width, float height, const Palette& palette,
                std::uint32_t& rng);
// Rows of fixed-size windows on the -z and +z faces of a box, as many as its length holds.
void flank_windows(Mesh& mesh, Vec3f centre, Vec3f half_extents, std::uint64_t rows,
                   const Palette& palette, std::uint32_t& rng);
// A launcher box with a 4 x 3 grid of hatches, standing on base.
void missile_block(Mesh& mesh, Vec3f base, float size, const Palette& palette);

// --- Style-shaped blocks ----------------------------------------------------------------------

// A faction-shaped block; `details` adds windows, lights or nodules (drawing from ctx.rng).
void style_module(Mesh& mesh, BodyContext& ctx, Vec3f centre, Vec3f half_extents,
                  const Material& material, bool details);
// The block of ship armament assemblies; unknown styles get a plain bevelled block.
void style_pod(Mesh& mesh, const BodyContext& ctx, Vec3f centre, Vec3f half_extents,
               const Material& material);
// A faction-shaped connector from a to b.
void style_strut(Mesh& mesh, const BodyContext& ctx, Vec3f a, Vec3f b, float size);
// A style block with its details, the hub plans' main building unit.
void block(Mesh& mesh, BodyContext& ctx, Vec3f centre, Vec3f half_extents, const Material& material);
// A loft built on its own and placed with its origin at centre.
void loft_at(Mesh& mesh, Vec3f centre, const std::vector<LoftStation>& stations,
             const Profile& profile, const Material& material, bool cap_first, bool cap_last);

// --- Ship equipment ---------------------------------------------------------------------------

// The job's hardware (arms, ore bins, tanks, sensors, claws, lance) by ctx.category. W is the
// hull's half beam, H its vertical scale, D the y of its deck.
void role_equipment(Mesh& mesh, BodyContext& ctx, float width, float height, float deck);
// The combat class's fittings (probe, fins, pods or keel gun, gun pods, bulkhead and hangars).
void ship_armament(Mesh& mesh, BodyContext& ctx, float width, float height, float deck);

}  // namespace qv::meshgen
