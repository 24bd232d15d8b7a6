// Unit meshes: the entry point, the choice of ship plan and the final clean-up and shading pass.
#include "qv_gfx/meshgen/unit_mesh.h"

#include <cmath>

#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void ship_body(Mesh& mesh, BodyContext& ctx) {
  switch (style_index(ctx.style)) {
    case style::kNaval:
      naval_ship(mesh, ctx);
      break;
    case style::kSleek:
      sleek_ship(mesh, ctx);
      break;
    case style::kIndustrial:
      industrial_ship(mesh, ctx);
      break;
    case style::kArk:
      ark_ship(mesh, ctx);
      break;
    case style::kOrganic:
      organic_ship(mesh, ctx);
      break;
    case style::kCrystal:
      crystal_ship(mesh, ctx);
      break;
    default:
      spire_ship(mesh, ctx);
      break;
  }
}

void finish_unit_mesh(Mesh& mesh) {
  for (MeshVertex& v : mesh.vertices) {
    // Degenerate parts (a zero radius, a zero-length boom) must still shade and bake sanely.
    if (!finite(v.normal) || dot(v.normal, v.normal) < 1e-8f) v.normal = {0.0f, 1.0f, 0.0f};
    if (!finite(v.pos)) v.pos = {};
  }
  mesh.bake_ao();
}

Mesh unit_mesh(const UnitDef& def) {
  BodyContext ctx = body_context(def);
  Mesh mesh;
  if (unit_category::is_platform(def.category)) {
    structure_body(mesh, ctx);
  } else {
    ship_body(mesh, ctx);
  }
  finish_unit_mesh(mesh);
  return mesh;
}

}  // namespace qv::meshgen
