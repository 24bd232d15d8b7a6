// The command card: the 5 x 3 grid of buttons at the bottom right of the match screen that turns
// the local player's selection into orders.
//
// `draw_command_card` is called once per frame by the HUD compositor, after the selection panel
// and before the commander powers. It keeps no state: every frame it reads the selection (only
// the local player's own live units count), picks one of three faces and draws it, handling
// clicks and slot letters as it goes:
//   platform face  exactly one platform: cancel, production, research, sensor sweep
//                  (platform_controls.cpp)
//   builder face   only builders: one button per platform they can build, Salvage on B
//   action face    anything else: Attack-move, Stop, Hold, Escort, the ship ability, Admiral
// Orders go through `Session::issue`, explanations through `Session::hint`; placing a platform,
// salvaging, attack-moving and sweeping only set the play screen's targeting mode, which the play
// screen carries out on the next click in space.
//
// Every slot has a fixed letter (QWERT / YUIOP / ZXCVB) shown on its button and used as its
// hotkey. While Ctrl is held the card ignores its letters, so Ctrl+P (pause) or Ctrl+digit
// combinations never also press a card button.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/hud/icon_button.h"
#include "qv_game/control/play_ui.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

inline constexpr std::size_t kCardSlots = 15;
// The bottom-right slot: Salvage on the builder face, Cancel on the platform face.
inline constexpr std::size_t kCornerSlot = 14;
// Buildable lists are cut to the slots before the corner, so a long list never puts a second
// button under Salvage or Cancel.
inline constexpr std::size_t kMaxCardBuildables = 14;


// Slot i's box in the `command` rectangle: column i mod 5, row i div 5.
frame::Rect card_slot(const frame::HudLayout& layout, std::size_t slot);
// "Q" ... "B", and the key of the same letter.
std::string_view slot_letter(std::size_t slot);
frame::Key slot_key(std::size_t slot);

// A definition's price in whole ore, gas and crew.
Cost cost_of(const UnitDef& def);
// Whether the stock pays the cost in whole units.
bool affordable(const Cost& cost, const Stock& stock);

// "Need 20 ore, 5 crew more." for what the stock (compared in whole units, rounded down) lacks of
// the cost; none when nothing is missing.
std::optional<std::string> shortfall_text(const Cost& cost, const Stock& stock);

void draw_command_card(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                       const frame::HudLayout& layout);

}  // namespace qv::hud
