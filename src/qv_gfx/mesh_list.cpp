// The start-up mesh list: unit meshes in definition order, the busts, then the ring pieces.
#include "qv_gfx/mesh_list.h"

#include "qv_gfx/meshgen.h"
#include "qv_gfx/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

std::vector<Mesh> mesh_list(const Defs& defs) {
  std::vector<Mesh> list;
  list.reserve(defs.units.size() + kBustCount + std::size(kRingStyles) * kRingVariants);
  for (const UnitDef& def : defs.units) list.push_back(unit_mesh(def));
  for (std::uint32_t i = 0; i < kBustCount; ++i) list.push_back(bust_mesh(i));
  for (std::string_view style : kRingStyles) {
    for (std::uint32_t variant = 0; variant < kRingVariants; ++variant) {
      list.push_back(style_mesh(style, variant));
    }
  }
  return list;
}

}  // namespace qv::meshgen
