// The window layer on SDL2: events, the X11 handle, fullscreen and colour cursors.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "qv_game/app/display_watch.h"
#include "qv_game/app/window.h"

namespace qv::app {
namespace {

// Drives one SDL2 window and turns what SDL reports into the game's own events. The caller checks
// the display, starts the library, then opens a window, which from then on holds the SDL handle
// and, on X11, a watch on the display connection. Polling drains SDL's queue, sends key presses
// through the scancode lookup and scales mouse positions to physical pixels. Loss of the display
// is the state that steers the rest: polling then yields a single close, and both the window's
// destruction and the library's shutdown skip their SDL calls, since those would wait on a server
// that cannot answer.
struct KeyPair {
  SDL_Scancode scancode;
  frame::Key key;
};

// Every physical key SDL can name that has a game code; letters, digits, the numpad digits and
// F1 to F24 are runs handled in key_code_of_scancode. Keys SDL has no scancode for (Fn, FnLock,
// WakeUp, Meta, Hyper, Turbo, Resume, Suspend, Open, NumpadStar, F25 and up) never arrive.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_GRAVE, frame::Key::Backquote},
    {SDL_SCANCODE_BACKSLASH, frame::Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, frame::Key::Backslash},  // the ISO key in the backslash position
    {SDL_SCANCODE_LEFTBRACKET, frame::Key::BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, frame::Key::BracketRight},
    {SDL_SCANCODE_COMMA, frame::Key::Comma},
    {SDL_SCANCODE_0, frame::Key::Digit0},
    {SDL_SCANCODE_EQUALS, frame::Key::Equal},
    {SDL_SCANCODE_NONUSBACKSLASH, frame::Key::IntlBackslash},
    {SDL_SCANCODE_INTERNATIONAL1, frame::Key::IntlRo},
    {SDL_SCANCODE_INTERNATIONAL3, frame::Key::IntlYen},
    {SDL_SCANCODE_MINUS, frame::Key::Minus},
    {SDL_SCANCODE_PERIOD, frame::Key::Period},
    {SDL_SCANCODE_APOSTROPHE, frame::Key::Quote},
    {SDL_SCANCODE_SEMICOLON, frame::Key::Semicolon},
    {SDL_SCANCODE_SLASH, frame::Key::Slash},
    {SDL_SCANCODE_LALT, frame::Key::AltLeft},
    {SDL_SCANCODE_RALT, frame::Key::AltRight},
    {SDL_SCANCODE_BACKSPACE, frame::Key::Backspace},
    {SDL_SCANCODE_CAPSLOCK, frame::Key::CapsLock},
    {SDL_SCANCODE_APPLICATION, frame::Key::ContextMenu},
    {SDL_SCANCODE_LCTRL, frame::Key::ControlLeft},
    {SDL_SCANCODE_RCTRL, frame::Key::ControlRight},
    {SDL_SCANCODE_RETURN, frame::Key::Enter},
    {SDL_SCANCODE_LGUI, frame::Key::SuperLeft},
    {SDL_SCANCODE_RGUI, frame::Key::SuperRight},
    {SDL_SCANCODE_LSHIFT, frame::Key::ShiftLeft},
    {SDL_SCANCODE_RSHIFT, frame::Key::ShiftRight},
    {SDL_SCANCODE_SPACE, frame::Key::Space},
    {SDL_SCANCODE_TAB, frame::Key::Tab},
    {SDL_SCANCODE_INTERNATIONAL4, frame::Key::Convert},
    {SDL_SCANCODE_INTERNATIONAL2, frame::Key::KanaMode},
    {SDL_SCANCODE_LANG1, frame::Key::Lang1},
    {SDL_SCANCODE_LANG2, frame::Key::Lang2},
    {SDL_SCANCODE_LANG3, frame::Key::Lang3},
    {SDL_SCANCODE_LANG4, frame::Key::Lang4},
    {SDL_SCANCODE_LANG5, frame::Key::Lang5},
    {SDL_SCANCODE_INTERNATIONAL5, frame::Key::NonConvert},
    {SDL_SCANCODE_DELETE, frame::Key::Delete},
    {SDL_SCANCODE_END, frame::Key::End},
    {SDL_SCANCODE_HELP, frame::Key::Help},
    {SDL_SCANCODE_HOME, frame::Key::Home},
    {SDL_SCANCODE_INSERT, frame::Key::Insert},
    {SDL_SCANCODE_PAGEDOWN, frame::Key::PageDown},
    {SDL_SCANCODE_PAGEUP, frame::Key::PageUp},
    {SDL_SCANCODE_DOWN, frame::Key::ArrowDown},
    {SDL_SCANCODE_LEFT, frame::Key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, frame::Key::ArrowRight},
    {SDL_SCANCODE_UP, frame::Key::ArrowUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, frame::Key::NumLock},
    {SDL_SCANCODE_KP_0, frame::Key::Numpad0},
    {SDL_SCANCODE_KP_PLUS, frame::Key::NumpadAdd},
    {SDL_SCANCODE_KP_BACKSPACE, frame::Key::NumpadBackspace},
    {SDL_SCANCODE_KP_CLEAR, frame::Key::NumpadClear},
    {SDL_SCANCODE_KP_CLEARENTRY, frame::Key::NumpadClearEntry},
    {SDL_SCANCODE_KP_COMMA, frame::Key::NumpadComma},
    {SDL_SCANCODE_KP_PERIOD, frame::Key::NumpadDecimal},
    {SDL_SCANCODE_KP_DECIMAL, frame::Key::NumpadDecimal},
    {SDL_SCANCODE_KP_DIVIDE, frame::Key::NumpadDivide},
    {SDL_SCANCODE_KP_ENTER, frame::Key::NumpadEnter},
    {SDL_SCANCODE_KP_EQUALS, frame::Key::NumpadEqual},
    {SDL_SCANCODE_KP_EQUALSAS400, frame::Key::NumpadEqual},
    {SDL_SCANCODE_KP_HASH, frame::Key::NumpadHash},
    {SDL_SCANCODE_KP_MEMADD, frame::Key::NumpadMemoryAdd},
    {SDL_SCANCODE_KP_MEMCLEAR, frame::Key::NumpadMemoryClear},
    {SDL_SCANCODE_KP_MEMRECALL, frame::Key::NumpadMemoryRecall},
    {SDL_SCANCODE_KP_MEMSTORE, frame::Key::NumpadMemoryStore},
    {SDL_SCANCODE_KP_MEMSUBTRACT, frame::Key::NumpadMemorySubtract},
    {SDL_SCANCODE_KP_MULTIPLY, frame::Key::NumpadMultiply},
    {SDL_SCANCODE_KP_LEFTPAREN, frame::Key::NumpadParenLeft},
    {SDL_SCANCODE_KP_RIGHTPAREN, frame::Key::NumpadParenRight},
    {SDL_SCANCODE_KP_MINUS, frame::Key::NumpadSubtract},
    {SDL_SCANCODE_ESCAPE, frame::Key::Escape},
    {SDL_SCANCODE_PRINTSCREEN, frame::Key::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, frame::Key::ScrollLock},
    {SDL_SCANCODE_PAUSE, frame::Key::Pause},
    {SDL_SCANCODE_AC_BACK, frame::Key::BrowserBack},
    {SDL_SCANCODE_AC_BOOKMARKS, frame::Key::BrowserFavorites},
    {SDL_SCANCODE_AC_FORWARD, frame::Key::BrowserForward},
    {SDL_SCANCODE_AC_HOME, frame::Key::BrowserHome},
    {SDL_SCANCODE_AC_REFRESH, frame::Key::BrowserRefresh},
    {SDL_SCANCODE_AC_SEARCH, frame::Key::BrowserSearch},
    {SDL_SCANCODE_AC_STOP, frame::Key::BrowserStop},
    {SDL_SCANCODE_EJECT, frame::Key::Eject},
    {SDL_SCANCODE_COMPUTER, frame::Key::LaunchApp1},
    {SDL_SCANCODE_CALCULATOR, frame::Key::LaunchApp2},
    {SDL_SCANCODE_APP1, frame::Key::LaunchApp1},
    {SDL_SCANCODE_APP2, frame::Key::LaunchApp2},
    {SDL_SCANCODE_MAIL, frame::Key::LaunchMail},
    {SDL_SCANCODE_AUDIOPLAY, frame::Key::MediaPlayPause},
    {SDL_SCANCODE_MEDIASELECT, frame::Key::MediaSelect},
    {SDL_SCANCODE_AUDIOSTOP, frame::Key::MediaStop},
    {SDL_SCANCODE_AUDIONEXT, frame::Key::MediaTrackNext},
    {SDL_SCANCODE_AUDIOPREV, frame::Key::MediaTrackPrevious},
    {SDL_SCANCODE_POWER, frame::Key::Power},
    {SDL_SCANCODE_SLEEP, frame::Key::Sleep},
    {SDL_SCANCODE_VOLUMEDOWN, frame::Key::AudioVolumeDown},
    {SDL_SCANCODE_MUTE, frame::Key::AudioVolumeMute},
    {SDL_SCANCODE_AUDIOMUTE, frame::Key::AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, frame::Key::AudioVolumeUp},
    {SDL_SCANCODE_CANCEL, frame::Key::Abort},
    {SDL_SCANCODE_AGAIN, frame::Key::Again},
    {SDL_SCANCODE_COPY, frame::Key::Copy},
    {SDL_SCANCODE_CUT, frame::Key::Cut},
    {SDL_SCANCODE_FIND, frame::Key::Find},
    {SDL_SCANCODE_PASTE, frame::Key::Paste},
    {SDL_SCANCODE_CRSEL, frame::Key::Props},
    {SDL_SCANCODE_SELECT, frame::Key::Select},
    {SDL_SCANCODE_UNDO, frame::Key::Undo},
};

class SdlCursor final : public Cursor {
 public:
  // Takes over both pointers. The surface is held as long as the cursor built from it, and the
  // destructor frees the cursor first, then its pixels.
  SdlCursor(SDL_Cursor* cursor, SDL_Surface* pixels) : cursor_(cursor), pixels_(pixels) {}
  ~SdlCursor() override {
    SDL_FreeCursor(cursor_);
    SDL_FreeSurface(pixels_);
  }
  SDL_Cursor* get() const { return cursor_; }

