// The strip across the top of the match screen (faction, stocks with their income, command
// points, the viewed system with its arrows, supply, clock and menu button).
//
// The compositor calls `draw_resource_bar` first among the panels, with the income meter the play
// screen feeds. Every element posts its own tooltip while
// hovered and claims the mouse for the interface.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "qv_game/control/income.h"
#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// "mm:ss" of the match clock at 20 ticks a second; minutes run past 99.
std::string clock_text(std::uint64_t tick);

// Draws the bar and handles its clicks: the Previous and Next arrows change the session's viewed
// system (with two systems or more). Returns true when the menu button was clicked this frame.
bool draw_resource_bar(Session& session, const control::IncomeMeter& meter, frame::Context& ctx,
                       UiBatch& ui, const frame::HudLayout& layout, float screen_width);

}  // namespace qv::hud
