// The campaign's painters as the screens below the campaign use them, handed down in each frame's
// context: the faces of mission transmissions (a named character's portrait, else the bust of a
// cast member or rank) and the commanders behind units, names and faces.
#pragma once

#include <memory>

#include "qv_game/campaign/portrait_art.h"
#include "qv_game/frame/portraits.h"
#include "qv_sim/defs.h"

namespace qv::app {

// Painted art comes from `art`, which must outlive the painters.
frame::Portraits campaign_portraits(std::shared_ptr<const Defs> defs,
                                    portrait_art::PortraitArtCache& art);

}  // namespace qv::app
