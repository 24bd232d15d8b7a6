// The briefing films of Act 1, staged by hand: the frontier opens, the Syndicate, the Directorate,
// first contact with the Brood, and the memorial at Asher Gate.
#include "qv_data/film_builders.h"

namespace qv::cast::film {

// Each act's films number their roster their own way: its names stay in the act's namespace.
namespace act1 {
namespace {

// Roster of the Act 1 films.
constexpr std::uint8_t kCompact = 0, kSyndicate = 1, kDirectorate = 2, kBrood = 3, kLattice = 4;

// Speaker names handed to say. Each view points at a string literal, which lives as long as the
// program, so no film can outlive its names. Okonkwo, Vasquez, Halvorsen and the Cantor have
// separate constants in the Act 2 file, so a change of spelling here has to be repeated there or
// the same speaker will carry two names.
constexpr std::string_view kade = "Professor Kade", okonkwo = "Admiral Okonkwo",
                           vance = "Captain Vance", dray = "Corwin Dray",
                           vasquez = "Foreman Vasquez", halvorsen = "Director Halvorsen",
                           lattice = "The Lattice", cantor = "The Cantor";

// The list order is the film order, and designated initializers must follow the declaration order
// of the struct, so a new field cannot be slotted in anywhere. Shots without groups set
// keep_units, because they speak over ships staged earlier; the second and fifth shots therefore
// depend on what precedes them. In the Asher Gate shot the blasts repeat the starting points of
// the three moving groups, such as -11000, 0 for the capital ship, so move both together. The
// outpost shot has no focus and gives its camera the outpost's own coordinates, 8000, 5000, where
// the others use 0, 0.
std::vector<CinematicShot> first_light() {
  return {
      {.focus = 0,
       .groups = {at(kCompact, Cat::Hub, 1, 0, 0)},
       .lines = {say(kade,
                     "If you are hearing this, the Vault has opened, and the first of the crises "
                     "I foresaw has begun. Fifty years since the Concord fell. Not bad, for a "
                     "pile of arithmetic.")},
       .caption = "The Vault, Meridian Archive",
       .title_card = std::pair{std::string("Quorvane"), std::string("Act 1: The Frontier Opens")},
       .duration = 9,
       .from = {0, 0, 34, 0.42f, 0.8f},
       .to = {0, 0, 27, 0.36f, 1.25f}},
      {.lines = {say(kade,
                     "The frontier is opening. Ships you do not know will come through wormholes "
                     "you have not gated. Gate them first. Hold the wormholes, and the rest "
                     "follows.")},
       .duration = 8,
       .from = {0, 0, 90, 0.7f, 1.3f},
       .to = {0, 0, 120, 0.85f, 1.6f},
       .keep_units = true},
      {.focus = 0,
       .groups = {moving(kCompact, Cat::Capital, 1, -11000, 0, -4500, 0),
                  moving(kCompact, Cat::Heavy, 2, -11500, 900, -5000, 900),
                  moving(kCompact, Cat::Line, 3, -11800, -900, -5200, -900)},
       .lines = {say(okonkwo,
                     "Task group, this is Okonkwo. Forty years since I ran a first landing "
                     "through a fresh wormhole, and I still hate the quiet before it. Take us "
                     "through.")},
       .blasts = {{-11000, 0, 0.1f, true}, {-11500, 900, 0.4f, true}, {-11800, -900, 0.7f, true}},
       .caption = "Asher Gate",
       .duration = 8,
       .from = {0, 0, 34, 0.22f, 2.4f},
       .to = {0, 0, 46, 0.3f, 1.6f}},
      {.focus = 0,
       .groups = {moving(kCompact, Cat::Light, 4, -7500, 2200, 2000, 1400)},
       .lines = {say(vance, "Kestrel Flight, through and clear. Four Lancets, all green."),
                 say(vance,
                     "Don't tell anyone, Admiral, but this is the prettiest system I've ever "
                     "been shot at in. Permission to go and look around?")},
       .duration = 7,
       .from = {0, 0, 16, 0.18f, 0.5f},
       .to = {0, 0, 22, 0.25f, 1.3f},
       .keep_units = true},
      {.lines = {say(okonkwo,
                     "Denied. Base first, then a Jump Gate on the wormhole. Our supply ends where "
                     "our gates do, Captain.")},
       .duration = 7,
       .from = {0, 0, 110, 0.8f, 1.2f},
       .to = {0, 0, 80, 0.6f, 1.7f},
       .keep_units = true},
      {.groups = {at(kSyndicate, Cat::Turret, 2, 8000, 5000),
                  at(kSyndicate, Cat::Depot, 1, 8800, 4300),
                  at(kSyndicate, Cat::Light, 3, 7600, 5600)},
       .lines = {say(vance,
                     "Long-range scan has an outpost on the far side. No registry, no beacon, "
                     "and its turrets are all pointed at our wormhole."),
                 say(okonkwo,
                     "Then they can show us their papers. Once the gate is up, Commander, go "
                     "and ask for them.")},
       .caption = "Far side of the system",
       .duration = 7,
       .from = {8000, 5000, 48, 0.3f, 3.6f},
       .to = {8400, 5100, 36, 0.25f, 3.1f}},
      title_shot("First Light", 0),
  };
}

// Several counts echo the dialogue: the Supply group holds 3 ships because Okonkwo speaks of three
// tenders, and focus 0 selects that group although the hub stands at the origin. The raider shot
// omits keep_units and stages only its own five Light ships, while the next one has no groups and
// sets keep_units, so it has to stay directly after the raiders. The Unique ship in the opening
// shot is the one used whenever Dray's side is shown in person, here and in light_between.
std::vector<CinematicShot> smugglers_run() {
  return {
      {.focus = 0,
       .groups = {at(kSyndicate, Cat::Unique, 1, 0, 0), at(kSyndicate, Cat::Light, 2, 600, -500)},
       .lines = {say(dray,
                     "Commander. Corwin Dray, Gloam Syndicate. That outpost you burned was one "
                     "of my franchises, and I'm told you were very persuasive."),
                 say(dray,
                     "Your Archive sits on the best reactors this side of the Concord's ruins, "
                     "and I have buyers. Think it over.")},
       .caption = "Gloam Syndicate channel",
       .duration = 8,
       .from = {0, 0, 50, 0.28f, 2.2f},
       .to = {0, 0, 36, 0.22f, 2.7f}},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Supply, 3, -1200, 400), at(kCompact, Cat::Light, 3, -600, 1400),
                  at(kCompact, Cat::Hub, 1, 0, 0)},
       .lines = {say(okonkwo,
                     "We'll think it over while the convoy forms. Three tenders of reactor cores "
                     "for the Basalt Directorate, and they leave under our guns."),
                 say(vance,
                     "Kestrel has the tenders. The one in front keeps hiding behind my wing. "
                     "He's shy."),
                 say(okonkwo, "Eyes on the wormhole, Captain, not on the cargo."),
                 say(vance, "Sir.")},
       .duration = 9,
       .from = {0, 0, 60, 0.4f, 0.9f},
       .to = {0, 0, 45, 0.32f, 1.4f}},
      {.focus = 0,
       .groups = {moving(kSyndicate, Cat::Light, 5, 9000, 3000, 2500, 900)},
       .lines = {say(dray, "Fat little tenders, all in a row. Nothing personal, Commander.")},
       .duration = 6,
       .from = {0, 0, 22, 0.16f, 3.3f},
       .to = {0, 0, 30, 0.24f, 2.6f}},
      {.lines = {say(okonkwo, "All escorts to their stations. Nobody touches those cores.")},
       .duration = 7,
       .from = {0, 0, 130, 0.85f, 1.1f},
       .to = {0, 0, 110, 0.7f, 1.5f},
       .keep_units = true},
      title_shot("Smugglers' Run", 1),
  };
}

