// Mobile bases and drones (placeholder until the rules land).
#include "qv_sim/drift.h"

namespace qv::drift {
std::optional<std::uint8_t> graze_target(const World&, std::uint32_t) { return std::nullopt; }
std::optional<Vec2> choose_graze_body(const World&, std::uint8_t, std::uint32_t, std::uint32_t,
                                      std::uint16_t) {
  return std::nullopt;
}
void update_drones(World&) {}
}  // namespace qv::drift

namespace qv::ai {
void move_mobile_bases(World&, std::uint8_t, std::uint16_t) {}
}  // namespace qv::ai
