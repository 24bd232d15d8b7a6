// The control groups, idle builders and army strip.
#include "qv_game/hud/groups_strip.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_gfx/ui/icons.h"
#include "qv_game/frame/counted.h"

namespace qv::hud {
namespace {

// Lays out a row of tiles, draws them and acts on clicks and hotkeys in the same pass. The layout
// step collects units from the world and keeps a tile only when it has some, so the drawing step
// can take each unit list as non-empty and its ids as live. Each tile carries its own list, built
// once before drawing starts, and a click hands that list to the session as the new selection. The
// idle tile differs: it steps through its list from whatever is selected now. Keys are read inside
// the tile's own case, so a key without its tile has no effect.
constexpr Rgba kWarningOutline{1.0f, 0.3467f, 0.0561f, 0.8f};
using palette::kWhite;

// A tile with fill by hover; claims the mouse when hovered and returns whether it is.
bool tile(UiBatch& ui, frame::InputState& input, float x, float y, float w, float h, float s,
          const Rgba& outline) {
  const bool hovered = input.mouse_in(x, y, w, h);
  if (hovered) input.over_ui = true;
  // The press is the tile's: no box drag in the world may start under it.
  if (hovered && input.buttons_pressed[frame::kLeft]) input.drag_start.reset();
  // Drawn after the input is claimed. The caller paints icon and text on top, so call this before
  // them.
  ui::draw_chamfered_panel(ui, x, y, w, h, 5 * s,
                           hovered ? palette::kHoveredFill : palette::kPanelFill, outline);
  return hovered;
}

// The definition met most often among the units (the lowest index among ties).
std::uint16_t commonest_def(const std::vector<EntityId>& ids, const World& world) {
  // The map is ordered by definition index and max_element returns the first of equal maxima,
  // which gives the lowest index on a tie. The ids must be non-empty and must all resolve, because
  // neither the lookup nor the final dereference is checked. For definitions 7, 3, 7, 3 the counts
  // tie at 2 and the result is 3.
  std::map<std::uint16_t, std::size_t> counts;
  for (const EntityId id : ids) ++counts[world.entity(id)->def];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// Selects the idle builder after the first selected one (the first when none is) and brings the
// camera to it.
void next_idle_builder(Session& session, const std::vector<EntityId>& idle) {
  // Stays 0 when nothing is selected or the first selected unit is not an idle builder.
  std::size_t next = 0;
  if (!session.selection.empty()) {
    const auto at = std::find(idle.begin(), idle.end(), session.selection.front());
    // The modulo wraps past the last builder. With idle builders A, B, C and B selected, next is
    // (1 + 1) % 3 = 2, so C; with C selected it is 3 % 3 = 0, so A.
    if (at != idle.end()) next = (static_cast<std::size_t>(at - idle.begin()) + 1) % idle.size();
  }
  const Entity& e = *session.world.entity(idle[next]);
  session.select({e.id});
  session.look_at(e.system, e.pos);
}

}  // namespace

std::vector<EntityId> live_selection(const std::vector<EntityId>& ids, const World& world) {
  std::vector<EntityId> out;
  for (const EntityId id : ids) {
    const Entity* e = world.entity(id);
    // An id whose entity is gone yields null, and one that resolves may still be dead, so both are
    // tested.
    if (e && e->alive) out.push_back(id);
  }
  return out;
}

std::vector<EntityId> idle_builders(const Session& session) {
  std::vector<EntityId> out;
  for (const Entity& e : session.world.entities) {
    if (!e.alive || e.owner != session.local_player) continue;
    if (session.world.def_of(e).category != UnitCategory::Builder) continue;
    if (std::holds_alternative<order::Idle>(e.order)) out.push_back(e.id);
  }
  return out;
}

std::vector<EntityId> viewed_warships(const Session& session) {
  std::vector<EntityId> out;
  for (const Entity& e : session.world.entities) {
    if (!e.alive || e.owner != session.local_player || e.system != session.viewed_system) continue;
    if (unit_category::is_warship(session.world.def_of(e).category)) out.push_back(e.id);
  }
  return out;
}

std::vector<StripTile> strip_tiles(const Session& session, const frame::HudLayout& layout) {
  const float s = layout.scale;
  const float h = 42 * s;
  // Tiles sit 6 units clear of the bottom panel. At scale 1 with the panel at y = 900, y0 is 900 -
  // 42 - 6 = 852.
  const float y0 = layout.bottom_panel.y - h - 6 * s;
  std::vector<StripTile> tiles;
  float x = 8 * s;
  // Control groups, in keyboard order: 1 to 9, then 0.
  for (int k = 1; k <= 10; ++k) {
    // Maps the tenth step to group 0, so the group number doubles as array index and as the digit
    // painted on the tile.
    const int g = k % 10;
    std::vector<EntityId> live = live_selection(session.groups[g], session.world);
    // Tested on the live members: a group whose units have all died takes no room, and later tiles
    // close up to the left.
    if (live.empty()) continue;
    tiles.push_back({StripTile::Kind::Group, g, {x, y0, 50 * s, h}, std::move(live)});
    // 50 for the tile and 4 for the gap.
    x += 54 * s;
  }
  // Sets the counters apart from the groups. It is added even when no group is shown, so the first
  // counter then starts at 16 units rather than 8.
  x += 8 * s;
  if (std::vector<EntityId> idle = idle_builders(session); !idle.empty()) {
    tiles.push_back({StripTile::Kind::Idle, 0, {x, y0, 64 * s, h}, std::move(idle)});
    x += 68 * s;
  }
  if (std::vector<EntityId> army = viewed_warships(session); !army.empty()) {
    tiles.push_back({StripTile::Kind::Army, 0, {x, y0, 64 * s, h}, std::move(army)});
  }
  return tiles;
}

void draw_idle_builders(Session& session, frame::Context& ctx, UiBatch& ui,
                        const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  const float s = layout.scale;
  const bool click = input.buttons_pressed[frame::kLeft];
  // The tiles are fixed for the whole loop. A click may change the selection midway, but not which
  // tiles exist or what they hold.
  for (const StripTile& t : strip_tiles(session, layout)) {
    const auto [x, y0, w, h] = t.rect;
    const std::vector<EntityId>& units = t.units;
    switch (t.kind) {
      case StripTile::Kind::Group: {
        // Compares whole lists, so the accent outline shows only when the selection is exactly the
        // group's live members, not when it merely contains them.
        const bool selected = session.selection == units;
        const bool hovered =
            tile(ui, input, x, y0, w, h, s, selected ? palette::kAccent : palette::kOutline);
        ui::draw_icon(ui, x + 6 * s, y0, h, h, commonest_def(units, session.world), kWhite);
        ui::draw_text(ui, x + 4 * s, y0 + 2 * s, 12 * s, palette::kAccent,
                      fmt::format("{}", t.group));
        ui::draw_text_right(ui, x + 46 * s, y0 + 25 * s, 13 * s, palette::kText,
                            fmt::format("{}", units.size()));
        if (hovered) {
          ctx.post_tooltip(
              frame::Tooltip{.title = fmt::format("Group {}", t.group),
                             .body = fmt::format("{}. Click or press {} to select; "
                                                 "double-press to jump to them. Ctrl+{} assigns.",
                                                 counted(units.size(), "unit", "units"), t.group,
                                                 t.group)});
          // Only the mouse is handled here; the digit keys named in the tooltip are not read in
          // this function.
          if (click) session.select(units);
        }
        break;
      }
      case StripTile::Kind::Idle: {
        const bool hovered = tile(ui, input, x, y0, w, h, s, kWarningOutline);
        ui::draw_vector_icon(ui, Icon::Idle, x + 16 * s, y0 + 21 * s, 9 * s, palette::kWarning);
        ui::draw_text(ui, x + 30 * s, y0 + 12 * s, 17 * s, palette::kWarning,
                      fmt::format("{}", units.size()));
        if (hovered) {
          ctx.post_tooltip(
              frame::Tooltip{.title = "Idle builders",
                             .body = "Builders with nothing to do. Click or press . (period) to "
                                     "select the next one."});
        }
        // Each press steps on once: several in one slow frame step on as far.
        const std::size_t steps =
            (hovered && click ? 1 : 0) + input.times_pressed(frame::Key::Period);
        // Each call starts from the selection the previous one left, so the steps add up. With A
        // selected out of A, B, C, two presses in a frame end on C.
        for (std::size_t k = 0; k < steps; ++k) next_idle_builder(session, units);
        break;
      }
      case StripTile::Kind::Army: {
        const bool hovered = tile(ui, input, x, y0, w, h, s, palette::kOutline);
        ui::draw_vector_icon(ui, Icon::AttackMove, x + 16 * s, y0 + 21 * s, 9 * s,
                             palette::kText);
        ui::draw_text(ui, x + 30 * s, y0 + 12 * s, 17 * s, palette::kText,
                      fmt::format("{}", units.size()));
        if (hovered) {
          ctx.post_tooltip(
              frame::Tooltip{.title = "Army", .body = "Select every warship in this system (F2)."});
        }
        // The key works wherever the mouse is, while the click needs the hover.
        if ((hovered && click) || input.was_pressed(frame::Key::F2)) session.select(units);
        break;
      }
    }
  }
}

}  // namespace qv::hud
