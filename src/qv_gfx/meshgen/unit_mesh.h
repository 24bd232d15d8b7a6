// Unit meshes: one mesh per unit definition, a ship plan per faction style or a platform body.
#pragma once

#include "qv_gfx/meshgen/body_context.h"
#include "qv_gfx/meshgen/mesh.h"

namespace qv {
struct UnitDef;
}

namespace qv::meshgen {

// The mesh of one definition, from its category, radius, style key, mesh seed and first weapon's
// projectile alone; definitions equal in those give byte-identical meshes.
Mesh unit_mesh(const UnitDef& def);

// The ship plan of ctx.style (unknown styles get the spire plan).
void ship_body(Mesh& mesh, BodyContext& ctx);
// The platform body of ctx.category (10 to 21).
void structure_body(Mesh& mesh, BodyContext& ctx);

// The seven ship plans, each laid along +x (bow) with S = ctx.size.
void naval_ship(Mesh& mesh, BodyContext& ctx);
void sleek_ship(Mesh& mesh, BodyContext& ctx);
void industrial_ship(Mesh& mesh, BodyContext& ctx);
void ark_ship(Mesh& mesh, BodyContext& ctx);
void organic_ship(Mesh& mesh, BodyContext& ctx);
void crystal_ship(Mesh& mesh, BodyContext& ctx);
void spire_ship(Mesh& mesh, BodyContext& ctx);

// The last pass over a built unit mesh: broken or vanishing normals become +y, then non-finite
// positions become the origin, then ambient occlusion is baked.
void finish_unit_mesh(Mesh& mesh);

}  // namespace qv::meshgen
