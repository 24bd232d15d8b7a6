// The selection panel.
#include "qv_game/hud/selection_panel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/groups_strip.h"
#include "qv_game/hud/unit_info.h"

namespace qv::hud {
namespace {

// Starts with a line break because draw_help appends it directly to the sentence about the mouse
// buttons.
constexpr std::string_view kHelpLines =
    "\nA attack-move · S stop · H hold · F ability\nCtrl+1–9 make groups · . idle builder · F2 "
    "army\nTab next system · Backspace last alert · F1 help\nRest the mouse on anything to learn "
    "what it is.";

void draw_help(UiBatch& ui, const frame::Rect& r, float s, bool left_click_orders) {
  ui::draw_text_font(ui, r.x + 14 * s, r.y + 12 * s, 17 * s, palette::kDim, "No selection", 1);
  const std::string_view mode =
      left_click_orders
          ? "Click or drag to select, then left-click to give orders. Right-drag pans, "
            "right-click deselects."
          : "Click or drag to select, then right-click to give orders. Right-drag pans the view.";
  ui::draw_wrapped_text(ui, r.x + 14 * s, r.y + 40 * s, r.w - 28 * s, 14 * s, palette::kDim,
                        fmt::format("{}{}", mode, kHelpLines));
}

}  // namespace

// Builds a new list and leaves `ids` as it was. An id that is not in the list gives a plain copy.
std::vector<EntityId> selection_without(const std::vector<EntityId>& ids, EntityId id) {
  std::vector<EntityId> out;
  for (const EntityId other : ids) {
    if (other != id) out.push_back(other);
  }
  return out;
}

// Each id must belong to an existing entity, because the lookup is dereferenced without a check;
// draw_selection_panel passes the result of live_selection. Ids with definitions 4, 9, 4, 2 give
// the groups 4 (two ids), 2 and 9 (one each).
std::vector<SelectionGroup> selection_groups(const std::vector<EntityId>& live, const World& world) {
  std::vector<SelectionGroup> groups;
  for (const EntityId id : live) {
    const std::uint16_t def = world.entity(id)->def;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const SelectionGroup& g) { return g.def == def; });
    if (it == groups.end()) {
      groups.push_back({def, {}});
      // push_back may move the vector's storage and invalidates the end iterator, so `it` is taken
      // afresh before it is used below.
      it = groups.end() - 1;
    }
    it->ids.push_back(id);
  }
  // std::sort does not keep the order of equal elements. Each definition has just one group, so
  // the tie-break leaves no equal pairs and the tiles don't change places between frames.
  std::sort(groups.begin(), groups.end(), [](const SelectionGroup& a, const SelectionGroup& b) {
    if (a.ids.size() != b.ids.size()) return a.ids.size() > b.ids.size();
    return a.def < b.def;
  });
  return groups;
}