 private:
  SDL_Cursor* cursor_;
  SDL_Surface* pixels_;
};

class SdlWindow final : public Window {
 public:
  // The handle can be asked for here because window_ is already set by the initialiser list.
  // Without an X11 handle no watch is made, last_words is dropped uncalled, and display_lost()
  // stays false for the life of the window.
  SdlWindow(SDL_Window* window, LastWords last_words) : window_(window) {
    if (const auto handle = x11()) {
      watch_.emplace(static_cast<Display*>(handle->display), std::move(last_words));
    }
  }
  // Destroying a window waits for the server's answer, which never comes from a lost server.
  ~SdlWindow() override {
    // Must be read before the reset: once watch_ is empty, display_lost() answers false and a lost
    // server would look alive. The watch goes before the window because it works on the display
    // connection the window's handle came from.
    const bool lost = display_lost();
    watch_.reset();
    if (!lost) SDL_DestroyWindow(window_);
  }

  std::vector<WindowEvent> poll() override;
  bool display_lost() const override { return watch_ && watch_->lost(); }
  // Asks SDL anew at each call, so the answer is the size now, not the size when some queued event
  // was made. Negative values are clamped first, because a cast of -1 would give 4294967295.
  std::array<std::uint32_t, 2> client_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
  }
  std::optional<gpu::X11Window> x11() const override {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to learn which layout the caller was built with, and
    // refuses the query if it is not filled in. It has to come before SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    // The subsystem test guards the union below: info.x11 has meaning only when SDL says the
    // window is an X11 one.
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return std::nullopt;
    }
    // The display pointer is SDL's own connection, lent out and not to be closed by whoever
    // receives it.
    return gpu::X11Window{info.info.x11.display, static_cast<std::uint64_t>(info.info.x11.window)};
  }
  bool fullscreen() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  void set_fullscreen(bool on) override {
    // Desktop fullscreen covers the screen at its current resolution instead of switching the
    // video mode. Passing 0 returns to a normal window.
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  // Copies a square image of four bytes per pixel, in R, G, B, A order, into an SDL surface and
  // makes a cursor of it. The surface belongs to this method until the last line hands it to
  // SdlCursor, so the failure path in between has to free it.
  std::unique_ptr<Cursor> make_cursor(std::span<const std::uint8_t> rgba, std::uint16_t size,
                                      std::uint16_t hot_x, std::uint16_t hot_y) override {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    const std::size_t row = std::size_t{size} * 4;
    // Copies whole rows while the input still holds them, so a short image never causes a read
    // past its end. With size 32 a row is 128 bytes: 4000 bytes of input give 31 rows (3968), and
    // the last row, which would need 4096, is left out.
    for (std::size_t y = 0; y < size && (y + 1) * row <= rgba.size(); ++y) {
      // The surface's rows are stepped by its pitch, which may be larger than the row's pixels,
      // while the input's rows are packed tightly.
      std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                  rgba.data() + y * row, row);
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    if (cursor == nullptr) {
      SDL_FreeSurface(surface);
      return nullptr;
    }
    return std::make_unique<SdlCursor>(cursor, surface);
  }
  void set_cursor(const Cursor& cursor) override {
    // The cast is unchecked, so the cursor must be one that make_cursor returned.
    SDL_SetCursor(static_cast<const SdlCursor&>(cursor).get());
  }

 private:
  SDL_Window* window_;
  std::optional<DisplayWatch> watch_;  // on X11 only
};

