// Mobile bases that graze the body they are parked beside, and carriers' drones.
#pragma once

#include <cstdint>
#include <optional>

#include "qv_sim/world.h"

namespace qv::drift {

// The body of its system that the finished, idle, nearly still mobile base in `slot` grazes.
std::optional<std::uint8_t> graze_target(const World& world, std::uint32_t slot);
// Where to send `player`'s base (slot, generation) so that it grazes the best body of `system`.
std::optional<Vec2> choose_graze_body(const World& world, std::uint8_t player, std::uint32_t slot,
                                      std::uint32_t generation, std::uint16_t system);
// The drone pass of the tick (every 5 ticks): drone orders, leash, launches.
void update_drones(World& world);

}  // namespace qv::drift

namespace qv::ai {
// Sends the computer player's idle mobile bases whose body is spent to a new body.
void move_mobile_bases(World& world, std::uint8_t player, std::uint16_t home_system);
}  // namespace qv::ai
