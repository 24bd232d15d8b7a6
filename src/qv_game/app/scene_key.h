// The screenshot tool's scene keys: which scene a key names and the number that may follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::app::scene {

// In the order keys are matched: the first rule a key meets decides.
enum class Kind : std::uint8_t {
  Menu,        // "menu"
  Codex,       // "codex"
  Fight,       // "fight"
  Lobby,       // "lobby"
  Mission,     // "mission"
  Hangar,      // "hangar" N
  Stations,    // "stations" N
  Ring,        // "ring" N
  Fog,         // "fog..."
  Pause,       // "pause", "pausesave"
  LoadPage,    // "loadpage"
  ReplayPage,  // "replaypage"
  Replay,      // "replay"
  Play,        // "play" N
  EnemyBase,   // "enemybase" N
  Briefing,    // "briefing" N
  Setup,       // "setup"
  Campaign,    // "campaign" N
  Kesh,        // "kesh", "keshwing"
  Battle,      // anything else: the default battle
};

struct Scene {
  Kind kind = Kind::Battle;
  // The key's number where the scene takes one; none when it is missing or invalid (the scene
  // then uses faction or mission 0, or for "campaign" no selected mission). A mission number
  // past the campaign is valid: such a mission cannot start, and the scene stays on the menu.
  std::optional<std::uint64_t> n;
};

// The scene a key names. Faction scenes take 0-6, a number beyond them counts as invalid;
// mission scenes take any 64-bit number.
Scene classify(std::string_view key);

// The number after `prefix`: digits with an optional leading "+", at most `max`. With `repeated`
// the prefix is stripped as often as it repeats ("ringring2" reads 2).
std::optional<std::uint64_t> key_number(std::string_view key, std::string_view prefix,
                                        bool repeated, std::uint64_t max);

// "cursor" N, any 32-bit N.
std::optional<std::uint32_t> cursor_number(std::string_view key);
// "req" N: the requisition tab, 0-2.
std::optional<std::uint8_t> requisition_tab(std::string_view key);
// "faces" N: the first painted-art index of the page, 6N saturated.
std::optional<std::uint64_t> faces_first(std::string_view key);

// Keys whose match is seen under fog of war.
bool wants_fog(std::string_view key);

}  // namespace qv::app::scene
