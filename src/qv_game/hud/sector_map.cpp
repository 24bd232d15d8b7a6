// The sector map of the cluster.
#include "qv_game/hud/sector_map.h"

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/frame/fit_text.h"
#include "qv_game/hud/systems_list.h"
#include "qv_game/control/mouse.h"
#include "qv_math/convert.h"
#include "qv_game/frame/counted.h"

namespace qv::hud {
namespace {

constexpr Rgba kLane{0.5f, 0.4f, 0.9f, 0.6f};
constexpr Rgba kContested{1.0f, 0.8f, 0.2f, 1.0f};
constexpr Rgba kHostile{1.0f, 0.35f, 0.3f, 1.0f};
constexpr Rgba kOwn{0.3f, 0.9f, 0.5f, 1.0f};
constexpr Rgba kEmpty{0.35f, 0.4f, 0.5f, 1.0f};
constexpr Rgba kSupplyRing{0.4f, 0.8f, 1.0f, 0.8f};
// Sector positions run about +-125 units from the middle.
constexpr float kSectorExtent = 125.0f;
// 0.8 as a 16-bit fraction: a point just inside the wormhole's end.
constexpr std::int64_t kInsideLane = 52429;

// Any system other than a_system gets b_end, so the lane must be known to touch `system`.
// sector_send_point passes a lane looked up for the target itself.
Vec2 lane_end_in(const Lane& l, std::uint16_t system) {
  return l.a_system == system ? l.a_end : l.b_end;
}

// A lane can name system j at either end, so both are checked and the opposite one is listed.
// Names follow the order of the lanes, and a system without lanes gives an empty string.
std::string wormhole_names(const Map& m, std::uint16_t j) {
  std::string out;
  for (const Lane& l : m.lanes) {
    if (l.a_system != j && l.b_system != j) continue;
    const std::uint16_t other = l.a_system == j ? l.b_system : l.a_system;
    // Skips a lane whose far end is not on the map, before that index is used.
    if (other >= m.systems.size()) continue;
    if (!out.empty()) out += ", ";
    out += m.systems[other].name;
  }
  return out;
}

// What a press on a system asks for, remembered until the drawing is done.
enum class MapAction { Look, Send };

}  // namespace

std::array<float, 2> sector_point(const frame::Rect& sq, Vec2 pos) {
  // An offset of 125 units moves a point by 42 % of the square's side. On a 200 px square, x = 125
  // lands 100 + 84 = 184 px from the left edge, and y = 125 lands 106 + 84 = 190 px from the top.
  return {sq.x + sq.w / 2 + float_from_fixed(pos.x) / kSectorExtent * 0.42f * sq.w,
          sq.y + 0.53f * sq.h + float_from_fixed(pos.y) / kSectorExtent * 0.42f * sq.h};
}

Vec2 sector_send_point(const World& world, std::uint16_t origin, std::uint16_t target) {
  const auto path = map::route(world.map, origin, target);
  if (path && path->size() >= 2) {
    // Only the last lane of the route matters. For a route 2, 5, 7 this finds the lane between 5
    // and 7 and takes its end in 7; an end at x = 10000 m then gives a point at about 8000 m.
    if (const auto lane = map::find_lane(world.map, (*path)[path->size() - 2], target)) {
      const Vec2 end = lane_end_in(world.map.lanes[*lane], target);
      // Arithmetic shift: floor, also for negative coordinates.
      return {Fixed::from_raw((end.x.raw * kInsideLane) >> 16),
              Fixed::from_raw((end.y.raw * kInsideLane) >> 16)};
    }
  }
  // Also reached when there is a route but no lane is found for its last step.
  return {Fixed{}, Fixed::from_int(6000)};
}

void draw_sector_map(Session& session, frame::Context& ctx, UiBatch& ui,
                     const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  const World& w = session.world;
  const frame::Rect sq = layout.sector_map;
  const float s = layout.scale;

  ui::draw_panel(ui, sq.x, sq.y, sq.w, sq.h);
  ui::draw_text(ui, sq.x + 10 * s, sq.y + 5 * s, 13 * s, palette::kDim, "Sector");
  // Posted before the loop, so that a hovered system's own tooltip, posted later, takes its place.
  if (sq.contains(input.mouse[0], input.mouse[1])) {
    input.over_ui = true;
    ctx.post_tooltip(frame::Tooltip{
        .title = "Sector map",
        .body = "Every star system and the wormholes between them. Green: your forces; red: "
                "enemies in sight; amber: both. A blue ring means your supply reaches it."});
  }

  const std::size_t n = w.map.systems.size();
  for (const Lane& l : w.map.lanes) {
    // A lane with an end outside the map is skipped, which keeps the two lookups below in range.
    // Lanes are drawn before the systems so that the discs cover their ends.
    if (l.a_system >= n || l.b_system >= n) continue;
    const auto a = sector_point(sq, w.map.systems[l.a_system].pos);
    const auto b = sector_point(sq, w.map.systems[l.b_system].pos);
    ui::draw_line(ui, a[0], a[1], b[0], b[1], 2, kLane);
  }

  const std::vector<SystemCounts> counts = count_systems(session);
  // Carried out after the loop, so all systems are drawn from the same session state and one frame
  // gives at most one command. With overlapping hover squares a later press overwrites an earlier
  // one.
  std::optional<std::pair<std::uint16_t, MapAction>> action;
  for (std::uint16_t j = 0; j < n; ++j) {
    const System& sys = w.map.systems[j];
    const auto [x, y] = sector_point(sq, sys.pos);
    const std::uint32_t own = counts[j].own, hostile = counts[j].hostile;
    const bool supplied = w.supplied(session.local_player, j);
    // The test for both sides comes first, or a contested system would show as merely hostile. The
    // empty colour also covers systems holding only allies or enemies out of sight, since
    // count_systems counts neither.
    const Rgba disc = own > 0 && hostile > 0 ? kContested
                      : hostile > 0          ? kHostile
                      : own > 0              ? kOwn
                                             : kEmpty;
    // The radii 13, 10.5 and 9 keep the view ring, the supply ring and the disc apart, so all
    // three can be seen at once.
    if (j == session.viewed_system) ui::draw_circle(ui, x, y, 13 * s, 2, palette::kAccent);
    if (supplied) ui::draw_circle(ui, x, y, 10.5f * s, 1.5f, kSupplyRing);
    ui::fill_circle(ui, x, y, 9 * s, disc);
    // A name under a system at the map's edge is moved in to stay on the square.
    const float tw = std::min(ui::measure_text(ui, sys.name, 11 * s, 0), sq.w - 8 * s);
    // std::clamp needs its lower bound not to exceed the upper one. Capping tw at sq.w - 8 * s
    // ensures this: for the longest names both bounds meet at the square's middle.
    const float label_x = std::clamp(x, sq.x + 4 * s + tw / 2, sq.right() - 4 * s - tw / 2);
    ui::draw_text_centered(ui, label_x, y + 10 * s, 11 * s, palette::kDim,
                           frame::fitted_text(ui, sys.name, 11 * s, sq.w - 8 * s), 0);

    // Half the side of the hover square, 1.6 times the disc's radius, so a near miss still hits
    // the system.
    const float reach = 14.4f * s;
    if (!input.mouse_in(x - reach, y - reach, 2 * reach, 2 * reach)) continue;
    input.over_ui = true;
    frame::Tooltip tip{
        .title = sys.name,
        .note = supplied ? "Supplied" : "No supply",
        .body = fmt::format("{}. Wormholes to {}.\nYour units: {}. Enemies in sight: {}.\n"
                            "Click to look there. Right-click to send the selected ships (they "
                            "attack-move along the way).",
                            counted(sys.bodies.size(), "planet", "planets"),
                            wormhole_names(w.map, j), own, hostile)};
    if (own > 0 && hostile > 0) tip.warning = "Contested: your forces and the enemy's are both here.";
    ctx.post_tooltip(std::move(tip));
    if (input.buttons_pressed[frame::kLeft]) {
      action = {j, MapAction::Look};
    } else if (input.buttons_pressed[frame::kRight]) {
      action = {j, MapAction::Send};
    }
  }

  if (!action) return;
  const std::uint16_t j = action->first;
  if (action->second == MapAction::Look) {
    session.view_system(j);
    return;
  }
  // The route starts at the first selected entity if it is alive, and otherwise at the viewed
  // system. The whole selection gets the one target point worked out from this origin, even if its
  // ships are spread over several systems.
  std::uint16_t origin = session.viewed_system;
  if (!session.selection.empty()) {
    const Entity* first = w.entity(session.selection.front());
    if (first && first->alive) origin = first->system;
  }
  const Vec2 target = sector_send_point(w, origin, j);
  control::order_selection_to(session, j, target.x, target.y, true, input.shift);
}

}  // namespace qv::hud
