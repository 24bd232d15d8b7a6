// Saved games and replays: the GameRecord, its .qvr byte form, the save slots and the replay list.
//
// The world is deterministic, so a saved game and a replay are one and the same record: how the
// match was set up plus every non-empty command list with the tick it was applied at. Loading
// re-runs the world from the setup.
//
// File layout (all integers little-endian; a string is a u16 byte count and that many bytes of
// UTF-8, at most kMaxTextBytes):
//   u32 magic 0x51565232 ("2RVQ" on disk), string label, u8 setup kind (0 campaign, any other
//   value skirmish), then
//     campaign: u16 mission, string requisition (the campaign progression text)
//     skirmish: u8 faction, u8 n, n x (u8 faction, u8 level), u8 m, m x (u8 faction, u8 level),
//               u16 systems, u64 seed
//   u64 ticks, u32 entry count, then per entry: u64 tick, u16 command count, the commands in
//   the lockstep protocol's wire form (qv_net/codec.h). Trailing bytes are ignored.
// Every part of this layout is stable: old saves and replays must keep loading. Changing a field
// means a new magic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"
#include "qv_sim/command.h"
#include "qv_sim/defs.h"

namespace qv {

// The commands one tick applied, in application order. `tick` is the world's tick counter before
// that tick ran. A recorded log never holds an empty list.
struct TickCommands {
  std::uint64_t tick = 0;
  std::vector<Command> commands;

  friend bool operator==(const TickCommands&, const TickCommands&) = default;
};

struct CampaignSetup {
  std::uint16_t mission = 0;  // index into the campaign's mission list
  std::string requisition;    // the progression as it stood when the mission began (text form)

  friend bool operator==(const CampaignSetup&, const CampaignSetup&) = default;
};

// A computer seat: (faction, level 0..4).
using SeatChoice = std::pair<std::uint8_t, std::uint8_t>;

struct SkirmishSetup {
  std::vector<SeatChoice> opponents;
  std::vector<SeatChoice> ally_seats;
  std::uint64_t seed = 0;
  std::uint16_t systems = 0;
  std::uint8_t faction = 0;  // the local player's

  friend bool operator==(const SkirmishSetup&, const SkirmishSetup&) = default;
};

using GameSetup = std::variant<CampaignSetup, SkirmishSetup>;

struct GameRecord {
  std::string label;              // shown in the load and replay lists
  std::vector<TickCommands> log;  // strictly increasing ticks
  GameSetup setup;
  std::uint64_t ticks = 0;  // the world's tick counter when the record was written

