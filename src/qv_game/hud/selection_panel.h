// The selection panel: the bottom panel's `info` rectangle showing what is selected. Nothing
// selected: a short help sheet; one live unit: the unit info panel; two or more: one tile per
// unit type and a grid of unit cells, through which the mouse narrows or trims the selection.
#pragma once

#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// The ids other than `id`, in order.
std::vector<EntityId> selection_without(const std::vector<EntityId>& ids, EntityId id);

// One unit type of a selection: a definition and its live ids in selection order.
struct SelectionGroup {
  std::uint16_t def = 0;
  std::vector<EntityId> ids;
};

// The live ids grouped by definition: most units first, equal counts by definition id.
std::vector<SelectionGroup> selection_groups(const std::vector<EntityId>& live, const World& world);

// Draws the panel and applies at most one selection change: a click on a type tile keeps only
// that type, a click on a cell keeps only that unit, shift+click on a cell drops that unit.
// Destroyed units in the selection are skipped, never removed. Hovering a tile or cell claims
// the mouse for the interface and posts its tooltip.
void draw_selection_panel(Session& session, frame::Context& ctx, UiBatch& ui,
                          const frame::HudLayout& layout);

}  // namespace qv::hud
