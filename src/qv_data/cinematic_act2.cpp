// The briefing films of Act 2, staged by hand: the Quiet, the Kesh Drift and the turned
// Directorate.
#include "qv_data/film_builders.h"

namespace qv::cast::film {

// Each act's films number their roster their own way: its names stay in the act's namespace.
namespace act2 {
namespace {

// Roster of the Act 2 films.
constexpr std::uint8_t kCompact = 0, kKesh = 1, kDirectorate = 2, kBrood = 3, kSyndicate = 4;

// Act 2 keeps its own speaker table in its own namespace, so these names do not meet those of Act
// 1 even where they are identical. The views refer to string literals and stay valid for the whole
// run. Because vasquez is taken here as a speaker, no function in this namespace can use that
// name, which is why his film is called vasquez_film.
constexpr std::string_view okonkwo = "Admiral Okonkwo", vasquez = "Foreman Vasquez",
                           halvorsen = "Director Halvorsen", cantor = "The Cantor",
                           tamsin = "Elder Tamsin", sefa = "Sefa Quietwater",
                           needle = "Orrin Needle";

// As the first film of the act, it is the only one in this file to set title_card. The second shot
// adds the hunters and keeps the ark's ships, and the third has no groups, so these three have to
// stay in order. Of the two blasts, the one at -9000, 2000 lies on the ark's starting point and
// has its flag set, while the one at -7800, 1500 lies on no group's start or end and has it
// cleared. The three Compact groups all shift by 4500, 2800, so the task group holds its
// formation.
std::vector<CinematicShot> fair_wake() {
  return {
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Hub, 1, -9000, 2000, -2500, 600),
                  moving(kKesh, Cat::Light, 3, -9600, 2800, -3100, 1300)},
       .lines = {say(okonkwo,
                     "Since the Directorate turned, Basalt answers to the Cantor, and its "
                     "hunters range all the way out to the rim.")},
       .blasts = {{-9000, 2000, 0.3f, true}, {-7800, 1500, 2.2f, false}},
       .caption = "The rim, beyond Basalt",
       .title_card = std::pair{std::string("Quorvane"), std::string("Act 2: The Quiet")},
       .duration = 9,
       .from = {0, 0, 60, 0.34f, 0.7f},
       .to = {0, 0, 44, 0.28f, 1.2f}},
      {.focus = 0,
       .groups = {moving(kDirectorate, Cat::Line, 4, 9000, -3000, 2400, -800),
                  moving(kDirectorate, Cat::Light, 4, 9600, -2200, 3000, -100)},
       .lines = {say(cantor,
                     "A leaking ark, drifting alone. The Brood remembers the taste of the Drift.")},
       .duration = 7,
       .from = {0, 0, 70, 0.45f, 2.9f},
       .to = {0, 0, 55, 0.38f, 2.4f},
       .keep_units = true},
      {.lines = {say(tamsin,
                     "Compact ships, this is Elder Tamsin of the Kesh Drift. Our ark is leaking "
                     "air, and the hunters are close behind."),
                 say(sefa, "Elder, their holds are full of water. Drink first, talk later.")},
       .duration = 8,
       .from = {0, 0, 20, 0.14f, 1.6f},
       .to = {0, 0, 26, 0.2f, 2.0f},
       .keep_units = true},
      {.focus = 0,
       .groups = {moving(kCompact, Cat::Capital, 1, -6000, -4000, -1500, -1200),
                  moving(kCompact, Cat::Heavy, 2, -6600, -3300, -2100, -500),
                  moving(kCompact, Cat::Supply, 2, -7000, -4600, -2500, -1800)},
       .lines = {say(tamsin, "The Drift does not forget who shares water."),
                 say(okonkwo,
                     "Resupply the ark, Commander, and keep it alive. Then find those hunters' "
                     "forward base.")},
       .caption = "Compact task group",
       .duration = 8,
       .from = {0, 0, 34, 0.24f, 0.4f},
       .to = {0, 0, 46, 0.3f, 0.9f}},
      title_shot("Fair Wake", 5),
  };
}

