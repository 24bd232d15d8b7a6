// The ring a mission's starting platforms stand on round their seat's start point.
#include "qv_sim/mission_ring.h"

#include "qv_sim/defs.h"
#include "qv_sim/placement.h"

namespace qv::mission {

// The category test is a range over UnitCategory's numeric order, so an enumerator moved into or
// out of Sensor..Gate changes what stands on the ring.
bool stands_on_ring(const UnitDef& d) {
  return d.mobile || (d.category >= static_cast<std::uint8_t>(UnitCategory::Sensor) &&
                      d.category <= static_cast<std::uint8_t>(UnitCategory::Gate));
}

// The cast drops whole turns: turn 4 gives 21 * 4096 = 86016, which wraps to 20480, at distance
// 3200 + 700 = 3900.
Vec2 ring_spot(Vec2 start, std::uint64_t turn) {
  const auto angle = static_cast<Angle16>((5 * turn + 1) * 4096);
  const Fixed distance = kRingBase + kRingStep * static_cast<std::int64_t>(turn % 3);
  return start + fixed::polar(angle, distance);
}

// When `held` is false the answer is true without `system` or `at` being checked.
bool ring_spot_allowed(const World& world, std::uint16_t system, const UnitDef& d, Vec2 at) {
  const bool held = !d.mobile && placement::stands_in_open_space(d.category);
  return !held || placement::open_space_clear(world, system, at);
}

}  // namespace qv::mission
