// The mission's two panels over the world: the objectives at the upper right and the spoken
// transmission lines above the bottom panel.
//
// Both wrap their text to their width and grow to hold it, so no objective or line runs past its
// box, at any window size. Their boxes are worked out before anything is drawn, so that the
// frame can keep clicks on them away from the world.
#pragma once

#include <optional>
#include <vector>

#include "qv_game/frame/layout.h"
#include "qv_game/frame/portraits.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The objectives panel when the world runs a mission: 340 s wide, 8 s from the right edge and
// under the top bar. A row is 24 s high, and 17.4 s (a line at 14.5 s) higher for every line its
// text wraps to beyond the first; a panel without shown rows keeps its 34 s header.
std::optional<frame::Rect> objectives_panel(const Session& session, UiBatch& ui,
                                            const frame::HudLayout& layout, float width);
// Draws the objectives panel when the world runs a mission; returns its bottom edge.
std::optional<float> draw_objectives(const Session& session, UiBatch& ui,
                                     const frame::HudLayout& layout, float width);

// Opacity of a transmission line of this age: whole for 11 s, then gone over 3 s.
float transmission_alpha(float age);
// The panels of the transmission lines, oldest first. The newest ends 66 s above the bottom
// panel and every older one stands 6 s above the next; a panel is 60 s high, or as high as its
// wrapped text needs.
std::vector<frame::Rect> transmission_panels(const Session& session,
                                             const frame::Portraits* portraits, UiBatch& ui,
                                             const frame::HudLayout& layout, float width);
void draw_transmissions(const Session& session, const frame::Portraits* portraits, UiBatch& ui,
                        const frame::HudLayout& layout, float width);

}  // namespace qv::hud
