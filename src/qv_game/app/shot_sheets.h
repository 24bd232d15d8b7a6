// The screenshot tool's test sheets: every face, every icon-atlas cell, the research emblems.
#pragma once

#include <string_view>

#include "qv_game/campaign/portrait_art.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"

namespace qv::app::shot_scene {

// Whether the key shows a sheet instead of the frame's interface.
bool shows_sheet(std::string_view key);

// Replaces the frame's interface with the key's sheet, covering the whole picture. Nothing for
// keys without a sheet.
void draw_sheet(UiBatch& ui, const Defs& defs, std::string_view key, float width, float height,
                portrait_art::PortraitArtCache& art);

}  // namespace qv::app::shot_scene
