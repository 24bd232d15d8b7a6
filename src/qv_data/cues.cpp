// The scripted exchanges that Act 1's missions raise during play.
#include "qv_data/film_builders.h"

namespace qv::cast {

namespace {

using film::say;

// Builds a focus on one player's starting place. Only the kind and the player number are set; the
// system fields that a lane-mouth focus uses keep their defaults.
Placement start_of(std::uint8_t player) { return {.kind = PlacementKind::StartOf, .byte = player}; }

}  // namespace

// Looks up a scene by the pair of mission and cue. Cue numbers count within a mission, so cue 1 is
// a different scene in missions 1, 3 and 4. Each match builds a fresh script, and nothing is
// remembered between calls, so asking twice for the same pair gives the same scene twice.
std::optional<CueScript> cue_lines(std::uint64_t mission, std::uint16_t cue) {
  // Smugglers' Run: Dray concedes his den with good grace.
  if (mission == 1 && cue == 1) {
    // Dialogue only: group and event_after are left at their defaults. Designated initialisers
    // must follow the order in which CueScript declares its members, so a field added here has to
    // go in its declared place.
    return CueScript{
        .lines = {say("Corwin Dray",
                      "Well. That was my favourite den. I'd hate to waste you on a grudge, "
                      "Commander; talent is so hard to find out here."),
                  say("Corwin Dray", "The cores are yours, this time. Keep the change.")},
        .focus = start_of(1),
        .camera_distance = 70,
        .shooter = 3};
  }
  // Contact: Kestrel Flight's last stand at the wormhole. Vance's ship (group 7) holds until
  // her third line, then falls.
  if (mission == 3 && cue == 1) {
    return CueScript{
        .group = 7,
        .event_after = 3,
        .lines = {say("Captain Vance",
                      "Admiral, a hauler column is trapped on the other side of the wormhole, "
                      "and the Brood is between us."),
                  say("Captain Vance",
                      "Kestrel Flight, form on me. We hold here until they're through."),
                  say("Captain Vance", "Tell Pip I didn't run."),
                  say("Admiral Okonkwo", "Mara."),
                  say("Admiral Okonkwo", "All ships. Hold the line.")},
        .focus = {.kind = PlacementKind::LaneMouth, .system = 0, .system2 = 3},
        .camera_distance = 45,
        .shooter = 3};
  }
  // The one mission with several cues, hence the switch.
  if (mission == 4) {
    switch (cue) {
      // The Light Between: Dray names the Lattice, and the Lattice (player 3) silence him.
      case 1:
        // With event_after at 1, the event follows Dray's unfinished sentence and comes before the
        // Lattice answers it. This is the only script that sets shot; the shooter number 3 appears
        // in all five.
        return CueScript{
            .group = 8,
            .event_after = 1,
            .lines = {say("Corwin Dray",
                          "The ones who've been steering your frontier, Commander, are the "
                          "Lattice. Their world is called..."),
                      say("The Lattice", "That was not his to tell."),
                      say("Admiral Okonkwo", "They killed him. Right in front of us."),
                      say("The Cantor",
                          "The Brood felt that. They are all waking now. I can't stop them.")},
            .focus = start_of(0),
            .camera_distance = 55,
            .shot = true,
            .shooter = 3};
      // The Directorate turns.
      case 2:
        // No group or event here: the betrayal is told in dialogue alone, with the focus on player
        // 1's start.
        return CueScript{
            .lines = {say("The Cantor", "Listen. The Directorate hums now. It hums our song."),
                      say("Foreman Vasquez",
                          "Commander, the Board has taken my ships off me and turned them on "
                          "you. Get clear!"),
                      say("Director Halvorsen",
                          "The Board has voted. Remove the Compact from Directorate space."),
                      say("Admiral Okonkwo",
                          "Fifty years of trade, and one vote turns them. Allies into enemies. "
                          "Defend the base, Commander.")},
            .focus = start_of(1),
            .camera_distance = 80,
            .shooter = 3};
      // The act closes over the ruins of both bases.
      case 3:
        // The camera distance of 120 is the largest of the five scripts.
        return CueScript{
            .lines = {say("The Lattice",
                          "The Brood is broken here. We will remember that you stood beside us."),
                      say("Professor Kade",
                          "If the frontier has held this long, then the fourth crisis is near, "
                          "and you must be ready to give up what you love most, so that..."),
                      say("Admiral Okonkwo", "Turn it off."),
                      say("The Lattice",
                          "The Song has not ended, small bright one. It has only gone quiet."),
                      say("Admiral Okonkwo",
                          "Then we'll be here when it starts again. We're staying.")},
            .focus = start_of(0),
            .camera_distance = 120,
            .shooter = 3};
      // An unlisted cue of mission 4 leaves the switch and reaches the shared empty result below.
      default:
        break;
    }
  }
  // Any pair without a scene ends here, so callers must test the result before reading it.
  return std::nullopt;
}

}  // namespace qv::cast
