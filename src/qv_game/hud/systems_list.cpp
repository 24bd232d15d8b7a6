// The systems list panel.
#include "qv_game/hud/systems_list.h"

#include <optional>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"

namespace qv::hud {
namespace {

constexpr Rgba kViewedFill{0.05f, 0.03f, 0.006f, 0.9f};
using palette::kNone;

// A slot beyond the end of the visibility list counts as unseen.
bool visible_slot(const Session& s, std::size_t slot) {
  return slot < s.visible.size() && s.visible[slot] == 1;
}

}  // namespace

// Makes one pass over the entities and returns one entry per system, empty ones included, so
// callers can index the result by system id.
std::vector<SystemCounts> count_systems(const Session& session) {
  const World& w = session.world;
  std::vector<SystemCounts> counts(w.map.systems.size());
  const std::uint8_t me = session.local_player;
  for (std::size_t slot = 0; slot < w.entities.size(); ++slot) {
    const Entity& e = w.entities[slot];
    // The system index is checked before it picks an entry, so an entity placed outside the map is
    // ignored.
    if (!e.alive || e.system >= counts.size()) continue;
    SystemCounts& c = counts[e.system];
    const bool mine = e.owner == me;
    const bool seen = visible_slot(session, slot);
    if (mine) ++c.own;
    // Own units count whether or not they are marked visible; others count only when seen and not
    // allied. An ally's units therefore add to neither number.
    if (!mine && !w.allied(me, e.owner) && seen) ++c.hostile;
    // Platforms are kept per owner and, unlike the counts above, include allied ones in sight. The
    // owner check keeps the index inside the array.
    if ((mine || seen) && e.owner < kMaxPlayers && w.def_of(e).is_platform()) ++c.platforms[e.owner];
  }
  return counts;
}

std::optional<std::uint8_t> system_holder(const SystemCounts& counts) {
  std::optional<std::uint8_t> best;
  for (std::uint8_t p = 0; p < kMaxPlayers; ++p) {
    // Only a strictly larger count replaces the best so far, so a tie goes to the lower player
    // number: counts of 0, 2, 2 give player 1. With no platforms counted the result stays empty.
    if (counts.platforms[p] > 0 && (!best || counts.platforms[p] > counts.platforms[*best])) best = p;
  }
  return best;
}

std::optional<frame::Rect> systems_list_panel(const Session& session,
                                              const frame::HudLayout& layout) {
  const std::size_t n = session.world.map.systems.size();
  if (n < 2) return std::nullopt;
  const float s = layout.scale;
  // The height is 25 * s for each system plus 32 * s for the title and margins: 132 for four
  // systems at scale 1. The row positions in draw_systems_list rely on the same numbers.
  return frame::Rect{8 * s, layout.top_bar.bottom() + 8 * s, 210 * s,
                     static_cast<float>(n) * 25 * s + 32 * s};
}

void draw_systems_list(Session& session, frame::Context& ctx, UiBatch& ui,
                       const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  const World& w = session.world;
  const std::optional<frame::Rect> panel = systems_list_panel(session, layout);
  if (!panel) return;
  const std::size_t n = w.map.systems.size();
  const float s = layout.scale;
  const float top = layout.top_bar.bottom();

  ui::draw_styled_panel(ui, panel->x, panel->y, panel->w, panel->h, 7 * s, false);
  // The whole panel claims the mouse, including the title and the gaps between rows.
  if (panel->contains(input.mouse[0], input.mouse[1])) input.over_ui = true;
  ui::draw_text(ui, 18 * s, top + 13 * s, 13 * s, palette::kDim, "Systems");

  const std::vector<SystemCounts> counts = count_systems(session);
  std::optional<std::uint16_t> clicked;
  for (std::size_t i = 0; i < n; ++i) {
    const System& sys = w.map.systems[i];
    const SystemCounts& c = counts[i];
    // Rows are 23 * s high in steps of 25 * s, which leaves a gap of 2 * s between them and 8 * s
    // below the last one.
    const float yr = top + 34 * s + static_cast<float>(i) * 25 * s;
    const float cy = yr + 11.5f * s;
    const bool viewed = i == session.viewed_system;
    const bool hovered = input.mouse_in(12 * s, yr, 202 * s, 23 * s);

    // The viewed row keeps its own look under the mouse, as the hover fill applies only to other
    // rows.
    if (viewed) {
      ui::draw_chamfered_panel(ui, 12 * s, yr, 202 * s, 23 * s, 3 * s, kViewedFill,
                               palette::kAccent);
    } else if (hovered) {
      ui::draw_chamfered_panel(ui, 12 * s, yr, 202 * s, 23 * s, 3 * s, palette::kHoveredFill,
                               kNone);
    }

    const std::optional<std::uint8_t> holder = system_holder(c);
    Rgba marker = palette::kOutline;
    // Without a holder, or with one outside the player list, the marker keeps the neutral outline
    // colour.
    if (holder && *holder < w.players.size()) {
      const auto& rgb = w.players[*holder].colour;
      marker = {rgb[0], rgb[1], rgb[2], 1.0f};
    }
    ui::draw_chamfered_panel(ui, 18 * s, cy - 4 * s, 8 * s, 8 * s, 2 * s, marker, kNone);

    ui::draw_text(ui, 32 * s, yr + 3 * s, 14.5f * s, viewed ? palette::kAccent : palette::kText,
                  sys.name);

    // The right edge of the next item, moved left after each one drawn. At scale 1 a row with both
    // counts has the enemies at 206, the own units at 168 and the supply dot at 142; with no
    // enemies in sight the own count moves up to 206.
    float right = 206 * s;
    if (c.hostile > 0) {
      const std::array<std::array<float, 2>, 3> tri{{{right - 5 * s, cy - 5 * s},
                                                     {right, cy + 5 * s},
                                                     {right - 10 * s, cy + 5 * s}}};
      ui::fill_convex(ui, tri, palette::kAlarm);
      ui::draw_text_right(ui, right - 14 * s, yr + 4 * s, 12.5f * s, palette::kAlarm,
                          fmt::format("{}", c.hostile));
      right -= 38 * s;
    }
    if (c.own > 0) {
      ui::draw_text_right(ui, right, yr + 4 * s, 12.5f * s, palette::kText,
                          fmt::format("{}", c.own));
      right -= 26 * s;
    }
    if (w.supplied(session.local_player, static_cast<std::uint16_t>(i))) {
      ui::fill_circle(ui, right, cy, 2.5f * s, palette::kSuccess);
    }

    if (hovered) {
      ctx.post_tooltip(frame::Tooltip{
          .title = sys.name,
          .body = fmt::format("Your units: {}. Hostile contacts: {}.\nClick to view. Right-click "
                              "the sector map to send the selection.",
                              c.own, c.hostile)});
      // Only remembered here and applied after the loop, so the highlight stays on one row for the
      // whole frame.
      if (input.buttons_pressed[frame::kLeft]) clicked = static_cast<std::uint16_t>(i);
    }
  }
  if (clicked) {
    session.view_system(*clicked);
    // The press is the list's: no box drag in the world may start under it.
    input.drag_start.reset();
  }
}

}  // namespace qv::hud
