// Our thin layer over the window library: one window, its events in the game's own terms, its
// X11 handle for the GPU surface, fullscreen and custom cursors. Nothing else sees the library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_game/frame/input.h"
#include "qv_gfx/render/native_window.h"

namespace qv::app {

// Key codes are the physical positions of frame::Key; the two the shell itself acts on:
namespace key {
inline constexpr std::uint8_t kBackspace = frame::code(frame::Key::Backspace);
inline constexpr std::uint8_t kF11 = frame::code(frame::Key::F11);
}  // namespace key

// The game's code for a physical key of the window library, if it has one.
std::optional<std::uint8_t> key_code_of_scancode(int scancode);

struct WindowEvent {
  enum class Kind {
    Resized,
    Close,
    Focus,
    Key,
    Modifiers,
    CursorMoved,
    CursorEntered,
    CursorLeft,
    Wheel,
    Button,
    Text,  // typed text, delivered apart from the key that typed it
  };
  Kind kind = Kind::Close;
  std::uint32_t width = 0, height = 0;  // Resized
  bool flag = false;                    // Focus: gained; Key and Button: pressed
  std::uint8_t code = 0;                // Key: game key code; Button: 0 left, 1 right, 2 middle
  bool repeat = false;                  // Key
  std::string text;                     // Text
  bool shift = false, ctrl = false, alt = false;  // Modifiers
  float x = 0.0f, y = 0.0f;             // CursorMoved: pixels; Wheel: y steps (or pixels)
  bool pixels = false;                  // Wheel: y is a pixel delta, not line steps
};

// A cursor image the window library made.
class Cursor {
 public:
  virtual ~Cursor() = default;
};

class Window {
 public:
  // Starts the library's video side; the text is the library's complaint on failure.
  static bool start_library(std::string* error);
  static void stop_library();
  // Why there is no X display to open the window on, the only kind the GPU surface is made on;
  // nothing when there is one. Asked before the library starts, which would otherwise try the
  // other kinds of display and tell on standard error why each fails, before the game could.
  static std::optional<std::string> display_problem();

  // A maximised window of that logical size. Should its display server go away while the game
  // is stuck where it cannot notice, `last_words` runs on another thread before the process ends
  // (display_watch.h).
  static std::unique_ptr<Window> open(std::string_view title, int width, int height,
                                      std::string* error, std::function<void()> last_words = {});
  virtual ~Window() = default;

  // Every event that arrived since the last call. Once the display server is gone, only a close.
  virtual std::vector<WindowEvent> poll() = 0;
  // The display server went away (ended, or the connection to it broke): nothing can be shown
  // any more, and the window and the library are left to the end of the process.
  virtual bool display_lost() const { return false; }
  // The client area in physical pixels.
  virtual std::array<std::uint32_t, 2> client_size() const = 0;
  virtual std::optional<gpu::X11Window> x11() const = 0;
  virtual bool fullscreen() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  // Nothing when the library refuses the image.
  virtual std::unique_ptr<Cursor> make_cursor(std::span<const std::uint8_t> rgba,
                                              std::uint16_t size, std::uint16_t hot_x,
                                              std::uint16_t hot_y) = 0;
  virtual void set_cursor(const Cursor& cursor) = 0;
};

}  // namespace qv::app
