// The load-game and replay lists: one entry per save slot or stored replay, each read again only
// when its file changes.
//
// Only a file's first bytes are read (its label, setup and length), never the log, so the list
// costs the same for a day-long replay as for a short one and stays on the drawing thread: the
// nine headers take about as long as the looks at the nine stamps every frame (hundredths of a
// millisecond), a millisecond or two when they must come from the disk.
#include <fmt/format.h>

#include <string>
#include <system_error>

#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/pages.h"
#include "qv_game/session/record.h"
#include "qv_game/frame/counted.h"

namespace qv::menu {
namespace {

// Brings the entry up to date with its file: a new size or modification time (or a file that
// came or went) reads it again; an unchanged file keeps what the last read found.
void refresh(ListEntry& e, const std::filesystem::path& path) {
  std::error_code ec;
  std::optional<std::uintmax_t> size;
  std::filesystem::file_time_type time{};
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, ec) : 0;
    time = std::filesystem::last_write_time(path, ec);
  }
  if (e.looked && e.size == size && e.time == time) return;
  e.looked = true;
  e.size = size;
  e.time = time;
  e.label.reset();
  e.damaged = false;
  if (!size) return;
  record::Listing listing = record::list_file(path);
  e.label = std::move(listing.label);
  e.damaged = listing.damaged;
}

struct ListPage {
  std::string_view heading;
  std::string_view note;
  bool replays = false;
};

MenuAction list_page(Page& p, const ListPage& kind) {
  const float s = p.s;
  frame::draw_backed_text(p.ui, 80 * s, 220 * s, 26 * s, palette::kAccent, kind.heading, 1);
  const std::size_t count = kind.replays ? p.menu.replays.size() : p.menu.saves.size();
  for (std::size_t i = 0; i < count; ++i) {
    ListEntry& e = kind.replays ? p.menu.replays[i] : p.menu.saves[i];
    refresh(e, kind.replays ? record::replay_path(i, p.menu.root) : record::save_path(i, p.menu.root));
    std::string title;
    if (!kind.replays) {
      title = fmt::format("Slot {}", i + 1);
    } else if (!e.label) {
      title = fmt::format("Replay {}", i + 1);
    } else {
      title = i == 0 ? std::string("Latest")
                     : counted(i, "game", "games") + " ago";
    }
    const frame::Rect r{80 * s, 270 * s + static_cast<float>(i) * 76 * s, 560 * s, 58 * s};
    if (frame::menu_button(p.ui, p.input, r, title, record::listing_text(e.label, e.damaged), s,
                           e.label.has_value())) {
      if (kind.replays) return action::WatchReplay{i};
      return action::LoadSave{i};
    }
  }
  const float y = 270 * s + static_cast<float>(count) * 76 * s;
  frame::draw_backed_wrapped_text(p.ui, 80 * s, y + 6 * s, 560 * s, 14 * s, palette::kDim,
                                  kind.note);
  if (frame::menu_small_button(p.ui, p.input, {80 * s, y + 60 * s, 160 * s, 40 * s}, "Back", s,
                               false)) {
    p.menu.screen = MenuScreen::Main;
  }
  return action::None{};
}

}  // namespace

MenuAction load_page(Page& p) {
  return list_page(p, {"LOAD GAME",
                       "Save from the pause menu (Esc) during a campaign mission or skirmish. "
                       "Loading re-runs the game to where you saved, which takes a few seconds "
                       "for long games.",
                       false});
}

MenuAction replays_page(Page& p) {
  return list_page(p, {"REPLAYS",
                       "Every finished campaign mission and skirmish is kept here. In a replay, "
                       "+ and - change the speed and Esc leaves.",
                       true});
}

}  // namespace qv::menu
