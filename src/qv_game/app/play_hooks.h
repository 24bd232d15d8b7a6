// What the match screen borrows from the campaign screens, bundled for the application to install
// at start-up (play::install_campaign_hooks): the faces of mission transmissions (a named character's portrait,
// else the bust of a cast member or rank) and, once a cutscene player exists, its overlay.
#pragma once

#include <memory>

#include "qv_game/play/play_ui.h"
#include "qv_sim/defs.h"

namespace qv::app {

play::CampaignHooks play_hooks(std::shared_ptr<const Defs> defs);

}  // namespace qv::app
