// The bytes of the two embedded interface fonts, Rajdhani SemiBold and Chakra Petch SemiBold.
#pragma once

#include <cstdint>
#include <span>

namespace qv::fonts {

std::span<const std::uint8_t> rajdhani();
std::span<const std::uint8_t> chakra_petch();

}  // namespace qv::fonts
