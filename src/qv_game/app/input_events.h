// Window events into the frame's input record: keys, text, buttons with the double click,
// modifiers, the cursor, focus and the wheel.
#pragma once

#include <deque>

#include "qv_game/app/window.h"
#include "qv_game/frame/input.h"

namespace qv::app {

inline constexpr double kDoubleClickSeconds = 0.4;
inline constexpr float kDoubleClickPixels = 8.0f;
// A pixel-precise wheel (a touchpad) reports pixels; this many make one wheel step.
inline constexpr float kPixelsPerWheelStep = 60.0f;

// The window's events that a frame could not take yet, oldest first, each with the application
// clock it came at. A frame's record holds one mouse position and one press of each button, so
// the clicks of a slow frame (at two frames a second a player clicks three sliders in one) are
// handed to the frames after it one by one, each at its own place.
struct InputQueue {
  struct Timed {
    WindowEvent event;
    double clock = 0.0;
  };
  std::deque<Timed> waiting;
};

// Records one input event at application clock `clock` (seconds) in this frame's record, or
// queues it for a later frame when the frame holds a click it would change: a second press of
// the same button, or the cursor moving after a press or a release. Every event after a queued
// one is queued behind it, so the frames see them in the order they came. Resizes and close
// requests are the application's and leave the record alone; so does the fullscreen toggle of
// F11. A button let go in the frame it went down in stays held until end_input_frame.
void record_input(frame::InputState& in, InputQueue& later, const WindowEvent& e, double clock);

// After the screen has read the frame: clears what happened in it and starts the next one with
// the releases held back from this one, then with the queued events it can take.
void end_input_frame(frame::InputState& in, InputQueue& later);

}  // namespace qv::app
