// The window layer on SDL2: events, the X11 handle, fullscreen and colour cursors.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <array>
#include <cstring>

#include "qv_game/app/window.h"

namespace qv::app {
namespace {

struct KeyPair {
  SDL_Scancode scancode;
  std::uint8_t code;
};

constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_GRAVE, 0}, {SDL_SCANCODE_BACKSLASH, 1}, {SDL_SCANCODE_LEFTBRACKET, 2},
    {SDL_SCANCODE_RIGHTBRACKET, 3}, {SDL_SCANCODE_COMMA, 4}, {SDL_SCANCODE_0, 5},
    {SDL_SCANCODE_EQUALS, 15}, {SDL_SCANCODE_NONUSBACKSLASH, 16}, {SDL_SCANCODE_MINUS, 45},
    {SDL_SCANCODE_PERIOD, 46}, {SDL_SCANCODE_APOSTROPHE, 47}, {SDL_SCANCODE_SEMICOLON, 48},
    {SDL_SCANCODE_SLASH, 49}, {SDL_SCANCODE_LALT, 50}, {SDL_SCANCODE_RALT, 51},
    {SDL_SCANCODE_BACKSPACE, 52}, {SDL_SCANCODE_CAPSLOCK, 53}, {SDL_SCANCODE_APPLICATION, 54},
    {SDL_SCANCODE_LCTRL, 55}, {SDL_SCANCODE_RCTRL, 56}, {SDL_SCANCODE_RETURN, 57},
    {SDL_SCANCODE_LGUI, 58}, {SDL_SCANCODE_RGUI, 59}, {SDL_SCANCODE_LSHIFT, 60},
    {SDL_SCANCODE_RSHIFT, 61}, {SDL_SCANCODE_SPACE, 62}, {SDL_SCANCODE_TAB, 63},
    {SDL_SCANCODE_DELETE, 72}, {SDL_SCANCODE_END, 73}, {SDL_SCANCODE_HELP, 74},
    {SDL_SCANCODE_HOME, 75}, {SDL_SCANCODE_INSERT, 76}, {SDL_SCANCODE_PAGEDOWN, 77},
    {SDL_SCANCODE_PAGEUP, 78}, {SDL_SCANCODE_DOWN, 79}, {SDL_SCANCODE_LEFT, 80},
    {SDL_SCANCODE_RIGHT, 81}, {SDL_SCANCODE_UP, 82}, {SDL_SCANCODE_NUMLOCKCLEAR, 83},
    {SDL_SCANCODE_KP_0, 84}, {SDL_SCANCODE_KP_PLUS, 94}, {SDL_SCANCODE_KP_PERIOD, 99},
    {SDL_SCANCODE_KP_DIVIDE, 100}, {SDL_SCANCODE_KP_ENTER, 101}, {SDL_SCANCODE_KP_EQUALS, 102},
    {SDL_SCANCODE_KP_MULTIPLY, 109}, {SDL_SCANCODE_KP_MINUS, 113}, {SDL_SCANCODE_ESCAPE, 114},
    {SDL_SCANCODE_PRINTSCREEN, 117}, {SDL_SCANCODE_SCROLLLOCK, 118}, {SDL_SCANCODE_PAUSE, 119},
};

class SdlCursor final : public Cursor {
 public:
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
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  ~SdlWindow() override { SDL_DestroyWindow(window_); }

  std::vector<WindowEvent> poll() override;
  std::array<std::uint32_t, 2> client_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
  }
  std::optional<gpu::X11Window> x11() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
      return std::nullopt;
    }
    return gpu::X11Window{info.info.x11.display, static_cast<std::uint64_t>(info.info.x11.window)};
  }
  bool fullscreen() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  void set_fullscreen(bool on) override {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  std::unique_ptr<Cursor> make_cursor(std::span<const std::uint8_t> rgba, std::uint16_t size,
                                      std::uint16_t hot_x, std::uint16_t hot_y) override {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    const std::size_t row = std::size_t{size} * 4;
    for (std::size_t y = 0; y < size && (y + 1) * row <= rgba.size(); ++y) {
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
    SDL_SetCursor(static_cast<const SdlCursor&>(cursor).get());
  }

 private:
  SDL_Window* window_;
};

std::vector<WindowEvent> SdlWindow::poll() {
  std::vector<WindowEvent> out;
  SDL_Event e;
  using K = WindowEvent::Kind;
  while (SDL_PollEvent(&e) != 0) {
    WindowEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.kind = K::Close;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            ev.kind = K::Resized;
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
          default: continue;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const auto code = key_code_of_scancode(e.key.keysym.scancode);
        WindowEvent mods;
        mods.kind = K::Modifiers;
        const SDL_Keymod m = SDL_GetModState();
        mods.shift = (m & KMOD_SHIFT) != 0;
        mods.ctrl = (m & KMOD_CTRL) != 0;
        mods.alt = (m & KMOD_ALT) != 0;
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
        ev.text = e.text.text;
        break;
      case SDL_MOUSEMOTION: {
        // SDL reports window coordinates; the game works in physical pixels.
        int lw = 1, lh = 1;
        SDL_GetWindowSize(window_, &lw, &lh);
        const auto size = client_size();
        ev.kind = K::CursorMoved;
        ev.x = static_cast<float>(e.motion.x) * static_cast<float>(size[0]) / static_cast<float>(std::max(lw, 1));
        ev.y = static_cast<float>(e.motion.y) * static_cast<float>(size[1]) / static_cast<float>(std::max(lh, 1));
        break;
      }
      case SDL_MOUSEWHEEL:
        ev.kind = K::Wheel;
        ev.y = e.wheel.preciseY;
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
          continue;
        }
        break;
      default:
        continue;
    }
    out.push_back(std::move(ev));
  }
  return out;
}

}  // namespace

std::optional<std::uint8_t> key_code_of_scancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<std::uint8_t>(19 + scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<std::uint8_t>(6 + scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return static_cast<std::uint8_t>(85 + scancode - SDL_SCANCODE_KP_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<std::uint8_t>(159 + scancode - SDL_SCANCODE_F1);
  }
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return static_cast<std::uint8_t>(171 + scancode - SDL_SCANCODE_F13);
  }
  for (const KeyPair& k : kKeys) {
    if (k.scancode == scancode) return k.code;
  }
  return std::nullopt;
}

bool Window::start_library(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  if (error != nullptr) *error = SDL_GetError();
  return false;
}

void Window::stop_library() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

std::unique_ptr<Window> Window::open(std::string_view title, int width, int height,
                                     std::string* error) {
  const std::string name(title);
  SDL_Window* w = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED |
                                       SDL_WINDOW_ALLOW_HIGHDPI);
  if (w == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(w);
}

}  // namespace qv::app
