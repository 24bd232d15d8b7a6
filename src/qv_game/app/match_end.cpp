// The end of a match: replay storage and the campaign's rewards, and what waits to be stored.
#include "qv_game/app/match_end.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>

#include "qv_game/campaign/briefing.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/counted.h"
#include "qv_game/menu/campaign_progress.h"

namespace qv::app {
namespace {

// "a", "a and b", "a, b and c"; empty for no items.
std::string listed(std::vector<std::string> items) {
  if (items.empty()) return {};
  std::string last = std::move(items.back());
  items.pop_back();
  return items.empty() ? last : fmt::format("{} and {}", fmt::join(items, ", "), last);
}

// "mission 3", "missions 3 and 5", for the notes.
std::string missions_of(const std::vector<Unstored::Win>& wins) {
  std::vector<std::string> names;
  for (const Unstored::Win& w : wins) names.push_back(std::to_string(w.win.mission + 1));
  const char* noun = names.size() == 1 ? "mission " : "missions ";
  return noun + listed(std::move(names));
}

// The choices and the wins, in one write of requisition.cfg read afresh (once: the write takes
// the file as this reading found it): each is applied to the reading as it is now (a win scored
// against it when it has no score yet), so a failed write leaves nothing half-done and a write
// that works holds each of them once.
void store_progress(Unstored& u, const std::filesystem::path& root,
                    std::vector<std::pair<std::uint64_t, rpg::MissionScore>>& scored) {
  const std::filesystem::path file = root / requisition::kProgressFile;
  rpg::ProgressFile record = requisition::read_requisition(file);
  // A reading the system failed is not the player's record: scored against it the win would pay
  // as a first one, and saving it would wipe the rest. The next try reads again.
  if (record.reading.failed()) {
    u.progress_problem = files::refused_write(file, record.reading).error;
    return;
  }
  u.earlier.go_on_from(record);
  for (const SideChoice& c : u.choices) briefing::apply_side_choice(record.progress, c.mission, c.option);
  for (Unstored::Win& w : u.wins) {
    const bool new_score = !w.win.score;
    const rpg::MissionScore& score = rpg::record_win(record.progress, w.win);
    if (new_score) scored.emplace_back(w.match, score);
  }
  const files::WriteResult written = requisition::save_requisition_as_read(record, file);
  if (!written) {
    u.progress_problem = files::why_not_written(file, written);
    return;
  }
  u.earlier.stored();
  if (!u.progress_problem.empty()) {
    if (!u.wins.empty()) {
      u.stored_late.push_back(fmt::format("Your win of {} is saved", missions_of(u.wins)));
    }
    if (!u.choices.empty()) u.stored_late.emplace_back("Your side choice is saved");
  }
  u.choices.clear();
  u.wins.clear();
  u.progress_problem.clear();
}

void store_unlock(Unstored& u, const std::filesystem::path& root) {
  const std::filesystem::path file = root / menu::kCampaignFile;
  const files::WriteResult raised = menu::raise_campaign_progress(u.unlock, file);
  if (!raised) {
    u.unlock_problem = files::why_not_written(file, raised);
    return;
  }
  if (!u.unlock_problem.empty()) {
    u.stored_late.push_back(fmt::format("Mission {} is unlocked in the file", u.unlock + 1));
  }
  u.unlock = 0;
  u.unlock_problem.clear();
}

// Oldest first, so that the list keeps its order; the first that cannot be stored stops the rest.
void store_replays(Unstored& u, const std::filesystem::path& root) {
  std::size_t stored_now = 0;
  while (!u.replays.empty()) {
    const files::WriteResult stored = record::store_replay(u.replays.front().record, root);
    if (!stored) {
      u.replay_problem = files::why_not_written(record::replay_path(0, root), stored);
      return;
    }
    u.replays.erase(u.replays.begin());
    ++stored_now;
  }
  if (!u.replay_problem.empty()) {
    u.stored_late.push_back(stored_now == 1
                                ? std::string("The waiting replay is stored")
                                : fmt::format("The {} waiting replays are stored", stored_now));
  }
  u.replay_problem.clear();
  u.replay_retry.worked();
}

// The note of the replays that wait; the newest may be of `match`, the run's latest, said as
// "this match" on its end screen and as "your last match" after it.
std::string replays_note(const Unstored& u, std::uint64_t match, bool on_its_end) {
  const std::size_t n = u.replays.size();
  const bool latest = match != 0 && u.replays.back().match == match;
  const std::string_view it = on_its_end ? "this match" : "your last match";
  std::string which;
  if (latest) {
    which = n == 1 ? fmt::format("The replay of {} is", it)
                   : fmt::format("The replays of {} and {} are", it,
                                 counted(n - 1, "earlier match", "earlier matches"));
  } else {
    which = n == 1 ? "The replay of an earlier match is"
                   : fmt::format("The replays of {} earlier matches are", n);
  }
  return fmt::format("{} not stored yet: {}. The game keeps trying.", which, u.replay_problem);
}

}  // namespace

std::uint32_t optional_objectives_done(const World& world) {
  if (!world.mission) return 0;
  std::uint32_t n = 0;
  for (const Objective& o : world.mission->objectives) n += !o.required && o.done;
  return n;
}

std::vector<std::pair<std::uint64_t, rpg::MissionScore>> store_unstored(
    Unstored& u, float clock, const std::filesystem::path& root) {
  std::vector<std::pair<std::uint64_t, rpg::MissionScore>> scored;
  if (!u.replays.empty() && u.replay_retry.due(clock)) {
    u.replay_retry.tried(clock);
    store_replays(u, root);
  }
  const bool progress_waits = !u.progress_held && (!u.wins.empty() || !u.choices.empty());
  if ((u.unlock != 0 || progress_waits) && u.retry.due(clock)) {
    u.retry.tried(clock);
    if (u.unlock != 0) store_unlock(u, root);
    if (progress_waits) store_progress(u, root, scored);
  }
  return scored;
}

void finish_match(Session& s, std::optional<std::uint64_t> mission, Unstored& unstored,
                  std::uint64_t match, float clock, const std::filesystem::path& root) {
  const bool won = s.outcome == kOutcomeVictory;
  if (!s.result_recorded) {
    s.result_recorded = true;
    if (std::optional<GameRecord> kept = s.take_recording()) {
      GameRecord record = std::move(*kept);
      record.label = fmt::format("{} - {}", record.label, won ? "Victory" : "Defeat");
      record.ticks = s.world.tick;
      unstored.replays.push_back({std::move(record), match});
      // Only the newest replays are kept; older ones waiting would fall off the list anyway.
      if (unstored.replays.size() > record::kReplays) unstored.replays.erase(unstored.replays.begin());
    }
    if (mission && won) {
      unstored.unlock = std::max(unstored.unlock, *mission + 1);
      rpg::MissionWin win;
      win.mission = *mission;
      win.bonus = optional_objectives_done(s.world);
      win.elapsed = s.world.tick / kTicksPerSecond;
      win.lost = s.value_lost;
      win.destroyed = s.value_destroyed;
      unstored.wins.push_back({win, match});
    }
    unstored.retry.now();  // the first try is now
    unstored.replay_retry.now();
  }
  for (const auto& [number, score] : store_unstored(unstored, clock, root)) {
    if (number == match) s.keep_mission_result(score);
  }
  // A win scored by an earlier try that could not store it: its score is known all the same.
  for (const Unstored::Win& w : unstored.wins) {
    if (w.match == match && w.win.score && !s.mission_result) s.keep_mission_result(*w.win.score);
  }
  s.file_notes = unstored_notes(unstored, match);
  if (s.neural) {
    if (const std::string brain = s.neural->not_saved(); !brain.empty()) {
      s.file_notes.push_back(fmt::format(
          "What the computer players learned is not saved yet: {}. It is tried again when you "
          "leave the match.",
          brain));
    }
  }
}

std::uint64_t unstored_renown(const Unstored& u) {
  std::uint64_t gained = 0;
  for (const Unstored::Win& w : u.wins) {
    if (w.win.score) gained += w.win.score->gained;
  }
  return gained;
}

std::vector<std::string> unstored_notes(const Unstored& u, std::uint64_t match, bool on_its_end) {
  std::vector<std::string> notes = campaign_notes(u);
  if (!u.replays.empty() && !u.replay_problem.empty()) {
    notes.push_back(replays_note(u, match, on_its_end));
  }
  return notes;
}

std::vector<std::string> campaign_notes(const Unstored& u) {
  std::vector<std::string> notes;
  const std::string why = u.progress_problem.empty() ? "" : ": " + u.progress_problem;
  if (!u.wins.empty()) {
    const std::uint64_t gained = unstored_renown(u);
    const std::string renown =
        gained > 0 ? fmt::format(" (+{} Renown)", gained) : std::string{};
    notes.push_back(fmt::format("Your win of {}{} is not saved yet{}. The game keeps trying; it is "
                                "kept until it is saved.",
                                missions_of(u.wins), renown, why));
  }
  if (!u.choices.empty()) {
    notes.push_back(fmt::format("Your side choice is not saved yet{}. The game keeps trying.", why));
  }
  if (u.purchases) {
    notes.push_back(fmt::format("Your purchases are not saved yet{}. The game keeps trying while "
                                "the requisition screen is open.",
                                why));
  }
  if (u.unlock != 0 && !u.unlock_problem.empty()) {
    notes.push_back(fmt::format("Mission {} is not unlocked in the file yet: {}. The game keeps "
                                "trying.",
                                u.unlock + 1, u.unlock_problem));
  }
  return notes;
}

std::string unstored_at_exit(const Unstored& u) {
  // Said by what it finds, not by Unstored::empty(): the line names every part it lists, and
  // there is no line when it lists none.
  std::vector<std::string> lost;
  bool plural = false;  // "they are lost"
  if (!u.wins.empty()) {
    const std::uint64_t gained = unstored_renown(u);
    lost.push_back(gained > 0 ? fmt::format("the win of {} (+{} Renown)", missions_of(u.wins), gained)
                              : fmt::format("the win of {}", missions_of(u.wins)));
  }
  if (!u.choices.empty()) lost.emplace_back("a side choice");
  if (u.purchases) {
    lost.emplace_back("your purchases");
    plural = true;
  }
  if (u.unlock != 0) lost.push_back(fmt::format("the unlock of mission {}", u.unlock + 1));
  if (!u.replays.empty()) {
    lost.push_back(u.replays.size() == 1 ? std::string("a replay")
                                         : fmt::format("{} replays", u.replays.size()));
    plural |= u.replays.size() > 1;
  }
  if (lost.empty()) return {};
  plural |= lost.size() > 1;
  std::vector<std::string> why;
  for (const std::string* p : {&u.progress_problem, &u.unlock_problem, &u.replay_problem}) {
    if (!p->empty()) why.push_back(*p);
  }
  // The reasons follow the list rather than sit in brackets inside it: each has brackets of its
  // own ("could not be written (No space left on device)").
  return fmt::format("Quorvane ended before it could save {}, so {} lost{}", listed(std::move(lost)),
                     plural ? "they are" : "it is",
                     why.empty() ? std::string{} : fmt::format(": {}", fmt::join(why, "; ")));
}

rpg::Progress known_progress(const Unstored& u, const std::filesystem::path& root) {
  rpg::Progress p = requisition::load_requisition(root / requisition::kProgressFile);
  for (const SideChoice& c : u.choices) briefing::apply_side_choice(p, c.mission, c.option);
  for (const Unstored::Win& w : u.wins) {
    // Only a scored win: scoring one here, against a reading no write follows, could pay a
    // different amount than the write that stores it.
    if (!w.win.score) continue;
    rpg::MissionWin copy = w.win;
    rpg::record_win(p, copy);
  }
  return p;
}

}  // namespace qv::app
