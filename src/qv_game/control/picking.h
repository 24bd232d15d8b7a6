// Which units lie under the mouse, inside a dragged box or on screen, and which builder takes the
// next platform. Read-only queries over the session's viewed star system.
//
// The screen queries project each unit's drawn position (interpolated between the pose snapshot
// and now, like the world scene) with the viewed system's camera; units in wormhole transit
// (jump timer running) are never returned. Results keep slot order, or selection order for the
// selection queries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"

namespace qv::control {

inline constexpr float kShipPickHeight = 0.6f;

// The visible unit of any owner under the mouse: the nearest projected centre within its pick
// radius (1.3 x its projected radius, at least 13 px); the lower slot on a tie.
std::optional<EntityId> hover_pick(const Session& s, float alpha, float mouse_x, float mouse_y,
                                   float width, float height);

// The local player's commandable units projected inside the box spanned by the corners (edges
// included): the ships when there are any, else the platforms.
std::vector<EntityId> box_select(const Session& s, float alpha, std::array<float, 2> a,
                                 std::array<float, 2> b, float width, float height);

// The local player's units of one definition projected inside the rectangle (edges included).
std::vector<EntityId> select_type_on_screen(const Session& s, float alpha, std::uint16_t def,
                                            frame::Rect rect, float width, float height);

}  // namespace qv::control

namespace qv::control {

// The builder among the candidates that should build at the site: the least work first (with
// `queue`, the length of its queue plus its current job), then the nearest to the site (with
// `queue`, measured from its last pending build site); the earlier candidate on a tie.
std::optional<EntityId> choose_builder(const Session& s, const std::vector<EntityId>& candidates,
                                       Vec2 site, bool queue);

// The selected ids that are the local player's sensor platforms, in selection order.
std::vector<EntityId> selected_sensors(const Session& s);

}  // namespace qv::control