// The second shot adds two Compact ships to the mining claim and keeps the units already there,
// since the talk is about a hauler staged in the first shot; the Board's message then plays over
// the same scene. The Vault shot drops keep_units and starts afresh with a single hub. Its camera
// repeats the Vault move of first_light, 34 to 27 and 0.42 to 0.36, with the last value shifted
// from 0.8 to 0.7 at the start and from 1.25 to 1.15 at the end. Change one Vault shot and the
// others no longer match.
std::vector<CinematicShot> hard_rock() {
  return {
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Hub, 1, 0, 0),
                  at(kDirectorate, Cat::Refinery, 1, 1500, -800),
                  at(kDirectorate, Cat::Harvester, 3, 2600, 600),
                  at(kDirectorate, Cat::Heavy, 2, -1800, 1200)},
       .lines = {say(vasquez,
                     "Foreman Vasquez, Basalt Directorate. We dig rock, Commander. We don't "
                     "fight wars, and the Syndicate knows it.")},
       .caption = "Basalt Directorate claim, Hollow Reach",
       .duration = 8,
       .from = {0, 0, 90, 0.6f, 0.4f},
       .to = {0, 0, 70, 0.5f, 0.9f}},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Light, 2, -2400, 1600)},
       .lines = {say(vance, "Foreman, what's the big hauler with the flowers painted on it?"),
                 say(vasquez,
                     "That's Gerald. Twenty years on the ore run and never missed a shift."),
                 say(vance, "It has a number, you know. Right there under the flowers.")},
       .duration = 8,
       .from = {0, 0, 40, 0.3f, 1.9f},
       .to = {0, 0, 32, 0.26f, 2.3f},
       .keep_units = true},
      {.lines = {say(halvorsen,
                     "Foreman, the Board has reviewed your request for Compact protection. It is "
                     "approved, on condition that the Compact bears the cost."),
                 say(vasquez, "That's the Board, Commander. Don't mind them. I do.")},
       .caption = "Directorate Board, private channel",
       .duration = 8,
       .from = {0, 0, 55, 0.45f, 2.6f},
       .to = {0, 0, 48, 0.4f, 2.9f},
       .keep_units = true},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Hub, 1, 0, 0)},
       .lines = {say(kade,
                     "The second crisis. If my sums hold, the Directorate now runs on your "
                     "reactors, and a merchant state that needs you is a friend you will never "
                     "have to fight. Need, not guns.")},
       .caption = "The Vault opens for the second time",
       .duration = 8,
       .from = {0, 0, 34, 0.42f, 0.7f},
       .to = {0, 0, 27, 0.36f, 1.15f}},
      {.focus = 0,
       .groups = {at(kSyndicate, Cat::Light, 4, 7000, -3000),
                  at(kSyndicate, Cat::Line, 3, 7800, -2200),
                  at(kSyndicate, Cat::Unique, 1, 8600, -3400)},
       .lines = {say(okonkwo,
                     "Fifty years I've listened to that man. He built the Vault to be right."),
                 say(okonkwo,
                     "I've never been sure he was kind, only that he was right. Commander, clear "
                     "the Syndicate off the Foreman's claim.")},
       .duration = 8,
       .from = {0, 0, 80, 0.55f, 3.4f},
       .to = {0, 0, 60, 0.45f, 2.9f}},
      title_shot("Hard Rock", 2),
  };
}

