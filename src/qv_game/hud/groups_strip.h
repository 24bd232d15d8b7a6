// The strip of small buttons above the bottom panel's left end: one per non-empty control group
// (1..9, then 0), the idle builders counter and the army button of the viewed system.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The ids, in order, that name a live entity, whoever owns it.
std::vector<EntityId> live_selection(const std::vector<EntityId>& ids, const World& world);

// The local player's live builders with nothing to do, in slot order.
std::vector<EntityId> idle_builders(const Session& session);
// The local player's live warships (light, line, heavy, capital and unique) in the viewed
// system, in slot order.
std::vector<EntityId> viewed_warships(const Session& session);

// One tile of the strip, with the units it stands for.
struct StripTile {
  enum class Kind : std::uint8_t { Group, Idle, Army };
  Kind kind = Kind::Group;
  int group = 0;  // Group only: the digit, 1 to 9 or 0
  frame::Rect rect;
  std::vector<EntityId> units;  // the group's live members, the idle builders or the warships
};

// The tiles drawn this frame, left to right: the non-empty groups, then the idle builders and the
// army when there are any.
std::vector<StripTile> strip_tiles(const Session& session, const frame::HudLayout& layout);

// Draws the strip and handles it: a group tile selects the group's live members; the idle tile
// or the period key selects the next idle builder and brings the camera to it; the army tile or
// F2 selects the viewed system's warships. Empty groups, and the idle and army tiles with nothing
// to count, are not drawn and their keys do nothing.
void draw_idle_builders(Session& session, frame::Context& ctx, UiBatch& ui,
                        const frame::HudLayout& layout);

}  // namespace qv::hud
