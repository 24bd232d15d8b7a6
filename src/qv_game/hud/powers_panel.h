// The row of commander power buttons just above the command card: recharge veils, seconds left,
// F5 to F8, and either target selection (strike, EMP) or an immediate call (warp, reinforcements).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The ids, in order, that name a live entity owned by `player`.
std::vector<EntityId> owned_by_player(const std::vector<EntityId>& ids, const World& world,
                                      std::uint8_t player);

// "F5", "F6", "F7", then "F8" for every later slot: the badge and the key of that slot.
std::string_view power_key_text(std::size_t slot);

// Slot i's button in a row of n, ending flush with the command card's right edge.
frame::Rect power_button(const frame::HudLayout& layout, std::size_t n, std::size_t i);
// Whether the panel is drawn: the match runs and the local player has powers.
bool powers_shown(const Session& session);

// Draws nothing once the match is decided or when the local player has no powers. A click on a
// ready button or the slot's key (ready or not) activates it: aimed powers toggle the session's
// power targeting for that slot, the others are ordered at once for the player's own selected
// units; a recharging power only explains itself with a hint.
void draw_commander_powers(Session& session, control::PlayUi& play_ui, frame::Context& ctx,
                           UiBatch& ui, const frame::HudLayout& layout);

}  // namespace qv::hud
