// The load-game and replay lists: one entry per save slot or stored replay, read as the page
// opens.
//
// Only a file's first bytes are read (its label, setup and length), never the log, so the list
// costs the same for a day-long replay as for a short one. The page draws from what it read when
// it opened. An entry the system would not let the game read is read again every
// files::kRetrySeconds: the trouble may pass, or the player may give the permission back. A
// click on an entry that cannot be loaded reads it once more, and says beside it why it cannot
// be loaded when it still cannot.
#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>

#include "qv_game/campaign/file_notices.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/frame/counted.h"
#include "qv_game/menu/pages.h"
#include "qv_game/session/record.h"

namespace qv::menu {
namespace {

struct ListPage {
  std::string_view heading;
  std::string_view note;
  bool replays = false;
};

// Entry i as it is now: a slot says where a save of this run left the file it held, as the
// pause menu's Save panel does.
record::Listing list_entry(const Page& p, const ListPage& kind, std::size_t i) {
  return kind.replays ? record::list_file(record::replay_path(i, p.menu.root))
                      : record::list_save(i, p.menu.root);
}

// Reads the entries not read since the page opened, and those the system would not let the game
// read when their retry is due.
void read_entries(Page& p, const ListPage& kind, std::span<ListEntry> entries) {
  files::Retry& again = p.menu.lists_again;
  const bool due = again.due(p.time);
  bool tried = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ListEntry& e = entries[i];
    if (e.read && !(due && e.listing.reading.failed())) continue;
    e.listing = list_entry(p, kind, i);
    e.read = true;
    if (e.listing.reading.clean()) e.told = false;
    tried = true;
  }
  if (tried) again.tried(p.time);
}

// What the list calls entry i: the note beside it calls it the same, then names its file.
std::string entry_title(const ListPage& kind, std::size_t i, const record::Listing& listing) {
  if (!kind.replays) return fmt::format("Slot {}", i + 1);
  if (!listing.label) return fmt::format("Replay {}", i + 1);
  return i == 0 ? std::string("Latest") : counted(i, "game", "games") + " ago";
}

// Why entry i cannot be loaded (or watched), in the player's words, from how its reading went.
// A slot's file is never written over by a save (store_save keeps it aside, or refuses what is
// no file), which the note says: a player told a save is broken must not think saving there
// costs nothing, nor that the slot cannot be saved into.
std::string why_not(const ListPage& kind, std::size_t i, const record::Listing& listing) {
  const files::Reading& reading = listing.reading;
  const std::string name = fmt::format("{} ({}{}.qvr)", entry_title(kind, i, listing),
                                       kind.replays ? "replay" : "save", i);
  const std::string_view verb = kind.replays ? "watched" : "loaded";
  if (reading.failed() && !reading.lasting) {
    return fmt::format("{} could not be read just now ({}). The list reads it again a few times "
                       "a second.",
                       name, reading.problem);
  }
  std::string why = reading.failed()
                        ? fmt::format("{} cannot be read ({}), so it cannot be {}.", name,
                                      reading.problem, verb)
                        : fmt::format("{}: {}, so it cannot be {}.", name, reading.problem, verb);
  if (kind.replays) return why;
  if (listing.no_file) {
    why += fmt::format(" Saving into slot {} saves nothing while it is there.", i + 1);
  } else {
    why += fmt::format(" Saving into slot {} keeps this file aside first, under a name of its own.",
                       i + 1);
  }
  return why;
}

}  // namespace

void tell_why_not(std::span<ListEntry> list, std::size_t i, record::Listing listing) {
  for (ListEntry& e : list) e.told = false;
  ListEntry& e = list[i];
  e.listing = std::move(listing);
  e.told = !e.listing.label && !e.listing.reading.clean();
}

namespace {

MenuAction list_page(Page& p, const ListPage& kind) {
  const float s = p.s;
  frame::draw_backed_text(p.ui, 80 * s, 220 * s, 26 * s, palette::kAccent, kind.heading, 1);
  const std::span<ListEntry> entries = kind.replays ? std::span<ListEntry>(p.menu.replays)
                                                    : std::span<ListEntry>(p.menu.saves);
  read_entries(p, kind, entries);
  const auto row = [&](std::size_t i) {
    return frame::Rect{80 * s, 270 * s + static_cast<float>(i) * 76 * s, 560 * s, 58 * s};
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ListEntry& e = entries[i];
    // An entry with a file that cannot be loaded takes its click too: it says why.
    const bool clickable = e.listing.label || !e.listing.reading.clean();
    if (frame::menu_button(p.ui, p.input, row(i), entry_title(kind, i, e.listing),
                           record::listing_text(e.listing), s, clickable)) {
      // A click moves the player on from the note of another entry, whether this one loads or
      // says why it cannot.
      tell_why_not(entries, i,
                   e.listing.label ? e.listing : list_entry(p, kind, i));
      if (e.listing.label) {
        if (kind.replays) return action::WatchReplay{i};
        return action::LoadSave{i};
      }
    }
  }
  // After every click of the frame, so that the note drawn is the one that holds now.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].told) continue;
    const frame::Rect r = row(i);
    const std::string why = why_not(kind, i, entries[i].listing);
    campaign::draw_notice_box(p.ui, r.x + r.w + 20 * s, r.y, std::min(520 * s, p.width - 700 * s),
                              s, std::span(&why, 1),
                              kind.replays ? "Cannot be watched" : "Cannot be loaded",
                              palette::kWarning);
  }
  const float y = 270 * s + static_cast<float>(entries.size()) * 76 * s;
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