// The Refinery and LightYard groups in the first shot are the targets that Okonkwo names in the
// second, which has no groups of its own and keeps the units; take them out and his order refers
// to nothing on screen. Focus 0 stays with the hub while the four Line ships move off from -600,
// 1800 to 5200, 3600. The Kesh shot omits keep_units, which separates it from the scene at Basalt.
std::vector<CinematicShot> grounded() {
  return {
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Hub, 1, 0, 0),
                  at(kDirectorate, Cat::Refinery, 2, 1400, -900),
                  at(kDirectorate, Cat::LightYard, 1, -1500, -700),
                  moving(kDirectorate, Cat::Line, 4, -600, 1800, 5200, 3600)},
       .lines = {say(halvorsen,
                     "The Board is in full agreement with its new chairman. Production is up "
                     "forty percent. The miners do not complain. They hum.")},
       .caption = "Basalt, the Directorate Hall",
       .duration = 9,
       .from = {0, 0, 70, 0.5f, 1.1f},
       .to = {0, 0, 52, 0.4f, 1.6f}},
      {.lines = {say(okonkwo,
                     "Their refineries and shipyards go. Spare the Hall if you can; the miners "
                     "down there never chose this.")},
       .duration = 7,
       .from = {0, 0, 30, 0.22f, 2.2f},
       .to = {0, 0, 24, 0.18f, 2.6f},
       .keep_units = true},
      {.focus = 0,
       .groups = {at(kKesh, Cat::Hub, 1, 0, 0), at(kKesh, Cat::Heavy, 2, 900, 800)},
       .lines = {say(sefa,
                     "We call them the Grounded, people who stay put. The Kesh will help from "
                     "orbit, Commander. Our bases move.")},
       .duration = 7,
       .from = {0, 0, 45, 0.3f, 3.1f},
       .to = {0, 0, 36, 0.26f, 3.5f}},
      title_shot("Grounded", 6),
  };
}

// The barges are staged as a Refinery group of 3, and their Light escort moves by the same 6500,
// 400, so the flotilla travels as one body. Sefa's introduction has no groups and plays over that
// flotilla, so it must follow it. The last staged shot is the only place in Act 2 that uses
// kSyndicate, which is 4 here and 1 in Act 1; copying a Syndicate group between the files is
// correct by name but not by number.
std::vector<CinematicShot> gleaning() {
  return {
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Refinery, 3, -5000, 0, 1500, 400),
                  moving(kKesh, Cat::Light, 2, -5600, 900, 900, 1300)},
       .lines = {say(tamsin,
                     "Three worlds on the route, and the barges strip each one bare for the "
                     "alliance. When they are full, they leave. That is the Gleaning.")},
       .caption = "Gleaning flotilla",
       .duration = 8,
       .from = {0, 0, 40, 0.28f, 0.2f},
       .to = {0, 0, 30, 0.22f, 0.7f}},
      {.lines = {say(sefa,
                     "Sefa Quietwater, drone-wright of Clan Seventh Water. The Elder says I'm to "
                     "fly with you and learn about the Grounded. I'll try not to touch anything.")},
       .duration = 8,
       .from = {0, 0, 18, 0.12f, 1.4f},
       .to = {0, 0, 22, 0.16f, 1.8f},
       .keep_units = true},
      {.focus = 0,
       .groups = {at(kSyndicate, Cat::Depot, 1, 0, 0), at(kSyndicate, Cat::Light, 5, 1300, 700),
                  at(kSyndicate, Cat::Line, 2, -1100, 900)},
       .lines = {say(okonkwo,
                     "The route runs through Syndicate space, and since Dray died nobody is sure "
                     "who runs it."),
                 say(okonkwo, "Escort the barges from world to world. They won't wait for us.")},
       .caption = "Syndicate space",
       .duration = 8,
       .from = {0, 0, 55, 0.4f, 2.8f},
       .to = {0, 0, 42, 0.32f, 2.3f}},
      title_shot("The Gleaning", 7),
  };
}

