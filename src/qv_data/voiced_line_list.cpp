// Every voiced line of the campaign: the films, the cues and the missions' own scripts.
#include "qv_data/campaign/campaign.h"
#include "qv_data/cast.h"
#include "qv_data/cinematic.h"

namespace qv::cast {

namespace {

void add_script_lines(std::vector<VoicedLine>& list, const std::vector<Line>& lines) {
  for (const Line& line : lines) add_voiced_line(list, line.speaker, line.text);
}

}  // namespace

// Films and cues come first, mission by mission, then the Say actions of the mission variants.
// add_voiced_line drops repeats, so a line met in several places keeps its earliest position.
std::vector<VoicedLine> all_voiced_lines() {
  std::vector<VoicedLine> list;
  const std::uint64_t missions = campaign::default_campaign().size();
  for (std::uint64_t id = 0; id < missions; ++id) {
    for (const CinematicShot& shot : cinematic(id).shots) add_script_lines(list, shot.lines);
    // Cues are numbered from 1, not 0. A cue with no script yields an empty optional and adds
    // nothing, so a mission need not have all three.
    for (std::uint16_t cue = 1; cue <= 3; ++cue) {
      if (const std::optional<CueScript> script = cue_lines(id, cue)) {
        add_script_lines(list, script->lines);
      }
    }
  }
  for (const Mission& mission : campaign::all_mission_variants()) {
    for (const Trigger& trigger : mission.triggers) {
      for (const TriggerAction& action : trigger.actions) {
        if (const auto* say = std::get_if<action::Say>(&action.kind)) {
          add_voiced_line(list, say->speaker, say->text);
        }
      }
    }
  }
  return list;
}

}  // namespace qv::cast
