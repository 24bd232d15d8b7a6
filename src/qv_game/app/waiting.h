// What the application holds that the player's files do not, and whether the run may end now.
//
// A save that failed waits in the application (`Unstored`), or, while the requisition screen is
// open, in that screen, which stores the waiting wins with its own record. Ending the run then
// loses it, so a quit or a window close is refused once and the screen says what would be lost.
#pragma once

#include "qv_game/app/app_state.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/menu/menu_state.h"

namespace qv::app {

// The requisition screen shown, when it is; null otherwise.
const requisition::RequisitionScreen* open_shop(const AppState& app);

// What the shop could not store goes back to the application as it closes, to be tried again.
void take_back_from_shop(AppState& app, requisition::RequisitionScreen& shop);
// The same as the run ends on the shop: first its last try to save what it shows, as leaving it
// does; purchases that this try could not save either are kept in the application's note of
// what is lost.
void end_on_shop(AppState& app, requisition::RequisitionScreen& shop);

// What tries stored after earlier ones had failed, the application's and the requisition
// screen's, taken into what the screens say is saved now, for a few seconds from now.
void take_saved(AppState& app);
// What the screens say is saved now: nothing once those seconds are over.
std::vector<std::string> saved_now(const AppState& app);

// Whether ending the run now would lose something the player's files do not hold.
bool something_waits(const AppState& app);

// What waits, in the terms the menu and a refused close tell it.
menu::WaitingFiles waiting_files(const AppState& app);

// Whether the game may end now because the player asked (the menu's Quit, the window's close):
// at once when nothing waits to be stored, the requisition screen's wins and the player's
// purchases there included. Otherwise the
// first ask is refused and the screens say what would be lost, and the next one, while they do,
// is granted.
bool may_quit(AppState& app);

// A refused ask holds while the player is told what would be lost: once the box is gone, or
// nothing waits any more, the next ask is refused again. Called every frame.
void age_close_warning(AppState& app);

// After a refused close, the main menu's box of what would be lost, over whatever screen is
// shown but that page, which has it beside its Quit button; for a few seconds.
void draw_close_warning(AppState& app, float width, float height);

}  // namespace qv::app
