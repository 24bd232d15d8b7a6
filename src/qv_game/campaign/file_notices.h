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

#include "qv_base/set_aside.h"
#include "qv_game/frame/notice_box.h"
#include "qv_gfx/ui/ui.h"

namespace qv::campaign {

// What a screen's own reading found in one of the campaign files.
struct FileRead {
  std::filesystem::path file;
  files::Reading reading;
};

// One sentence per campaign file that needs a word, in two kinds. A file kept aside as a save put
// a new one in its place is no trouble any more, but the player may want the old one back and
// must learn where it lies; told in the alarm colour it would read as a fault that never goes.
struct FileNotices {
  // What keeps a file from being used or saved as it is: what a save could not move aside or
  // read, what a screen's reading found, and what the screen adds (a save that failed).
  std::vector<std::string> trouble;
  // Where a save of this run kept a file it could not use, the new file in its place.
  std::vector<std::string> kept;

  bool empty() const { return trouble.empty() && kept.empty(); }
};

// The notices of `folder`: what each save during this run moved aside or could not, then what the
// screen's `readings` found in files no save is stuck on.
FileNotices file_notices(const std::filesystem::path& folder,
                         std::span<const FileRead> readings = {});

inline constexpr std::string_view kFilesTitle = "Campaign files";
// The boxes of what waits to be saved, of what waited and is saved now (in the success colour)
// and of what could not be kept are the frame's notice boxes.
using frame::draw_notice_box;
using frame::kLostTitle;
using frame::kSavedTitle;
using frame::kWaitingTitle;

// The height of the box that holds the notices at width w, each wrapped to fit; 0 for none. s is
// the screen's scale.
float file_notices_height(UiBatch& ui, float w, float s, std::span<const std::string> notices);
float file_notices_height(UiBatch& ui, float w, float s, const FileNotices& notices);
// Draws that box with its top left corner at (x, y) under `title`, in the alarm colour; nothing
// for no notices.
void draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                       std::span<const std::string> notices,
                       std::string_view title = kFilesTitle);
// The same for the campaign files' notices, the troubles first: in the alarm colour while there
// is one, in the text's own colour when the box only says what was kept. The height it takes with
// the gap under it; 0 for none.
float draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                        const FileNotices& notices, std::string_view title = kFilesTitle);

}  // namespace qv::campaign
