// Briefing films and in-mission cues: the campaign's scripted scenes as plain data.
//
// Every mission id has a film (`cinematic`): a roster of preview players, a few staged shots and a
// closing title shot. The films of the first two acts are staged by hand; the later ones are
// written as compact shot outlines (`ShotOutline`) that `shot_from_outline` expands. A cue
// (`cue_lines`) is a short exchange a running mission raises by number through a Cue action.
//
// Everything is built afresh on every call and owned by the caller; nothing is cached. The
// speakers are cast names (qv_data/cast.h): their clips are "voice/" + voice_line_key.
//
// How the briefing plays a film, so that content can be written to match:
// - Positions of groups and blasts are whole metres from a stage origin the briefing picks in the
//   preview world; `move_to` is relative to the same origin. Ships, sensors, depots, turrets,
//   heavy defences and gates stand in a ring around the group's point; orbital platforms take a
//   free orbit slot of a body near it. Each unit is the roster player's faction's unit of the
//   group's category.
// - A shot lasts at least `duration` seconds, longer when its lines need it. Lines start 0.6 s in,
//   0.4 s apart, each as long as its clip or an estimate from its word count.
// - The camera eases (smoothstep) over the shot from `from` to `to`, around the centre of the
//   live units of group `focus` (the stage origin without one), offset by (x, y) x 0.01.
// - Without `keep_units` the preview world is emptied before the shot's groups are spawned.
// - Each blast fires once when the shot's clock reaches its time: a big one as a hit effect, a
//   small one as a blast of size 3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "qv_sim/mission.h"

namespace qv::cast {

// One spoken line of a film or a cue.
struct Line {
  std::string speaker{};  // a cast name
  std::string text{};
};

// A preview-world player: faction index (0 compact ... 6 synod) and team.
struct FilmPlayer {
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
};

// A camera key: offsets in metres, distance in render units (as the match camera), angles in
// radians.
struct CameraKey {
  float x = 0, y = 0, distance = 0, pitch = 0, yaw = 0;
};

struct StagedGroup {
  std::optional<std::pair<std::int64_t, std::int64_t>> move_to{};  // metres; none: stays put
  std::uint64_t count = 0;
  std::int64_t x = 0, y = 0;    // metres
  std::uint8_t category = 0;    // UnitCategory
  std::uint8_t player = 0;      // index into the film's roster
};

struct ShotBlast {
  std::int64_t x = 0, y = 0;  // metres
  float time = 0;             // seconds from the start of the shot
  bool big = false;           // a hit effect; otherwise a small blast
};

struct CinematicShot {
  std::optional<std::uint64_t> focus{};  // index into `groups` the camera centres on
  std::vector<StagedGroup> groups{};
  std::vector<Line> lines{};
  std::vector<ShotBlast> blasts{};
  std::string caption{};  // location caption; empty: none
  std::optional<std::pair<std::string, std::string>> title_card{};  // (first, second) line
  float duration = 0;   // minimum length in seconds
  CameraKey from{}, to{};
  bool keep_units = false;  // keep the previous shot's units
};

struct CinematicScript {
  std::vector<FilmPlayer> players{};  // the preview world's roster
  std::vector<CinematicShot> shots{};  // played in order; the last is the title shot
  std::string music{};                 // music track key
  std::uint64_t seed = 0;            // 9000 + 17 x mission id
};

// The compact shot outlines of the later films. Players are roster indexes, categories
// UnitCategory numbers.
namespace shot_outline {
struct Vault {};  // Kade's recording in the Vault
struct Fleet {    // a formation at rest
  std::uint8_t player = 0, category = 0;
  std::uint64_t count = 0;
  std::string caption{};
};
struct Arrival {  // a formation sweeping in under a pair of blasts
  std::uint8_t player = 0, category = 0;
  std::uint64_t count = 0;
  std::string caption{};
};
struct Clash {  // two formations closing on each other
  std::uint8_t player = 0, player2 = 0, category = 0, category2 = 0;
  std::uint64_t count = 0, count2 = 0;
  std::string caption{};
};
struct Wide {  // the whole system from far out, the previous units kept
  std::string caption{};
};
}  // namespace shot_outline

// Kinds numbered 0 Vault, 1 Fleet, 2 Arrival, 3 Clash, 4 Wide (the variant's index).
using ShotOutline = std::variant<shot_outline::Vault, shot_outline::Fleet, shot_outline::Arrival,
                                 shot_outline::Clash, shot_outline::Wide>;

// A cue: a scripted exchange played over a running mission. A new cue replaces a running one,
// and no announcer alert is raised while one plays. The camera moves to the focus's system (a
// lane mouth is taken 2200 m further toward the system's centre), or to the system of the
// group's first live member, and eases toward that point and `camera_distance`. Lines follow
// each other 0.45 s apart; the group event makes the next line wait 1.6 s; the cue ends 1 s
// after its last line.
struct CueScript {
  std::optional<std::uint8_t> group{};  // mission group tag the cue is about
  // Once this many lines have started, the group event happens once: the group (kept alive at
  // a huge hull from the cue's start) is struck down, by a beam from a ship of `shooter` first
  // when `shot` is set. Without a group there is no event.
  std::uint64_t event_after = 0;
  std::vector<Line> lines{};
  Placement focus{};  // where the camera looks when there is no live group member
  float camera_distance = 0;
  bool shot = false;
  std::uint8_t shooter = 0;
};

// The film of a mission id. Every id gives one; ids past the campaign get the finale's shots,
// the default music and an empty mission title.
CinematicScript cinematic(std::uint64_t id);

// A full shot from a compact description; the index varies the staging and the yaw.
CinematicShot shot_from_outline(const ShotOutline& outline, std::uint64_t index,
                                std::vector<Line> lines);

// The cue a mission raises under a number, or nothing when that mission has no such cue.
std::optional<CueScript> cue_lines(std::uint64_t mission, std::uint16_t cue);

}  // namespace qv::cast
