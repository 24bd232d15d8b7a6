// The world's hover tooltips: what lies under the mouse in the viewed star system, explained as
// one in-world tooltip: a unit, an enemy platform remembered under the fog, a planet, a wormhole,
// an asteroid field or gas cloud, or a nebula.
//
// The play screen's mouse step builds it once a frame when no targeting mode, pan or box drag is
// under way and posts it into the frame's context; a HUD panel drawn later in the frame may still
// replace it. Nothing here changes the session.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "qv_game/frame/context.h"
#include "qv_game/session/session.h"

namespace qv::hud::hover {

// The mouse, the window and the mouse mode (which texts name the order button by) come from the
// frame context, as do the painters that name a unit's commander. The first match wins: the hovered
// unit (a unit that no longer resolves gives nothing, and nothing further is tried); else the
// remembered platform of the viewed system nearest the mouse within its pick radius; else, on the
// ground point (render x, z), the first body within its radius + 250 m, the first wormhole end
// within 1100 m, the first field, the first nebula.
std::optional<frame::Tooltip> build_hover_tooltip(const Session& session,
                                                  const frame::Context& ctx,
                                                  std::optional<EntityId> hover,
                                                  std::optional<glm::vec2> ground);

// An asteroid field or gas cloud of the viewed system: its remaining amount once explored.
frame::Tooltip field_tooltip(const Session& session, const AsteroidField& field);

// The text up to and including the first ". " sentence end, or all of it without one.
std::string_view first_sentence(std::string_view text);

// "I" to "X" for 1 to 10; "?" otherwise.
std::string_view roman_numeral(std::size_t n);

}  // namespace qv::hud::hover
