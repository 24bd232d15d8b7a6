// What a click of the orders button on the thing under the cursor means for the selection (the
// intent), the hint shown beside the cursor for it, and the orders it gives.
//
// `classify_target` is pure: the play screen calls it every frame for the cursor hint and again
// on the click. `issue_context_orders` turns an intent into commands through Session::issue, plus
// click markers and hints; the targeting modes (attack-move, placement, sweep, powers) are the
// play screen's own and give no orders here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "qv_game/frame/layout.h"
#include "qv_game/control/targeting.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/icons.h"

namespace qv::control::intent {

namespace kind {
struct None {};        // nothing to do, no hint
struct NoAction {};    // nothing that needs an order; movable units still move to a ground point
struct MoveTo {};
struct AttackMove {};  // the attack-move mode is on
struct Attack {
  EntityId target;
};
struct Capture {
  EntityId target;
  bool allowed = false;  // the local player's Boarding research allows this hull
};
struct Harvest {
  std::uint8_t source_kind = 0;  // 0 body, 1 resource field
  std::uint8_t source_index = 0;
  std::uint8_t resource = 0;  // body: 0 ore, 1 gas; field: its kind byte (1 gas)
};
struct Depleted {};
struct Assist {  // builders repair or finish an allied unit
  EntityId target;
};
struct Resupply {  // move next to an allied supply platform
  EntityId target;
};
struct Escort {
  EntityId target;
};
struct JumpTo {  // through the wormhole under the cursor
  std::string system_name;
  Fixed x, y;  // arrival point in that system
  std::uint16_t system = 0;
};
struct Salvage {
  EntityId target;
};
struct SetRally {};  // nothing selected can move
struct PlacePlatform {};
struct SensorSweep {};
struct Power {};
}  // namespace kind

// The alternatives are in code order: index() is the intent's code (0 None ... 16 Power).
using Intent = std::variant<kind::None, kind::NoAction, kind::MoveTo, kind::AttackMove,
                            kind::Attack, kind::Capture, kind::Harvest, kind::Depleted,
                            kind::Assist, kind::Resupply, kind::Escort, kind::JumpTo,
                            kind::Salvage, kind::SetRally, kind::PlacePlatform,
                            kind::SensorSweep, kind::Power>;
static_assert(std::variant_size_v<Intent> == 17);

inline std::uint8_t code(const Intent& i) { return static_cast<std::uint8_t>(i.index()); }

// A body or resource field under a point of the viewed system.
struct BodyPick {
  std::uint8_t kind = 2;  // 0 body, 1 resource field, 2 nothing
  std::uint8_t index = 0;
  std::uint8_t resource = 0;  // body: 0 ore, 1 gas; field: its kind byte
  Fixed amount;               // what is left of that resource
};

// The far side of a wormhole: the system it leads to and where ships arrive there.
struct WormholeExit {
  std::uint16_t system = 0;
  Fixed x, y;
};

// The cursor hint.
struct OrderHint {
  std::string label;  // may be empty
  Rgba colour{};
  Icon icon = Icon::Select;
  friend bool operator==(const OrderHint&, const OrderHint&) = default;
};

// A render-space ground point (x, z) as a simulation point, to the nearest 1/65536 m; values
// beyond the 64-bit range saturate and NaN gives 0.
Vec2 ground_to_sim(glm::vec2 ground);

// The selected ids that resolve to a live entity of the local player, in selection order.
std::vector<EntityId> own_selection(const Session& s);
BodyPick find_body_at(const Session& s, Fixed x, Fixed y);
std::optional<WormholeExit> find_wormhole_at(const Session& s, Fixed x, Fixed y);

// A targeting mode decides the intent by itself, except salvage, which needs an own unit
// outside the selection under the cursor.
Intent classify_target(const Session& s, control::Targeting mode, std::optional<EntityId> hovered,
                       std::optional<glm::vec2> ground);

std::optional<OrderHint> order_availability(const Session& s, const Intent& intent);

// Issues the intent's orders for the own selection; `queue` goes into Move and Attack orders
// (the play screen passes Shift).
void issue_context_orders(Session& s, const Intent& intent, std::optional<glm::vec2> ground,
                          bool queue);

// A click marker in the viewed system at a render point (height 0), aged from 0.
void add_click_marker(Session& s, glm::vec3 at, glm::vec3 colour, float lifetime);

// The units whose entity resolves and whose category passes, and all others, each in input order.
std::pair<std::vector<EntityId>, std::vector<EntityId>> split_by_category(
    const World& world, const std::vector<EntityId>& units,
    const std::function<bool(std::uint8_t)>& category);

}  // namespace qv::control::intent
