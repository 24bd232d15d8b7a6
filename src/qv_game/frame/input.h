// The frame's keyboard and mouse record that every screen reads, with the game's own key codes.
//
// The window layer (app/window_sdl.cpp) is the only code that knows the window library; it turns
// the library's events into these fields between two frames. Screens, panels and their tests
// work on this record alone, so a test scripts a frame by filling one in by hand.
//
// Frame rhythm: events accumulate into the per-frame fields (keys_pressed, text, wheel, the
// pressed and released buttons, over_ui, double_click), the screen reads them in its frame, and
// the application clears them afterwards (moving mouse to prev_mouse and over_ui to over_ui_prev).
// A button pressed in a frame is held in that frame, even when it was let go before the frame
// ran: its release comes with the next frame. A frame has one mouse position and one press of
// each button, so a second press, or the cursor moving on after a press or a release, comes with
// a later frame, together with everything after it: each press and release is read at the place
// it happened, in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace qv::frame {

// Physical key positions, numbered after the W3C UI Events code values (SuperLeft/SuperRight for
// the logo keys), independent of the keyboard layout and of modifiers. The numbers are part of
// the game's input contract: screens store and compare them as bytes.
enum class Key : std::uint8_t {
  Backquote = 0, Backslash, BracketLeft, BracketRight, Comma,
  Digit0 = 5, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Equal = 15, IntlBackslash, IntlRo, IntlYen,
  A = 19, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Minus = 45, Period, Quote, Semicolon, Slash,
  AltLeft = 50, AltRight, Backspace, CapsLock, ContextMenu, ControlLeft, ControlRight, Enter,
  SuperLeft, SuperRight, ShiftLeft, ShiftRight, Space, Tab,
  Convert = 64, KanaMode, Lang1, Lang2, Lang3, Lang4, Lang5, NonConvert,
  Delete = 72, End, Help, Home, Insert, PageDown, PageUp,
  ArrowDown = 79, ArrowLeft, ArrowRight, ArrowUp,
  NumLock = 83, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8,
  Numpad9,
  NumpadAdd = 94, NumpadBackspace, NumpadClear, NumpadClearEntry, NumpadComma, NumpadDecimal,
  NumpadDivide, NumpadEnter, NumpadEqual, NumpadHash, NumpadMemoryAdd, NumpadMemoryClear,
  NumpadMemoryRecall, NumpadMemoryStore, NumpadMemorySubtract, NumpadMultiply, NumpadParenLeft,
  NumpadParenRight, NumpadStar, NumpadSubtract,
  Escape = 114, Fn, FnLock, PrintScreen, ScrollLock, Pause,
  BrowserBack = 120, BrowserFavorites, BrowserForward, BrowserHome, BrowserRefresh,
  BrowserSearch, BrowserStop, Eject, LaunchApp1, LaunchApp2, LaunchMail, MediaPlayPause,
  MediaSelect, MediaStop, MediaTrackNext, MediaTrackPrevious, Power, Sleep, AudioVolumeDown,
  AudioVolumeMute, AudioVolumeUp, WakeUp,
  Meta = 142, Hyper, Turbo, Abort, Resume, Suspend, Again, Copy, Cut, Find, Open, Paste, Props,
  Select, Undo, Hiragana, Katakana,
  F1 = 159, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19,
  F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
};
static_assert(static_cast<int>(Key::Tab) == 63 && static_cast<int>(Key::NonConvert) == 71);
static_assert(static_cast<int>(Key::NumpadSubtract) == 113 && static_cast<int>(Key::WakeUp) == 141);
static_assert(static_cast<int>(Key::Katakana) == 158 && static_cast<int>(Key::F35) == 193);

inline constexpr std::uint8_t code(Key k) { return static_cast<std::uint8_t>(k); }
// The digit row's key for 0..9.
inline constexpr Key digit_key(int n) { return static_cast<Key>(code(Key::Digit0) + n); }

// Mouse buttons by index into the three-button arrays.
inline constexpr std::size_t kLeft = 0;
inline constexpr std::size_t kRight = 1;
inline constexpr std::size_t kMiddle = 2;

// One key going down, with the modifiers held at that moment: a chord typed faster than a frame
// (Ctrl+1 pressed and let go between two frames) keeps its Ctrl.
struct PressedKey {
  std::uint8_t code = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  PressedKey() = default;
  // A press without modifiers, as scripted frames give them.
  PressedKey(std::uint8_t key) : code(key) {}
  PressedKey(std::uint8_t key, bool shift_held, bool ctrl_held, bool alt_held)
      : code(key), shift(shift_held), ctrl(ctrl_held), alt(alt_held) {}
  friend bool operator==(const PressedKey&, const PressedKey&) = default;
};

struct InputState {
  std::unordered_set<std::uint8_t> keys_down;  // held now; emptied when focus is lost
  std::vector<PressedKey> keys_pressed;          // every press this frame, in order; no
                                               // auto-repeats except Backspace's
  std::string text;                            // printable characters typed this frame
  std::array<float, 2> mouse{};                // physical pixels from the client area's top-left
  std::array<float, 2> prev_mouse{};           // mouse at the end of the previous frame
  double last_click_time = 0.0;                // application clock at the last left press
  std::array<float, 2> last_click_pos{};
  std::optional<std::array<float, 2>> drag_start;  // left-drag anchor, kept by the play screen
  float wheel = 0.0f;                      // steps this frame, positive away from the user
  std::array<bool, 3> buttons_down{};      // left, right, middle
  std::array<bool, 3> buttons_pressed{};   // went down this frame
  std::array<bool, 3> buttons_released{};  // went up this frame
  bool shift = false;  // modifiers held now
  bool ctrl = false;
  bool alt = false;
  bool double_click = false;  // the last left press completed a double click
  bool mouse_inside = false;  // the cursor is over the client area
  bool focused = false;       // the window has keyboard focus
  bool over_ui = false;       // an interface element claimed the mouse this frame
  bool over_ui_prev = false;  // over_ui of the previous frame
  // The window layer's own: a release that came in the frame of its press, held back to the next
  // frame, so that every control sees the button held for one frame at least. A click shorter
  // than a frame (one frame of a slow software renderer lasts longer than many clicks) then
  // moves a slider or the minimap's view as a longer press does. Screens never read it.
  std::array<bool, 3> release_held_back{};

  bool was_pressed(std::uint8_t key) const { return times_pressed(key) > 0; }
  bool was_pressed(Key key) const { return was_pressed(code(key)); }
  // How often the key went down this frame: a slow frame may hold several presses.
  std::size_t times_pressed(std::uint8_t key) const;
  std::size_t times_pressed(Key key) const { return times_pressed(code(key)); }
  bool is_down(std::uint8_t key) const { return keys_down.contains(key); }
  bool is_down(Key key) const { return is_down(code(key)); }
  // The mouse lies in the half-open box [x, x + w) by [y, y + h).
  bool mouse_in(float x, float y, float w, float h) const {
    return mouse[0] >= x && mouse[0] < x + w && mouse[1] >= y && mouse[1] < y + h;
  }
};

}  // namespace qv::frame