// Empties SDL's queue into a list in arrival order. The display is checked before SDL is touched
// and again after the loop, as the connection can break while events are being read.
std::vector<WindowEvent> SdlWindow::poll() {
  std::vector<WindowEvent> out;
  SDL_Event e;
  using K = WindowEvent::Kind;
  // Without its display the window can only close; the library is not asked again.
  const auto lost = [&] {
    // Whatever was gathered before the loss is thrown away, so the caller sees one close and
    // nothing else.
    out.clear();
    WindowEvent close;
    close.kind = K::Close;
    out.push_back(close);
    return out;
  };
  if (display_lost()) return lost();
  // Closing the window brings both the window's close and the library's quit: one ask.
  bool closed = false;
  while (SDL_PollEvent(&e) != 0) {
    // A new event starts out with the kind Close, so each branch below must either set the kind or
    // skip the event with continue; one that did neither would ask the game to close.
    WindowEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.kind = K::Close;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            ev.kind = K::Resized;
            // Taken from the window rather than from the event, whose numbers are in window
            // coordinates and not pixels. Several resizes waiting in one poll therefore all carry
            // the latest size.
            const auto size = client_size();
            ev.width = size[0];
            ev.height = size[1];
            break;
          }
          case SDL_WINDOWEVENT_CLOSE: ev.kind = K::Close; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: ev.kind = K::Focus; ev.flag = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: ev.kind = K::Focus; ev.flag = false; break;
          case SDL_WINDOWEVENT_ENTER: ev.kind = K::CursorEntered; break;
          case SDL_WINDOWEVENT_LEAVE: ev.kind = K::CursorLeft; break;
          // This continue belongs to the while loop, not to the switch: the event is dropped and
          // the next one fetched. Moves, exposures and the like end here.
          default: continue;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const auto code = key_code_of_scancode(e.key.keysym.scancode);
        // The modifiers as they were at this key event: the library's current state may already
        // have moved on when several events wait in one frame.
        WindowEvent mods;
        mods.kind = K::Modifiers;
        const auto m = e.key.keysym.mod;
        mods.shift = (m & KMOD_SHIFT) != 0;
        mods.ctrl = (m & KMOD_CTRL) != 0;
        mods.alt = (m & KMOD_ALT) != 0;
        // Sent ahead of the key itself, so the game has the right modifiers when it handles the
        // press. It is also sent for keys without a game code, which stop at the next line.
        out.push_back(mods);
        if (!code) continue;
        ev.kind = K::Key;
        ev.code = *code;
        ev.flag = e.type == SDL_KEYDOWN;
        ev.repeat = e.key.repeat != 0;
        break;
      }
      case SDL_TEXTINPUT:
        ev.kind = K::Text;
        // Copies the text out of the event, whose storage the next SDL_PollEvent overwrites.
        ev.text = e.text.text;
        break;
      case SDL_MOUSEMOTION: {
        // SDL reports window coordinates; the game works in physical pixels.
        int lw = 1, lh = 1;
        SDL_GetWindowSize(window_, &lw, &lh);
        const auto size = client_size();
        ev.kind = K::CursorMoved;
        // Scales by pixels over logical size: in a window 1280 units wide with 2560 pixels, x =
        // 100 becomes 200. The lower bound of 1 keeps a window of zero width from dividing by
        // zero.
        ev.x = static_cast<float>(e.motion.x) * static_cast<float>(size[0]) / static_cast<float>(std::max(lw, 1));
        ev.y = static_cast<float>(e.motion.y) * static_cast<float>(size[1]) / static_cast<float>(std::max(lh, 1));
        break;
      }
      case SDL_MOUSEWHEEL:
        // SDL2 already turns every device's scrolling into wheel steps (a touchpad's into
        // fractions of one), so this layer never reports a pixel delta.
        ev.kind = K::Wheel;
        ev.y = e.wheel.preciseY;
        ev.pixels = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        ev.kind = K::Button;
        ev.flag = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) {
          ev.code = 0;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          ev.code = 1;
        } else if (e.button.button == SDL_BUTTON_MIDDLE) {
          ev.code = 2;
        } else {
          // Further buttons, such as the side buttons of a mouse, have no code in the game's terms
          // and are dropped.
          continue;
        }
        break;
      default:
        continue;
    }
    // The exchange runs only for a close: the first finds false and passes, later ones in the same
    // call find true and are skipped. The flag is local, so the next poll can report a close
    // again.
    if (ev.kind == K::Close && std::exchange(closed, true)) continue;
    out.push_back(std::move(ev));
  }
  if (display_lost()) return lost();
  return out;
}

}  // namespace