// The second shot has no groups, so its two blasts near the origin depend on the outpost hub that
// the first shot places at 0, 0. Their last flag is false, unlike the blasts that sit exactly on a
// moving group's start or end point. The Vault shot uses the same camera move as the earlier ones,
// with the last value going from 0.9 to 1.35. Kestrel Flight is staged with 4 Light ships here,
// the number Vance gives in first_light; light_between depends on that count.
std::vector<CinematicShot> contact() {
  return {
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Hub, 1, 0, 0),
                  moving(kBrood, Cat::Light, 10, -8000, 3000, -1200, 500),
                  moving(kBrood, Cat::Line, 4, -8600, 2200, -1800, -200)},
       .lines = {say(cantor,
                     "Outpost Nine, calling anyone. They came out of the dark and they are in "
                     "the walls now. They are singing."),
                 say(cantor,
                     "Wait for help, you say? Patient. There are ten thousand of them in the "
                     "walls, and they are hungry.")},
       .caption = "Outer claims, Outpost Nine",
       .duration = 9,
       .from = {0, 0, 40, 0.3f, 1.7f},
       .to = {0, 0, 30, 0.24f, 2.2f}},
      {.lines = {say(vasquez,
                     "That was the last signal from Outpost Nine. Forty-one diggers, Commander. "
                     "Forty-one.")},
       .blasts = {{300, -200, 1.5f, false}, {-500, 400, 3.0f, false}},
       .duration = 7,
       .from = {0, 0, 90, 0.6f, 2.3f},
       .to = {0, 0, 120, 0.8f, 2.7f},
       .keep_units = true},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Hub, 1, 0, 0)},
       .lines = {say(kade,
                     "The third crisis is one of succession along the rim. Expect quarrels over "
                     "claims, and settle them with patience."),
                 say(okonkwo,
                     "Quarrels over claims. He never saw them coming. Fifty years, and the old "
                     "man is wrong.")},
       .caption = "The Vault opens for the third time",
       .duration = 9,
       .from = {0, 0, 34, 0.42f, 0.9f},
       .to = {0, 0, 27, 0.36f, 1.35f}},
      {.focus = 0,
       .groups = {at(kCompact, Cat::Capital, 1, 0, 0), at(kCompact, Cat::Light, 4, -900, 1100)},
       .lines = {say(okonkwo,
                     "They come in numbers and they heal between fights. We hold the home "
                     "system until the Directorate comes up, then we burn out the nest."),
                 say(okonkwo,
                     "Kestrel Flight holds the wormhole with the main fleet. If it breaks, fall "
                     "back to the hub. No heroics."),
                 say(vance, "I'm not running this time, Admiral."),
                 say(okonkwo, "Nobody's asking you to."),
                 say(vance, "I know. I'm asking me.")},
       .duration = 8,
       .from = {0, 0, 48, 0.3f, 0.3f},
       .to = {0, 0, 38, 0.26f, 0.8f}},
      {.focus = 0,
       .groups = {at(kBrood, Cat::Light, 12, 6000, -2000), at(kBrood, Cat::Heavy, 2, 6800, -1400)},
       .lines = {say(cantor,
                     "The Brood has heard you, small ships. It is coming to listen closer.")},
       .duration = 7,
       .from = {0, 0, 100, 0.7f, 3.0f},
       .to = {0, 0, 70, 0.5f, 3.5f}},
      title_shot("Contact", 3),
  };
}

