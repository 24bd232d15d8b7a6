// A count before its noun in the player's text: "1 unit", "0 units", "2 units".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The count, a space and `one` when the count is 1, else `many`. Both forms are spelled out:
// not every noun of the game's texts takes an "s" (nebula, nebulae).
inline std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

}  // namespace qv