void draw_selection_panel(Session& session, frame::Context& ctx, UiBatch& ui,
                          const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  const frame::Rect r = layout.info;
  const float s = layout.scale;
  ui::draw_styled_panel(ui, r.x, r.y, r.w, r.h, 8 * s, true);

  const World& world = session.world;
  // The live count picks the layout, not the size of the selection: five selected units of which
  // four are destroyed show the unit info panel.
  const std::vector<EntityId> live = live_selection(session.selection, world);
  if (live.size() == 1) {
    draw_unit_info(session, ctx, ui, layout, live.front());
    return;
  }
  if (live.empty()) {
    draw_help(ui, r, s, ctx.left_click_orders);
    return;
  }

  const std::vector<SelectionGroup> groups = selection_groups(live, world);
  const bool click = input.buttons_pressed[frame::kLeft];
  // Filled by a click on a tile or cell and applied once at the end, so the whole panel is drawn
  // from the same selection.
  std::optional<std::vector<EntityId>> chosen;

  // Type row: as many tiles as fit, most numerous type first.
  const float ty = r.y + 8 * s;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const float tx = r.x + 10 * s + 68 * s * static_cast<float>(i);
    // Stops at the first tile that would cross the right margin. With r.w = 400 and s = 1 the
    // fifth tile ends at 346 and fits, while a sixth would end at 414, past 390. Types left out
    // here still take part in the grid below.
    if (tx + 64 * s > r.x + r.w - 10 * s) break;
    const SelectionGroup& g = groups[i];
    const bool hovered = input.mouse_in(tx, ty, 64 * s, 30 * s);
    ui::draw_chamfered_panel(ui, tx, ty, 64 * s, 30 * s, 4 * s,
                             hovered ? palette::kHoveredFill : palette::kFrameFill,
                             palette::kOutline);
    ui::draw_icon(ui, tx, ty - 2 * s, 34 * s, 34 * s, g.def, {1, 1, 1, 1});
    ui::draw_text(ui, tx + 36 * s, ty + 6 * s, 15 * s, palette::kText,
                  frame::format_int(static_cast<std::int64_t>(g.ids.size())));
    if (!hovered) continue;
    input.over_ui = true;
    ctx.post_tooltip(
        {.title = world.defs->unit(g.def).name, .body = "Click to select only this type."});
    if (click) chosen = g.ids;
  }

  // Unit grid in reading order, group after group.
  const std::size_t cols =
      std::max<std::size_t>(static_cast<std::size_t>(std::max((r.w - 16 * s) / (50 * s), 0.0f)), 1);
  // The inner max stops a negative size from being converted to an unsigned number, which is
  // undefined. The outer one keeps at least one row, as it does for the columns, where a zero
  // would make k % cols divide by zero.
  const std::size_t rows =
      std::max<std::size_t>(static_cast<std::size_t>(std::max((r.h - 50 * s) / (50 * s), 0.0f)), 1);
  // With r.w = 400, r.h = 200 and s = 1 there are 384 / 50 = 7 columns and 150 / 50 = 3 rows, so
  // 21 cells.
  const std::size_t capacity = rows * cols;
  const float cell = 46 * s;
  std::size_t k = 0;
  for (const SelectionGroup& g : groups) {
    for (const EntityId id : g.ids) {
      // Leaves only the inner loop, but k keeps its value, so each later group stops at its first
      // id.
      if (k >= capacity) break;
      // k runs on across groups, so a new type does not start a new row. With 7 columns, k = 9
      // falls in column 2 of row 1, both counted from 0.
      const float cx = r.x + 10 * s + 50 * s * static_cast<float>(k % cols);
      const float cy = r.y + 46 * s + 50 * s * static_cast<float>(k / cols);
      ++k;
      const Entity& e = *world.entity(id);
      const UnitDef& def = world.def_of(e);
      const bool hovered = input.mouse_in(cx, cy, cell, cell);
      ui::draw_chamfered_panel(ui, cx, cy, cell, cell, 4 * s,
                               hovered ? palette::kHoveredFill : palette::kFrameFill,
                               hovered ? palette::faded(palette::kText, 0.6f) : palette::kOutline);
      ui::draw_icon(ui, cx + 1, cy - 2 * s, cell - 2, cell - 2, e.def, {1, 1, 1, 1});
      // A definition without hull points gives 0 instead of a division by zero. Otherwise this is
      // the share left: 150 of 200 fills three quarters of the bar.
      const float f = def.hull.raw > 0 ? static_cast<float>(static_cast<double>(e.hull.raw) /
                                                            static_cast<double>(def.hull.raw))
                                       : 0.0f;
      ui::fill_rect(ui, cx + 3, cy + 38 * s, (cell - 6) * std::clamp(f, 0.0f, 1.0f), 3 * s,
                    ui::ramp_color(f));
      // Units whose definition has no supply store get no supply bar; the test also guards the
      // division.
      if (def.supply_store.raw > 0) {
        const float g_frac = static_cast<float>(static_cast<double>(e.supply.raw) /
                                                static_cast<double>(def.supply_store.raw));
        ui::fill_rect(ui, cx + 3, cy + 42 * s, (cell - 6) * std::clamp(g_frac, 0.0f, 1.0f), 2 * s,
                      palette::kAccent);
      }
      if (!hovered) continue;
      input.over_ui = true;
      ctx.post_tooltip({.title = def.name,
                        .note = fmt::format("Hull {}/{}", std::max<std::int64_t>(e.hull.whole(), 0),
                                            def.hull.whole()),
                        .body = "Click to select. Shift+click to remove from the selection."});
      if (click) {
        // Shift starts from the live ids, not from session.selection, so destroyed units drop out
        // of the new selection as well.
        chosen = input.shift ? selection_without(live, id) : std::vector<EntityId>{id};
      }
    }
  }
  // With 30 live units and 21 cells this reads "+9 more".
  if (live.size() > capacity) {
    ui::draw_text_right(ui, r.x + r.w - 12 * s, r.y + r.h - 20 * s, 13 * s, palette::kDim,
                        fmt::format("+{} more", live.size() - capacity));
  }

  if (chosen) session.select(std::move(*chosen));
}

}  // namespace qv::hud
