// The speaking cast and its lines: announcer alerts and ship acknowledgements.
//
// Everything here is static content in plain text. The voice-line export tool renders it into
// the pre-recorded clips, and at run time the same keys name those clips, so a key spelled here
// is a file name on disk: change one only together with the exported clips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cast {

// ---- Announcer ------------------------------------------------------------------------------
// A voice that reports game events in the manner of the player's faction. Clips are named
// "announcer/" + announcer_clip_key(set, event).

// The event keys; the position of a key is its event index.
inline constexpr std::array<std::string_view, 11> kAnnouncerEvents = {
    "construction_complete", "research_complete", "base_attack", "fleet_attack",
    "harvester_attack",      "platform_lost",     "insufficient", "cp_limit",
    "supplies_low",          "victory",           "defeat",
};

// The index of an event key, compared exactly; an unknown key is construction_complete (0).
std::size_t announcer_event_index(std::string_view event_key);

// The line a voice set speaks for an event. Set keys other than the five faction sets, brood and
// empty keys included, speak the compact lines; unknown events fall back as above.
std::string_view announcer_line(std::string_view set_key, std::string_view event_key);

// "announcer/" + set + "_" + event, copied as given: the keys are not checked, so a clip name
// may belong to a different set than the line announcer_line picks for the same keys.
std::string announcer_clip_key(std::string_view set_key, std::string_view event_key);

// ---- Acknowledgements -----------------------------------------------------------------------
// The short barks a faction's ships speak when selected, ordered or built, and the voice that
// speaks them and the faction's announcer alerts. Clips are named "barks/" + ack_clip_key(...).

// The kinds of bark, in the order the export tool writes them.
inline constexpr std::array<std::string_view, 5> kAckKinds = {"select", "move", "attack", "ready",
                                                              "annoyed"};

struct AckSet {
  std::string faction;  // faction key
  std::string voice;    // speech-model preset names joined by ","; more than one blends them
  std::string effect;   // voice effect key
  std::array<std::string, 3> select;   // the ship is selected
  std::array<std::string, 3> move;     // it is ordered to move
  std::array<std::string, 3> attack;   // it is ordered to attack
  std::array<std::string, 3> ready;    // it has just been built
  std::array<std::string, 3> annoyed;  // the player keeps selecting it
  float speed = 1.0f;                  // speaking-rate factor, 1 = normal
};

// The sets of every faction that speaks, in export order: compact, syndicate, directorate,
// kesh, lattice, synod. A fresh list on every call.
std::vector<AckSet> ack_table();

// A copy of the set whose faction key matches exactly; nothing for brood, which has no voice.
std::optional<AckSet> find_ack_set(std::string_view faction_key);

// faction + "_" + kind + "_" + index in decimal, e.g. compact_select_0. The index is not limited
// to the three lines of a kind.
std::string ack_clip_key(std::string_view faction_key, std::string_view kind, std::uint64_t index);

}  // namespace qv::cast
