// Window events into the frame's input record: keys, text, buttons with the double click,
// modifiers, the cursor, focus and the wheel.
#pragma once

#include "qv_game/app/app_state.h"
#include "qv_game/app/window.h"

namespace qv::app {

inline constexpr double kDoubleClickSeconds = 0.4;
inline constexpr float kDoubleClickPixels = 8.0f;
// A pixel-precise wheel (a touchpad) reports pixels; this many make one wheel step.
inline constexpr float kPixelsPerWheelStep = 60.0f;

// Records one input event at application clock `clock` (seconds). Resizes and close requests
// are the application's and leave the record alone; so does the fullscreen toggle of F11. A
// button let go in the frame it went down in stays held until end_input_frame.
void record_input(InputState& in, const WindowEvent& e, double clock);

// After the screen has read the frame: clears what happened in it and starts the next one with
// the releases held back from this one.
void end_input_frame(InputState& in);

}  // namespace qv::app
