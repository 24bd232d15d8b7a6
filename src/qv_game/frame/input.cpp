// The frame's input record.
#include "qv_game/frame/input.h"

#include <algorithm>

namespace qv::frame {

// Counts this frame's recorded presses of one key code, whatever modifiers were held; was_pressed
// is built on it.
std::size_t InputState::times_pressed(std::uint8_t key) const {
  return static_cast<std::size_t>(std::count_if(keys_pressed.begin(), keys_pressed.end(),
                                                [key](const PressedKey& p) { return p.code == key; }));
}

}  // namespace qv::frame
