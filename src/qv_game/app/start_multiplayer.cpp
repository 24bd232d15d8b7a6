// The networked match the lobby hands over when the relay starts it.
#include "qv_game/app/start_multiplayer.h"

#include "qv_game/session/net_start.h"

namespace qv::app {

void start_multiplayer(AppState& app, lobby::MultiplayerStart start) {
  std::optional<Session> session =
      multiplayer_session(app.defs, start.players, start.settings, std::move(start.link),
                          start.host_id, start.local_slot, std::move(start.turns));
  if (!session) return;
  // Play again after a networked match goes back to the menu, so the setup is never used.
  show_play_screen(app, PlayScreen{StartSetup{}, match_ui(app),
                                   std::make_unique<Session>(std::move(*session))});
}

}  // namespace qv::app
