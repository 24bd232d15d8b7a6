// Keyboard bindings and camera controls of the match screen.
#include "qv_game/control/keys.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qv_game/session/camera.h"
#include "qv_game/frame/counted.h"

namespace qv::control {
namespace {

constexpr float kPanRate = 60.0f;        // pan units per second, times the camera distance / 50
constexpr float kPanPerDistance = 0.02f;
constexpr float kWheelZoom = 0.88f;      // distance factor per wheel step
constexpr float kPageZoom = 1.5f;        // per second
constexpr float kYawPerPixel = 0.006f;
constexpr float kPitchPerPixel = 0.004f;

// Pan steps from the window edges; (0, 0) while edge scrolling does not apply.
std::array<float, 2> edge_scroll(const PlayUi& ui, const frame::InputState& in, const MouseFrame& f,
                                 float e) {
  const float s = f.layout.scale;
  float mx = std::max(12.0f * s, 8.0f);
  float my = std::max(28.0f * s, 18.0f);
  float x = in.mouse[0], y = in.mouse[1];
  // A cursor that just left the window near an edge keeps scrolling that way.
  const bool near_x = x <= 3.0f * mx || x >= f.width - 3.0f * mx;
  const bool near_y = y <= 2.0f * my || y >= f.height - 2.0f * my;
  const bool near = !in.mouse_inside && (near_x || near_y);
  if (!(in.mouse_inside || near) || !in.focused || in.drag_start || ui.pan_state == kPanDragging) {
    return {0.0f, 0.0f};
  }
  if (near) {
    if (x <= 3.0f * mx) x = 0.0f;
    if (x >= f.width - 3.0f * mx) x = f.width;
    if (y <= 2.0f * my) y = 0.0f;
    if (y >= f.height - 2.0f * my) y = f.height;
  }
  if (in.mouse_inside && in.over_ui_prev) mx = my = 3.0f;  // leave room to reach edge widgets
  std::array<float, 2> p{0.0f, 0.0f};
  if (x <= mx) p[0] -= e;
  if (x >= f.width - mx - 1.0f) p[0] += e;
  if (y <= my) p[1] += e;
  if (y >= f.height - my - 1.0f) p[1] -= e;
  return p;
}

void right_drag(const Session& s, PlayUi& ui, const frame::InputState& in, const MouseFrame& f,
                Camera& cam) {
  const bool over_bars = in.mouse[0] >= 0.0f && in.mouse[0] < f.width &&
                         (f.layout.top_bar.contains(in.mouse[0], in.mouse[1]) ||
                          f.layout.bottom_panel.contains(in.mouse[0], in.mouse[1]));
  if (in.buttons_pressed[frame::kRight] && !over_bars) {
    ui.pan_anchor = in.mouse;
    ui.pan_state = kPanArmed;
  }
  if (!in.buttons_down[frame::kRight] || ui.pan_state == kPanNone) return;
  std::optional<glm::vec2> g1;
  if (ui.pan_state == kPanDragging) {
    g1 = ground_under(s, in.prev_mouse[0], in.prev_mouse[1], f);
  } else if (std::hypot(in.mouse[0] - ui.pan_anchor[0], in.mouse[1] - ui.pan_anchor[1]) >
             kClickSlop) {
    g1 = ground_under(s, ui.pan_anchor[0], ui.pan_anchor[1], f);
  } else {
    return;
  }
  // The ground point under the cursor stays under the cursor.
  const auto g2 = ground_under(s, in.mouse[0], in.mouse[1], f);
  if (g1 && g2) {
    cam.target_x += g1->x - g2->x;
    cam.target_z += g1->y - g2->y;
  }
  ui.pan_state = kPanDragging;
}

// A digit key: Ctrl sets the group to the selection; otherwise a non-empty group is selected, and
// a second press within the jump time brings the camera to it.
void group_key(Session& s, PlayUi& ui, int n, bool ctrl) {
  const std::vector<EntityId>& group = s.groups[static_cast<std::size_t>(n)];
  if (ctrl) {
    s.store_selection_as_group(static_cast<std::size_t>(n));
    s.hint(fmt::format("Group {} set ({})", n, counted(s.selection.size(), "unit", "units")));
    return;
  }
  if (group.empty()) return;
  const auto key = static_cast<std::uint64_t>(n);
  if (ui.group_key == key && s.clock - ui.group_key_time < kGroupJumpSeconds) {
    if (const Entity* e = s.world.entity(group.front())) s.look_at(e->system, e->pos);
  }
  ui.group_key = key;
  ui.group_key_time = s.clock;
  s.select(group);
}

}  // namespace

void menu_keys(Session& s, PlayUi& ui, const frame::InputState& in) {
  if (in.was_pressed(frame::Key::Escape) || in.was_pressed(frame::Key::F10)) {
    if (ui.controls_open) {
      ui.controls_open = false;
    } else if (ui.targeting != Targeting::None) {
      ui.targeting = Targeting::None;
    } else {
      ui.menu_open = !ui.menu_open;
      s.pause_for_menu(ui.menu_open);
    }
  }
  if (in.times_pressed(frame::Key::F1) % 2 == 1) ui.controls_open = !ui.controls_open;
}

void camera_step(Session& s, PlayUi& ui, const frame::InputState& in, const MouseFrame& f,
                 float dt) {
  if (s.viewed_system >= s.cameras.size()) return;
  Camera& cam = s.cameras[s.viewed_system];
  const float e = kPanRate * dt;

  float px = 0.0f, py = 0.0f;
  if (in.is_down(frame::Key::ArrowLeft)) px = -e;
  if (in.is_down(frame::Key::ArrowRight)) px += e;
  if (in.is_down(frame::Key::ArrowUp)) py = e;
  if (in.is_down(frame::Key::ArrowDown)) py -= e;
  if (!in.buttons_down[frame::kRight] && !in.buttons_released[frame::kRight])
    ui.pan_state = kPanNone;
  const auto edge = edge_scroll(ui, in, f, e);
  px += edge[0];
  py += edge[1];

  const float sy = std::sin(cam.yaw), cy = std::cos(cam.yaw);
  const float k = cam.distance * kPanPerDistance;
  cam.target_x += k * (sy * px - cy * py);
  cam.target_z += k * (-sy * py - cy * px);

  if (in.wheel != 0.0f && !f.layout.bottom_panel.contains(in.mouse[0], in.mouse[1])) {
    cam.distance = std::clamp(cam.distance * std::pow(kWheelZoom, in.wheel), kMinDistance,
                              kMaxDistance);
  }
  if (in.is_down(frame::Key::PageUp))
    cam.distance = std::max(cam.distance * (1.0f - kPageZoom * dt), kMinDistance);
  if (in.is_down(frame::Key::PageDown))
    cam.distance = std::min(cam.distance * (1.0f + kPageZoom * dt), kMaxDistance);

  right_drag(s, ui, in, f, cam);

  if (in.buttons_down[frame::kMiddle]) {
    if (ui.rotate_drag) {
      cam.yaw += (in.mouse[0] - ui.rotate_last[0]) * kYawPerPixel;
      cam.pitch = std::clamp(cam.pitch + (in.mouse[1] - ui.rotate_last[1]) * kPitchPerPixel,
                             kMinPitch, kMaxPitch);
    }
    ui.rotate_drag = true;
    ui.rotate_last = in.mouse;
  } else {
    ui.rotate_drag = false;
  }

  if (s.viewed_system < s.world.map.systems.size()) {
    const float r = session::to_render(s.world.map.systems[s.viewed_system].radius);
    const float len = std::hypot(cam.target_x, cam.target_z);
    if (len > r) {
      cam.target_x *= r / len;
      cam.target_z *= r / len;
    }
  }
}

void jump_keys(Session& s, const frame::InputState& in) {
  if (in.was_pressed(frame::Key::Space) && !s.selection.empty()) {
    if (const Entity* e = s.world.entity(s.selection.front())) s.look_at(e->system, e->pos);
  }
  if (in.was_pressed(frame::Key::Home)) s.focus_home();
  const std::size_t tabs = in.times_pressed(frame::Key::Tab);
  if (tabs > 0 && !s.world.map.systems.empty()) {
    s.view_system(
        static_cast<std::uint16_t>((s.viewed_system + tabs) % s.world.map.systems.size()));
  }
}

void order_keys(Session& s, PlayUi& ui, const frame::InputState& in) {
  // Every press counts, in the order typed, each with the modifiers it was typed with: a slow
  // frame may hold several presses ("h s" ends in a stop), or a whole Ctrl+digit chord.
  bool speed_changed = false;
  for (const frame::PressedKey& p : in.keys_pressed) {
    const auto key = static_cast<frame::Key>(p.code);
    if (key == frame::Key::A && !s.selection.empty()) ui.targeting = Targeting::AttackMove;
    if (key == frame::Key::S) s.issue(cmd::Stop{}, s.selection);
    if (key == frame::Key::H) s.issue(cmd::Hold{}, s.selection);
    // Speed and pause belong to the whole match: a networked one runs at the relay's pace.
    if (!s.net) {
      if (key == frame::Key::Equal || key == frame::Key::NumpadAdd) {
        s.set_speed(std::min(s.speed + 0.5f, kMaxSpeed));
        speed_changed = true;
      } else if (key == frame::Key::Minus || key == frame::Key::NumpadSubtract) {
        s.set_speed(std::max(s.speed - 0.5f, kMinSpeed));
        speed_changed = true;
      } else if (key == frame::Key::Pause || (p.ctrl && key == frame::Key::P)) {
        s.toggle_pause();
      }
    }
    if (p.code >= frame::code(frame::Key::Digit0) && p.code <= frame::code(frame::Key::Digit9)) {
      group_key(s, ui, p.code - frame::code(frame::Key::Digit0), p.ctrl);
    }
  }
  if (speed_changed) s.hint(fmt::format("Game speed x{:.1f}", s.speed));
}

}  // namespace qv::control