// The Kesh arrival shows its blasts late and at the end of the move: they sit at -2000, -600 and
// -2500, 200, where the two groups stop, with times of 4.0 and 4.6 in a shot of 8. Elsewhere, as
// in hall_of_basalt, blasts mark where ships start and come within the first second. If either
// group's destination changes, its blast has to move as well. The middle shot keeps the Compact
// fleet in place while the singing ship and its two escorts approach.
std::vector<CinematicShot> the_quiet() {
  return {
      {.focus = 0,
       .groups = {at(kCompact, Cat::Capital, 1, 0, 0), at(kCompact, Cat::Heavy, 3, -1000, 800),
                  at(kCompact, Cat::Line, 4, -1000, -800)},
       .lines = {say(okonkwo,
                     "That ship is singing. Every crew in range has stopped at their posts. I "
                     "can barely hold on to this microphone.")},
       .caption = "Compact fleet, holding position",
       .duration = 8,
       .from = {0, 0, 50, 0.32f, 1.0f},
       .to = {0, 0, 40, 0.26f, 1.4f}},
      {.focus = 0,
       .groups = {moving(kDirectorate, Cat::Unique, 1, 8000, 2000, 3500, 800),
                  moving(kDirectorate, Cat::Heavy, 2, 8600, 2800, 4100, 1600)},
       .lines = {say(cantor, "Be still. Listen. The Song asks nothing of you but stillness.")},
       .duration = 7,
       .from = {0, 0, 60, 0.4f, 2.7f},
       .to = {0, 0, 44, 0.32f, 2.2f},
       .keep_units = true},
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Heavy, 2, -8000, -3000, -2000, -600),
                  moving(kKesh, Cat::Light, 6, -8500, -2200, -2500, 200)},
       .lines = {say(sefa,
                     "It can't hold Kesh crews. We've hummed through worse storms than this. The "
                     "Drift is yours, Commander. Let's go and break that thing.")},
       .blasts = {{-2000, -600, 4.0f, true}, {-2500, 200, 4.6f, true}},
       .duration = 8,
       .from = {0, 0, 30, 0.2f, 0.1f},
       .to = {0, 0, 24, 0.16f, 0.6f}},
      title_shot("The Quiet", 8),
  };
}

// Vasquez's ship is a group of its own, one Heavy at the origin and focus 0, so that the camera
// holds on him and not on the other two Heavy ships beside the Line group. The second shot has no
// groups and orders that frigate to be boarded, so it depends on the first. The Capture group of 4
// in the third shot is the boarding party that the order calls for.
std::vector<CinematicShot> vasquez_film() {
  return {
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Heavy, 1, 0, 0), at(kDirectorate, Cat::Line, 4, 900, 900),
                  at(kDirectorate, Cat::Heavy, 2, 900, -900)},
       .lines = {say(vasquez,
                     "Escort column, hold formation. Hold... why is my head so full of singing?")},
       .caption = "Directorate escort command",
       .duration = 8,
       .from = {0, 0, 40, 0.28f, 1.8f},
       .to = {0, 0, 30, 0.22f, 2.3f}},
      {.lines = {say(okonkwo,
                     "That's Vasquez on the flagship. He warned us about the Board before anyone "
                     "did. I want him back alive: cripple the frigate and board it.")},
       .duration = 8,
       .from = {0, 0, 90, 0.6f, 2.6f},
       .to = {0, 0, 70, 0.5f, 3.0f},
       .keep_units = true},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Capture, 4, -2000, -1500)},
       .lines = {say(sefa,
                     "We'll hum on every channel. If any part of him is still listening, he'll "
                     "hear us.")},
       .duration = 7,
       .from = {0, 0, 30, 0.2f, 0.5f},
       .to = {0, 0, 24, 0.16f, 0.9f}},
      title_shot("Vasquez", 9),
  };
}

// All three convoy groups move by exactly 7000, 0, which keeps the Ark and its escort in step;
// change one and the formation drifts apart during the shot. The Brood groups also cover 7000
// along x, but the gap between them narrows from 2100 to 900 on the other axis, so the swarm
// closes up as it comes. The last two shots keep earlier units, and the final one has no groups at
// all, so their order matters.
std::vector<CinematicShot> moorless() {
  return {
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Hub, 1, -4000, 0, 3000, 0),
                  moving(kKesh, Cat::Refinery, 2, -4600, 800, 2400, 800),
                  moving(kKesh, Cat::Heavy, 2, -4600, -800, 2400, -800)},
       .lines = {say(tamsin,
                     "Clan Old Marrow's Hearth Ark is running ahead of a Brood tide. Its "
                     "moorings are cut. It cannot stop, not even to mourn.")},
       .caption = "Clan Old Marrow",
       .duration = 9,
       .from = {0, 0, 70, 0.45f, 0.3f},
       .to = {0, 0, 56, 0.38f, 0.8f}},
      {.focus = 0,
       .groups = {moving(kBrood, Cat::Light, 12, -12000, 1500, -5000, 600),
                  moving(kBrood, Cat::Line, 6, -12800, -600, -5800, -300)},
       .lines = {say(cantor,
                     "The Drift runs, and runs, and the Brood follows. Why run? Every road ends "
                     "in the Song.")},
       .duration = 8,
       .from = {0, 0, 80, 0.5f, 3.2f},
       .to = {0, 0, 60, 0.42f, 2.8f},
       .keep_units = true},
      {.lines = {say(sefa,
                     "The convoy is the base, Commander. Build on the move, and don't let the "
                     "Ark slow down.")},
       .duration = 7,
       .from = {0, 0, 22, 0.16f, 1.2f},
       .to = {0, 0, 28, 0.2f, 1.7f},
       .keep_units = true},
      title_shot("Moorless", 10),
  };
}

