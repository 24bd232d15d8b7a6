// What one frame of the match screen asks of the application.
#pragma once

#include <cstdint>

namespace qv::play {

enum class PlayAction : std::uint8_t {
  Stay = 0,          // keep the match screen
  ReturnToMenu = 1,  // leave the match for the front-end menu
  PlayAgain = 2,     // start the same match again ("Restart", "Play Again", "Retry on ...")
  Requisition = 3,   // leave a won campaign mission for the requisition screen
};

}  // namespace qv::play
