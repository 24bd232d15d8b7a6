// The padlock overlay and the locked-unit tooltip.
#include "qv_game/hud/mission_lock.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"

namespace qv::hud {
namespace {

constexpr Rgba kLockMetal{0.75f, 0.78f, 0.82f, 0.95f};

// The warning of a locked button, by category. The campaign is rebuilt from code on every call
// and a tooltip is asked for every frame the mouse rests on the button, so the answers (which
// depend on nothing but the built-in campaign) are worked out once per process.
const std::array<std::string, kUnitCategoryCount>& lock_warnings() {
  static const std::array<std::string, kUnitCategoryCount> warnings = [] {
    std::array<std::string, kUnitCategoryCount> out;
    out.fill("Not available in this mission.");
    std::array<bool, kUnitCategoryCount> found{};
    const std::vector<Mission> missions = campaign::default_campaign();
    for (std::size_t step = 0; step < missions.size(); ++step) {
      for (const std::uint8_t c : campaign::categories_up_to_act(step)) {
        if (c >= kUnitCategoryCount || found[c]) continue;
        found[c] = true;
        out[c] = fmt::format("Arrives in mission {}: {}.", step + 1, missions[step].title);
      }
    }
    return out;
  }();
  return warnings;
}

}  // namespace

void draw_small_icon(UiBatch& ui, frame::Rect rect, float s) {
  const auto [x, y, w, h] = rect;
  const float cx = x + 0.5f * w;
  const float cy = y + 0.45f * h;
  ui::fill_rect(ui, x + 2, y + 2, w - 4, h - 4, {0, 0, 0, 0.45f});
  ui::draw_circle(ui, cx, cy - 5 * s, 5.5f * s, 2.2f * s, kLockMetal);
  ui::draw_chamfered_panel(ui, cx - 8 * s, cy - 3 * s, 16 * s, 12 * s, 2 * s, kLockMetal,
                           {0, 0, 0, 0});
  ui::fill_circle(ui, cx, cy + 2.5f * s, 1.6f * s, {0.05f, 0.06f, 0.08f, 1.0f});
}

frame::Tooltip mission_lock_tooltip(const UnitDef& def) {
  const auto& warnings = lock_warnings();
  return frame::Tooltip{.title = def.name,
                        .note = "Locked",
                        .body = def.description,
                        .warning = def.category < warnings.size()
                                       ? warnings[def.category]
                                       : std::string("Not available in this mission.")};
}

}  // namespace qv::hud
