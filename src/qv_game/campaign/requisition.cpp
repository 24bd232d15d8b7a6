// The requisition screen: the Renown box, the last mission's tally and the three shop tabs.
#include "qv_game/campaign/requisition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "qv_game/campaign/buttons.h"
#include "qv_game/campaign/file_notices.h"
#include "qv_game/frame/notice_box.h"
#include "qv_game/view/research_emblem.h"
#include "qv_gfx/ui/icons.h"
#include "qv_sim/powers.h"
#include "qv_game/frame/counted.h"

namespace qv::requisition {

using campaign::menu_button;
using campaign::menu_small_button;
using frame::Rect;
namespace col = campaign::colours;

rpg::Progress load_requisition(const std::filesystem::path& path) {
  return rpg::read_progress_file(path).progress;
}

rpg::ProgressFile read_requisition(const std::filesystem::path& path) {
  return rpg::read_progress_file(path);
}

files::WriteResult save_requisition(rpg::ProgressFile& record, const std::filesystem::path& path) {
  return rpg::write_progress_file(path, record);
}

files::WriteResult save_requisition_as_read(rpg::ProgressFile& record,
                                            const std::filesystem::path& path) {
  return rpg::write_progress_file_as_read(path, record);
}

void EarlierReading::go_on_from(rpg::ProgressFile& reading) {
  if (reading.reading.failed()) return;
  if (reading.present) {
    progress = reading.progress;
  } else if (progress) {
    reading.progress = *progress;
  }
}

namespace {

// The record the screen shows from a reading: what the file holds, with the wins it does not
// hold yet (each scored against it the first time, and never again).
void show_reading(RequisitionScreen& sc, rpg::ProgressFile reading) {
  sc.stored = std::move(reading);
  sc.progress = sc.stored.progress;
  sc.changed = false;
  if (sc.stored.reading.failed()) return;
  for (rpg::MissionWin& win : sc.wins) rpg::record_win(sc.progress, win);
  // The mission just won is scored at last: its tally shows from now on.
  if (sc.awaits_tally && !sc.tally && !sc.wins.empty() && sc.wins.back().score) {
    sc.tally = sc.wins.back().score;
  }
}

// "Your win", "Your wins (+300 Renown)": the wins held, with the Renown they add once scored.
std::string held_wins(const std::vector<rpg::MissionWin>& wins) {
  std::uint64_t gained = 0;
  for (const rpg::MissionWin& w : wins) gained += w.score ? w.score->gained : 0;
  const char* what = wins.size() == 1 ? "Your win" : "Your wins";
  return gained > 0 ? fmt::format("{} (+{} Renown)", what, gained) : std::string(what);
}

// A reading the system failed gave a new record, not the player's: the file is read again, and
// what it holds replaces what was shown (changes to the new record could never be saved).
void read_again_if_failed(RequisitionScreen& sc) {
  if (!sc.stored.reading.failed()) return;
  rpg::ProgressFile again = read_requisition(sc.file);
  if (again.reading.failed()) return;
  sc.earlier.go_on_from(again);
  show_reading(sc, std::move(again));
}

// Writes the record shown when the file does not hold it: true when it does now. Nothing is
// saved from a reading that failed, which is tried again first. Only a record that differs from
// the file's is written, so leaving untouched writes nothing; a change whose save failed is
// tried again a few times a second and on leaving.
bool save(RequisitionScreen& sc, bool wins_told = false) {
  // The screen has said that what it holds is not saved: since a reading or a save failed.
  const bool told = !sc.not_saved.empty() || sc.stored.reading.failed();
  read_again_if_failed(sc);
  if (sc.stored.reading.failed()) return false;
  if (sc.progress != sc.stored.progress) {
    rpg::ProgressFile next{sc.progress, sc.stored.reading};
    const files::WriteResult written = save_requisition(next, sc.file);
    if (!written) {
      sc.not_saved = files::why_not_written(sc.file, written);
      sc.retry.tried(sc.time);
      return false;
    }
    sc.stored = std::move(next);
  }
  // The file holds the record shown, the wins with it (a win that beat nothing changed nothing).
  if (!sc.wins.empty() && (told || wins_told)) {
    sc.stored_late.push_back(fmt::format("{} {} saved", held_wins(sc.wins),
                                         sc.wins.size() == 1 ? "is" : "are"));
  }
  if (sc.changed && told) sc.stored_late.emplace_back("Your purchases are saved");
  sc.wins.clear();
  sc.not_saved.clear();
  sc.changed = false;
  sc.warned_leaving = false;
  return true;
}

}  // namespace

RequisitionScreen RequisitionScreen::create(std::uint64_t next_mission, std::uint64_t unlocked,
                                            std::optional<rpg::MissionScore> tally,
                                            const std::filesystem::path& file,
                                            std::vector<rpg::MissionWin> wins,
                                            EarlierReading earlier, bool awaits_tally) {
  RequisitionScreen s;
  s.wins = std::move(wins);
  s.earlier = std::move(earlier);
  s.awaits_tally = awaits_tally;
  s.tally = tally;
  s.next_mission = next_mission;
  s.unlocked = unlocked;
  s.file = file;
  s.retry.tried(0.0f);
  rpg::ProgressFile reading = read_requisition(file);
  s.earlier.go_on_from(reading);
  show_reading(s, std::move(reading));
  // The wins go into the file at once; the others wait for a reading that works. They are here
  // because the tries before failed, and the player was told so.
  if (!s.wins.empty() && !s.stored.reading.failed()) save(s, true);
  return s;
}

std::size_t squad_slots(std::uint64_t unlocked) { return unlocked < 2 ? 1 : unlocked < 10 ? 2 : 3; }
std::size_t power_slots(std::uint64_t unlocked) { return unlocked == 0 ? 1 : unlocked < 6 ? 2 : 3; }

std::optional<std::string> shortfall_label(std::uint32_t price, std::uint32_t balance) {
  if (price <= balance) return std::nullopt;
  return fmt::format("Need {} more Renown", price - balance);
}

namespace {

struct Upgrade {
  std::string_view name, effect;
};
constexpr std::array<Upgrade, rpg::kUpgradeLines> kUpgrades{{
    {"Weapons", "+12% weapon damage per level."},
    {"Hull plating", "Ships and platforms take 10% less damage per level."},
    {"Shields", "+4% damage blocked by shields per level."},
    {"Engines", "+8% ship speed per level."},
    {"Supply", "Weapons use 15% less supply per level."},
    {"Sensors", "+10% sensor range per level."},
}};
struct Power {
  std::string_view name, tag;
};
constexpr std::array<Power, rpg::kPowerSlots> kPowers{{
    {"Orbital Strike", "STRIKE"}, {"EMP Pulse", "EMP"}, {"Emergency Warp", "WARP"}, {"Reinforcements", "REINF"},
}};

// One frame's drawing context.
struct Frame {
  RequisitionScreen& sc;
  frame::InputState& in;
  UiBatch& ui;
  float s;
};

void say(RequisitionScreen& sc, std::string text, bool of_a_change = false) {
  sc.toast = Toast{std::move(text), 2.5f, of_a_change};
}

// The toast's words as they stand this frame.
std::string toast_line(const RequisitionScreen& sc, const Toast& t) {
  const bool unsaved = t.of_a_change && sc.changed && !sc.not_saved.empty();
  return unsaved ? t.text + ", not saved yet" : t.text;
}

// The record is known: the record shown is the file's. While the file cannot be read it is a new
// record's, whose 0 Renown, ranks at 0 and empty squadrons are nobody's: they show as not known,
// lest the player think them gone, and nothing is bought or refunded from them.
bool record_known(const RequisitionScreen& sc) { return !sc.stored.reading.failed(); }

// What a card shows in place of its ranks, and on its button, while the record is not known.
constexpr std::string_view kRankNotKnown = "Rank not known";
constexpr std::string_view kNotKnown = "Not known";

// The words under the Renown figure, the last mission's tally and the footers' counts while
// the record is not known.
std::string not_known_while(const RequisitionScreen& sc) {
  return fmt::format("not known while {} cannot be read", sc.file.filename().string());
}

// A purchase or refund asked for: false, with a toast, while the record is not known.
bool may_spend(RequisitionScreen& sc) {
  if (record_known(sc)) return true;
  say(sc, fmt::format("Nothing can be bought until {} can be read", sc.file.filename().string()));
  return false;
}

// A change the player made to the record shown, saved at once. One made on the new record of a
// reading that failed is no change of the player's record: it can never be saved, and goes when
// the file reads again.
void changed(RequisitionScreen& sc) {
  if (!sc.stored.reading.failed()) sc.changed = true;
  save(sc);
}

// A purchase or refund made, saved and said.
void made(RequisitionScreen& sc, std::string done) {
  changed(sc);
  say(sc, std::move(done), true);
}

// Saves before the screen is left. A change of the player's that cannot be saved keeps the
// screen open once, saying so; leaving again goes without it. Wins that are not saved go back
// to the application with the screen, which keeps trying.
bool may_leave(RequisitionScreen& sc) {
  if (save(sc) || !sc.changed || sc.warned_leaving) return true;
  sc.warned_leaving = true;
  say(sc, "Your changes are not saved. Leave again to go without them.");
  return false;
}

}  // namespace

bool save_before_closing(RequisitionScreen& sc) { return save(sc); }

namespace {

// While a reading failed or the record shown is not saved, tries again every
// files::kRetrySeconds. While the file did not read cleanly and the screen holds nothing the
// file does not, it is read again as often: mended meanwhile (by hand, or kept aside by a save
// elsewhere), it shows as it is, and the note of what its reading found goes with its trouble.
void retry_if_due(RequisitionScreen& sc) {
  const bool unclean = !sc.stored.reading.clean() && !sc.stored.reading.failed() &&
                       !sc.changed && sc.wins.empty() && sc.not_saved.empty();
  const bool waiting = sc.stored.reading.failed() || !sc.not_saved.empty() || unclean;
  if (!waiting || !sc.retry.due(sc.time)) return;
  sc.retry.tried(sc.time);
  if (unclean) {
    // A reading the system failed says nothing of the file: what was read stays shown.
    rpg::ProgressFile again = read_requisition(sc.file);
    if (!again.reading.failed()) show_reading(sc, std::move(again));
    return;
  }
  const bool read_failed = sc.stored.reading.failed();
  read_again_if_failed(sc);
  // A reading that works at last brings the wins with it, to be saved at once; until then the
  // screen said they were not.
  if (!read_failed || (!sc.stored.reading.failed() && !sc.wins.empty())) save(sc, read_failed);
}

void pips(Frame& f, float x, float y, std::uint8_t level) {
  for (int i = 0; i < 3; ++i) {
    const float px = x + 18.0f * f.s * static_cast<float>(i);
    const bool on = i < level;
    ui::draw_chamfered_panel(f.ui, px, y, 12.0f * f.s, 12.0f * f.s, 3.0f * f.s,
                             on ? col::kOrange : col::kCardFill,
                             on ? col::kOrange : palette::faded(col::kDim, 0.5f));
  }
}

// The card's ranks as pips, or that they are not known.
void rank_pips(Frame& f, float x, float y, std::uint8_t level) {
  if (record_known(f.sc)) {
    pips(f, x, y, level);
  } else {
    ui::draw_text(f.ui, x, y - 1.0f * f.s, 14.0f * f.s, col::kDim, kRankNotKnown);
  }
}

// The button of a card while the record is not known: a click says why nothing can be bought.
void not_known_button(Frame& f, const Rect& button) {
  if (menu_small_button(f.ui, f.in, button, kNotKnown, f.s, false)) may_spend(f.sc);
}

// The red line above a card's button, at `y` (its top); none while the record is not known.
void shortfall(Frame& f, float x, float y, std::uint32_t price) {
  if (!record_known(f.sc)) return;
  if (const auto text = shortfall_label(price, f.sc.progress.renown))
    ui::draw_text(f.ui, x + 18.0f * f.s, y, 15.0f * f.s, col::kAlarm, *text);
}

constexpr std::string_view kRankLine = "Each rank starts every mission one level along.";

std::string power_text(const rpg::Progress& p, std::size_t i) {
  const auto kind = static_cast<std::uint8_t>(i);
  const auto shown = static_cast<std::uint8_t>(std::max<int>(p.powers[i], 1) - 1);
  return fmt::format("{} Every {} s.", powers::describe(kind, shown),
                     powers::cooldown_secs(kind, shown));
}

// How far below a card's top its wrapped text ends, for a card c wide.
float text_bottom(const RequisitionScreen& sc, UiBatch& ui, std::size_t i, float c, float s) {
  if (sc.tab == 0) {
    const float eh = ui::wrapped_text_height(ui, c - 100.0f * s, 17.0f * s, kUpgrades[i].effect);
    return 72.0f * s + std::max(eh, 20.0f * s) + 4.0f * s +
           ui::wrapped_text_height(ui, c - 100.0f * s, 15.0f * s, kRankLine);
  }
  const std::string text = sc.tab == 1 ? std::string(rpg::kSquads[i].description)
                                       : power_text(sc.progress, i);
  return 72.0f * s + ui::wrapped_text_height(ui, c - 36.0f * s, 16.0f * s, text);
}

void upgrade_card(Frame& f, std::size_t i, const CardBox& box) {
  const float s = f.s;
  const auto [x, y, c, h] = box.card;
  const float low = box.button.y;  // the button's top; the shortfall line stands above it
  auto& p = f.sc.progress;
  const std::uint8_t level = p.upgrades[i];
  const bool known = record_known(f.sc);
  rank_pips(f, x + 18.0f * s, y + 50.0f * s, level);
  // The line's own emblem, the one its research button wears in a match.
  view::draw_class_icon(f.ui, static_cast<std::uint8_t>(i), x + c - 44.0f * s, y + 40.0f * s,
                        22.0f * s, !known || level == 0);
  const float eh = ui::draw_wrapped_text(f.ui, x + 18.0f * s, y + 72.0f * s, c - 100.0f * s,
                                         17.0f * s, col::kLight, kUpgrades[i].effect);
  ui::draw_wrapped_text(f.ui, x + 18.0f * s, y + 72.0f * s + std::max(eh, 20.0f * s) + 4.0f * s,
                        c - 100.0f * s, 15.0f * s, col::kDim, kRankLine);
  if (!known) {
    not_known_button(f, box.button);
    return;
  }
  if (level >= rpg::kMaxRank) {
    ui::draw_text_centered(f.ui, x + c / 2.0f, low + 10.0f * s, 16.0f * s, col::kOrange, "Maxed",
                           0);
    return;
  }
  const std::uint32_t price = rpg::kUpgradePrice[level];
  shortfall(f, x, low - 22.0f * s, price);
  if (menu_small_button(f.ui, f.in, box.button,
                        fmt::format("Rank {}  -  {} Renown", level + 1, price), s, false) &&
      may_spend(f.sc)) {
    if (rpg::buy_upgrade(p, i)) {
      made(f.sc, "Upgrade bought");
    } else {
      say(f.sc, "Not enough Renown");
    }
  }
}

void squad_card(Frame& f, std::size_t i, const CardBox& box) {
  const float s = f.s;
  const auto [x, y, c, h] = box.card;
  auto& p = f.sc.progress;
  const auto& q = rpg::kSquads[i];
  ui::draw_text(f.ui, x + 18.0f * s, y + 46.0f * s, 16.0f * s, col::kOrange,
                q.kills == 0 ? fmt::format("{}, seasoned crews", counted(q.count, "ship", "ships"))
                             : fmt::format("{}, veterans of {}", counted(q.count, "ship", "ships"),
                                           counted(q.kills, "kill", "kills")));
  ui::draw_wrapped_text(f.ui, x + 18.0f * s, y + 72.0f * s, c - 36.0f * s, 16.0f * s, col::kDim,
                        q.description);
  const Rect& button = box.button;
  if (!record_known(f.sc)) {
    not_known_button(f, button);
    return;
  }
  if (!p.squads[i]) {
    shortfall(f, x, button.y - 22.0f * s, q.price);
    if (menu_small_button(f.ui, f.in, button, fmt::format("Recruit  -  {} Renown", q.price), s,
                          false) &&
        may_spend(f.sc)) {
      if (rpg::recruit_squad(p, i)) made(f.sc, "Squadron recruited");
      else say(f.sc, "Not enough Renown");
    }
    return;
  }
  const bool on = p.squads_on[i];
  if (menu_small_button(f.ui, f.in, button, on ? "Taken along" : "Take along", s, on)) {
    if (rpg::toggle_squad(p, i, f.sc.unlocked)) changed(f.sc);
    else say(f.sc, "No free squadron slot: leave another one home");
  }
}

void power_card(Frame& f, std::size_t i, const CardBox& box) {
  const float s = f.s;
  const auto [x, y, c, h] = box.card;
  const float by = box.button.y;
  auto& p = f.sc.progress;
  const std::uint8_t level = p.powers[i];
  ui::draw_text(f.ui, x + c - 90.0f * s, y + 18.0f * s, 14.0f * s, palette::faded(col::kDim, 0.8f),
                kPowers[i].tag);
  if (level >= 1 || !record_known(f.sc)) rank_pips(f, x + 18.0f * s, y + 50.0f * s, level);
  ui::draw_wrapped_text(f.ui, x + 18.0f * s, y + 72.0f * s, c - 36.0f * s, 16.0f * s, col::kDim,
                        power_text(p, i));
  if (!record_known(f.sc)) {
    not_known_button(f, box.button);
    return;
  }
  const float half = (c - 48.0f * s) / 2.0f;
  if (level < rpg::kMaxRank) {
    const std::uint32_t price = rpg::kPowerPrice[level];
    const Rect r{x + 18.0f * s, by, level == 0 ? c - 36.0f * s : half, 42.0f * s};
    const std::string label = level == 0 ? fmt::format("Unlock {}", price)
                                         : fmt::format("Rank up {}", price);
    if (menu_small_button(f.ui, f.in, r, label, s, false) && may_spend(f.sc)) {
      if (rpg::improve_power(p, i)) made(f.sc, "Power improved");
      else say(f.sc, "Not enough Renown");
    }
  }
  if (level >= 1) {
    const Rect r = level < rpg::kMaxRank ? Rect{x + 30.0f * s + half, by, half, 42.0f * s}
                                         : box.button;
    const bool on = p.powers_on[i];
    if (menu_small_button(f.ui, f.in, r, on ? "Equipped" : "Equip", s, on)) {
      if (rpg::toggle_power(p, i, f.sc.unlocked)) changed(f.sc);
      else say(f.sc, "No free power slot: unequip another first");
    }
  }
}

void tally_rows(Frame& f, const rpg::MissionScore& t) {
  const float s = f.s;
  ui::draw_text(f.ui, 70.0f * s, 302.0f * s, 18.0f * s, col::kLight, "Last mission");
  const std::array<std::pair<std::string_view, std::uint32_t>, 5> rows{{
      {"Mission complete", t.base}, {"Bonus objectives", t.objectives}, {"Speed", t.speed},
      {"Losses kept low", t.losses}, {"Catch-up bonus", t.catch_up}}};
  float y = 332.0f * s;
  for (const auto& [label, value] : rows) {
    if (value == 0) continue;
    ui::draw_text(f.ui, 80.0f * s, y, 17.0f * s, col::kDim, label);
    ui::draw_text(f.ui, 370.0f * s, y, 17.0f * s, col::kLight, fmt::format("+{}", value));
    y += 26.0f * s;
  }
  if (t.gained < t.total)
    ui::draw_wrapped_text(f.ui, 80.0f * s, y, 360.0f * s, 15.0f * s, col::kDim,
                          fmt::format("Replay: {} paid (only what beats your best of {}).",
                                      t.gained, t.previous));
}

// Progress files the game could not use, in the left column just above "Continue": the Renown
// and purchases shown may be a new record's, or lack a damaged value, and this says why.
void file_notice(Frame& f, float h) {
  const campaign::FileRead read{f.sc.file, f.sc.stored.reading};
  campaign::FileNotices notices =
      campaign::file_notices(f.sc.file.parent_path(), std::span(&read, 1));
  if (!f.sc.not_saved.empty()) {
    if (!f.sc.wins.empty()) {
      notices.trouble.push_back(
          fmt::format("{} {} not saved yet: {}. The game keeps trying, here and after you leave.",
                      held_wins(f.sc.wins), f.sc.wins.size() == 1 ? "is" : "are",
                      f.sc.not_saved));
    }
    if (f.sc.changed) {
      notices.trouble.push_back(fmt::format("Your changes are not saved yet: {}. The game keeps "
                                            "trying; leaving now goes without them.",
                                            f.sc.not_saved));
    }
  }
  // What was stored at last stands in its own box under these, where their note was.
  const float s = f.s, w = 380.0f * s;
  const float below = frame::notice_box_height(f.ui, w, s, f.sc.saved);
  const float box = campaign::file_notices_height(f.ui, w, s, notices);
  const float gap = box > 0.0f && below > 0.0f ? frame::kNoticeBoxGap * s : 0.0f;
  const float y = h - 232.0f * s - below - gap - box;
  campaign::draw_file_notices(f.ui, 70.0f * s, y, w, s, notices);
  frame::draw_notice_box(f.ui, 70.0f * s, y + box + gap, w, s, f.sc.saved, frame::kSavedTitle,
                         palette::kSuccess);
}

}  // namespace

std::vector<CardBox> card_boxes(const RequisitionScreen& sc, UiBatch& ui, float w, float h) {
  const float s = std::clamp(h / 1080.0f, 0.6f, 2.0f);
  const float x0 = 520.0f * s, area = w - x0 - 70.0f * s;
  const std::size_t columns = area > 1100.0f * s ? 3 : 2;
  const float c = (area - 18.0f * s * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const std::size_t cards = sc.tab == 0 ? rpg::kUpgradeLines : sc.tab == 1 ? rpg::kSquadCount
                                                                           : rpg::kPowerSlots;
  std::vector<CardBox> boxes(cards);
  float y = 130.0f * s;
  for (std::size_t first = 0; first < cards; first += columns) {
    const std::size_t last = std::min(first + columns, cards);
    // The shortfall line stands at 120 s and the button at 142 s under text that ends by 118 s;
    // the whole row moves them down as far as its longest text needs.
    float push = 0.0f;
    for (std::size_t i = first; i < last; ++i) {
      push = std::max(push, text_bottom(sc, ui, i, c, s) - 118.0f * s);
    }
    const float card_h = 200.0f * s + push;
    for (std::size_t i = first; i < last; ++i) {
      const float x = x0 + static_cast<float>(i - first) * (c + 18.0f * s);
      boxes[i] = {{x, y, c, card_h},
                  {x + 18.0f * s, y + 142.0f * s + push, c - 36.0f * s, 42.0f * s}};
    }
    y += card_h + 18.0f * s;
  }
  return boxes;
}

std::uint8_t requisition_screen(RequisitionScreen& sc, frame::InputState& in, UiBatch& ui, float w,
                                float h, float dt) {
  const float s = std::clamp(h / 1080.0f, 0.6f, 2.0f);
  Frame f{sc, in, ui, s};
  sc.time += dt;
  retry_if_due(sc);
  if (sc.toast) {
    sc.toast->timer -= dt;
    if (sc.toast->timer <= 0.0f) sc.toast.reset();
  }
  ui::fill_rect(ui, 0.0f, 0.0f, w, h, {0.01f, 0.015f, 0.03f, 0.82f});

  ui::draw_text_font(ui, 70.0f * s, 60.0f * s, 46.0f * s, col::kLight, "Requisition", 1);
  ui::draw_text(ui, 72.0f * s, 118.0f * s, 17.0f * s, col::kDim,
                fmt::format("Before mission {}. Spend Renown; refunds are free.", sc.next_mission + 1));
  ui::draw_chamfered_panel(ui, 70.0f * s, 170.0f * s, 380.0f * s, 110.0f * s, 10.0f * s,
                           col::kCardFill, col::kOrange);
  ui::draw_text(ui, 92.0f * s, 186.0f * s, 16.0f * s, col::kDim, "RENOWN");
  const bool pulse = sc.tally && sc.tally->gained > 0 && sc.time < 2.0f;
  const float p = pulse ? 1.0f + 0.08f * (2.0f - sc.time) * std::sin(9.0f * sc.time) : 1.0f;
  if (record_known(sc)) {
    ui::draw_text_font(ui, 92.0f * s, 210.0f * s, 52.0f * s * p, col::kOrange,
                       std::to_string(sc.progress.renown), 1);
  } else {
    ui::draw_text_font(ui, 92.0f * s, 210.0f * s, 52.0f * s, col::kDim, "?", 1);
    ui::draw_text(ui, 130.0f * s, 232.0f * s, 16.0f * s, col::kDim, not_known_while(sc));
  }
  if (sc.tally) {
    tally_rows(f, *sc.tally);
  } else if (sc.awaits_tally && !record_known(sc)) {
    ui::draw_text(ui, 70.0f * s, 302.0f * s, 18.0f * s, col::kLight, "Last mission");
    ui::draw_text(ui, 80.0f * s, 332.0f * s, 17.0f * s, col::kDim, not_known_while(sc));
  }
  file_notice(f, h);

  if (menu_button(ui, in, {70.0f * s, h - 220.0f * s, 380.0f * s, 64.0f * s}, "Continue",
                  "To the next briefing (Enter)", s) ||
      campaign::pressed(in, frame::Key::Enter)) {
    if (may_leave(sc)) return kContinue;
  }
  if (menu_small_button(ui, in, {70.0f * s, h - 140.0f * s, 180.0f * s, 44.0f * s}, "Refund all", s,
                        false) &&
      may_spend(sc)) {
    rpg::refund_all(sc.progress);
    made(sc, "Everything refunded");
  }
  if (menu_small_button(ui, in, {270.0f * s, h - 140.0f * s, 180.0f * s, 44.0f * s}, "Back", s,
                        false) ||
      campaign::pressed(in, frame::Key::Escape)) {
    if (may_leave(sc)) return kBack;
  }

  constexpr std::array<std::string_view, 3> kTabs{"Fleet upgrades", "Veteran squadrons",
                                                  "Commander powers"};
  for (std::size_t t = 0; t < kTabs.size(); ++t) {
    if (menu_small_button(ui, in, {(520.0f + 250.0f * static_cast<float>(t)) * s, 60.0f * s,
                                   236.0f * s, 46.0f * s},
                          kTabs[t], s, sc.tab == t))
      sc.tab = t;
  }
  for (std::size_t t = 0; t < 3; ++t)
    if (campaign::pressed(in, frame::digit_key(static_cast<int>(t) + 1))) sc.tab = t;

  const float x0 = 520.0f * s, area = w - x0 - 70.0f * s;
  const std::vector<CardBox> boxes = card_boxes(sc, ui, w, h);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto [x, y, c, card_h] = boxes[i].card;
    const bool active = record_known(sc) &&
                        (sc.tab == 0   ? sc.progress.upgrades[i] >= rpg::kMaxRank
                         : sc.tab == 1 ? bool(sc.progress.squads_on[i])
                                       : bool(sc.progress.powers_on[i]));
    ui::draw_chamfered_panel(ui, x, y, c, card_h, 8.0f * s, col::kCardFill,
                             active ? col::kOrange : col::kRule);
    const std::string_view name = sc.tab == 0   ? kUpgrades[i].name
                                  : sc.tab == 1 ? rpg::kSquads[i].name
                                                : kPowers[i].name;
    ui::draw_text_font(ui, x + 18.0f * s, y + 14.0f * s, 22.0f * s, col::kLight, name, 1);
    if (sc.tab == 0) upgrade_card(f, i, boxes[i]);
    else if (sc.tab == 1) squad_card(f, i, boxes[i]);
    else power_card(f, i, boxes[i]);
  }

  std::string footer;
  if (sc.tab == 0) {
    footer = "Each rank starts every mission one research level further along (never past your "
             "faction's cap).";
  } else if (sc.tab == 1) {
    const auto on = std::count(sc.progress.squads_on.begin(), sc.progress.squads_on.end(), true);
    footer = fmt::format("Squadrons taken along: {} of {} (more slots open as the campaign goes "
                         "on). They start beside your HQ.",
                         record_known(sc) ? std::to_string(on) : "?", squad_slots(sc.unlocked));
  } else {
    const auto on = std::count(sc.progress.powers_on.begin(), sc.progress.powers_on.end(), true);
    footer = fmt::format("Powers equipped: {} of {}. In a mission they sit above the command card "
                         "(F5, F6, F7).",
                         record_known(sc) ? std::to_string(on) : "?", power_slots(sc.unlocked));
  }
  ui::draw_text(ui, 520.0f * s, h - 60.0f * s, 16.0f * s, col::kDim, footer);
  if (sc.toast)
    ui::draw_text_centered(ui, x0 + area / 2.0f, h - 110.0f * s, 20.0f * s,
                           palette::faded(col::kOrange, std::min(sc.toast->timer, 1.0f)),
                           toast_line(sc, *sc.toast), 0);
  return kStay;
}

}  // namespace qv::requisition
