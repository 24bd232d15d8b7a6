// The end of a match: replay storage and the campaign's rewards.
#include "qv_game/app/match_end.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "qv_game/campaign/requisition.h"
#include "qv_game/menu/campaign_progress.h"
#include "qv_game/session/record.h"

namespace qv::app {
namespace {

// A mission's par time grows with its place in the campaign.
std::uint64_t par_seconds(std::uint64_t mission) { return 900 + 60 * mission; }

// Renown earned over the campaign; a hand-edited file must not wrap it round.
std::uint32_t earned(const rpg::Progress& p) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{p.renown} + p.spent, UINT32_MAX));
}

}  // namespace

std::uint32_t optional_objectives_done(const World& world) {
  if (!world.mission) return 0;
  std::uint32_t n = 0;
  for (const Objective& o : world.mission->objectives) n += !o.required && o.done;
  return n;
}

void finish_match(Session& s, std::optional<std::uint64_t> mission,
                  const std::filesystem::path& root) {
  const bool won = s.outcome == kOutcomeVictory;
  if (std::optional<GameRecord> kept = s.take_recording()) {
    GameRecord record = std::move(*kept);
    record.label = fmt::format("{} - {}", record.label, won ? "Victory" : "Defeat");
    record.ticks = s.world.tick;
    record::store_replay(record, root);
  }
  if (!mission || !won) return;
  menu::raise_campaign_progress(*mission + 1, root / menu::kCampaignFile);
  if (s.mission_result) return;
  const std::filesystem::path file = root / requisition::kProgressFile;
  rpg::ProgressFile record = requisition::read_requisition(file);
  // A reading the system failed is not the player's record: scored against it the win would pay
  // as a first one, and saving it would wipe the rest. This runs every frame of the end, so the
  // win is scored and saved by the first frame that reads the file.
  if (record.reading.failed()) return;
  rpg::Progress& progress = record.progress;
  const std::uint32_t previous = *mission < progress.best.size() ? progress.best[*mission] : 0;
  const rpg::MissionScore score = rpg::mission_score(
      *mission, optional_objectives_done(s.world), s.world.tick / kTicksPerSecond,
      par_seconds(*mission), s.value_lost, s.value_destroyed, previous,
      earned(progress));
  rpg::record_result(progress, static_cast<std::size_t>(*mission), score);
  requisition::save_requisition(record, file);
  s.keep_mission_result(score);
}

}  // namespace qv::app
