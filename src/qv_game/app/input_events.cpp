// Window events into the frame's input record.
#include "qv_game/app/input_events.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qv_game/app/app_state.h"

namespace qv::app {
namespace {

// Whether the event would change a click this frame already holds, and so belongs to a later
// frame: a screen reads each press and release at the frame's one mouse position, and a press
// of a button that went down in this frame already would be lost in it.
bool belongs_later(const InputState& in, const WindowEvent& e) {
  using K = WindowEvent::Kind;
  if (e.kind == K::Button) {
    return e.flag && e.code < in.buttons_pressed.size() && in.buttons_pressed[e.code];
  }
  if (e.kind != K::CursorMoved || (e.x == in.mouse[0] && e.y == in.mouse[1])) return false;
  const auto any = [](const std::array<bool, 3>& buttons) {
    return std::find(buttons.begin(), buttons.end(), true) != buttons.end();
  };
  return any(in.buttons_pressed) || any(in.buttons_released);
}

// Writes one event into the frame's record.
void take(InputState& in, const WindowEvent& e, double clock) {
  using K = WindowEvent::Kind;
  switch (e.kind) {
    case K::Resized:
    case K::Close:
      break;
    case K::Focus:
      in.focused = e.flag;
      if (!e.flag) {
        // Nothing may stay held while another window has the keyboard and mouse. A release held
        // back for the next frame comes with this one instead, as it would have without focus
        // going: the click it ends is not lost.
        in.keys_down.clear();
        in.buttons_down = {};
        for (std::size_t b = 0; b < in.release_held_back.size(); ++b) {
          if (std::exchange(in.release_held_back[b], false)) in.buttons_released[b] = true;
        }
      }
      break;
    case K::Text:
      push_printable(in.text, e.text);
      break;
    case K::Key:
      if (!e.flag) {
        in.keys_down.erase(e.code);
        break;
      }
      // Only Backspace repeats as a key press: holding it deletes on in a text field. The window
      // layer reports the modifiers of each key event just before it, so they are the ones held
      // when this key went down, not when the frame reads it.
      if (e.code == key::kBackspace || !e.repeat) {
        in.keys_pressed.emplace_back(e.code, in.shift, in.ctrl, in.alt);
      }
      in.keys_down.insert(e.code);
      break;
    case K::Modifiers:
      in.shift = e.shift;
      in.ctrl = e.ctrl;
      in.alt = e.alt;
      break;
    case K::CursorMoved:
      in.mouse = {e.x, e.y};
      in.mouse_inside = true;
      in.focused = true;
      break;
    case K::CursorEntered:
      in.mouse_inside = true;
      break;
    case K::CursorLeft:
      in.mouse_inside = false;
      break;
    case K::Wheel:
      in.wheel += e.pixels ? e.y / kPixelsPerWheelStep : e.y;
      break;
    case K::Button: {
      const std::size_t b = e.code;
      if (b >= in.buttons_down.size()) break;
      if (e.flag) {
        if (in.buttons_down[b]) break;  // already held: no new press
        in.buttons_pressed[b] = true;
        in.buttons_down[b] = true;
        if (b == 0) {
          in.double_click = clock - in.last_click_time < kDoubleClickSeconds &&
                            std::abs(in.mouse[0] - in.last_click_pos[0]) < kDoubleClickPixels &&
                            std::abs(in.mouse[1] - in.last_click_pos[1]) < kDoubleClickPixels;
          in.last_click_time = clock;
          in.last_click_pos = in.mouse;
        }
      } else if (in.buttons_down[b] && !in.release_held_back[b]) {
        if (in.buttons_pressed[b]) {
          in.release_held_back[b] = true;  // pressed this frame: held for it, released after
        } else {
          in.buttons_released[b] = true;
          in.buttons_down[b] = false;
        }
      }
      break;
    }
  }
}

}  // namespace

void record_input(InputState& in, InputQueue& later, const WindowEvent& e, double clock) {
  if (!later.waiting.empty() || belongs_later(in, e)) {
    later.waiting.push_back({e, clock});
    return;
  }
  take(in, e, clock);
}

void end_input_frame(InputState& in, InputQueue& later) {
  in.keys_pressed.clear();
  in.text.clear();
  in.wheel = 0.0f;
  in.buttons_pressed = {};
  in.buttons_released = {};
  for (std::size_t b = 0; b < in.release_held_back.size(); ++b) {
    if (!std::exchange(in.release_held_back[b], false)) continue;
    in.buttons_released[b] = true;
    in.buttons_down[b] = false;
  }
  if (!in.buttons_down[0]) in.double_click = false;
  in.prev_mouse = in.mouse;
  in.over_ui_prev = in.over_ui;
  in.over_ui = false;
  while (!later.waiting.empty() && !belongs_later(in, later.waiting.front().event)) {
    take(in, later.waiting.front().event, later.waiting.front().clock);
    later.waiting.pop_front();
  }
}

}  // namespace qv::app
