// Act 5, "The Long Night": the Brood Choir floods in, and the frontier's powers join one by one.
//
// All four choice bytes are read: bytes 0 to 2 as zero or not, byte 3 as min(byte, 2). Byte 0
// picks the Kesh elder who speaks (and the Kesh ally's name), byte 1 the whole of index 37, byte
// 2 the whole of index 36 and one line in 39, byte 3 (this act's own choice, made in the
// briefing of index 43) the bait world of 43.
#include <fmt/format.h>

#include <algorithm>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

namespace {

// Builds the ten missions numbered 35 to 44 from one packed 32-bit word of earlier choices.
// act5_missions decodes that word once into a Choices value and passes it to the builders whose
// text, sides or goals vary; the others take no argument and give the same mission each time.
// Within a mission the parts are tied together by numbers: a player's position in the list is its
// index in the start-system list and in start_of, and spawned ships carry a group number that
// later orders, objectives and fail triggers refer to. Changing one of these numbers means
// changing every place in that mission that uses it.
constexpr Resources kStock35{4900, 3400, 2600};
// Starting stock for missions 39 to 42, as kStock35 is for 35 to 38. Missions 43 and 44 write
// their own, higher figures inline, so a change here does not reach them.
constexpr Resources kStock39{5200, 3600, 2750};

// The decoded form of the choice word, filled in by act5_missions and read-only for the builders.
// The two Kesh names both come from byte 0 and have to change together, otherwise the elder who
// speaks and the allied clan in mission 41 would belong to different outcomes.
struct Choices {
  std::string_view kesh_elder;  // "Elder Tamsin" or "Orrin Needle"
  std::string_view kesh_ally;   // "Tamsin's Lantern" or "Clan Ashfall"
  bool iris_enemy = false;      // byte 1: the vault-ship instead of the convoy
  bool halvorsen_ally = false;  // byte 2: the holdouts instead of the blockade
  std::uint32_t bait = 0;       // byte 3, capped at 2
};

// The commander's usual fleet, with the heavy count as its one variable: 3 in missions 35 and 36,
// 4 in 39 to 42. The fixed part is 24 ships, so those calls give 27 and 28. Missions 37, 43 and 44
// list their own fleets, and 38 starts with a Kesh one, so tuning the numbers here leaves those
// four alone.
std::vector<CategoryCount> night_fleet(std::uint64_t heavies) {
  return units({{3, builder},
                {4, harvester},
                {2, supply},
                {7, light},
                {7, line},
                {heavies, heavy},
                {1, capital}});
}

// Composition of one Brood attack wave, with arguments in the order light, line, heavy. Callers
// step the counts up through a mission: swarm(8, 3, 0) is 11 ships and swarm(16, 7, 2) is 25. All
// three parameters have the same type, so swapped arguments compile without complaint.
std::vector<CategoryCount> swarm(std::uint64_t lights, std::uint64_t lines, std::uint64_t heavies) {
  return units({{lights, light}, {lines, line}, {heavies, heavy}});
}

// A trigger whose condition never holds in this act and that does nothing: a kept slot in the
// trigger list, so both variants of a mission number their triggers alike.
Trigger never() { return trigger(choice_made(255), {}); }

// A timed defence with an optional rescue on top. Three groups of four supply ships appear at 30,
// 200 and 380 seconds, 12 in all, and the side goal asks for 8 of them in system 0, so up to four
// can be lost. That goal is marked false, which keeps it apart from the required twelve-minute
// hold.
Mission nightfall() {
  // Every evacuation group spawns with kNowhere and gets its destination five seconds later from a
  // separate move_group, which must stay after its spawn or there would be no new ships to order.
  // All three spawns share group 30, so the rescue goal counts arrivals from any of them together.
  // The Evacuees player has no fleet or base of its own; it exists to own these ships, and its
  // entry in the start list is system 0, the same as the commander's.
  return make_mission(
      35, "Nightfall",
      {"The Long Night begins. One outpost after another goes dark as the Brood Choir floods in "
       "through the rim wormholes.",
       "The base must hold for twelve minutes while evacuation ships flee the outposts toward "
       "it.",
       "Every ship that arrives brings crews for the battles still to come."},
      3636, 5,
      {commander(night_fleet(3)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {10, light}, {6, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player("Evacuees", compact, 0, kPassive, {}, {}, false)},
      {0, 2, 0}, kStock35,
      {objective("Hold for 12 minutes", elapsed(720)),
       objective("Bring 8 evacuation ships home", group_in_system(30, 0, 8), false)},
      {{timed_line_trigger(4, kOkonkwo,
                           "The Long Night is here, Commander. Every outpost beyond our reach "
                           "is going to go dark."),
        trigger(elapsed(30), {spawn_wave(2, units({{4, supply}}), near_body(1, 0), kNowhere, 30)}),
        trigger(elapsed(35), {move_group(30, start_of(0))}),
        trigger(elapsed(200), {spawn_wave(2, units({{4, supply}}), near_body(3, 0), kNowhere, 30)}),
        trigger(elapsed(205), {move_group(30, start_of(0))}),
        trigger(elapsed(380), {spawn_wave(2, units({{4, supply}}), near_body(4, 0), kNowhere, 30)}),
        trigger(elapsed(385), {move_group(30, start_of(0))}),
        timed_line_trigger(120, kCantor,
                           "It is so much vaster than I knew. And it does not even know we "
                           "are here."),
        timed_line_trigger(500, kSefa,
                           "Rook and Lantern have gone silent. No more ships are coming."),
        timed_line_trigger(720, kOkonkwo,
                           "The night is held. That was the whole of it, Commander.")},
       wave_triggers({{90, swarm(8, 3, 0)},
                      {230, swarm(10, 4, 0)},
                      {370, swarm(12, 5, 1)},
                      {510, swarm(14, 6, 1)},
                      {640, swarm(16, 7, 2)}},
                     1, start_of(1), start_of(0))});
}

// One mission with two shapes. With byte 2 at zero the goal is to destroy the Directorate base of
// player 1; otherwise the goal is to bring one ship, group 31, to system 3. The opposing player
// keeps its faction, fleet, buildings and attack waves in both shapes, so balance changes to those
// affect both.
Mission the_board_meets(const Choices& c) {
  // Every conditional below tests this one flag. The briefing, the enemy's name, the objective and
  // the triggers must all follow the same branch, or the text would describe a different goal from
  // the one being checked.
  const bool holdouts = c.halvorsen_ally;
  // System 3 appears twice under different forms: the start list {0, 3, 1} puts player 1 there, so
  // move_group(31, start_of(1)) sends the ship to the system that group_in_system(31, 3, 1) tests.
  // Moving player 1 means changing the literal 3 in both the objective and the closing trigger.
  // The group 31 ship spawns in both shapes, but only the escort shape orders it to move at 40
  // seconds. The trigger after that one reports failure when escorting and success against the
  // blockade, where the last slot is filled by never().
  return make_mission(
      36, "The Board Meets",
      {holdouts ? "Halvorsen wants to bring the Directorate in, but his own captains block his "
                  "way to the Hall."
                : "Director Halvorsen has closed Directorate space behind a blockade. He means to "
                  "sit out the Night alone.",
       holdouts ? "His ship needs an escort to the Hall of Basalt."
                : "The blockade must be broken. We need the Directorate in this fight.",
       "Vasquez comes along."},
      3737, 4,
      {commander(night_fleet(3)),
       player(holdouts ? "Directorate holdouts" : "Directorate blockade", directorate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, heavy}, {4, line}}),
              units({{2, refinery}, {1, heavy_yard}, {4, turret}, {2, heavy_defense}})),
       player("Vasquez's miners", directorate, 0, kGarrison,
              units({{2, harvester}, {2, heavy}, {3, line}}), units({{1, refinery}}))},
      {0, 3, 1}, kStock35,
      {holdouts ? objective("Escort Halvorsen's ship to the Hall", group_in_system(31, 3, 1))
                : objective("Break the Directorate blockade", no_base(1))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, heavy}}), start_of(0), kNowhere, 31)}),
        holdouts ? timed_line_trigger(5, kHalvorsen,
                                      "My captains call me soft. I have simply done the sums, "
                                      "Commander. Together, the odds are better.")
                 : timed_line_trigger(5, kHalvorsen,
                                      "The Board's numbers favour standing alone. Turn your "
                                      "fleet back, Commander."),
        timed_line_trigger(30, kVasquez, "With respect, Director, stop talking and let us work."),
        holdouts ? trigger(elapsed(40), {move_group(31, start_of(1))}) : trigger(elapsed(40), {}),
        holdouts ? trigger(group_dead(31),
                           {say_action(kVasquez,
                                       "Halvorsen's dead. The Board won't follow anybody now."),
                            fail_objective(0)})
                 : trigger(no_base(1),
                           {say_action(kHalvorsen,
                                       "Very well. The Directorate joins your alliance. Under "
                                       "protest.")}),
        holdouts ? trigger(group_in_system(31, 3, 1),
                           {say_action(kHalvorsen,
                                       "The Directorate is in. I'll send you an invoice for the "
                                       "escort. A small one.")})
                 : never()},
       wave_triggers({{120, units({{3, heavy}, {3, line}})},
                      {300, units({{4, heavy}, {4, line}})},
                      {480, units({{4, heavy}, {1, capital}})}},
                     1, start_of(1), start_of(0))});
}

