// What waits to be saved, where it waits, and the guard on ending the run.
#include "qv_game/app/waiting.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qv_game/app/app_state.h"
#include "qv_game/app/match_end.h"
#include "qv_game/campaign/file_notices.h"

namespace qv::app {
namespace {

// How long a refused close says what would be lost over the screen.
constexpr float kWarningSeconds = 8.0f;
// How long the screens say that a save which waited is stored.
constexpr float kSavedSeconds = 5.0f;

// What the shop holds because it could not store it, the player's purchases and the wins, as
// what waits, with why not.
Unstored held_by(const requisition::RequisitionScreen& shop) {
  Unstored held;
  for (const rpg::MissionWin& w : shop.wins) held.wins.push_back({w, 0});
  held.purchases = shop.changed;
  held.progress_problem = shop.stored.reading.failed()
                              ? files::refused_write(shop.file, shop.stored.reading).error
                              : shop.not_saved;
  return held;
}

bool holds_some(const requisition::RequisitionScreen* shop) {
  return shop != nullptr && (!shop->wins.empty() || shop->changed);
}

}  // namespace

const requisition::RequisitionScreen* open_shop(const AppState& app) {
  const auto* view = std::get_if<RequisitionView>(&app.screen);
  return view != nullptr ? view->screen.get() : nullptr;
}

void take_back_from_shop(AppState& app, requisition::RequisitionScreen& shop) {
  if (shop.wins.empty()) return;
  Unstored held = held_by(shop);
  for (Unstored::Win& w : held.wins) app.unstored.wins.push_back(std::move(w));
  app.unstored.progress_problem = std::move(held.progress_problem);
  app.unstored.earlier = std::move(shop.earlier);
  shop.wins.clear();
}

void end_on_shop(AppState& app, requisition::RequisitionScreen& shop) {
  if (app.writes_files && !requisition::save_before_closing(shop) && shop.changed) {
    app.unstored.purchases = true;
    app.unstored.progress_problem = shop.not_saved;
  }
  take_back_from_shop(app, shop);
}

void take_saved(AppState& app) {
  std::vector<std::string> late = std::exchange(app.unstored.stored_late, {});
  if (auto* view = std::get_if<RequisitionView>(&app.screen); view != nullptr && view->screen) {
    for (std::string& line : std::exchange(view->screen->stored_late, {})) {
      late.push_back(std::move(line));
    }
  }
  if (late.empty()) return;
  // A line still said stays beside the new ones: two saves in quick succession are both told.
  if (app.clock >= app.saved_until) app.saved.clear();
  for (std::string& line : late) app.saved.push_back(std::move(line));
  app.saved_until = app.clock + kSavedSeconds;
}

std::vector<std::string> saved_now(const AppState& app) {
  return app.clock < app.saved_until ? app.saved : std::vector<std::string>{};
}

bool something_waits(const AppState& app) {
  if (!app.writes_files) return false;
  return !app.unstored.empty() || holds_some(open_shop(app));
}

menu::WaitingFiles waiting_files(const AppState& app) {
  menu::WaitingFiles waiting;
  waiting.unlocked = app.unstored.unlock;
  waiting.renown = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(unstored_renown(app.unstored), UINT32_MAX));
  waiting.campaign_notes = campaign_notes(app.unstored);
  // The replay of the run's latest match is "this match" over its end (a refused close), and
  // "your last match" once the player has left it.
  waiting.notes = unstored_notes(app.unstored, app.matches_shown,
                                 std::holds_alternative<PlayScreen>(app.screen));
  if (const requisition::RequisitionScreen* shop = open_shop(app); holds_some(shop)) {
    const std::vector<std::string> held = campaign_notes(held_by(*shop));
    waiting.notes.insert(waiting.notes.begin(), held.begin(), held.end());
  }
  waiting.saved = saved_now(app);
  if (!app.brain_lost.empty()) waiting.lost.push_back(app.brain_lost);
  waiting.quit_warned = app.quit_warned;
  return waiting;
}

bool may_quit(AppState& app) {
  if (!something_waits(app) || app.quit_warned) return true;
  app.quit_warned = true;
  app.warning_until = app.clock + kWarningSeconds;
  return false;
}

void age_close_warning(AppState& app) {
  if (!something_waits(app) || app.clock >= app.warning_until) app.quit_warned = false;
}

// At the right, clear of a match's bottom panel.
void draw_close_warning(AppState& app, float width, float height) {
  if (app.clock >= app.warning_until || !something_waits(app)) return;
  if (const auto* m = std::get_if<menu::MenuState>(&app.screen);
      m != nullptr && m->screen == menu::MenuScreen::Main) {
    return;
  }
  const float s = std::clamp(height / 1080.0f, 0.6f, 2.0f);
  const float w = std::min(560.0f * s, 0.45f * width);
  const std::vector<std::string> notes = menu::waiting_box(waiting_files(app));
  const float h = campaign::file_notices_height(app.ui, w, s, notes);
  campaign::draw_file_notices(app.ui, width - w - 40.0f * s, height - 240.0f * s - h, w, s, notes,
                              campaign::kWaitingTitle);
}

}  // namespace qv::app
