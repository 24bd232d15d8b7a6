// The keys a HUD panel answers, bound while it draws its buttons and carried out afterwards for
// every press of the frame in the order the player typed them.
//
// A slow frame may hold several presses: "w w q" on a yard queues two of W's ship and then one of
// Q's, and "F6 F5" ends aiming the F5 power, however the panel happens to lay out its slots.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "qv_game/frame/input.h"

namespace qv::hud {

struct KeyBindings {
  using Action = std::function<void(const frame::PressedKey&)>;
  struct Binding {
    frame::Key key;
    Action act;
  };
  std::vector<Binding> list;

  void bind(frame::Key key, Action act) { list.push_back({key, std::move(act)}); }
  // Each press of the frame, in order, runs every action bound to its key, in the order bound.
  // With skip_ctrl a press made while Ctrl was held runs nothing: it belongs to another command.
  void run(const frame::InputState& input, bool skip_ctrl) const;
};

}  // namespace qv::hud