// Builds either a convoy escort or a capture mission. Byte 1 at zero makes Iris a passive ally on
// side 0 whose five supply ships must get home; otherwise she is a garrisoned opponent on side 1
// with a vault-ship to board. The triggers are collected in a vector first because whole groups of
// them differ, while the commander's fleet and the Brood waves are shared. The six capture ships
// are therefore present in the convoy variant too.
Mission iris_terms(const Choices& c) {
  const bool vault = c.iris_enemy;
  std::vector<Trigger> scripted;
  // Each branch here pushes three triggers, one shared line follows, and the later branch pushes
  // two more, so both variants end with six scripted triggers in matching positions. Adding one to
  // a single branch would shift the numbers of everything after it, so add a filler to the other.
  if (vault) {
    // The vault-ship is one heavy in group 33, spawned at player 2's start. protect_group comes
    // after the spawn in the same action list, because the group has no ship to protect before
    // that. Without the protection the ship could be shot down and the capture goal could no
    // longer be met.
    scripted.push_back(trigger(
        elapsed(1),
        {spawn_wave(2, units({{1, heavy}}), start_of(2), kNowhere, 33), protect_group(33)}));
    // Has no actions on purpose: it fills the slot that the convoy variant uses for its move order
    // at 40 seconds.
    scripted.push_back(trigger(elapsed(40), {}));
    scripted.push_back(timed_line_trigger(
        5, kIris,
        "Come and take my treasury by force, then. It's the only way the Compact ever bargained "
        "with my people."));
  } else {
    // The treasure ships and their three line escorts go into separate groups, 32 and 34. The goal
    // and the fail trigger count group 32 alone, so surviving escorts cannot stand in for lost
    // treasure ships.
    scripted.push_back(
        trigger(elapsed(1), {spawn_wave(2, units({{5, supply}}), start_of(2), kNowhere, 32),
                             spawn_wave(2, units({{3, line}}), start_of(2), kNowhere, 34)}));
    // Both groups leave at the same moment for the same place, so the escorts set out with the
    // convoy. The order names both because a move applies to one group at a time; dropping the
    // second would leave the escorts behind at the start.
    scripted.push_back(
        trigger(elapsed(40), {move_group(32, start_of(0)), move_group(34, start_of(0))}));
    scripted.push_back(timed_line_trigger(
        5, kIris,
        "My whole fortune rides in that convoy, Commander. Lose it and the Syndicate stays "
        "out."));
  }
  scripted.push_back(timed_line_trigger(
      100, kOkonkwo, "There are Brood everywhere tonight. Keep close to the convoy."));
  if (vault) {
    // Uses the same test as the capture objective, group 33 owned by player 0, so the line is
    // spoken when the goal is met. Change the two together.
    scripted.push_back(
        trigger(group_owned_by(33, 0), {say_action(kIris,
                                                   "Fine. The Syndicate joins you. But I'm keeping "
                                                   "score, darling.")}));
    // Pads the capture variant to six triggers, since it has one outcome to report where the
    // convoy has two.
    scripted.push_back(never());
  } else {
    // Fails the mission once fewer than three of the five treasure ships remain: losing two leaves
    // 3 and play goes on, losing a third leaves 2 and fires this. The threshold is the complement
    // of the goal's minimum of three, so the mission fails as soon as the goal is out of reach.
    scripted.push_back(trigger(
        group_below(32, 3), {say_action(kIris, "My treasure's gone to the Brood. The deal is off."),
                             fail_objective(0)}));
    // Arrival alone is not enough. With three ships home at 300 seconds the condition still waits
    // for 420, and those ships must still be in system 0 then. The objective below repeats this
    // condition, so a new time or count has to be entered in both places, and in the objective's
    // text.
    scripted.push_back(trigger(all_of({elapsed(420), group_in_system(32, 0, 3)}),
                               {say_action(kIris,
                                           "Delivered. The Syndicate joins you. Corwin would "
                                           "have hated this.")}));
  }
  // The objective must stay first in its list, because the fail trigger above refers to it by
  // index 0. The scripted triggers go in ahead of the waves, which keeps their positions
  // independent of how many waves there are. The vector is moved from here, so nothing may be
  // added to it afterwards.
  return make_mission(
      37, "Iris's Terms",
      {vault ? "Iris has stowed the Syndicate's treasure aboard a vault-ship. Capture it, and she "
               "joins the alliance on your terms."
             : "Iris Quell offers the Syndicate and its treasury to the alliance, if her treasure "
               "convoy survives the crossing of Brood space.",
       vault ? "Capture ships must board the vault-ship. It can be damaged, but never destroyed."
             : "The convoy needs an escort home. At least three of its ships must make it.",
       "Brood forces now fill every route."},
      3838, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {6, capture},
                        {6, light},
                        {6, line},
                        {4, heavy},
                        {1, capital}})),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {10, light}, {4, line}}),
              units({{2, refinery}, {1, light_yard}, {2, turret}})),
       vault ? player(kIris, syndicate, 1, kGarrison, units({{4, line}, {2, heavy}}),
                      units({{1, refinery}, {3, turret}}))
             : player("Iris's convoy", syndicate, 0, kPassive, {}, {}, false)},
      {0, 1, 2}, kStock35,
      {vault ? objective("Capture Iris's vault-ship", group_owned_by(33, 0))
             : objective("Get at least 3 convoy ships home and keep them safe until the 7-minute "
                         "mark",
                         all_of({elapsed(420), group_in_system(32, 0, 3)}))},
      {std::move(scripted),
       wave_triggers({{100, swarm(8, 3, 0)}, {260, swarm(10, 4, 0)}, {420, swarm(12, 5, 1)}}, 1,
                     start_of(1), start_of(0))});
}

