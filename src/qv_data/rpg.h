// Campaign progression: the player's record between missions, its requisition.cfg text, purchases
// and scores.
//
// The record lives as text between screens: each screen reads the file, changes the record and
// writes it back whole. The text is player-editable: it is read leniently, a damaged value
// costing only itself, and a file that did not read cleanly is kept aside whole before a save
// replaces it. Every counter that grows from it saturates instead of wrapping. Nothing here
// touches a World; a mission's world receives only the `Loadout` and the enemy strength.
//
// Where the operations live:
//   rpg.cpp        tables, toggles, choices, purchases, loadout, results and scores
//   rpg_text.cpp   save_progress and load_progress (the requisition.cfg text form)
//   rpg_file.cpp   reading and atomically replacing the file
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_base/set_aside.h"
#include "qv_sim/defs.h"
#include "qv_sim/world.h"

namespace qv::rpg {

// The campaign progression's file, in the working directory or the folder a caller names.
inline const std::filesystem::path kProgressFile = "requisition.cfg";

inline constexpr std::size_t kUpgradeLines = 6;  // ResearchKind 0..5; Boarding is never sold
inline constexpr std::size_t kPowerSlots = 4;    // slot i is PowerKind i
inline constexpr std::size_t kSquadCount = 5;    // rows of kSquads
inline constexpr std::uint8_t kMaxRank = 3;      // of an upgrade line and of a power slot
inline constexpr std::uint8_t kMaxLevel = 2;     // Hard

// Price of the next rank, indexed by the current one. The second power level is the cheapest on
// purpose: it makes committing to a power you already own attractive.
inline constexpr std::array<std::uint32_t, kMaxRank> kUpgradePrice = {150, 300, 500};
inline constexpr std::array<std::uint32_t, kMaxRank> kPowerPrice = {250, 200, 300};

// The story choice that hands "Water Detail" over for free (value 0); refunds keep that gift.
inline constexpr std::uint8_t kWaterDetailChoice = 12;
inline constexpr std::size_t kWaterDetailSquad = 3;

// One veteran squadron the requisition screen offers.
struct Squad {
  std::string_view name;
  std::string_view description;
  std::uint64_t count;    // ships granted
  UnitCategory category;  // the player's faction definition of it is spawned
  std::uint16_t kills;    // starting kill count of every ship: 6 is rank 2, 3 is rank 1
  std::uint32_t price;    // Renown
};

inline constexpr std::array<Squad, kSquadCount> kSquads = {{
    {"Kestrel Flight", "Four veteran corvettes (rank 2). Mara's old flight, still flying her way.",
     4, UnitCategory::Light, 6, 200},
    {"Lantern Pack", "Three veteran missile frigates (rank 2).", 3, UnitCategory::Line, 6, 280},
    {"Iron Pair", "Two veteran battleships (rank 1).", 2, UnitCategory::Heavy, 3, 400},
    {"Water Detail", "Two supply tenders that start with your fleet.", 2, UnitCategory::Supply, 0,
     160},
    {"Wright Corps", "Two extra builders on day one: a faster base.", 2, UnitCategory::Builder, 0,
     180},
}};

struct Difficulty {
  std::string_view name;
  std::uint32_t percent;  // enemy strength handed to World::from_mission
};

inline constexpr std::array<Difficulty, kMaxLevel + 1> kDifficulties = {{
    {"Easy", 55},
    {"Normal", 80},
    {"Hard", 100},
}};

// The campaign record. A value-initialised Progress is the record of a new campaign; the field
// names are the keys of the text form.
struct Progress {
  std::uint32_t renown = 0;  // available to spend
  std::uint32_t spent = 0;   // spent since the last refund, which gives it back
  std::array<std::uint8_t, kUpgradeLines> upgrades{};                // rank 0..3 per research line
  std::vector<bool> squads = std::vector<bool>(kSquadCount, false);  // recruited, by table row
  std::vector<bool> squads_on = std::vector<bool>(kSquadCount, false);  // taken along next mission
  std::array<std::uint8_t, kPowerSlots> powers{};  // level 0..3, 0 = not bought
  std::array<bool, kPowerSlots> powers_on{};       // equipped
  std::vector<std::uint32_t> best;  // best score per mission index; missing entries are 0
  // Branch choices as (key, value), in recording order. set_choice keeps keys unique; a file may
  // still repeat one, and then the first entry is the one that counts.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> choices;
  std::uint8_t level = 0;  // difficulty; above 2 reads as 2

  bool operator==(const Progress&) const = default;
};

// What a mission's world receives (World::apply_loadout for the campaign player).
struct Loadout {
  std::array<std::uint8_t, kResearchKinds> tech{};  // starting research level per ResearchKind
  std::vector<std::pair<std::uint8_t, std::uint8_t>> powers;  // (PowerKind, level 0..2)
  std::vector<LoadoutSquad> squads;
};

// A won mission's score; the requisition screen shows the first five terms.
struct MissionScore {
  std::uint32_t base = 0;
  std::uint32_t objectives = 0;
  std::uint32_t speed = 0;
  std::uint32_t losses = 0;
  std::uint32_t catch_up = 0;
  std::uint32_t gained = 0;  // Renown earned: the improvement over the previous best
  std::uint32_t total = 0;
  // The mission's best before this run, which is what a replay is paid against. Kept with the
  // score because total - gained gives it only when something was paid.
  std::uint32_t previous = 0;

