// Text that has to stay inside a box which may be narrower than it: a short label shrinks to fit,
// a sentence is cut and ends in "...". The HUD's texts fit their boxes at full size on a large
// window; these keep them inside on a small one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// The largest size, at most `size`, at which the text is no wider than max_width (never below the
// smallest size text is drawn at).
float fitted_size(UiBatch& ui, std::string_view text, float size, float max_width,
                  std::uint8_t font = 0);

// The text when it is no wider than max_width at this size; otherwise as much of it as fits
// followed by "...", cut between characters and before trailing spaces; empty when not even the
// dots fit.
std::string fitted_text(UiBatch& ui, std::string_view text, float size, float max_width,
                        std::uint8_t font = 0);

}  // namespace qv::frame
