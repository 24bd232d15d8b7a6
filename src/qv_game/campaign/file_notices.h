// The box that tells the player about campaign files the game could not use: where the old file
// is kept and that a new one was started, or that progress is not being saved. The campaign list
// and the requisition screen show it, since those are where lost progress would be noticed.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "qv_gfx/ui/ui.h"

namespace qv::campaign {

// One sentence per file of `folder` set aside, or stuck unusable, during this run.
std::vector<std::string> file_notices(const std::filesystem::path& folder);

// The height of the box that holds the notices at width w, each wrapped to fit; 0 for none. s is
// the screen's scale.
float file_notices_height(UiBatch& ui, float w, float s, std::span<const std::string> notices);
// Draws that box with its top left corner at (x, y); nothing for no notices.
void draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                       std::span<const std::string> notices);

}  // namespace qv::campaign
