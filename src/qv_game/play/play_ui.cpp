// A fresh play-screen state.
#include "qv_game/play/play_ui.h"

#include "qv_game/play/mouse_setting.h"

#include <utility>

namespace qv::play {
namespace {

// Holds the one program-wide set of campaign hooks, replaced whole by each install, and builds a
// play-screen state whose mouse mode is read from the given settings path.
CampaignHooks g_campaign_hooks;

}  // namespace

void install_campaign_hooks(CampaignHooks hooks) { g_campaign_hooks = std::move(hooks); }

const CampaignHooks& campaign_hooks() { return g_campaign_hooks; }

PlayUi new_play_ui(const std::filesystem::path& settings) {
  PlayUi ui;
  ui.left_click_orders = read_left_click_orders(settings);
  ui.files.settings = settings;
  return ui;
}

}  // namespace qv::play
