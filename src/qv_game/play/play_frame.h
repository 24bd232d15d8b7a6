// The match screen's frame: the application calls `play_frame` once per frame while a match is
// shown, after advancing the session and before building the world scene.
//
// Order of work in one frame:
//   1. the screen clock; the mouse mode goes into the frame context for hint texts
//   2. the HUD layout for the window size
//   3. the income meter's reading
//   4. a decided match: the end screen, nothing else (its buttons give the result); the world's
//      cursor hint is cleared
//   5. a running cutscene: the cutscene overlay, nothing else
//   6. Escape / F10 (controls sheet, targeting mode, pause menu) and F1
//   7. the pause menu open: the HUD and the menu, nothing else (its buttons give the result)
//   8. camera, then Space, Home and Tab
//   9. whether a floating HUD panel takes the mouse, what lies under the cursor, the placement
//      ghost and the power aim
//  10. A, S, H, game speed and pause, control groups
//  11. clicks, selection, orders, the cursor hint and the hover tooltip
//  12. the HUD
//  13. the controls sheet when open
//
// The result tells the application what to do after the frame: stay, go back to the menu, start
// the same match again, or open the requisition screen (see PlayAction).
#pragma once

#include "qv_game/frame/context.h"
#include "qv_game/play/play_action.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::play {

// One frame of the match screen in a window `width` x `height` pixels; `alpha` is the
// interpolation factor Session::update returned and `dt` the frame's real seconds.
PlayAction play_frame(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                      float alpha, float dt);

}  // namespace qv::play