// The opening shot repeats the Vault shot of first_light in caption, hub and camera values, 0.8 to
// 1.25 included, so that the place is recognised; edit the two together. In the relay shot focus
// is 2, counted from zero, which selects the third group, the lone scout moving in from -6000,
// -2500. Inserting or reordering groups there without changing the number would point the camera
// at the sensor or the turrets.
std::vector<CinematicShot> other_recording() {
  return {
      {.focus = 0,
       .groups = {at(kCompact, Cat::Hub, 1, 0, 0)},
       .lines = {say(tamsin,
                     "Kade made a recording for the Drift, long ago, and it was never played. "
                     "The Elders would like to hear it, Admiral.")},
       .caption = "The Vault, Meridian Archive",
       .duration = 8,
       .from = {0, 0, 34, 0.42f, 0.8f},
       .to = {0, 0, 27, 0.36f, 1.25f}},
      {.lines = {say(okonkwo,
                     "I've read every file in that Vault. There is nothing in it for the Kesh.")},
       .duration = 7,
       .from = {0, 0, 60, 0.45f, 1.4f},
       .to = {0, 0, 80, 0.6f, 1.8f},
       .keep_units = true},
      {.focus = 2,
       .groups = {at(kDirectorate, Cat::Sensor, 1, 0, 0),
                  at(kDirectorate, Cat::Turret, 3, 1200, 600),
                  moving(kCompact, Cat::Scout, 1, -6000, -2500, -1500, -900)},
       .lines = {say(okonkwo,
                     "Unless it sits on the old relay in turned space. One scout, Commander. "
                     "Slip it past the pickets and keep the Elder's ark alive until the "
                     "recording ends.")},
       .caption = "Archive relay, turned space",
       .duration = 8,
       .from = {0, 0, 40, 0.3f, 2.4f},
       .to = {0, 0, 30, 0.24f, 2.0f}},
      title_shot("The Other Recording", 11),
  };
}

std::vector<CinematicShot> ashfall() {
  return {
      {.focus = 0,
       .groups = {at(kKesh, Cat::Hub, 1, 0, 0), at(kKesh, Cat::Heavy, 2, 1000, 700),
                  at(kKesh, Cat::Capital, 1, -1100, 600)},
       .lines = {say(needle,
                     "Orrin Needle, Captain of Clan Ashfall. Kade's recording says the Drift can "
                     "end. We mean to land beside the Grounded, and stay.")},
       .caption = "Clan Ashfall",
       .duration = 8,
       .from = {0, 0, 50, 0.34f, 0.6f},
       .to = {0, 0, 40, 0.28f, 1.1f}},
      {.focus = 0,
       .groups = {at(kKesh, Cat::Hub, 1, 0, 0), at(kKesh, Cat::Heavy, 3, -1000, 800),
                  at(kKesh, Cat::Refinery, 2, 1300, -600)},
       .lines = {say(tamsin,
                     "The Elders forbid it. A clan that lands is a clan the Brood can find."),
                 say(needle, "Then the Elders can keep running. Ashfall is done with it.")},
       .caption = "Tamsin's Lantern",
       .duration = 8,
       .from = {0, 0, 50, 0.34f, 2.5f},
       .to = {0, 0, 40, 0.28f, 2.9f}},
      {.lines = {say(sefa,
                     "Both clans are armed, Commander, and the Directorate is waiting to pick "
                     "off whoever loses. The Kesh are asking you to choose.")},
       .duration = 8,
       .from = {0, 0, 120, 0.8f, 1.6f},
       .to = {0, 0, 100, 0.7f, 2.0f},
       .keep_units = true},
      title_shot("Ashfall", 12),
  };
}

// The terms Okonkwo speaks, three depots, fifteen minutes and two left standing, are plain
// dialogue; nothing here computes them, so they have to be edited by hand if the terms change. The
// first shot shows a single depot with its supply ships, and the second keeps them in place while
// the raiders close in. Both raider groups move by 5200, -2100 and so stay in formation.
std::vector<CinematicShot> keep_your_water() {
  return {
      {.focus = 0,
       .groups = {at(kCompact, Cat::Depot, 1, 0, 0), at(kCompact, Cat::Supply, 3, 900, 600)},
       .lines = {say(sefa,
                     "Ashfall's raiders are cutting the water depots. To the Kesh, that isn't "
                     "raiding. That's war.")},
       .caption = "Water depot, frontier relay",
       .duration = 8,
       .from = {0, 0, 40, 0.3f, 1.3f},
       .to = {0, 0, 32, 0.26f, 1.8f}},
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Capital, 1, -7000, 3000, -1800, 900),
                  moving(kKesh, Cat::Heavy, 3, -7600, 2200, -2400, 100)},
       .lines = {say(okonkwo,
                     "Then we hold the depots. Three of them, fifteen minutes, and at least two "
                     "still standing at the end.")},
       .duration = 8,
       .from = {0, 0, 90, 0.6f, 3.0f},
       .to = {0, 0, 70, 0.5f, 2.6f},
       .keep_units = true},
      title_shot("Keep Your Water", 13),
  };
}

