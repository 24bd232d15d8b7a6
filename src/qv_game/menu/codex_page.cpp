// The factions codex: a button per faction, and the chosen one's description and units.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "qv_game/frame/buttons.h"
#include "qv_game/menu/pages.h"

namespace qv::menu {
// Lists the factions and shows the chosen one in a single pass per frame. A click stores the
// faction's index in p.menu.codex_faction before the panel is drawn, so the panel shows the new
// choice in the same frame. Back works through p.menu.screen, which is why the returned action is
// None either way.
MenuAction codex_page(Page& p) {
  const float s = p.s;
  const auto& factions = p.defs.factions;
  for (std::size_t k = 0; k < factions.size(); ++k) {
    const FactionDef& f = factions[k];
    const float y = 230 * s + static_cast<float>(k) * 50 * s;
    if (frame::menu_small_button(p.ui, p.input, {80 * s, y, 300 * s, 44 * s}, f.name, s,
                                 f.index == p.menu.codex_faction)) {
      p.menu.codex_faction = f.index;
    }
    ui::fill_rect(p.ui, 80 * s, y, 5 * s, 44 * s, faction_colour(f));
  }

  // The stored value is a FactionDef::index but serves here as a position in the list, so the two
  // must agree. A value past the end, or an empty list, draws no panel.
  if (p.menu.codex_faction < factions.size()) {
    const FactionDef& f = factions[p.menu.codex_faction];
    const float x = 410 * s;
    const float w = std::min(p.width - 410 * s - 60 * s, 760 * s);
    ui::draw_panel(p.ui, x, 230 * s, w, 560 * s);
    ui::draw_text_font(p.ui, 430 * s, 246 * s, 26 * s, faction_colour(f), upper_ascii(f.name), 1);
    ui::draw_wrapped_text(p.ui, 430 * s, 290 * s, w - 40 * s, 17 * s, palette::kText,
                          f.description);
    // Two columns, left then right, a row every 20 s; a long list runs past the panel.
    std::size_t n = 0;
    for (const UnitDef& u : p.defs.units) {
      if (u.faction != f.index) continue;
      // n counts this faction's units alone: the fourth has n = 3, so it sits in the right column
      // at y = 360 * s.
      const float ux = 430 * s + static_cast<float>(n % 2) * (w - 40 * s) * 0.5f;
      const float uy = 340 * s + static_cast<float>(n / 2) * 20 * s;
      ui::draw_text(p.ui, ux, uy, 15 * s, palette::kAccent, u.name);
      ui::draw_text(p.ui, ux + 170 * s, uy, 13 * s, palette::kDim,
                    fmt::format("{}/{}/{}  hull {}", u.ore_cost, u.gas_cost, u.crew_cost, u.hull.whole()));
      ++n;
    }
  }

  const float back_y = 230 * s + static_cast<float>(factions.size()) * 50 * s + 10 * s;
  if (frame::menu_small_button(p.ui, p.input, {80 * s, back_y, 160 * s, 40 * s}, "Back", s,
                               false)) {
    p.menu.screen = MenuScreen::Main;
  }
  return action::None{};
}

}  // namespace qv::menu