// A breakthrough mission and the one in this act where the player does not command the usual
// forces: the human player is Kesh and starts with a fleet but no buildings. The Hearth Ark is a
// hub spawned for player 0 as group 35. No trigger moves it, so steering it to system 2 is left to
// the player. Byte 0 changes who speaks here and nothing about the rules.
Mission old_marrow(const Choices& c) {
  // The required goal and the bonus share the arrival test, and the bonus adds not_(elapsed(900)).
  // An ark arriving at 870 seconds meets both; one arriving at 910 meets only the first. The bonus
  // is listed second so that index 0, which the group_dead trigger fails, stays the required goal.
  // The Brood start in system 4, while the destination is system 2, so destroying their base is
  // not needed to win.
  return make_mission(
      38, "Old Marrow",
      {"The Kesh Drift must cross a Brood wall to join the alliance, and you steer its Hearth "
       "Ark.",
       "The ark must pass the core on its way to the far system, building on the move, without "
       "ever halting.",
       "The wall is dense. Reaching the far system within fifteen minutes earns a bonus."},
      3939, 5,
      {player("Commander (Kesh crews)", kesh, 0, kHuman,
              units({{2, builder},
                     {3, harvester},
                     {8, light},
                     {3, heavy},
                     {4, line},
                     {1, capital},
                     {1, supply}}),
              {}, false),
       player("Brood wall", brood, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {12, light}, {6, line}, {2, heavy}}),
              units({{1, refinery}, {1, light_yard}, {3, turret}, {1, heavy_defense}}))},
      {0, 4}, kStock35,
      {objective("Bring the Hearth Ark to the far system", group_in_system(35, 2, 1)),
       objective("Get there within 15 minutes",
                 all_of({group_in_system(35, 2, 1), not_(elapsed(900))}), false)},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, hub}}), start_of(0), kNowhere, 35)}),
        timed_line_trigger(5, c.kesh_elder,
                           "Every clan rides the ark or follows it. It must never halt."),
        timed_line_trigger(60, kSefa,
                           "The only way through is the Brood wall, in the core system."),
        trigger(group_dead(35),
                {say_action(c.kesh_elder, "The ark is gone. The Drift is broken apart."),
                 fail_objective(0)}),
        trigger(group_in_system(35, 2, 1),
                {say_action(c.kesh_elder,
                            "The ark is through, and the Drift joins you. Fair wake, "
                            "Grounded.")})},
       wave_triggers({{80, swarm(10, 4, 0)},
                      {240, swarm(12, 5, 1)},
                      {420, swarm(14, 6, 1)},
                      {600, swarm(16, 7, 2)}},
                     1, start_of(1), start_of(0))});
}