// Focus 0 selects the Unique ship in the opening shot, not the hub, which is listed last and set
// back at 0, -2500. In the second shot Vasquez speaks from a Heavy owned by kCompact, where
// vasquez_film staged his as kDirectorate, so the roster number carries his change of side. The
// Kesh groups both move by 7000, 2100, and each has a blast on its starting point. No shot keeps
// units, so each scene stands alone.
std::vector<CinematicShot> hall_of_basalt() {
  return {
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Unique, 1, 0, 0),
                  at(kDirectorate, Cat::Capital, 1, 1200, 800),
                  at(kDirectorate, Cat::Heavy, 3, -1200, 900),
                  at(kDirectorate, Cat::Hub, 1, 0, -2500)},
       .lines = {say(cantor,
                     "The Resonator keeps the Hall in tune. Every Director sings in harmony now. "
                     "Come and listen.")},
       .caption = "Over the Hall of Basalt",
       .duration = 8,
       .from = {0, 0, 60, 0.4f, 0.9f},
       .to = {0, 0, 44, 0.32f, 1.4f}},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Heavy, 1, 0, 0), at(kCompact, Cat::Capital, 1, -900, 700)},
       .lines = {say(vasquez,
                     "I built half the guns on that Hall, Commander. I know where they can't "
                     "see. Fly with me.")},
       .duration = 7,
       .from = {0, 0, 40, 0.26f, 2.2f},
       .to = {0, 0, 32, 0.22f, 2.6f}},
      {.focus = 0,
       .groups = {moving(kKesh, Cat::Heavy, 3, -10000, -3000, -3000, -900),
                  moving(kKesh, Cat::Light, 8, -10600, -2000, -3600, 100)},
       .lines = {say(tamsin,
                     "The Drift will hum the Quiet on every channel. Break through while the "
                     "Song falters.")},
       .blasts = {{-10000, -3000, 0.2f, true}, {-10600, -2000, 0.5f, true}},
       .duration = 8,
       .from = {0, 0, 140, 0.85f, 3.3f},
       .to = {0, 0, 110, 0.7f, 3.7f}},
      title_shot("The Hall of Basalt", 14),
  };
}

}  // namespace
}  // namespace act2

// Entry point for Act 2, built like act1_cinematic but with its own films and roster. The using
// directive is local to the function, so the unqualified calls below find the films in this act
// without exposing the names to the rest of the file.
CinematicScript act2_cinematic(std::uint64_t id) {
  using namespace act2;
  // The roster numbers in this file are positions in this list of players, so its order must stay
  // Compact, Kesh, Directorate, Brood, Syndicate. The seed formula is the one from Act 1 and the
  // ids carry on from there: Act 1 ends with 9068 for id 4, and this act runs from 9085 for id 5
  // to 9238 for id 14, so no two films share a seed.
  CinematicScript script{.players = second_roster(), .music = music(id), .seed = 9000 + 17 * id};
  // Ids count on across the acts instead of restarting, so the first case is 5. The same number
  // appears in the title_shot call of each film, and the two have to be changed together.
  switch (id) {
    case 5: script.shots = fair_wake(); break;
    case 6: script.shots = grounded(); break;
    case 7: script.shots = gleaning(); break;
    case 8: script.shots = the_quiet(); break;
    case 9: script.shots = vasquez_film(); break;
    case 10: script.shots = moorless(); break;
    case 11: script.shots = other_recording(); break;
    case 12: script.shots = ashfall(); break;
    case 13: script.shots = keep_your_water(); break;
    // Serves id 14 and also any id without a case, including 0 to 4, which belong to Act 1.
    // Passing one of those here raises no error: id 3 would return the Hall of Basalt shots with
    // seed 9051, so the caller must choose the right act first.
    default: script.shots = hall_of_basalt(); break;
  }
  return script;
}

}  // namespace qv::cast::film