// Tries the runs first, where SDL's numbers and the game's codes rise together and an offset is
// enough, then searches kKeys from the top. The bases are the game codes of each run's first key
// and must stay in step with frame::Key.
std::optional<std::uint8_t> key_code_of_scancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // A gives 19, and Z, 25 further on, gives 44.
    return static_cast<std::uint8_t>(19 + scancode - SDL_SCANCODE_A);
  }
  // SDL numbers 0 after 9, so the run covers 1 to 9, giving 6 to 14, and 0 is found in the table.
  // The numpad run below leaves out its 0 for the same reason.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<std::uint8_t>(6 + scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return static_cast<std::uint8_t>(85 + scancode - SDL_SCANCODE_KP_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<std::uint8_t>(159 + scancode - SDL_SCANCODE_F1);
  }
  // SDL's numbers jump between F12 and F13, while the game's codes go straight on: F12 is 159 + 11
  // = 170 and F13 is 171. Hence two runs.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return static_cast<std::uint8_t>(171 + scancode - SDL_SCANCODE_F13);
  }
  for (const KeyPair& k : kKeys) {
    if (k.scancode == scancode) return frame::code(k.key);
  }
  return std::nullopt;
}

bool Window::start_library(std::string* error) {
  // SIGTERM and SIGINT are the game's to handle (StopSignals): the library's own handlers would
  // turn them into a quit event, which a player's close asks for and may be refused.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL counts the starts of a subsystem, so a successful call here is matched by the one quit in
  // stop_library. The hint above has to be set before this call, which is when the handlers would
  // be installed.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  if (error != nullptr) *error = SDL_GetError();
  return false;
}

