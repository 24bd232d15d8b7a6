// 3D value noise for rocks and organic hulls.
#pragma once

#include "qv_gfx/meshgen/vec3f.h"

namespace qv::meshgen {

// Smoothly interpolated hash values on the integer lattice; the result lies in [0, 1).
float value_noise(Vec3f p);

}  // namespace qv::meshgen