  friend bool operator==(const GameRecord&, const GameRecord&) = default;
};

namespace record {

inline constexpr std::uint32_t kMagic = 0x51565232;
inline constexpr std::size_t kMaxTextBytes = 1000;  // longer texts are cut, at a character boundary
inline constexpr std::size_t kSaveSlots = 3;        // saves/save0..2
inline constexpr std::size_t kReplays = 6;          // replays/replay0..5, replay0 the newest
// A level stored as this or more reads as Normal.
inline constexpr std::uint8_t kLevelCount = 5;
inline constexpr std::uint8_t kNormalLevel = 1;

// Damage checks on a decoded record. Loading fast-forwards the world through every recorded tick,
// so the tick count decides how long the game is busy before the player sees anything: a flipped
// high bit must not turn a save into weeks of simulation. A long stretch without orders is no
// sign of damage (a player may leave a match running), so only the whole match is bounded: a day
// of game time, far beyond any match anyone plays. The log's ticks must lie within it too (one
// damaged entry at tick 2^60 would still be "in order").
inline constexpr std::uint64_t kMaxTicks = 24 * 3600 * kTicksPerSecond;
// A file larger than this is not read at all: a day-long match with an order list every other
// tick, each naming a dozen units, stays below it.
inline constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// The record's bytes. Texts are cut to kMaxTextBytes at a UTF-8 character boundary, and every
// count is kept within its field: at most 255 seats of each side, 65535 commands per entry and
// 2^32 - 1 entries (what lies beyond is left out). Commands naming more units than any decoder
// accepts are left out too, so that a saved game always loads.
std::vector<std::uint8_t> encode(const GameRecord& record);

// The record, or none for a wrong magic, data that ends early, a command the protocol reader
// rejects, or a record no game could have written: a faction outside the faction table, more
// than 8 players, more star systems than the map generator makes, log ticks out of order or not
// before `ticks`, or `ticks` beyond kMaxTicks.
// Levels of kLevelCount or more read as kNormalLevel; invalid UTF-8 in texts becomes U+FFFD.
std::optional<GameRecord> decode(std::span<const std::uint8_t> bytes);

// `text` cut to at most `max_bytes` without splitting a UTF-8 character.
std::string_view cut_text(std::string_view text, std::size_t max_bytes);

// The menu line: "<label>  (mm:ss)" of game time; minutes may run past two digits.
std::string list_label(const GameRecord& record);

// Everything before the log at its longest: magic, label, setup and counts, with every text as
// long as a reader takes (a u16 length), not merely as long as the writer makes them.
inline constexpr std::size_t kMaxHeaderBytes = 4 + (2 + 65535) + 1 + (2 + 2 + 65535) + 8 + 4;
// The same line from the first bytes of a file (`head`, the whole file when shorter than the
// header) and the whole file's size, without reading the log: none when those bytes are not the
// start of a record decode could accept, or the file is too short for the log they announce.
std::optional<std::string> list_label(std::span<const std::uint8_t> head, std::uint64_t file_size);

// Writes `bytes` to <root>/<dir>/<name>.qvr, where dir is "replays" for names starting with
// "replay" and "saves" otherwise (created when missing). The bytes go to a temporary file of
// their own first, which is then renamed over the target, so the target is either the old file
// or the new one, never half of each. Only a regular file (or nothing) at the target is
// replaced: a folder, FIFO or device there is left alone and the write fails. A failure says
// why; the old file is then as it was.
// `root` defaults to the working directory.
files::WriteResult write_file(std::string_view name, std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& root = {});

// Where save slot `slot` and replay `n` live under `root`.
std::filesystem::path save_path(std::size_t slot, const std::filesystem::path& root = {});
std::filesystem::path replay_path(std::size_t n, const std::filesystem::path& root = {});

// What is wrong with a file that reads but is no record the game can load, in the player's
// words (the lists say "Damaged").
inline constexpr std::string_view kDamaged = "it is damaged";

// A save's write, and where the file the slot held is kept when it was kept aside (by the save,
// or by a failed one that could not put it back).
struct SavedToSlot : files::WriteResult {
  std::filesystem::path kept;
};

// Save slot 0..kSaveSlots-1; any other slot stores nothing and loads none. The slot is read
// whole first: a file there that does not load, or that the game may not read, may be the
// player's only copy of a game, so it is kept aside under the first free ".unusable" name
// (files::write_keeping_aside) as the new save takes its place, never written over. A folder,
// FIFO or device in the slot's place is not the game's to move: nothing is written.
SavedToSlot store_save(const GameRecord& record, std::size_t slot,
                       const std::filesystem::path& root = {});
std::optional<GameRecord> load_save(std::size_t slot, const std::filesystem::path& root = {});

// Stores the record as replay0 after moving the replays below the first free slot up by one
// (with all six slots taken, the old replay5 is dropped). The new replay is written before
// anything moves: when it cannot be written (a failure), the replay list stays as it was. When a
// move fails (a failure that names the replay that would not move), nothing more moves and the
// new replay is not stored: no stored replay is lost or moved over another, though some may
// have moved up already, leaving a gap that the next try fills. The caller keeps the record to
// try again.
files::WriteResult store_replay(const GameRecord& record, const std::filesystem::path& root = {});
// Replay 0..kReplays-1, 0 the newest.
std::optional<GameRecord> load_replay(std::size_t n, const std::filesystem::path& root = {});

// A load of a slot or replay: the record, or none, and how the reading went (clean with no
// record: nothing is there).
struct Loaded {
  std::optional<GameRecord> record;
  files::Reading reading;
};
Loaded read_save(std::size_t slot, const std::filesystem::path& root = {});
Loaded read_replay(std::size_t n, const std::filesystem::path& root = {});

// What the load and replay lists show of the file at `path`, read from its first bytes only so
// that a long replay costs no more than a short one. The reading is clean for a record (with its
// list line) and for nothing there; unusable for a file that is there but no record the game
// could load (not a regular file, far too large, or a start that does not read as a record's:
// kDamaged); failed for one the system would not let the game read, with the system's reason.
struct Listing {
  std::optional<std::string> label;
  files::Reading reading;
  bool no_file = false;  // a folder, FIFO or device: store_save puts nothing in its place
  // Where the file a save slot held lies now, while nothing is at the slot's own name and a save
  // of this run kept that file aside (list_save): above all a save whose new file could not take
  // the slot's place and whose move back failed too. Empty otherwise.
  std::filesystem::path kept{};
};
Listing list_file(const std::filesystem::path& path);
// The same for save slot `slot`, with `kept` set when nothing is at the slot's name and this
// run's saves moved the file it held to a name that still holds something.
Listing list_save(std::size_t slot, const std::filesystem::path& root = {});
// What every list of saves or replays says of an entry: its list line, "Empty", "Damaged" for a
// file that reads but is no record, or "Cannot be read (Permission denied)" with the system's
// reason for one the game could not read, which may well be intact. An empty slot whose file a
// save left aside says where it lies, in kept_text's words: "Empty. The file it held is kept as
// save0.qvr.unusable".
std::string listing_text(const Listing& listing);
// Where the file an empty slot held lies, as a sentence with its file's name ("The file it held is
// kept as save0.qvr.unusable"), the words of the hint of the save that left it there; empty when
// the listing has no kept file.
std::string kept_text(const Listing& listing);

}  // namespace record
}  // namespace qv
