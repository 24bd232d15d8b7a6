// Panel keys carried out press by press.
#include "qv_game/hud/key_bindings.h"

namespace qv::hud {

void KeyBindings::run(const frame::InputState& input, bool skip_ctrl) const {
  for (const frame::PressedKey& press : input.keys_pressed) {
    if (skip_ctrl && press.ctrl) continue;
    for (const Binding& b : list) {
      if (frame::code(b.key) == press.code) b.act(press);
    }
  }
}

}  // namespace qv::hud
