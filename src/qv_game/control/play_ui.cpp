// A fresh play-screen state.
#include "qv_game/control/play_ui.h"

#include "qv_game/control/mouse_setting.h"

namespace qv::control {

// Starts from the defaults, reads the mouse mode from the given settings file and keeps that path
// in the state.
PlayUi new_play_ui(const std::filesystem::path& settings) {
  PlayUi ui;
  ui.left_click_orders = read_left_click_orders(settings);
  ui.files.settings = settings;
  return ui;
}

}  // namespace qv::control
