// The procedural mesh generator: records, operations, primitives, styles and the mesh entry points.
#pragma once

#include <cstdint>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/noise.h"
#include "qv_gfx/meshgen/primitives.h"
#include "qv_gfx/meshgen/styles.h"

namespace qv::meshgen {

// Unit sphere about the origin, poles on y: 12d + 1 rings of 24d + 1 vertices, wound
// counter-clockwise seen from outside (the planet pipeline culls back faces).
Mesh sphere_mesh(std::uint32_t detail);
// The one rock every asteroid instance draws; seeds equal modulo 97 give the same rock.
Mesh asteroid_mesh(std::uint32_t seed);
// The nine dialogue busts, index 0 to 8; any other index gives the standard figure with no
// additions.
Mesh bust_mesh(std::uint32_t index);

}  // namespace qv::meshgen