  bool operator==(const MissionScore&) const = default;
};

// --- text form ------------------------------------------------------------------------------

// Ten "key=value" lines, each ended by '\n'.
std::string save_progress(const Progress& p);
// Never fails: unknown keys, malformed numbers and list items fall back to the new record's
// values, and the fixed-length lists always come out at their length.
Progress load_progress(std::string_view text);

// load_progress, and whether the text read cleanly: it does not when a line of one of the
// record's keys has a value that does not read (a number that is not one, or does not fit, read
// as 0; a list item that is not a number or a "key:value" pair, dropped; a flag other than 0 or
// 1, read as false), or when a text that is not blank has no line of the record at all. Ranks and
// the level above their maximum read as the maximum and count as clean.
struct ParsedProgress {
  Progress progress;
  // Empty when the text read cleanly. Else, in the player's words: with `rest_counts`, the
  // damaged lines and what they read as ("a damaged "renown" line (read as 0 Renown)"); without,
  // why nothing of it counts ("it is not a campaign record").
  std::string problem;
  bool rest_counts = true;
};
ParsedProgress parse_progress(std::string_view text);

// What requisition.cfg holds, read leniently, and how the reading went; a missing file is a new
// campaign, and so is one that is no record at all (not ours to read, not a regular file, far
// larger than any progression) or one the system failed to read. Reading never moves or writes
// anything.
struct ProgressFile {
  Progress progress;
  // Not clean: something there did not read as written. The file is then the player's to keep,
  // and the next write sets it aside first; after a failed reading nothing is written at all.
  files::Reading reading;
  bool present = false;  // something was at the path
};
ProgressFile read_progress_file(const std::filesystem::path& path);
// Writes `record.progress` in place of the file `record` was read from: a fresh temporary file
// beside path, moved over path, so neither a crash nor a full disk leaves half a record behind.
// Nothing is written from a failed reading, nor over a file that reads cleanly now when the
// reading did not (it changed since, and holds what the record never saw). The file there is
// looked at first, as it is now: one that does not read cleanly is kept aside as the new record
// replaces it (files::write_replacing), never written over, and stays where it was when the
// write fails. Success when written; the record's reading is then clean, since the file holds
// the record. Otherwise nothing was written, and the result says why: the system's reason for a
// write that failed, or in the player's words why none was made ("requisition.cfg could not be
// read (Permission denied)").
files::WriteResult write_progress_file(const std::filesystem::path& path, ProgressFile& record);
// The same for a record read from the file a moment ago, in the same try (read, then what waits
// applied to it): the file is taken as that reading found it and is not read again.
files::WriteResult write_progress_file_as_read(const std::filesystem::path& path,
                                               ProgressFile& record);

// --- reading the record ---------------------------------------------------------------------

const Difficulty& difficulty(const Progress& p);
std::uint32_t difficulty_percent(const Progress& p);
// Bought and equipped powers, recruited squadrons taken along; a flag alone grants nothing.
Loadout loadout(const Progress& p);
// The value of the first entry with that key.
std::optional<std::uint8_t> choice(const Progress& p, std::uint8_t key);

// --- changing the record --------------------------------------------------------------------
// Slots and indices out of range change nothing and return false.

// Undoes every purchase and returns the spent Renown; a story-granted squadron stays.
void refund_all(Progress& p);
// Equips or unequips a bought power. n, the number of missions unlocked, sets how many may be
// equipped at once. Returns whether the flag changed.
bool toggle_power(Progress& p, std::size_t slot, std::uint64_t n);
// The same for recruited squadrons.
bool toggle_squad(Progress& p, std::size_t index, std::uint64_t n);
// Records or replaces a choice in place; true when the key is new (the caller grants one-time
// rewards only then).
bool set_choice(Progress& p, std::uint8_t key, std::uint8_t value);
// Keeps the best total per mission and adds the Renown gained.
void record_result(Progress& p, std::size_t mission, const MissionScore& score);

// The three purchases; each returns whether it was made (affordable and not at its maximum).
bool buy_upgrade(Progress& p, std::size_t line);
bool recruit_squad(Progress& p, std::size_t index);
bool improve_power(Progress& p, std::size_t slot);

// --- scoring --------------------------------------------------------------------------------

// A won campaign mission on its way into the record: what its score is made of, and the score
// once it has been taken against a reading of the record. It is taken once only: a win that
// waits for its save (the file could not be read or written) pays what it paid the first time,
// however many times the save is tried again.
struct MissionWin {
  std::uint64_t mission = 0;
  std::uint32_t bonus = 0;    // optional objectives done
  std::uint64_t elapsed = 0;  // whole seconds of game time
  float lost = 0.0f;          // the summed costs of the player's destroyed units
  float destroyed = 0.0f;     // and of the enemy's
  std::optional<MissionScore> score;

  bool operator==(const MissionWin&) const = default;
};

// A mission's par time grows with its place in the campaign.
std::uint64_t par_seconds(std::uint64_t mission);

// Scores the win against `p` unless it has been scored already, then records that score into
// `p` (record_result). Applied to each fresh reading of the file until one is written: the record
// then holds the win once.
const MissionScore& record_win(Progress& p, MissionWin& win);

// Scores a won mission. elapsed and par are whole seconds; lost and destroyed are the summed ore,
// gas and crew costs of the player's and the enemy's destroyed units; previous is the mission's
// best so far; earned is renown + spent of the stored record (it decides the catch-up bonus).
MissionScore mission_score(std::uint64_t mission, std::uint32_t bonus, std::uint64_t elapsed,
                           std::uint64_t par, float lost, float destroyed, std::uint32_t previous,
                           std::uint32_t earned);

}  // namespace qv::rpg