// No shot here sets keep_units and each stages its own groups, so a shot can be edited without
// disturbing its neighbours. The memorial has 3 Light ships where contact had 4, to agree with the
// line that Kestrel Flight is three ships now. Its two Heavy groups are separate entries so that
// they can flank the capital ship at 700 and -700. Both Lattice groups travel by 7000, 2800 and so
// hold formation, and their blasts repeat the two starting points. This film uses all five roster
// numbers, so the roster needs at least five players.
std::vector<CinematicShot> light_between() {
  return {
      {.focus = 0,
       .groups = {at(kCompact, Cat::Capital, 1, 0, 0), at(kCompact, Cat::Heavy, 2, -900, 700),
                  at(kCompact, Cat::Heavy, 2, -900, -700), at(kCompact, Cat::Light, 3, -1800, 0)},
       .lines = {say(okonkwo,
                     "Mara Vance used to say that out here you plant in the cold, harvest in the "
                     "warm. She never got her harvest."),
                 say(okonkwo,
                     "Kestrel Flight is three ships now. Somebody tell her daughter she held the "
                     "line.")},
       .caption = "Asher Gate, memorial service",
       .duration = 10,
       .from = {0, 0, 60, 0.35f, 1.5f},
       .to = {0, 0, 44, 0.28f, 1.9f}},
      {.focus = 0,
       .groups = {moving(kLattice, Cat::Line, 3, 10000, 4000, 3000, 1200),
                  moving(kLattice, Cat::Heavy, 1, 10600, 3400, 3600, 600)},
       .lines = {say(lattice,
                     "Small bright ones. We have listened to you for a long time. Now we would "
                     "speak.")},
       .blasts = {{10000, 4000, 0.1f, true}, {10600, 3400, 0.4f, true}},
       .duration = 7,
       .from = {0, 0, 30, 0.2f, 3.4f},
       .to = {0, 0, 40, 0.28f, 2.8f}},
      {.focus = 0,
       .groups = {at(kDirectorate, Cat::Heavy, 3, 0, 0), at(kDirectorate, Cat::Line, 3, 1200, 900)},
       .lines = {say(halvorsen,
                     "The Board extends its condolences, Admiral, and its terms: exclusive mining "
                     "rights to every system taken from the Brood."),
                 say(okonkwo, "Noted, Director. And invoiced.")},
       .duration = 8,
       .from = {0, 0, 70, 0.5f, 0.6f},
       .to = {0, 0, 55, 0.42f, 1.0f}},
      {.focus = 0,
       .groups = {at(kSyndicate, Cat::Unique, 1, 0, 0)},
       .lines = {say(dray,
                     "Hold your fire, Commander. I came to talk. I know who has been steering "
                     "this frontier, and it isn't me."),
                 say(okonkwo, "Not on an open channel, Dray. Come alongside and we'll listen.")},
       .caption = "Gloam Syndicate channel",
       .duration = 8,
       .from = {0, 0, 44, 0.3f, 2.1f},
       .to = {0, 0, 34, 0.24f, 2.6f}},
      {.focus = 0,
       .groups = {at(kBrood, Cat::Hub, 1, 0, 0), at(kBrood, Cat::Light, 8, 1600, 1200),
                  at(kBrood, Cat::Line, 4, -1500, 1300)},
       .lines = {say(cantor, "The Mother Node is singing. Come closer and hear it."),
                 say(okonkwo,
                     "Destroy the Mother Node. Trust our allies, Commander. Watch them anyway.")},
       .duration = 8,
       .from = {0, 0, 90, 0.65f, 3.8f},
       .to = {0, 0, 65, 0.5f, 3.3f}},
      title_shot("The Light Between", 4),
  };
}

}  // namespace
}  // namespace act1