std::optional<std::string> Window::display_problem() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // An empty variable counts as unset. Any value other than exactly x11, for example wayland, is
  // reported as the problem without trying the display.
  if (asked != nullptr && *asked != '\0' && std::string_view(asked) != "x11") {
    return fmt::format("no X display is used: SDL_VIDEODRIVER asks for \"{}\"", asked);
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display was found (DISPLAY is not set)";
  // Opened once here, quietly: the library, failing to open it, would go on to other kinds of
  // display, which say on standard error why they cannot be used either.
  Display* x = XOpenDisplay(display);
  if (x == nullptr) {
    return fmt::format("no display was found: the X display \"{}\" could not be opened", display);
  }
  // This connection was just a probe; SDL opens its own later.
  XCloseDisplay(x);
  return std::nullopt;
}

void Window::stop_library() {
  // Its shutdown talks to the display server; a lost one would never answer.
  if (!display_lost_anywhere()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::open(std::string_view title, int width, int height,
                                     std::string* error, std::function<void()> last_words) {
  // SDL needs a terminated string, which a string_view does not promise, so the title is copied.
  const std::string name(title);
  // The width and height are in logical units and serve as the size beneath the maximised state.
  // The high-DPI flag lets the pixel size differ from the logical one, which is why poll() scales
  // mouse positions.
  SDL_Window* w = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED |
                                       SDL_WINDOW_ALLOW_HIGHDPI);
  if (w == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  // SDL sends typed text only while text input is on; without it no Text event would arrive.
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(w, std::move(last_words));
}

}  // namespace qv::app
