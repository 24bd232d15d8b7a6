// The speaking cast and its lines: the campaign's characters, their voiced-line keys, announcer
// alerts and ship acknowledgements.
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

// ---- The cast -------------------------------------------------------------------------------
// The fourteen speaking characters of the campaign. A name is the key of every lookup and is
// compared byte for byte: no trimming, no case folding.

struct CastMember {
  std::string name;    // display name
  std::string title;   // the line shown under the name on the subtitle panel
  std::string voice;   // "cb:" or "parler:" + a voice name, or speech-model presets joined by ","
  std::string effect;  // voice effect key: vault, radio, alien, chorus, echo, clean or cold
  float speed = 1.0f;  // speaking-rate factor, 1 = normal
  std::uint32_t portrait = 0;                // procedural bust 0..8 when no painted portrait exists
  std::array<float, 3> color{0.6f, 0.8f, 1.0f};  // subtitle accent, red, green, blue
};

// Subtitle accent of a speaker outside the cast.
inline constexpr std::array<float, 3> kStrangerColor = {0.6f, 0.8f, 1.0f};

// The cast in table order. A fresh list on every call.
std::vector<CastMember> cast_table();

// A copy of the member with exactly this name; nothing for anyone else.
std::optional<CastMember> find_cast(std::string_view name);

// The dialogue bust (0..8) that shows a speaker: the cast member's own, else the first of a few
// rank and faction words the name contains; nothing for anyone else.
std::optional<std::uint32_t> bust_for_speaker(std::string_view name);

// ---- Voiced lines ---------------------------------------------------------------------------
// Every line a cast member speaks (in a film, a mission cue or a mission's own script) has a key
// from the speaker and the text; the dialogue clip is "voice/" + key. Nothing is normalised
// before hashing, so a changed comma is a different clip.

struct VoicedLine {
  std::string speaker;  // always a cast member's name in all_voiced_lines
  std::string text;
};

// 16 lower-case hexadecimal digits of 64-bit FNV-1a over the speaker, one "|" byte and the text.
// The voice engine keys its synthesised lines the same way, with "voice|effect" as the speaker.
std::string voice_line_key(std::string_view speaker, std::string_view text);

// Appends (speaker, text) unless the speaker is not in the cast or the pair is already listed.
void add_voiced_line(std::vector<VoicedLine>& lines, std::string_view speaker,
                     std::string_view text);

// Every voiced line of the campaign, each once, in first-occurrence order: the films and cues of
// the default campaign's missions in index order, then every Say of every mission variant.
// Builds the campaign many times over: for the export tool and the clip preloader, not a frame.
std::vector<VoicedLine> all_voiced_lines();

// The delivery a line is rendered with: "determined", "wry", "warm", "menace", "grief",
// "anger", "awe", "urgent", "cold", "fear" or "calm". Known phrases decide first, in a fixed
// order; then a few speakers have a manner of their own; everything else is calm.
std::string_view line_mood(std::string_view speaker, std::string_view text);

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
