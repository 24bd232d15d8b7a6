// The mesh list the renderer uploads once at start-up, and the orbital ring pieces it ends with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"

namespace qv {
struct Defs;
}

namespace qv::meshgen {

inline constexpr std::uint32_t kBustCount = 9;
inline constexpr std::uint32_t kRingVariants = 4;
// The ring pieces' styles in list order, which is style_index order.
inline constexpr std::string_view kRingStyles[] = {"naval",   "sleek",   "industrial", "ark",
                                                   "organic", "crystal", "spire"};

// Where a ring piece sits in the list of `unit_count` unit meshes, the busts and the pieces.
constexpr std::size_t ring_piece_id(std::size_t unit_count, std::uint8_t style,
                                    std::uint32_t variant) {
  return unit_count + kBustCount + kRingVariants * style + variant;
}

// One 7.5-degree piece of an orbital ring of radius 24 centred on +x: variant 0 lies under a
// platform, 1 and 2 alternate along the rest of the run, 3 is the end wall. Other variants get
// the bare deck. The same arguments always give the same bytes.
Mesh style_mesh(std::string_view style, std::uint32_t variant);

// Every unit definition's mesh in definition order, then the nine busts, then four ring pieces
// per style: the mesh id the renderer draws by is the index in this list.
std::vector<Mesh> mesh_list(const Defs& defs);

// Calls job(0) .. job(count - 1), each once, on up to `most_threads` threads (this one included,
// no more than the processors): each thread takes the next index until none is left. Where no
// thread can be started, this one does them all.
void on_cores(std::size_t count, const std::function<void(std::size_t)>& job,
              unsigned most_threads);

}  // namespace qv::meshgen
