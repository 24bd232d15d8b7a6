// What the window game and the screenshot tool share when they bring up the renderer: the mesh
// list in id order, the tinted bust icons, and which bust shows a speaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/render/scene.h"
#include "qv_sim/defs.h"

namespace qv::app {

// The nine speaker busts (mesh ids unit_count .. unit_count + 8) with their hologram tints.
std::vector<TintedIcon> bust_icon_tints(std::size_t unit_count);

// The mesh id of the bust that shows this speaker: unit count + bust index, or nothing for a
// name no bust belongs to.
std::optional<std::uint32_t> speaker_portrait_index(const Defs& defs, std::string_view name);

}  // namespace qv::app
