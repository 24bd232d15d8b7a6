// Body kind names.
#include "qv_game/hud/body_kind.h"

#include <array>

namespace qv::hud {

std::string_view body_kind_name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 6> kNames{
      "Terra-class", "Marsh world", "Rock moon", "Gas giant", "Ice world", "Ember world"};
  return kind < kNames.size() ? kNames[kind] : std::string_view{};
}

}  // namespace qv::hud
