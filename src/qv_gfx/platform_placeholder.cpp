// PLACEHOLDER platform body: a plain hull-coloured block until the platform plans are built.
#include "qv_gfx/hull_parts.h"
#include "qv_gfx/unit_mesh.h"

namespace qv::meshgen {

// Replace this file wholesale when the real platform bodies land; nothing else depends on its
// shape, only on structure_body existing and drawing nothing from ctx.rng.
void structure_body(Mesh& mesh, BodyContext& ctx) {
  mesh.stamp = 0.31f;
  const float s = ctx.size;
  bevel_box(mesh, Vec3f{}, {0.4f * s, 0.15f * s, 0.4f * s}, 0.04f * s, materials(ctx.palette).hull);
}

}  // namespace qv::meshgen
