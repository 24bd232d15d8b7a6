// The match screen's keyboard bindings and camera controls.
//
// Keys act when pressed in this frame, except the arrow and page keys, which act while held.
// The frame calls these in its order of work: `menu_keys` (Escape, F10, F1), then unless the
// pause menu is open `camera_step` and `jump_keys`, the mouse's hover step, `order_keys`, and
// the mouse's click step.
#pragma once

#include "qv_game/frame/input.h"
#include "qv_game/control/mouse.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"

namespace qv::control {

inline constexpr float kMinDistance = 18.0f;  // render units
inline constexpr float kMaxDistance = 650.0f;
inline constexpr float kMinPitch = 0.35f;  // radians
inline constexpr float kMaxPitch = 1.45f;
inline constexpr double kGroupJumpSeconds = 0.4;  // a second press of a group key within this jumps
inline constexpr float kMinSpeed = 0.5f;
inline constexpr float kMaxSpeed = 4.0f;

// Escape or F10 closes the controls sheet, else cancels the targeting mode, else toggles the
// pause menu (a local game pauses while it is open); F1 toggles the controls sheet.
void menu_keys(Session& s, PlayUi& ui, const frame::InputState& in);

// Moves the viewed system's camera: arrow keys, edge scrolling, wheel and page keys, right-drag
// pan, middle-drag rotation; the target is kept inside the system.
void camera_step(Session& s, PlayUi& ui, const frame::InputState& in, const MouseFrame& f,
                 float dt);

// Space: the first selected unit; Home: the local Command Hub; Tab: the next star system.
void jump_keys(Session& s, const frame::InputState& in);

// A (attack-move), S (stop), H (hold), the game speed and pause keys, and the control groups.
void order_keys(Session& s, PlayUi& ui, const frame::InputState& in);

}  // namespace qv::control