// A survival mission around a single supply ship, group 36. It is spawned for player 0, at the
// commander's start, which is also where the waves are sent, so the ship begins in the path of the
// attack. Byte 2 affects just the line spoken at 540 seconds; both choices are timed alike and
// fill the same trigger slot.
Mission the_cantor_sings_back(const Choices& c) {
  // The goal uses group_alive_for on the ship's group instead of plain elapsed time, which ties
  // the ten minutes to the ship and not just to the clock. The closing trigger repeats the figure
  // 600, so a new duration has to go into both, as well as into the briefing and the objective
  // text. The five waves grow from 14 ships to 28, the last at 520 seconds, leaving 80 seconds
  // before the mark to fight it off.
  return make_mission(
      39, "The Cantor Sings Back",
      {"For ten minutes the Cantor can turn the Song against the Brood, and they will throw "
       "everything at him.",
       "His ship must survive the ten minutes of his singing.",
       "If he dies, the Song stays with the Brood."},
      4040, 4,
      {commander(night_fleet(4)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {10, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
      {0, 3}, kStock39,
      {objective("Keep the Cantor alive while he sings (10 minutes)", group_alive_for(36, 600))},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, supply}}), start_of(0), kNowhere, 36)}),
        timed_line_trigger(5, kCantor,
                           "Once I begin, I must not be stopped. Not even if I ask you to."),
        timed_line_trigger(60, kCantor, "It has heard me. It is turning. It is so very large."),
        timed_line_trigger(300, kCantor,
                           "It wants to know who I am. No one ever asked it that before."),
        c.halvorsen_ally
            ? timed_line_trigger(540, kCantor,
                                 "Sefa, your humming is terrible. I loved every note of it.")
            : timed_line_trigger(540, kCantor,
                                 "To the Lattice: I am sorry. You were braver than any of "
                                 "us."),
        trigger(group_dead(36),
                {say_action(kOkonkwo, "The Cantor is dead. The Brood own the Song again."),
                 fail_objective(0)}),
        trigger(group_alive_for(36, 600),
                {say_action(kCantor,
                            "Finished. Now the Brood know we are people. Whether that helps, I "
                            "cannot say.")})},
       wave_triggers({{60, swarm(10, 4, 0)},
                      {180, swarm(12, 5, 1)},
                      {300, swarm(14, 6, 1)},
                      {420, swarm(16, 7, 2)},
                      {520, swarm(18, 8, 2)}},
                     1, start_of(1), start_of(0))});
}

