// The world overlays: markers, labels, status bars and the selection rubber band.
#include "qv_game/hud/overlays.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "qv_game/hud/body_kind.h"
#include "qv_game/session/camera.h"
#include "qv_game/view/view.h"

namespace qv::hud {
namespace {

// Projects points of the viewed system into the window and batches flat shapes and text there.
// draw_world_overlays packs the session, camera, window size, HUD scale and interpolation into a
// Frame, then runs markers, lane labels, planet labels and status bars in that order, so bars are
// batched after markers. Both unit passes filter slots through drawn, and marker and status_bars
// rely on it for a valid owner index. A shape or label whose anchor has no screen position is left
// out. The rubber band comes last and uses only the input, so it does not depend on a valid viewed
// system.
constexpr float kMarkerHeight = 0.6f;     // where ships float, render units
constexpr float kLaneLabelHeight = 12.0f;
constexpr Rgba kLaneLabel{0.75f, 0.65f, 1.0f, 0.9f};
constexpr Rgba kPlanetName{0.6f, 0.7f, 0.8f, 0.7f};
constexpr Rgba kPlanetStock{0.5f, 0.6f, 0.7f, 0.6f};
constexpr Rgba kSupplyBar{0.35f, 0.6f, 1.0f, 0.95f};
constexpr Rgba kBuildBar{0.9f, 0.9f, 0.9f, 0.9f};
constexpr Rgba kBandFill{0.2f, 0.12f, 0.02f, 0.08f};
constexpr Rgba kBandEdge{0.8879f, 0.4621f, 0.0578f, 0.85f};
using palette::kNone;

using Point = std::array<float, 2>;

// An empty result is passed on, so callers have to test it before dereferencing.
std::optional<Point> project(const Camera& cam, glm::vec3 p, float w, float h) {
  const auto q = session::project_to_screen(cam, p, w, h);
  if (!q) return std::nullopt;
  return Point{q->x, q->y};
}

// A maximum of zero or less counts as full, which also avoids dividing by zero. Both raw values
// carry the same fixed-point scale, so it cancels: 50 of 200 gives 0.25. Values above the maximum
// clamp to 1.
float fraction(Fixed value, Fixed max) {
  if (max.raw <= 0) return 1.0f;
  return std::clamp(static_cast<float>(static_cast<double>(value.raw) / static_cast<double>(max.raw)),
                    0.0f, 1.0f);
}

// Marker size of a ship category before the HUD scale; drones as large as capital ships.
float marker_size(std::uint8_t category) {
  // Indexed by category value, 0 to 9. Drone is tested only for a category past the table, and
  // other values out there get 5.5.
  static constexpr float kSizes[] = {5.5f, 5.5f, 5.5f, 4.5f, 5.5f, 6.5f, 6.5f, 8.0f, 10.0f, 8.0f};
  if (category < std::size(kSizes)) return kSizes[category];
  return category == UnitCategory::Drone ? 10.0f : 5.5f;
}

// p is the centre, d the unit heading and n the unit vector across it. With c = 8 the tip lies 8
// ahead, the wings 6 behind and 6 to each side, and the notch 2.8 behind.
void chevron(UiBatch& ui, Point p, Point d, Point n, float c, const Rgba& colour) {
  const auto at = [&](float along, float side) {
    return Point{p[0] + along * d[0] + side * n[0], p[1] + along * d[1] + side * n[1]};
  };
  const Point tip = at(c, 0), left = at(-0.75f * c, 0.75f * c), right = at(-0.75f * c, -0.75f * c),
              notch = at(-0.35f * c, 0);
  // The notch makes the outline concave, so it is split into two triangles along the tip-notch
  // edge, both wound the same way.
  ui::draw_triangle(ui, tip, left, notch, colour);
  ui::draw_triangle(ui, tip, notch, right, colour);
}

// Holds references, so it must not outlive the draw call. alpha is the pose interpolation; the
// marker opacity travels separately as t.
struct Frame {
  const Session& s;
  const Camera& cam;
  UiBatch& ui;
  float w, h, scale, alpha;
};

// The slot must be a valid entity index, as it is used before any check. A visible list shorter
// than the entity list hides the slots past its end, and the owner test guards the later
// players[e.owner] lookups.
bool drawn(const Session& s, std::size_t slot) {
  const Entity& e = s.world.entities[slot];
  return e.alive && e.system == s.viewed_system && e.jump_timer == 0 && slot < s.visible.size() &&
         s.visible[slot] == 1 && e.owner < s.world.players.size();
}

bool selected(const Session& s, EntityId id) {
  return std::find(s.selection.begin(), s.selection.end(), id) != s.selection.end();
}

// Both callers pass keep and add that sum to 1, so a full channel stays at 1 and dark colours are
// lifted: 0.5 with 0.8 and 0.2 becomes 0.6.
Rgba owner_tone(const Player& p, float keep, float add, float a) {
  return {p.colour[0] * keep + add, p.colour[1] * keep + add, p.colour[2] * keep + add, a};
}

void marker(const Frame& f, std::size_t slot, float t) {
  const Entity& e = f.s.world.entities[slot];
  const view::DrawnPose pose = view::drawn_pose(f.s, static_cast<std::uint32_t>(slot), f.alpha);
  const glm::vec3 at{pose.pos.x, kMarkerHeight, pose.pos.z};
  const auto p = project(f.cam, at, f.w, f.h);
  if (!p) return;
  const float s = f.scale;
  const std::uint8_t category = f.s.world.def_of(e).category;
  const Rgba fill = owner_tone(f.s.world.players[e.owner], 0.8f, 0.2f, t);
  const Rgba shade{0, 0, 0, 0.7f * t};

  if (unit_category::is_platform(category)) {
    // The extra 3 is not scaled, so the dark rim stays 1.5 pixels wide on each side at any HUD
    // scale.
    const float outer = 13 * s + 3, inner = 13 * s, core = 5.85f * s;
    ui::draw_chamfered_panel(f.ui, (*p)[0] - outer / 2, (*p)[1] - outer / 2, outer, outer,
                             2.5f * s, shade, kNone);
    ui::draw_chamfered_panel(f.ui, (*p)[0] - inner / 2, (*p)[1] - inner / 2, inner, inner, 2 * s,
                             fill, kNone);
    ui::fill_rect(f.ui, (*p)[0] - core / 2, (*p)[1] - core / 2, core, core, {0, 0, 0, 0.45f * t});
  } else {
    const float m = marker_size(category) * s;
    Point d{1, 0};
    // The screen heading comes from projecting a second point one render unit ahead, because the
    // world angle alone ignores the camera. If that point does not project, the marker points
    // right.
    const glm::vec3 ahead{at.x + std::cos(pose.angle), kMarkerHeight, at.z + std::sin(pose.angle)};
    if (const auto q = project(f.cam, ahead, f.w, f.h)) d = {(*q)[0] - (*p)[0], (*q)[1] - (*p)[1]};
    // The floor keeps the division finite when both points land on the same pixel position.
    const float len = std::max(std::hypot(d[0], d[1]), 0.001f);
    d = {d[0] / len, d[1] / len};
    const Point n{-d[1], d[0]};
    // Relies on the enum order: each category value up to Supply gets a disc instead of a chevron.
    if (category <= static_cast<std::uint8_t>(UnitCategory::Supply)) {  // builder, harvester, supply
      ui::fill_circle(f.ui, (*p)[0], (*p)[1], 0.8f * m + 1.5f, shade);
      ui::fill_circle(f.ui, (*p)[0], (*p)[1], 0.8f * m, fill);
    } else {
      // The shade goes first and 2 pixels larger, so the fill leaves only a dark edge of it
      // showing.
      chevron(f.ui, *p, d, n, m + 2, shade);
      chevron(f.ui, *p, d, n, m, fill);
      if (category == UnitCategory::Capital) chevron(f.ui, *p, d, n, 0.45f * m, {0, 0, 0, 0.5f * t});
    }
  }
  if (selected(f.s, e.id)) {
    ui::draw_circle(f.ui, (*p)[0], (*p)[1], 12 * s, 1.5f, palette::faded(palette::kAccent, t));
  }
}

void lane_labels(const Frame& f) {
  const Map& m = f.s.world.map;
  const std::uint16_t viewed = f.s.viewed_system;
  for (const Lane& l : m.lanes) {
    // Only lanes that touch the viewed system are labelled, at their near end and with the name of
    // the far system.
    if (l.a_system != viewed && l.b_system != viewed) continue;
    const bool a_here = l.a_system == viewed;
    const Vec2 end = a_here ? l.a_end : l.b_end;
    const std::uint16_t other = a_here ? l.b_system : l.a_system;
    // A lane whose far index is outside the map has no name to look up.
    if (other >= m.systems.size()) continue;
    const auto p = project(f.cam, session::render_point(end.x, end.y, kLaneLabelHeight), f.w, f.h);
    if (!p) continue;
    ui::draw_text_centered(f.ui, (*p)[0], (*p)[1] - 10 * f.scale, 14 * f.scale, kLaneLabel,
                           fmt::format("to {}", m.systems[other].name), 0);
  }
}

void planet_labels(const Frame& f) {
  // Indexes the map directly; draw_world_overlays has checked the viewed system by then.
  for (const Body& b : f.s.world.map.systems[f.s.viewed_system].bodies) {
    // One unit below the bottom of the body's sphere.
    const glm::vec3 under{session::to_render(b.pos.x), -(1 + session::to_render(b.radius)),
                          session::to_render(b.pos.y)};
    const auto p = project(f.cam, under, f.w, f.h);
    if (!p) continue;
    const float s = f.scale;
    ui::draw_text_centered(f.ui, (*p)[0], (*p)[1] + 4 * s, 12 * s, kPlanetName,
                           body_kind_name(b.kind), 0);
    // The stock line shows under every label, surveyed or not: the hover tooltip is where an
    // unexplored body keeps its holders and rows to itself.
    ui::draw_text_centered(f.ui, (*p)[0], (*p)[1] + 18 * s, 11 * s, kPlanetStock,
                           fmt::format("{}o {}g {}c", b.ore.whole(), b.gas.whole(),
                                       b.crew.whole()),
                           0);
  }
}

void status_bars(const Frame& f, std::size_t slot, std::optional<EntityId> hover) {
  const Entity& e = f.s.world.entities[slot];
  const UnitDef& def = f.s.world.def_of(e);
  // An empty hover compares unequal to every id.
  const bool hovered = hover == e.id;
  const bool chosen = selected(f.s, e.id);
  const bool unfinished = !e.complete();
  if (!hovered && !chosen && !(e.hull < def.hull) && !unfinished) return;

  const float s = f.scale;
  const float r = session::to_render(def.radius);
  const glm::vec3 pos = view::drawn_pose(f.s, static_cast<std::uint32_t>(slot), f.alpha).pos;
  const auto p = project(f.cam, {pos.x, r + 1.5f, pos.z}, f.w, f.h);
  if (!p) return;
  // A second point one radius to the side measures the unit on screen. The factor 2.2 makes the
  // bar a tenth wider than the diameter: 20 pixels apart gives 44 at scale 1, within the limits of
  // 18 and 70.
  const auto side = project(f.cam, {pos.x + r, r + 1.5f, pos.z}, f.w, f.h);
  const float span = side ? std::fabs((*side)[0] - (*p)[0]) * 2.2f : 22.0f;
  const float bw = std::clamp(span, 18 * s, 70 * s);
  const float x0 = (*p)[0] - bw / 2, y = (*p)[1];

  const float hull = fraction(e.hull, def.hull);
  // Offsets and heights keep the bars apart: build covers 13 to 10 above the anchor, hull 8 to 5
  // and supply 4 to 2, all times the scale.
  ui::draw_bar(f.ui, x0, y - 8 * s, bw, 3 * s, hull, hull_bar_colour(hull));
  // Without the store test a unit that carries no supply would show a full bar, since fraction
  // returns 1 for a zero maximum.
  if ((chosen || hovered) && def.supply_store.raw > 0) {
    ui::draw_bar(f.ui, x0, y - 4 * s, bw, 2 * s, fraction(e.supply, def.supply_store), kSupplyBar);
  }
  if (unfinished) {
    ui::draw_bar(f.ui, x0, y - 13 * s, bw, 3 * s, fraction(e.progress, Fixed::one()), kBuildBar);
  }
  if (hovered) {
    ui::draw_text_centered(f.ui, (*p)[0], y - 30 * s, 14 * s,
                           owner_tone(f.s.world.players[e.owner], 0.6f, 0.4f, 1), def.name, 0);
  }
}

void rubber_band(UiBatch& ui, const frame::InputState& input) {
  if (!input.drag_start) return;
  const auto [x0, y0] = *input.drag_start;
  const float dx = input.mouse[0] - x0, dy = input.mouse[1] - y0;
  // Movement must exceed 6 pixels on at least one axis: 5 by 5 draws nothing, 7 by 0 does.
  if (!(std::fabs(dx) > 6 || std::fabs(dy) > 6)) return;
  // Taking the smaller corner lets the drag run in any direction while width and height stay
  // positive or zero.
  const float x = std::min(x0, input.mouse[0]), y = std::min(y0, input.mouse[1]);
  ui::fill_rect(ui, x, y, std::fabs(dx), std::fabs(dy), kBandFill);
  ui::draw_rect_outline(ui, x, y, std::fabs(dx), std::fabs(dy), 1, kBandEdge);
}

}  // namespace

float marker_opacity(float camera_distance) {
  // Linear between the two limits: at 235 the result is 45 / 90 = 0.5.
  return std::clamp((camera_distance - 190.0f) / 90.0f, 0.0f, 1.0f);
}

Rgba hull_bar_colour(float f) {
  // The comparisons are strict, so exactly 0.6 is yellow and exactly 0.3 is red.
  if (f > 0.6f) return {0.3f, 1.0f, 0.4f, 0.95f};
  if (f > 0.3f) return {1.0f, 0.85f, 0.2f, 0.95f};
  return {1.0f, 0.3f, 0.25f, 0.95f};
}

void draw_world_overlays(const Session& session, const control::PlayUi& play_ui,
                         frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                         float width, float height, float alpha) {
  const frame::InputState& input = ctx.input;
  const std::uint16_t viewed = session.viewed_system;
  // The viewed index is used on both the camera list and the map's systems, so it must fit both.
  if (viewed < session.cameras.size() && viewed < session.world.map.systems.size()) {
    const Camera& cam = session.cameras[viewed];
    const Frame f{session, cam, ui, width, height, layout.scale, alpha};
    const std::size_t slots = session.world.entities.size();
    const float t = marker_opacity(cam.distance);
    if (t > 0) {
      for (std::size_t slot = 0; slot < slots; ++slot) {
        if (drawn(session, slot)) marker(f, slot, t);
      }
    }
    lane_labels(f);
    if (cam.distance < kPlanetLabelDistance) planet_labels(f);
    // A second pass over the slots, so that no marker is batched after a bar.
    for (std::size_t slot = 0; slot < slots; ++slot) {
      if (drawn(session, slot)) status_bars(f, slot, play_ui.hover);
    }
  }
  rubber_band(ui, input);
}

}  // namespace qv::hud
