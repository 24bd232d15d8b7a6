// The held link: the relay's messages wait in order until they are let through.
#include "qv_game/app/held_link.h"

#include <iterator>
#include <utility>

namespace qv::app {

std::vector<RelayMsg> HeldLink::poll() { return std::exchange(through_, {}); }

void HeldLink::read() {
  std::vector<RelayMsg> came = link_->poll();
  held_.insert(held_.end(), std::make_move_iterator(came.begin()),
               std::make_move_iterator(came.end()));
}

void HeldLink::let_through() {
  through_.insert(through_.end(), std::make_move_iterator(held_.begin()),
                  std::make_move_iterator(held_.end()));
  held_.clear();
}

}  // namespace qv::app
