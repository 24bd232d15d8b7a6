// The networked match the lobby hands over when the relay starts it.
#pragma once

#include "qv_game/app/app_state.h"
#include "qv_game/menu/lobby.h"

namespace qv::app {

// Builds the match from the relay's seats and settings on the lobby's link and shows it; seats
// that cannot be played leave the application as it was.
void start_multiplayer(AppState& app, lobby::MultiplayerStart start);

}  // namespace qv::app
