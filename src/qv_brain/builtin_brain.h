// The weights image of the built-in brain, compiled into the program from builtin_brain.bin
// (beside this file, with a note of how it was trained).
#pragma once

#include <cstdint>
#include <span>

namespace qv::neural {

std::span<const std::uint8_t> builtin_brain_bytes();

}  // namespace qv::neural
