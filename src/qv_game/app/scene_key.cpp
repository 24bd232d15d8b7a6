// The screenshot tool's scene keys.
#include "qv_game/app/scene_key.h"

#include <limits>

#include "qv_math/parse_number.h"

namespace qv::app::scene {
namespace {

constexpr std::uint64_t kLastFaction = 6;
constexpr std::uint64_t kAnyNumber = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::optional<std::uint64_t> key_number(std::string_view key, std::string_view prefix,
                                        bool repeated, std::uint64_t max) {
  // An empty prefix is refused because every key starts with it and removing it shortens nothing:
  // the loop for repeated prefixes would never end.
  if (!key.starts_with(prefix) || prefix.empty()) return std::nullopt;
  key.remove_prefix(prefix.size());
  while (repeated && key.starts_with(prefix)) key.remove_prefix(prefix.size());
  return parse_uint(key, max);
}

// Whole-word rules need the exact key, so "menu2" falls through to Battle. Prefix rules settle the
// kind before the number is read: "hangar9" is still Hangar, but without a number, since 9 is
// above 6.
Scene classify(std::string_view key) {
  auto numbered = [&](Kind kind, std::string_view prefix, std::uint64_t max) {
    return Scene{kind, key_number(key, prefix, true, max)};
  };
  if (key == "menu") return Scene{Kind::Menu, std::nullopt};
  if (key == "codex") return Scene{Kind::Codex, std::nullopt};
  if (key == "fight") return Scene{Kind::Fight, std::nullopt};
  if (key == "lobby") return Scene{Kind::Lobby, std::nullopt};
  if (key == "mission") return Scene{Kind::Mission, std::nullopt};
  if (key.starts_with("hangar")) return numbered(Kind::Hangar, "hangar", kLastFaction);
  if (key.starts_with("stations")) return numbered(Kind::Stations, "stations", kLastFaction);
  if (key.starts_with("ring")) return numbered(Kind::Ring, "ring", kLastFaction);
  if (key.starts_with("fog")) return Scene{Kind::Fog, std::nullopt};
  if (key == "pause" || key == "pausesave") return Scene{Kind::Pause, std::nullopt};
  if (key == "loadpage") return Scene{Kind::LoadPage, std::nullopt};
  if (key == "replaypage") return Scene{Kind::ReplayPage, std::nullopt};
  if (key == "replay") return Scene{Kind::Replay, std::nullopt};
  if (key.starts_with("play")) return numbered(Kind::Play, "play", kAnyNumber);
  if (key.starts_with("enemybase")) return numbered(Kind::EnemyBase, "enemybase", kAnyNumber);
  if (key.starts_with("briefing")) return numbered(Kind::Briefing, "briefing", kAnyNumber);
  if (key == "setup") return Scene{Kind::Setup, std::nullopt};
  if (key.starts_with("campaign")) return numbered(Kind::Campaign, "campaign", kAnyNumber);
  if (key == "kesh" || key == "keshwing") return Scene{Kind::Kesh, std::nullopt};
  // Keys such as "cursor5", "req1" and "faces2" end here too; their numbers are read by the
  // separate functions below.
  return Scene{Kind::Battle, std::nullopt};
}

std::optional<std::uint32_t> cursor_number(std::string_view key) {
  const auto n = key_number(key, "cursor", false, std::numeric_limits<std::uint32_t>::max());
  if (!n) return std::nullopt;
  // The limit passed to key_number makes this narrowing lossless.
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint8_t> requisition_tab(std::string_view key) {
  const auto n = key_number(key, "req", false, 2);
  if (!n) return std::nullopt;
  return static_cast<std::uint8_t>(*n);
}

std::optional<std::uint64_t> faces_first(std::string_view key) {
  const auto n = key_number(key, "faces", false, std::numeric_limits<std::uint64_t>::max());
  if (!n) return std::nullopt;
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  // Tested by division, because the product itself could wrap round: "faces3" gives 18, and an N
  // above kTop / 6 gives kTop.
  return *n > kTop / 6 ? kTop : *n * 6;
}

// Looks at the key's text and not at its Kind, so a key with a bad number still counts, as "playx"
// does. "enemybase2" does not pass, since "base" must be the whole key, nor does "replay", which
// only ends in "play".
bool wants_fog(std::string_view key) {
  return key.starts_with("fog") || key.starts_with("play") || key.starts_with("cursor") ||
         key.starts_with("ring") || key == "base";
}

}  // namespace qv::app::scene