// A defence of an ally's ground. The four nodes belong to player 2, the Lattice, and stand at
// bodies 0 to 3 of system 1, which is also that player's start system. The waves head for body 0
// there and not for the commander's base in system 0, so the fleet has to travel to the fight.
Mission glass_wall() {
  // All four spawns share group 37, which lets one condition cover the nodes without naming each.
  // The number 2 sits in three places that must agree: the objective, the fail trigger's
  // group_below and the closing line's group_alive. Since group_below(37, 2) is the opposite of
  // group_alive(37, 2), the mission cannot reach the 720-second success while the failure
  // condition holds.
  return make_mission(
      40, "Glass Wall",
      {"As ever, the Lattice stand between the Song and the frontier, and tonight the Brood "
       "charge them head on.",
       "The Lattice line must hold for twelve minutes, with at least two of its four nodes "
       "intact.",
       "For fifty years the Lattice used us. Tonight we can repay them."},
      4141, 4,
      {commander(night_fleet(4)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {10, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}})),
       player("Halcyon Lattice", lattice, 0, kGarrison, units({{4, line}, {2, heavy}}),
              units({{1, refinery}}))},
      {0, 3, 1}, kStock39,
      {objective("Keep at least 2 Lattice nodes standing for 12 minutes",
                 all_of({elapsed(720), group_alive(37, 2)}))},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 0), kNowhere, 37),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 1), kNowhere, 37),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 2), kNowhere, 37),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 3), kNowhere, 37)}),
        timed_line_trigger(5, kLattice, "You came, unasked. We find that we can still feel glad."),
        timed_line_trigger(200, kOkonkwo,
                           "Hold the line. Crystal or not, the Lattice are our allies "
                           "tonight."),
        trigger(group_below(37, 2),
                {say_action(kLattice, "The wall is failing. Remember us."), fail_objective(0)}),
        trigger(all_of({elapsed(720), group_alive(37, 2)}),
                {say_action(kLattice, "This time we stood beside you, not in front of you.")})},
       wave_triggers({{80, swarm(10, 4, 0)},
                      {220, swarm(12, 5, 1)},
                      {360, swarm(14, 6, 1)},
                      {500, swarm(16, 7, 2)},
                      {620, swarm(18, 8, 2)}},
                     1, start_of(1), near_body(1, 0))});
}

