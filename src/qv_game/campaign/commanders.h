// The speaker portraits as the HUD's commander painter: generated names and faces for units.
#pragma once

#include "qv_game/hud/commander.h"

namespace qv::portrait {

// Names from the speaker generator; faces as painted art when the faction has some loaded, else
// the procedural face, never flickering.
hud::CommanderPortraits hud_commanders();

}  // namespace qv::portrait
