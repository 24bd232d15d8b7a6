// What a command-card button looks like and says when the campaign mission does not allow its
// unit type yet: a padlock over the button and a tooltip naming the mission that brings it.
#pragma once

#include "qv_game/frame/layout.h"
#include "qv_game/frame/tooltip.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"

namespace qv::hud {

// A dark veil over the button with a padlock in its upper half.
void draw_small_icon(UiBatch& ui, frame::Rect rect, float s);

// Title the unit's name, note "Locked", body its description, and the warning "Arrives in
// mission N: <title>." for the first mission of the campaign (as played without side choices)
// that allows the unit's category, or "Not available in this mission." when none does. The caller
// posts it.
frame::Tooltip mission_lock_tooltip(const UnitDef& def);

}  // namespace qv::hud
