// The box that tells the player about campaign files the game could not use as they are: what a
// reading found damaged and what it reads as, that a file could not be read, where a save kept
// the old file, or that progress is not being saved. The campaign list and the requisition
// screen show it, since those are where lost progress would be noticed; the main menu and a
// refused quit show the same box, under their own title, for what waits to be saved.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_gfx/ui/ui.h"
#include "qv_base/set_aside.h"

namespace qv::campaign {

// What a screen's own reading found in one of the campaign files.
struct FileRead {
  std::filesystem::path file;
  files::Reading reading;
};

// One sentence per campaign file of `folder` that needs a word: what each save during this run
// moved aside or could not, then what the screen's `readings` found in files no save is stuck on.
std::vector<std::string> file_notices(const std::filesystem::path& folder,
                                      std::span<const FileRead> readings = {});

inline constexpr std::string_view kFilesTitle = "Campaign files";
// The title of the box of what waits to be saved.
inline constexpr std::string_view kWaitingTitle = "Not saved yet";
// The titles of the boxes of what waited and is saved now, and of what could not be kept at all.
inline constexpr std::string_view kSavedTitle = "Saved";
inline constexpr std::string_view kLostTitle = "Lost";

// The height of the box that holds the notices at width w, each wrapped to fit; 0 for none. s is
// the screen's scale.
float file_notices_height(UiBatch& ui, float w, float s, std::span<const std::string> notices);
// Draws that box with its top left corner at (x, y) under `title`; nothing for no notices.
void draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                       std::span<const std::string> notices,
                       std::string_view title = kFilesTitle);

// The same box with its frame and title in `colour`, for what is no alarm: what a save that
// waited stored at last (kSavedTitle, in the success colour), or what could not be kept
// (kLostTitle). The panel keeps the text readable over the moving battle behind the menu. The
// height it takes with the gap under it; 0 for no lines.
float draw_notice_box(UiBatch& ui, float x, float y, float w, float s,
                      std::span<const std::string> lines, std::string_view title, Rgba colour);

}  // namespace qv::campaign
