// The frame's input record.
#include "qv_game/play/input.h"

#include <algorithm>

namespace qv::play {

bool InputState::was_pressed(std::uint8_t key) const {
  return std::find(keys_pressed.begin(), keys_pressed.end(), key) != keys_pressed.end();
}

}  // namespace qv::play
