// The speaker portraits as the painter of unit commanders: generated names and faces for units.
#pragma once

#include "qv_game/campaign/portrait_art.h"
#include "qv_game/frame/portraits.h"

namespace qv::portrait {

// Names from the speaker generator; faces as painted art (from `art`) when the faction has some
// loaded, else the procedural face, never flickering. Fills the commander half of the painters;
// `art` must outlive them.
frame::Portraits commander_portraits(portrait_art::PortraitArtCache& art);

}  // namespace qv::portrait