// Entry point for Act 1: it fills in the roster, music and seed first, then lets the id choose the
// shot list. The films live in an unnamed namespace inside act1, and the using directive in the
// body is what lets their short names resolve here. Keep that directive inside the function,
// because at file scope it would spill the act's names into the enclosing namespace for the rest
// of the file.
CinematicScript act1_cinematic(std::uint64_t id) {
  using namespace act1;
  // The roster must agree with the numbers at the top of the file, since groups name their owner
  // by position: 1 means the Syndicate here but the Kesh in Act 2, so the wrong roster would put
  // the wrong fleet on screen without any compile error. The seed depends on the id alone, so a
  // film gets the same one on each request: id 0 gives 9000, id 1 gives 9017 and id 4 gives 9068.
  CinematicScript script{.players = first_roster(), .music = music(id), .seed = 9000 + 17 * id};
  // The ids match the numbers that the films pass to title_shot, 0 for First Light up to 4 for The
  // Light Between. Renumbering a film means changing both places, or the closing title will be
  // given a different number from the one that selected the film.
  switch (id) {
    case 0: script.shots = first_light(); break;
    case 1: script.shots = smugglers_run(); break;
    case 2: script.shots = hard_rock(); break;
    case 3: script.shots = contact(); break;
    // Id 4 arrives here, and so does any id above it, so the shot list is filled for every input.
    // Such a larger id still shapes the music and the seed: 6 would play these shots with seed
    // 9102. A new film needs its own case above this line, otherwise its id falls through to this
    // one.
    default: script.shots = light_between(); break;
  }
  return script;
}

}  // namespace qv::cast::film
