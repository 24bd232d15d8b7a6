// The mouse side of the match screen: what lies under the cursor, how clicks and drags change
// the selection, how the order button and the targeting modes turn clicks into commands, and
// the order the minimap and sector map give to the selection.
//
// The frame runs `hover_step` after the camera has moved and `click_step` after the keys, before
// the HUD is drawn; both read the frame's input record and change only the session (through its
// command queue, effects, hints and selection), the PlayUi and the record's drag anchor.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"

namespace qv::control {

// A drag of at most this many pixels is a click.
inline constexpr float kClickSlop = 6.0f;

// What the frame's mouse steps need of the frame.
struct MouseFrame {
  frame::HudLayout layout;
  float width = 0.0f;
  float height = 0.0f;
  float alpha = 1.0f;  // interpolation between the pose snapshot and the current tick
  bool over_panel = false;  // the mouse is on a floating HUD panel this frame
};

// The mouse is over the top bar, the bottom panel or a floating panel that answers it: the world
// under it is neither hovered nor clicked.
bool over_hud(const MouseFrame& f, const frame::InputState& in);

// The ground point (render x, z) under the mouse in the viewed system, if the ray meets it.
std::optional<glm::vec2> ground_under(const Session& s, float x, float y, const MouseFrame& f);

// Every frame, before the keys and the mouse are read: a mode that orders the selection ends once
// no selected unit lives (the fleet died), rather than stay up over "No selection".
void end_mode_without_selection(const Session& s, PlayUi& ui);

// Every frame: the hovered unit, the ground point, the placement ghost and the power aim.
// Returns the ground point for the click step.
std::optional<glm::vec2> hover_step(Session& s, PlayUi& ui, const frame::InputState& in,
                                    const MouseFrame& f);

// Clicks, box selection, orders, placement and the cursor hint. While a targeting mode is on, a
// right click ends it over the HUD as over the world, and its press is taken from the frame's
// record, so that the panels drawn after this step do nothing with it. Returns true when the
// world's hover tooltip may be shown this frame (no targeting mode, no drag, not over the HUD).
bool click_step(Session& s, PlayUi& ui, frame::InputState& in, const MouseFrame& f,
                std::optional<glm::vec2> ground);

// Sends the local player's selected units to a point of a star system (a move, or their rally
// point when only fixed platforms are selected), with the hint naming the system.
void order_selection_to(Session& s, std::uint16_t system, Fixed x, Fixed y, bool attack_move,
                        bool queue);

}  // namespace qv::control
