// The column of alert cards at the upper right of the match screen: the newest five feed entries,
// fading out after 20 s, each a camera jump to where it happened.
#pragma once

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

inline constexpr std::size_t kAlertCards = 5;

// Card i (0 the newest) of a column whose top is y0, against the right edge of a window `width`
// pixels wide. As many cards are drawn as the feed holds, at most kAlertCards.
frame::Rect alert_card(const frame::HudLayout& layout, float width, float y0, std::size_t i);

// Draws the cards from the top y0 down, newest first, against the right edge of a window
// `width` pixels wide. A click on a card with a place, or Backspace (the newest placed entry of
// the whole feed, winning over a click), moves the session's view there: the viewed system and
// that system's camera target change, its angle and distance do not.
void draw_alerts(Session& session, frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                 float width, float y0);

}  // namespace qv::hud
