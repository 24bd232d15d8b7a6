// The minimap of the viewed system.
#include "qv_game/hud/minimap.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/control/mouse.h"
#include "qv_game/session/camera.h"

namespace qv::hud {
namespace {

// Draws the viewed system as a plan and turns mouse input on it into camera moves and orders. Two
// inverse mappings about the square's centre, both scaled by the system's radius, keep what is
// drawn and what is clicked in agreement. Drawing goes from the panel through nebulae, fields,
// bodies and wormholes to ships and the camera outline, so small marks are laid over large ones.
// The buttons are handled last, and the drag flag lives in play_ui because a drag spans frames.
constexpr Rgba kEdge{0.25f, 0.4f, 0.6f, 0.5f};
constexpr Rgba kStar{1.0f, 0.9f, 0.6f, 1.0f};
constexpr Rgba kGasCloud{0.3f, 0.9f, 0.6f, 0.3f};
constexpr Rgba kAsteroids{0.6f, 0.5f, 0.4f, 0.35f};
constexpr Rgba kWormhole{0.7f, 0.5f, 1.0f, 1.0f};
constexpr Rgba kViewOutline{1.0f, 1.0f, 1.0f, 0.6f};

Rgba nebula_colour(NebulaKind kind) {
  switch (kind) {
    case NebulaKind::Ember: return {1.0f, 0.45f, 0.2f, 0.15f};
    case NebulaKind::Static: return {0.6f, 0.45f, 0.8f, 0.15f};
    case NebulaKind::Cold: return {0.7f, 0.9f, 1.0f, 0.15f};
    case NebulaKind::Ion: break;
  }
  // Ion leaves the switch through its break, so it shares this blue with a value that matches no
  // case.
  return {0.3f, 0.5f, 1.0f, 0.15f};
}

// Colours above 1 are meant: the interface pass brightens them.
Rgba body_colour(const Body& b) {
  switch (b.kind) {
    case 1: return {0.3f, 0.5f, 0.5f, 1.0f};
    case 2: return {0.62f, 0.6f, 0.58f, 1.0f};
    case 3:
      // The seed picks the tint, so a body keeps its colour from frame to frame: a remainder of
      // 501 to 999 is warm, 0 to 500 cool. Seed 1501 gives 0.501 and is warm, 1500 gives exactly
      // 0.5 and is cool.
      return static_cast<float>(b.seed % 1000) / 1000.0f > 0.5f ? Rgba{1.05f, 0.85f, 0.6f, 1.0f}
                                                                : Rgba{0.6f, 0.8f, 1.05f, 1.0f};
    case 4: return {0.95f, 1.05f, 1.15f, 1.0f};
    case 5: return {0.45f, 0.32f, 0.28f, 1.0f};
    default: return {0.28f, 0.42f, 0.7f, 1.0f};
  }
}

// Dividing the raw values cancels their common fixed-point scale. The divisor must not be zero;
// the callers make sure of a positive radius first.
double ratio(Fixed a, Fixed b) {
  return static_cast<double>(a.raw) / static_cast<double>(b.raw);
}

}  // namespace

std::optional<std::array<float, 2>> minimap_point(const frame::Rect& sq, Fixed radius, Fixed x,
                                                  Fixed y) {
  if (radius.raw <= 0) return std::nullopt;
  // On a square 200 wide at x = 0, a point one radius to the right lands at 100 + 0.47 * 200 =
  // 194. Nothing is clamped: two radii out gives 288, outside the square.
  return std::array<float, 2>{
      sq.x + sq.w / 2 + static_cast<float>(ratio(x, radius)) * kMinimapReach * sq.w,
      sq.y + sq.h / 2 + static_cast<float>(ratio(y, radius)) * kMinimapReach * sq.h};
}

std::array<Fixed, 2> minimap_world_point(const frame::Rect& sq, Fixed radius, float px, float py) {
  const auto axis = [&](float offset, float extent) {
    // Undoes minimap_point's scaling: 94 pixels on a width of 200 is 94 / (0.47 * 200), one whole
    // radius. The square's sides must not be zero, since they divide here.
    const double share = static_cast<double>(offset) / (kMinimapReach * extent);
    return Fixed::from_raw(static_cast<std::int64_t>(std::llround(share * static_cast<double>(radius.raw))));
  };
  return {axis(px - sq.x - sq.w / 2, sq.w), axis(py - sq.y - sq.h / 2, sq.h)};
}

void draw_minimap(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                  const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  const World& w = session.world;
  const frame::Rect sq = layout.minimap;
  const float s = layout.scale;
  const std::uint16_t viewed = session.viewed_system;
  // The index is checked before the system is read; on a bad one nothing is drawn and the mouse is
  // not handled either.
  if (viewed >= w.map.systems.size()) return;
  const System& sys = w.map.systems[viewed];
  const Fixed R = sys.radius;

  ui::draw_panel(ui, sq.x, sq.y, sq.w, sq.h);
  const bool hovered = sq.contains(input.mouse[0], input.mouse[1]);
  if (hovered) {
    input.over_ui = true;
    ctx.post_tooltip(frame::Tooltip{
        .title = fmt::format("{} system map", sys.name),
        .body = "Click or drag to move the camera. Right-click to send the selected ships there.\n"
                "Dots are ships and platforms in your players' colours; circles are planets, "
                "asteroid fields and gas clouds; tinted discs are nebulae; violet marks "
                "wormholes."});
  }

  if (R.raw > 0) {
    const float cx = sq.x + sq.w / 2, cy = sq.y + sq.h / 2;
    // Lengths scale with the width alone while positions use width and height separately, so discs
    // and the edge ring fit the points only as long as the area is square.
    const float to_px = kMinimapReach * sq.w;  // pixels per system radius
    const auto size = [&](Fixed r) { return static_cast<float>(ratio(r, R)) * to_px; };
    // Dereferencing unchecked holds only inside this R.raw > 0 block, where minimap_point has a
    // value for every point.
    const auto at = [&](Vec2 p) { return *minimap_point(sq, R, p.x, p.y); };

    ui::draw_circle(ui, cx, cy, to_px, 1, kEdge);
    ui::fill_circle(ui, cx, cy, 5 * s, kStar);
    for (const Nebula& n : sys.nebulae) {
      const auto p = at(n.pos);
      ui::fill_circle(ui, p[0], p[1], size(n.radius), nebula_colour(n.kind));
    }
    for (const AsteroidField& f : sys.fields) {
      const auto p = at(f.pos);
      ui::fill_circle(ui, p[0], p[1], size(f.radius), f.is_gas == 1 ? kGasCloud : kAsteroids);
    }
    for (const Body& b : sys.bodies) {
      const auto p = at(b.pos);
      // The floor of 3 s keeps a small body visible when its true size would shrink below a few
      // pixels.
      ui::fill_circle(ui, p[0], p[1], std::max(size(b.radius), 3 * s), body_colour(b));
    }
    for (const Lane& l : w.map.lanes) {
      std::optional<Vec2> end;
      if (l.a_system == viewed) {
        end = l.a_end;
      } else if (l.b_system == viewed) {
        end = l.b_end;
      }
      if (!end) continue;
      const auto p = at(*end);
      ui::draw_circle(ui, p[0], p[1], 4 * s, 2, kWormhole);
    }
    for (std::size_t slot = 0; slot < w.entities.size(); ++slot) {
      const Entity& e = w.entities[slot];
      if (!e.alive || e.system != viewed || e.jump_timer != 0) continue;
      // The visibility list runs parallel to the entity slots; a slot past its end counts as
      // unseen.
      if (slot >= session.visible.size() || session.visible[slot] != 1) continue;
      if (e.owner >= w.players.size()) continue;
      const auto p = at(e.pos);
      const float half = (w.def_of(e).is_platform() ? 3.0f : 1.6f) * s;
      const auto& c = w.players[e.owner].colour;
      ui::fill_rect(ui, p[0] - half, p[1] - half, 2 * half, 2 * half, {c[0], c[1], c[2], 1.0f});
    }

    // What the camera sees between the top bar and the bottom panel, cast onto the ground.
    if (viewed < session.cameras.size()) {
      const Camera& cam = session.cameras[viewed];
      const auto [sw, sh] = ctx.screen;
      const float top = layout.top_bar.bottom(), bottom = layout.bottom_panel.y;
      // The corners go round the view in order, so that each one and the next, with the last
      // joining the first, make an edge of the outline.
      const std::array<std::array<float, 2>, 4> corners{
          {{0, top}, {sw, top}, {sw, bottom}, {0, bottom}}};
      std::array<std::optional<std::array<float, 2>>, 4> mapped;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto g = session::screen_to_ground(cam, corners[i][0], corners[i][1], sw, sh);
        // A corner whose ray finds no ground leaves its slot empty, and both edges meeting there
        // are left out. With the two top corners missing, only the bottom edge is drawn.
        if (!g) continue;
        auto p = at({session::from_render(g->x), session::from_render(g->y)});
        // Each axis is clamped by itself, which keeps the outline inside the square when the
        // camera sees past it.
        p[0] = std::clamp(p[0], sq.x, sq.right());
        p[1] = std::clamp(p[1], sq.y, sq.bottom());
        mapped[i] = p;
      }
      for (std::size_t i = 0; i < 4; ++i) {
        const auto& a = mapped[i];
        const auto& b = mapped[(i + 1) % 4];
        if (a && b) ui::draw_line(ui, (*a)[0], (*a)[1], (*b)[0], (*b)[1], 1, kViewOutline);
      }
    }
  }

  // Set before the held test, so the camera moves in the very frame of the press. If the button is
  // already up again by then, the next test clears the flag at once.
  if (input.buttons_pressed[frame::kLeft] && hovered) play_ui.minimap_drag = true;
  if (!input.buttons_down[frame::kLeft]) {
    play_ui.minimap_drag = false;
  } else if (play_ui.minimap_drag && viewed < session.cameras.size()) {
    const auto [x, y] = minimap_world_point(sq, R, input.mouse[0], input.mouse[1]);
    session.aim_camera(viewed, Vec2{x, y});
    input.drag_start.reset();
  }
  if (input.buttons_pressed[frame::kRight] && hovered) {
    // The square's corners lie beyond the system's edge: 100 pixels from the centre of a 200 wide
    // square is 100 / 94, about 1.06 radii on that axis, and is passed on as it is.
    const auto [x, y] = minimap_world_point(sq, R, input.mouse[0], input.mouse[1]);
    control::order_selection_to(session, viewed, x, y, false, input.shift);
  }
}

}  // namespace qv::hud