// A defence spread over several systems. The depots stand in systems 1, 3, 4 and 0 and are spawned
// for player 0, unlike the Lattice nodes of mission 40, so they are the commander's own. Byte 0
// supplies both the elder who speaks and the name of the Kesh ally based in system 4.
Mission water_and_fire(const Choices& c) {
  // Two separate wave lists come from the same Brood start but aim at different depots, the first
  // at system 1 and the second at system 3. Their times interleave as 90, 200, 330, 450, 570 and
  // 650 seconds, so the attack keeps switching sides. Retiming one list without the other can land
  // two waves at once. The depots in systems 4 and 0 are not the target of any scripted wave.
  return make_mission(
      41, "Water and Fire",
      {"Every water depot on the frontier is under attack at once, and the Kesh oath demands "
       "water for everyone, the Synod included.",
       "At least three of the four depots must survive for twelve minutes.",
       "The Kesh Drift fights at your side."},
      4242, 5,
      {commander(night_fleet(4)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {10, light}, {4, line}}),
              units({{2, refinery}, {1, light_yard}})),
       player(c.kesh_ally, kesh, 0, kGarrison, units({{6, light}, {2, heavy}}),
              units({{1, refinery}}))},
      {0, 2, 4}, kStock39,
      {objective("Keep at least 3 of 4 water depots standing for 12 minutes",
                 all_of({elapsed(720), group_alive(38, 3)}))},
      {{trigger(elapsed(1),
                {spawn_wave(0, units({{1, depot}, {2, turret}}), near_body(1, 0), kNowhere, 38),
                 spawn_wave(0, units({{1, depot}, {2, turret}}), near_body(3, 0), kNowhere, 38),
                 spawn_wave(0, units({{1, depot}, {2, turret}}), near_body(4, 1), kNowhere, 38),
                 spawn_wave(0, units({{1, depot}, {2, turret}}), near_body(0, 1), kNowhere, 38)}),
        timed_line_trigger(5, c.kesh_elder,
                           "Tonight the water oath binds us to everyone. The masked Synod "
                           "too."),
        timed_line_trigger(240, kSefa,
                           "Synod pilgrims are begging for water. Kesh law says they get "
                           "it."),
        trigger(group_below(38, 3),
                {say_action(c.kesh_elder, "Two depots gone. The fleets will go thirsty."),
                 fail_objective(0)})},
       wave_triggers({{90, swarm(8, 3, 0)}, {330, swarm(12, 5, 1)}, {570, swarm(14, 6, 1)}}, 1,
                     start_of(1), near_body(1, 0)),
       wave_triggers({{200, swarm(10, 4, 0)}, {450, swarm(12, 5, 1)}, {650, swarm(14, 6, 1)}}, 1,
                     start_of(1), near_body(3, 0))});
}

// An escort mission for one ship. The liner is group 39, owned by the passive player 2, so it
// follows the script; Kestrel Flight is group 41, four light ships owned by player 0, so it takes
// the commander's orders. Both appear in system 3, away from the commander's base in system 0.
Mission pip() {
  // The liner sets off at 30 seconds, half a minute before the first wave is launched at its
  // starting point. Reaching system 0 early does not end the mission: a liner home at 250 seconds
  // must still be there at 360, and losing it in between fires the group_dead trigger and fails
  // objective 0. The success trigger repeats the objective's condition, so the two have to change
  // together.
  return make_mission(
      42, "Pip",
      {"A liner evacuating the inner frontier is crossing Brood lines. Mara Vance's daughter is "
       "aboard.",
       "Kestrel Flight is its escort. The liner must reach home.",
       "If it is lost, the mission fails."},
      4343, 4,
      {commander(night_fleet(4)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {12, light}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {2, turret}})),
       player("Evacuation liner", compact, 0, kPassive, {}, {}, false)},
      {0, 2, 3}, kStock39,
      {objective("Bring the liner home and keep it safe until its passengers are off (6 "
                 "minutes)",
                 all_of({elapsed(360), group_in_system(39, 0, 1)}))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, capital}}), start_of(2), kNowhere, 39),
                             spawn_wave(0, units({{4, light}}), start_of(2), kNowhere, 41)}),
        trigger(elapsed(30), {move_group(39, start_of(0))}),
        timed_line_trigger(6, kPip,
                           "Hello, I'm Pip. Are you the Boss? Mum said if I was ever scared I "
                           "should call the Boss."),
        timed_line_trigger(20, kOkonkwo,
                           "Kestrel Flight, you know who's aboard. Bring that liner home."),
        timed_line_trigger(200, kPip, "I've named the liner Biscuit Two. Is that allowed?"),
        trigger(group_dead(39), {say_action(kOkonkwo, "The liner is gone."), fail_objective(0)}),
        trigger(all_of({elapsed(360), group_in_system(39, 0, 1)}),
                {say_action(kPip, "We landed! Thank you, Boss. Mum said you'd come."),
                 say_action(kOkonkwo, "Your mother was usually right, Pip.")})},
       wave_triggers({{60, swarm(10, 4, 0)}, {200, swarm(12, 5, 1)}, {350, swarm(14, 6, 1)}}, 1,
                     start_of(1), start_of(2))});
}

