// The unit info panel: one selected unit's commander portrait, name and role, meters, stats,
// current order, and either its production queue (with cancelling) or its description.
//
// Drawn by the selection panel into the bottom panel's `info` rectangle when exactly one live
// unit is selected. It keeps no state: everything is read from the session every frame, and
// every element posts its own tooltip while hovered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/frame/portraits.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The research line's one-sentence effect ("+12% weapon damage per level."); "" beyond 6.
std::string_view research_description(std::uint8_t kind);

// Veterancy rank by kills: 0 below 3, 1 from 3, 2 from 8, 3 from 16.
std::uint8_t veteran_rank(std::uint32_t kills);

// Who commands a unit: the generated person of its slot and owner, from its definition's
// faction, in its owner's colours. The unit panel and the world's hover tooltip both name the
// commander through this, so one unit has one captain wherever it is shown. The faction text
// points into the world's definitions.
frame::CommanderRequest unit_commander(const World& world, const Entity& unit);

// One labelled meter: the label in dim text at (x, y); a track from x + 52 s that leaves 78 s on
// the right for the value, filled to clamp(fraction, 0, 1) in `colour`, with nine tick marks;
// the value right-aligned at x + w. A meter narrower than 130 s has no track.
void meter_bar(UiBatch& ui, float x, float y, float w, float s, std::string_view label,
               float fraction, const Rgba& colour, std::string_view value);

// Draws the panel over `layout.info` for a live unit (the caller filters the selection; an id
// that does not resolve draws nothing). A left click on the last tile of the local player's
// platform queue cancels that item through the session's command queue; nothing else issues.
void draw_unit_info(Session& session, frame::Context& ctx, UiBatch& ui,
                    const frame::HudLayout& layout, EntityId id);

}  // namespace qv::hud
