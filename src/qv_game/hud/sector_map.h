// The sector map: every star system of the cluster and the wormhole lanes between them, in the
// bottom panel's second square. A click views a system; a right-click sends the selection there.
#pragma once

#include <array>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// Where a system at sector position `pos` stands on the square; the centre sits 3 % below the
// middle to leave room for the title.
std::array<float, 2> sector_point(const frame::Rect& square, Vec2 pos);

// Where selected ships sent to `target` from `origin` head: 80 % of the way from the target's
// centre to the end of the wormhole they arrive through, or (0, 6000 m) when no route of at least
// one lane leads there (also when origin and target are the same system).
Vec2 sector_send_point(const World& world, std::uint16_t origin, std::uint16_t target);

// Draws the sector map into layout.sector_map and handles it. Hovering a system claims the mouse
// and posts its tooltip (the map's own tooltip otherwise); a left press on it views it, a right
// press sends the local player's selection there as an attack-move (queued with shift) through
// control::order_selection_to. Where the hover squares of two systems overlap the later one wins.
void draw_sector_map(Session& session, frame::Context& ctx, UiBatch& ui,
                     const frame::HudLayout& layout);

}  // namespace qv::hud