// What varies with the player's bait choice in mission 43. The name is used twice, in the briefing
// after "You chose" and as the third player's name, so it has to read well in both. The faction
// goes to that same player, and the speaker delivers the line at five seconds.
struct BaitWorld {
  std::string_view name;
  std::uint8_t faction;
  std::string_view speaker;
  std::string_view line;
};

// Row order is the meaning of byte 3: 0 is the first row, 1 the second, and 2 or more the third.
// Reordering rows would change what an existing choice selects. A fourth row would also need a
// higher cap in act5_missions, or it could not be reached.
constexpr std::array<BaitWorld, 3> kBaitWorlds = {{
    {"the Archive world", compact, kOkonkwo,
     "The Archive holds its ground. Time to see whether Kade's work endures."},
    {"the Hall of Basalt", directorate, kVasquez,
     "The Hall holds. My miners have stood firm their whole lives."},
    {"Ashfall's arks", kesh, "Orrin Needle",
     "Four centuries of running, and Ashfall stops here. Gladly."},
}};

// Holds one chosen world for twelve minutes. The choice changes names, faction and the opening
// line; the hub, its turrets, the escort fleet, the start system and the waves are the same for
// all three, so there is one set of numbers to balance.
Mission stone(const Choices& c) {
  // The index is not checked here. It stays in range because act5_missions caps the byte at 2 and
  // the table has three rows; a Choices value built elsewhere would have to keep to that.
  const BaitWorld& bait = kBaitWorlds[c.bait];
  // The one briefing line in this act that is put together at run time; for byte 3 at 1 it begins
  // "You chose the Hall of Basalt."
  const std::string chosen = fmt::format(
      "You chose {}. Make it ready: hold its command hub for twelve minutes while the Choir "
      "tests it.",
      bait.name);
  // Two spawns at one second place forces for player 2, but only the first carries group 42. The
  // two heavy and three line ships are left without a group, so their losses or survival do not
  // count toward the goal. The duration 720 appears in both the objective and the success trigger
  // and must match. The waves are aimed at start_of(2), the bait world in system 1, not at the
  // commander in system 0.
  return make_mission(
      43, "Stone",
      {"The oldest Kesh logs hold a prophecy: the Hunger ends if a settled people stays put long "
       "enough to serve as bait.",
       chosen, "This choice settles how the war ends."},
      4444, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {8, light},
                        {8, line},
                        {4, heavy},
                        {2, capital}})),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {12, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player(bait.name, bait.faction, 0, kPassive, {}, {}, false)},
      {0, 3, 1}, {5500, 3800, 2900},
      {objective("Hold the bait world's hub for 12 minutes", group_alive_for(42, 720))},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{1, hub}, {3, turret}}), start_of(2), kNowhere, 42),
                 spawn_wave(2, units({{2, heavy}, {3, line}}), start_of(2))}),
        timed_line_trigger(5, bait.speaker, bait.line),
        timed_line_trigger(240, kTamsin,
                           "They smell a settled world, and they are coming. Just as we "
                           "planned."),
        trigger(group_dead(42),
                {say_action(kOkonkwo, "The bait is lost. Nothing holds the Brood back now."),
                 fail_objective(0)}),
        trigger(group_alive_for(42, 720),
                {say_action(kOkonkwo, "The bait held. Next, we strike at the Brood's head.")})},
       wave_triggers({{80, swarm(10, 4, 0)},
                      {220, swarm(12, 5, 1)},
                      {360, swarm(14, 6, 1)},
                      {500, swarm(16, 7, 2)},
                      {630, swarm(18, 8, 2)}},
                     1, start_of(1), start_of(2))});
}

