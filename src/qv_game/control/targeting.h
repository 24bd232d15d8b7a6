// The play screen's targeting modes: what the next left click in the world does, instead of
// selecting or giving the selection its context order. The command card, the powers panel and
// the A key start a mode; a click in the world, a right click anywhere on the play screen (the
// HUD too, where it does nothing else) or Escape ends it, and so does the end of the selection
// for a mode that orders it.
#pragma once

#include <cstdint>

namespace qv::control {

enum class Targeting : std::uint8_t {
  None,        // clicks select and give orders
  AttackMove,  // the selection attack-moves to the clicked point
  Place,       // the pending platform goes where its ghost stands
  Sweep,       // the selected sensors sweep the clicked point
  Salvage,     // the builders take the clicked own unit apart
  Power,       // the commander power of the aimed slot lands on the clicked point
};

// The modes whose click orders the selected units; a commander power needs none.
inline constexpr bool orders_selection(Targeting t) {
  return t == Targeting::AttackMove || t == Targeting::Place || t == Targeting::Sweep ||
         t == Targeting::Salvage;
}

}  // namespace qv::control
