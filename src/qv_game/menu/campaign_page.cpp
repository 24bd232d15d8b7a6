// The campaign list: act tabs, the chosen act's missions, the difficulty and the way to the
// requisition screen.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"
#include "qv_data/campaign/campaign.h"
#include "qv_data/rpg.h"
#include "qv_game/campaign/file_notices.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/menu/pages.h"

namespace qv::menu {
namespace {

constexpr std::array<std::string_view, 6> kTaglines{
    "The Meridian Compact goes back through the Asher Gate.",
    "The Kesh Drift: the one people the Song can't touch.",
    "Dray's ledger, his heir, and the Synod of Echoes.",
    "What the Lattice are, and what they have done.",
    "The Long Night: the alliance, one ally at a time.",
    "The bait stands still. The Quiet against the Song.",
};

// Under the difficulty row in place of a chosen level, as a card of the requisition screen says
// "Rank not known" in place of its ranks.
constexpr std::string_view kDifficultyNotKnown = "Difficulty not known";

std::string_view tagline(std::uint64_t act) {
  return kTaglines[std::clamp<std::uint64_t>(act, 1, kTaglines.size()) - 1];
}


// The missions for the recorded choices; rebuilt only when the choices change.
const std::vector<Mission>& missions_for(CampaignCache& cache, const rpg::Progress& progress) {
  if (!cache.built || cache.choices != progress.choices) {
    cache.missions = campaign::build_campaign(progress.choices);
    cache.choices = progress.choices;
    cache.built = true;
  }
  return cache.missions;
}

// The first mission of the act, in list order; none for an act without missions.
const Mission* first_of_act(const std::vector<Mission>& missions, std::uint64_t act) {
  for (const Mission& m : missions) {
    if (campaign::act_of_mission(m.index).number == act) return &m;
  }
  return nullptr;
}

using Why = RefusedChoice::Why;

// The page's readings of the two campaign files under `root`, for its notices.
std::array<campaign::FileRead, 2> readings_of(const CampaignFiles& f,
                                              const std::filesystem::path& root) {
  return {{{root / kCampaignFile, f.unlock.reading},
           {root / requisition::kProgressFile, f.progress.reading}}};
}

// Whether the run's notes hold `file` stuck where it is (a save could not move it aside, or the
// system could not read it for one): the kind of reading it was stuck on.
std::optional<files::ReadingKind> stuck_on(const std::filesystem::path& file) {
  for (const files::SetAside& e : files::set_aside_in(file.parent_path())) {
    if (e.kept.empty() && e.file.filename() == file.filename()) return e.kind;
  }
  return std::nullopt;
}

// What kept a save of `file` from going ahead, from the reading it went on and the run's notes.
Why why_refused(const rpg::ProgressFile& record, const std::filesystem::path& file) {
  if (record.reading.failed()) return Why::unreadable;
  // The save reads the file again: a reading that failed then is noted as stuck on it.
  if (const std::optional<files::ReadingKind> stuck = stuck_on(file)) {
    return *stuck == files::ReadingKind::failed ? Why::unreadable : Why::stuck;
  }
  return Why::unwritable;
}

// Whether a save of the record `read` in place of `file` gets past writing its bytes, the step a
// full disk or a folder the game may not change refuses: they go to a temporary file beside it,
// written and synced, which is dropped again. Nothing takes the file's place.
bool could_be_written(const std::filesystem::path& file, const rpg::ProgressFile& read) {
  const std::string bytes = rpg::save_progress(read.progress);
  const files::StagedFile staged(
      file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return staged.error().empty();
}

// Whether what kept the refused choice from being saved is over, as the page's latest reading of
// `file` finds it.
bool mended(const RefusedChoice& refused, const CampaignFiles& f,
            const std::filesystem::path& file) {
  switch (refused.why) {
    case Why::unreadable: return !f.progress.reading.failed();
    case Why::stuck: return !stuck_on(file);
    case Why::unwritable: return !f.progress.reading.failed() && could_be_written(file, f.progress);
  }
  return false;
}

// Whether the Campaign files box holds a trouble that a reading may find mended: a file that
// could not be read or did not read cleanly (the player may give it back or mend it), a file a
// save could not move aside, or a difficulty refused. What waits to be saved is the
// application's, which tries again itself and has the page read again once it stores it.
bool troubled(const CampaignFiles& f, const std::filesystem::path& root) {
  return f.refused || !campaign::file_notices(root, readings_of(f, root)).trouble.empty();
}

// The campaign files as the page shows them: read when it opens and, while its box holds a
// trouble a reading may find mended, again every files::kRetrySeconds, so that a note goes the
// frame its trouble is found gone (not once the page is opened again).
CampaignFiles& files_of(MenuState& menu, float time) {
  std::optional<CampaignFiles>& f = menu.campaign_files;
  if (!f || (f->again.due(time) && troubled(*f, menu.root))) {
    std::optional<RefusedChoice> refused = f ? std::move(f->refused) : std::nullopt;
    const std::filesystem::path file = menu.root / requisition::kProgressFile;
    f = CampaignFiles{requisition::read_requisition(file),
                      read_campaign_file(menu.root / kCampaignFile), {}, std::nullopt};
    f->again.tried(time);
    if (refused && !mended(*refused, *f, file)) f->refused = std::move(refused);
  }
  return *f;
}

// Stores difficulty d, read afresh for the save, and reads the files again after it. When it
// cannot be stored, the page keeps showing the difficulty in force and says why, until that
// trouble is over.
void choose_difficulty(MenuState& menu, std::size_t d, float time) {
  const std::filesystem::path file = menu.root / requisition::kProgressFile;
  rpg::ProgressFile record = requisition::read_requisition(file);
  record.progress.level = static_cast<std::uint8_t>(d);
  const files::WriteResult saved = requisition::save_requisition(record, file);
  std::optional<RefusedChoice> refused;
  if (!saved) {
    refused = RefusedChoice{fmt::format("{} is not saved: {}. The difficulty stays as it was.",
                                        rpg::kDifficulties[d].name,
                                        files::why_not_written(file, saved)),
                            why_refused(record, file)};
  }
  menu.campaign_files.reset();
  files_of(menu, time).refused = std::move(refused);
}

}  // namespace

std::string mission_subtitle(const Mission& m, std::uint64_t unlocked) {
  if (m.index < unlocked) return fmt::format("{} - completed", m.label);
  if (m.index == unlocked) return m.label;
  return "Locked";
}

MenuAction campaign_page(Page& p) {
  const float s = p.s;
  MenuState& menu = p.menu;
  const CampaignFiles& read = files_of(menu, p.time);
  const std::vector<Mission>& missions = missions_for(menu.campaign, read.progress.progress);
  // A win that waits to be stored has unlocked its next mission all the same.
  const std::uint64_t u = std::max(read.unlock.unlocked, menu.waiting.unlocked);

  const std::uint64_t last = missions.empty() ? 0 : missions.size() - 1;
  const std::uint64_t current = campaign::act_of_mission(std::min(last, u)).number;
  const bool selected = menu.campaign_mission && *menu.campaign_mission < missions.size();
  const std::uint64_t shown = menu.campaign_act.value_or(
      selected ? campaign::act_of_mission(*menu.campaign_mission).number : current);

  for (std::uint64_t n = 1; n <= campaign::kActs.size(); ++n) {
    const frame::Rect r{80 * s + static_cast<float>(n - 1) * 128 * s, 198 * s, 120 * s, 36 * s};
    const Mission* first = first_of_act(missions, n);
    if (first != nullptr && first->index > u) {
      ui::draw_chamfered_panel(p.ui, r.x, r.y, r.w, r.h, 5 * s, palette::kPanelFill,
                               palette::kOutline);
      ui::draw_text_centered(p.ui, r.x + 60 * s, 207 * s, 15 * s, palette::kDim,
                             fmt::format("Act {} (locked)", n), 0);
    } else if (frame::menu_small_button(p.ui, p.input, r, fmt::format("Act {}", n), s,
                                        n == shown)) {
      menu.campaign_act = n;
    }
  }

  const Mission* first = first_of_act(missions, shown);
  const campaign::Act& act = campaign::act_of_mission(first ? first->index : 0);
  frame::draw_backed_text(p.ui, 80 * s, 248 * s, 26 * s, palette::kAccent,
                          fmt::format("ACT {} - {}", act.number, upper_ascii(act.title)), 1);

  float last_y = 292 * s;
  std::size_t k = 0;
  for (const Mission& m : missions) {
    if (campaign::act_of_mission(m.index).number != shown) continue;
    const float x = 80 * s + static_cast<float>(k / 5) * 540 * s;
    last_y = 292 * s + static_cast<float>(k % 5) * 70 * s;
    ++k;
    if (frame::menu_button(p.ui, p.input, {x, last_y, 520 * s, 62 * s}, m.title,
                           mission_subtitle(m, u), s, m.index <= u)) {
      return action::ChooseMission{m.index};
    }
  }

  const float y_info = std::max(last_y, 572 * s) + 70 * s;
  frame::draw_backed_wrapped_text(p.ui, 80 * s, y_info + 6 * s, 560 * s, 14 * s, palette::kDim,
                                  tagline(shown));
  if (frame::menu_small_button(p.ui, p.input, {80 * s, y_info + 50 * s, 160 * s, 40 * s}, "Back", s,
                               false)) {
    menu.screen = MenuScreen::Main;
  }

  const rpg::Progress& progress = read.progress.progress;
  frame::draw_backed_text(p.ui, 80 * s, y_info + 104 * s, 16 * s, palette::kAccent, "Difficulty");
  // A stored level above Hard plays as Hard, so it shows as Hard. A record the game may not read
  // has no level anybody knows: the new record's Easy is not the player's, and any choice is a
  // change to try to save.
  const bool known = !read.progress.reading.failed();
  std::optional<std::size_t> level;
  if (known) {
    level = static_cast<std::size_t>(&rpg::difficulty(progress) - rpg::kDifficulties.data());
  }
  std::optional<std::size_t> clicked;
  std::string under_row = known ? std::string{} : std::string(kDifficultyNotKnown);
  for (std::size_t d = 0; d < rpg::kDifficulties.size(); ++d) {
    const rpg::Difficulty& choice = rpg::kDifficulties[d];
    const frame::Rect r{190 * s + static_cast<float>(d) * 116 * s, y_info + 96 * s, 108 * s,
                        36 * s};
    if (frame::menu_small_button(p.ui, p.input, r, choice.name, s, d == level) && d != level &&
        !clicked) {
      clicked = d;
    }
    if (r.contains(p.input.mouse[0], p.input.mouse[1])) {
      under_row = fmt::format("{}: enemy fleets at {}% of full strength.", choice.name,
                              choice.percent);
    }
  }
  if (!under_row.empty()) {
    frame::draw_backed_text(p.ui, 190 * s, y_info + 138 * s, 14 * s, palette::kDim, under_row);
  }

  // Beside the Renown balance and the difficulty, which a lost file would have reset; what the
  // page read, so a damaged value is named before any save, and what waits to be saved.
  const float notice_x = 680 * s;
  const float notice_w = std::min(560 * s, p.width - notice_x - 40 * s);
  campaign::FileNotices notices = campaign::file_notices(menu.root, readings_of(read, menu.root));
  const std::vector<std::string>& waiting = menu.waiting.campaign_notes;
  notices.trouble.insert(notices.trouble.end(), waiting.begin(), waiting.end());
  if (read.refused) notices.trouble.push_back(read.refused->note);
  const float box = campaign::draw_file_notices(p.ui, notice_x, y_info, notice_w, s, notices);
  campaign::draw_notice_box(p.ui, notice_x, y_info + box, notice_w, s, menu.waiting.saved,
                            campaign::kSavedTitle, palette::kSuccess);

  // A record the game may not read holds a balance nobody knows: not the new record's 0.
  const std::uint64_t renown = std::uint64_t{progress.renown} + menu.waiting.renown;
  const std::string shop_label =
      read.progress.reading.failed()
          ? std::string("Requisition (Renown unknown)")
          : fmt::format("Requisition ({} Renown)", std::min<std::uint64_t>(renown, UINT32_MAX));
  const bool open_shop = frame::menu_small_button(
      p.ui, p.input, {260 * s, y_info + 50 * s, 340 * s, 40 * s}, shop_label, s, false);
  // Saved after the page is drawn from what it read: the next frame shows what the save left.
  if (clicked) choose_difficulty(menu, *clicked, p.time);
  if (open_shop) return action::OpenRequisition{};
  return action::None{};
}

}  // namespace qv::menu