// The closing mission is an assault, so the group test works the other way round: group_dead(43)
// is the goal here, where in earlier missions the loss of a group meant failure. The heart is one
// capital ship spawned for player 1 at its own start, among the vanguard's fleet and defences.
Mission the_long_count_ends() {
  // The four heavy ships spawned with the heart have no group number, so they guard it without
  // having to be destroyed. Clearing the nest is a second, optional goal, and the mission can be
  // won with the base still standing. The closing lines hang on the same group_dead(43) test as
  // the main goal. No trigger here fails an objective.
  return make_mission(
      44, "The Long Count Ends",
      {"A heart leads the Choir's vanguard: the voice that began the Song four centuries ago.",
       "Kill that heart.",
       "Admiral Okonkwo holds a last recording of Kade's. This time she means to play it to the "
       "end."},
      4545, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {8, light},
                        {8, line},
                        {4, heavy},
                        {2, capital}})),
       player("Brood vanguard", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {12, light}, {6, line}, {4, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {4, turret},
                     {2, heavy_defense}}))},
      {0, 3}, {5800, 4000, 3050},
      {objective("Destroy the vanguard heart", group_dead(43)),
       objective("Destroy the vanguard nest", no_base(1), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), start_of(1), kNowhere, 43),
                             spawn_wave(1, units({{4, heavy}}), start_of(1))}),
        timed_line_trigger(5, kOkonkwo,
                           "I stopped Kade's last recording once. This time I'm playing it."),
        timed_line_trigger(12, "Professor Kade",
                           "If you are hearing this, my count has ended. What comes next "
                           "belongs to the ones listening."),
        timed_line_trigger(30, "Professor Kade",
                           "I feared the Hunger all my life, so I planned to spare everyone "
                           "the need for courage. That was wrong. I am asking for your courage "
                           "now."),
        trigger(group_dead(43),
                {say_action(kCantor,
                            "The first voice has gone silent. The rest are listening to each "
                            "other, and they are lost."),
                 say_action(kOkonkwo, "Then let's show them the way.")})},
       wave_triggers({{120, swarm(12, 5, 1)}, {300, swarm(14, 6, 1)}, {480, swarm(16, 7, 2)}}, 1,
                     start_of(1), start_of(0))});
}

}  // namespace

// Unpacks the choice word and returns the missions in index order. As an example, 0x05010000 has
// bytes 0 and 1 at zero, byte 2 at 1 and byte 3 at 5: Elder Tamsin speaks, Iris sends a convoy,
// Halvorsen needs an escort, and the bait is capped to row 2, Ashfall's arks.
std::vector<Mission> act5_missions(std::uint32_t bits) {
  const bool byte0 = (bits & 0xFF) != 0;
  Choices c;
  c.kesh_elder = byte0 ? "Orrin Needle" : kTamsin;
  c.kesh_ally = byte0 ? "Clan Ashfall" : "Tamsin's Lantern";
  // The masks keep each byte in place instead of shifting it down, which is enough for a test
  // against zero. Any nonzero value counts as the second choice, so 1 and 200 act alike.
  c.iris_enemy = (bits & 0xFF00) != 0;
  c.halvorsen_ally = (bits & 0xFF0000) != 0;
  // The shift brings down the top byte with zeros above it, since the word is unsigned, so no mask
  // is needed. The cap turns any value above 2 into a valid row of kBaitWorlds. The template
  // argument is spelled out because the literal 2 is an int, and std::min cannot deduce one type
  // from two different ones.
  c.bait = std::min<std::uint32_t>(bits >> 24, 2);

  std::vector<Mission> out;
  // Matches the ten pushes below so the vector does not reallocate as it fills. It is a capacity
  // hint, not a limit, but should follow the count if a mission is added.
  out.reserve(10);
  // The pushes run in mission number order, 35 to 44. Each builder writes its own number, so the
  // order here and those numbers have to be kept in step by hand.
  out.push_back(nightfall());
  out.push_back(the_board_meets(c));
  out.push_back(iris_terms(c));
  out.push_back(old_marrow(c));
  out.push_back(the_cantor_sings_back(c));
  out.push_back(glass_wall());
  out.push_back(water_and_fire(c));
  out.push_back(pip());
  out.push_back(stone(c));
  out.push_back(the_long_count_ends());
  return out;
}

}  // namespace qv::campaign
