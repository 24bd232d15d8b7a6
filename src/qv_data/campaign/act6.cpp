// Act 6, "The Last Crisis": the alliance musters at the bait world, weaves the Quiet and kills the
// Choir's hearts.
//
// Bytes 0 and 1 of the choice bits are read as zero or not, byte 3 as min(byte, 2); byte 2 is
// never read. Byte 0 picks the Kesh speaker and ally, byte 1 the third ally, byte 3 the bait world
// of indexes 46 and 54.
#include <fmt/format.h>

#include <algorithm>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

// The act's own names, kept apart from the other acts' choices and bait worlds.
namespace act6 {
namespace {

// Each stock adds 300, 200 and 150 to the one before: 6100, 4200, 3200 becomes 6400, 4400, 3350,
// then 6700, 4600, 3500. The suffix is the first mission index that takes the stock, so kStock45
// serves 45 to 49, kStock50 serves 50 and 51, and kStock52 serves 52 and 53. Mission 54 goes one
// step further, with 7000, 4800, 3650 written in place.
constexpr Resources kStock45{6100, 4200, 3200};
constexpr Resources kStock50{6400, 4400, 3350};
constexpr Resources kStock52{6700, 4600, 3500};

// One row keeps the name, faction and last line of a bait world together, so a single index picks
// all three and they cannot disagree. The views point at string literals, which last as long as
// the program.
struct BaitWorld {
  std::string_view name;
  std::uint8_t faction;
  std::string_view closing;  // the Kesh speaker's line when the Choir is gone
};

// The order is part of the choice format: the clamped byte 3 is used directly as the index, so
// moving a row changes what an existing choice value means. A fourth row needs both the array size
// here and the upper bound of 2 in act6_missions raised.
constexpr std::array<BaitWorld, 3> kBaitWorlds = {{
    {"The Archive world", compact,
     "The Archive stood firm, and the Hunger broke on it. The Kesh will remember the Grounded "
     "kindly."},
    {"The Hall of Basalt", directorate,
     "The miners of the Hall stood firm, the most stubborn place in the sky. Fair wake, "
     "Foreman."},
    {"Ashfall's landing", kesh,
     "Four hundred years, and the Kesh have landed. We broke the Hunger, and we are staying."},
}};

// The decoded choice bits, filled once by act6_missions and then passed by const reference to the
// missions that vary. Missions without this parameter come out the same for any bits. Speaker and
// ally are set from the same byte, so they belong to the same side of that choice.
struct Choices {
  std::string_view kesh_speaker;  // "Elder Tamsin" or "Orrin Needle"
  std::string_view kesh_ally;     // "Tamsin's Lantern" or "Clan Ashfall"
  bool lattice_ally = false;      // byte 1: the Lattice instead of Iris
  // Null until act6_missions sets it to a row of kBaitWorlds. the_bait and our_own_arithmetic
  // dereference it without a check, so it must be set before either is called. The row is static
  // data, so the pointer cannot dangle.
  const BaitWorld* bait = nullptr;
};

// The commander's starting fleet: the working ships are fixed at 3 builders, 4 harvesters and 2
// supply, and the caller varies the warships alone. For example, last_fleet(7, 7, 3, 1) comes to
// 27 ships, 9 of them working ships. Missions 49 and 51 list their fleets by hand because their
// mix differs.
std::vector<CategoryCount> last_fleet(std::uint64_t lights, std::uint64_t lines,
                                      std::uint64_t heavies, std::uint64_t capitals) {
  return units({{3, builder},
                {4, harvester},
                {2, supply},
                {lights, light},
                {lines, line},
                {heavies, heavy},
                {capitals, capital}});
}

// One Choir attack wave, in the order light, line, heavy, capital. All four parameters have the
// same type, so swapped arguments compile without complaint. A count of zero is still passed on as
// an entry: choir(12, 5, 1, 0) hands units a pair of 0 and capital.
std::vector<CategoryCount> choir(std::uint64_t lights, std::uint64_t lines, std::uint64_t heavies,
                                 std::uint64_t capitals) {
  return units({{lights, light}, {lines, line}, {heavies, heavy}, {capitals, capital}});
}

// Name and faction hang on the same flag and must change together. Both callers put this player
// last of four, which makes it player 3, and muster relies on that when it spawns the ally's
// reinforcements by number. The ships come in by value so that they can be moved on.
MissionPlayer third_ally(const Choices& c, std::vector<CategoryCount> ships) {
  return player(c.lattice_ally ? "Halcyon Lattice" : "Iris Quell",
                c.lattice_ally ? lattice : syndicate, 0, kGarrison, std::move(ships),
                units({{1, refinery}}));
}

// Players are referred to by their position in the player list: 0 is the commander, 1 the Choir, 2
// the Kesh ally and 3 the third ally. The spawn, start_of and unit_count calls all use these
// numbers, so reordering the list means renumbering them. The list {0, 3, 1, 2} also has one entry
// for each player in the same order.
Mission muster(const Choices& c) {
  // The promised eight quiet minutes come from the first Choir wave being set at 480 seconds, with
  // Sefa's warning ten seconds earlier at 470. Moving that wave means changing the briefing and
  // Okonkwo's opening line too. Allied ships arrive at 60, 150 and 240 seconds, inside the quiet
  // time, and the last of them go straight to player 0. The line at 150 tests the same flag as
  // third_ally, so the voice matches the ally that arrives.
  return make_mission(
      45, "Muster",
      {"The allies we have earned gather at the bait world during eight quiet minutes.",
       "Build two heavy shipyards and two capital ships, then hold against the Choir.",
       "Survive to the fifteen-minute mark."},
      4646, 4,
      {commander(last_fleet(7, 7, 3, 1)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {10, light}, {4, line}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}})),
       player(c.kesh_ally, kesh, 0, kGarrison, units({{6, light}, {2, heavy}}),
              units({{1, refinery}})),
       third_ally(c, units({{4, line}, {2, heavy}}))},
      {0, 3, 1, 2}, kStock45,
      {objective("Build 2 heavy shipyards", unit_count(0, heavy_yard, 2)),
       objective("Have 2 capital ships", unit_count(0, capital, 2)),
       objective("Hold until the 15-minute mark", elapsed(900))},
      {{timed_line_trigger(5, kOkonkwo, "We have eight quiet minutes, Commander. Use them well."),
        trigger(elapsed(60),
                {spawn_wave(2, units({{2, heavy}, {4, light}}), start_of(2), start_of(0)),
                 say_action(c.kesh_speaker, "Every clan of the Drift has come.")}),
        trigger(
            elapsed(150),
            {spawn_wave(3, units({{4, line}, {1, heavy}}), start_of(3), start_of(0)),
             c.lattice_ally ? say_action(kLattice, "Every one of us that can still move has come.")
                            : say_action("Iris Quell",
                                         "The Syndicate has arrived. All debts forgiven, for one "
                                         "night only.")}),
        trigger(elapsed(240), {spawn_wave(0, units({{2, heavy}, {2, line}}), start_of(0)),
                               say_action(kVasquez, "Basalt is here. Gerald insisted on coming.")}),
        timed_line_trigger(470, kSefa, "The Choir is close. I can feel it in my teeth."),
        timed_line_trigger(900, kOkonkwo,
                           "The alliance is gathered. Now we wait for the Choir to take the "
                           "bait.")},
       wave_triggers(
           {{480, choir(12, 5, 1, 0)}, {620, choir(14, 6, 2, 0)}, {760, choir(16, 7, 2, 1)}}, 1,
           start_of(1), start_of(0))});
}

// The bait player starts with no ships or buildings; its base is spawned at second 1 so that it
// can carry group number 44. The objective, the failure trigger and the closing line all read that
// group. The extra heavy and line ships are spawned without a number, so their loss does not count
// against the bait.
Mission the_bait(const Choices& c) {
  // With the second bait world this reads "The Hall of Basalt falls silent as the whole Choir
  // migration turns toward it." The names carry their own article or possessive, so the text must
  // not add one.
  const std::string first =
      fmt::format("{} falls silent as the whole Choir migration turns toward it.", c.bait->name);
  // In the first spawn kNowhere fills the destination place so that the group number can follow
  // it. fail_objective takes the position in this mission's objective list, so 0 is the hub
  // objective. Six waves start 140 seconds apart, from 60 to 760, and head for the body where the
  // bait was spawned rather than for the commander's start.
  return make_mission(
      46, "The Bait",
      {first, "Keep the bait's command hub alive for fifteen minutes.",
       "If the bait falls before the weave is ready, the plan is ruined."},
      4747, 4,
      {commander(last_fleet(9, 9, 5, 2)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {12, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player(c.bait->name, c.bait->faction, 0, kPassive, {}, {}, false)},
      {0, 3, 0}, kStock45,
      {objective("Hold the bait's hub for 15 minutes", group_alive_for(44, 900))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, hub}, {4, turret}, {2, heavy_defense}}),
                                        near_body(0, 1), kNowhere, 44),
                             spawn_wave(2, units({{3, heavy}, {4, line}}), near_body(0, 1))}),
        timed_line_trigger(5, kOkonkwo,
                           "Everyone, hold position. Hardest order I've given in a long "
                           "career."),
        timed_line_trigger(300, kCantor,
                           "The whole Choir is coming. We are the only loud thing left."),
        trigger(group_dead(44), {say_action(kOkonkwo, "The bait is lost. The Choir will scatter."),
                                 fail_objective(0)}),
        trigger(group_alive_for(44, 900),
                {say_action(c.kesh_speaker,
                            "The bait held. The Hunger is gathered at last. Now we weave.")})},
       wave_triggers({{60, choir(12, 5, 1, 0)},
                      {200, choir(14, 6, 2, 0)},
                      {340, choir(16, 7, 2, 1)},
                      {480, choir(18, 8, 3, 1)},
                      {620, choir(20, 9, 3, 1)},
                      {760, choir(22, 10, 4, 2)}},
                     1, start_of(1), near_body(0, 1))});
}

// Two escorts run side by side, each with its own group, objective and failure trigger: group 45
// is the Archive ships bound for system 4, group 46 the seed bound for system 3. These are group
// numbers and have nothing to do with missions 45 and 46. Group numbers are not reused between the
// missions of this act.
Mission weaving() {
  // Three Archive ships are spawned and two are needed, so one may be lost; the second loss leaves
  // 1, which is below 2, and fails objective 0. The single seed has no spare. The groups must
  // exist before they can be ordered off, hence the spawn at second 1 and the move at 30. Because
  // all_of includes elapsed(480), reaching the system early is not enough. The two wave lists
  // interleave, at 90, 170, 250, 330 and 410 seconds, switching between the two destinations every
  // 80 seconds.
  return make_mission(
      47, "Weaving",
      {"Kesh Archive ships and Lattice seeds must take their places around the Choir to weave a "
       "counter-song.",
       "Escort two Archive ships to the core system and one seed to the far system.",
       "If either half is lost, the weave is impossible."},
      4848, 5,
      {commander(last_fleet(9, 9, 5, 2)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {10, light}, {6, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {2, turret}})),
       player("Kesh archivists", kesh, 0, kPassive, {}, {}, false),
       player("Lattice seed", lattice, 0, kPassive, {}, {}, false)},
      {0, 2, 0, 0}, kStock45,
      {objective("Get 2 Archive ships to the core system and keep them alive while the weave "
                 "sets (8 minutes)",
                 all_of({elapsed(480), group_in_system(45, 4, 2)})),
       objective("Get the Lattice seed to the far system and keep it alive (8 minutes)",
                 all_of({elapsed(480), group_in_system(46, 3, 1)}))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{3, tech_lab}}), start_of(0), kNowhere, 45),
                             spawn_wave(3, units({{1, capital}}), start_of(0), kNowhere, 46)}),
        trigger(elapsed(30), {move_group(45, point(4, 3000, 0)), move_group(46, near_body(3, 0))}),
        timed_line_trigger(5, kTamsin,
                           "Protect the archivists. They are blind, and they read the Quiet "
                           "into the weave."),
        timed_line_trigger(20, kLattice, "We will hold the far end of the thread."),
        trigger(group_below(45, 2),
                {say_action(kTamsin, "Too many archivists have died. The weave is full of holes."),
                 fail_objective(0)}),
        trigger(group_dead(46), {say_action(kLattice, "The seed is destroyed. The thread is cut."),
                                 fail_objective(1)})},
       wave_triggers(
           {{90, choir(12, 5, 1, 0)}, {250, choir(14, 6, 2, 0)}, {410, choir(16, 7, 2, 1)}}, 1,
           start_of(1), point(4, 0, 0)),
       wave_triggers({{170, choir(12, 5, 1, 0)}, {330, choir(14, 6, 2, 0)}}, 1, start_of(1),
                     near_body(3, 0))});
}

// The cathedral is a capital ship spawned on its own into group 47, because the remnant's starting
// fleet already holds another capital ship and the objective must tell them apart. Killing that
// other ship does nothing for the first objective. The second objective looks at the remnant's
// base instead of the group.
Mission synods_last_mass() {
  // The enemy here is the Synod, so the waves are spelled out with units instead of choir; they
  // contain no light ships, and the last one brings a unique. Aurel's reply at 70 seconds answers
  // Okonkwo's question at 60, so those two times should move together.
  return make_mission(
      48, "Synod's Last Mass",
      {"The last Synod cathedral is trying to lure the Choir to the bait too early.", "Destroy it.",
       "The captive Aurel has offered us its weak points."},
      4949, 4,
      {commander(last_fleet(9, 9, 5, 2)),
       player("Synod remnant", synod, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {6, line}, {4, heavy}, {1, capital}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {5, turret},
                     {2, heavy_defense}}))},
      {0, 3}, kStock45,
      {objective("Destroy the last cathedral", group_dead(47)),
       objective("Destroy the Synod remnant", no_base(1), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), start_of(1), kNowhere, 47),
                             spawn_wave(1, units({{3, heavy}}), start_of(1))}),
        timed_line_trigger(5, kAurel,
                           "The cathedral's left battery is slow to reload. I should know. I "
                           "designed it."),
        timed_line_trigger(60, kOkonkwo, "Why are you helping us, Aurel?"),
        timed_line_trigger(70, kAurel,
                           "Your new arithmetic gives a different answer, Admiral. I would "
                           "like to see it tested."),
        trigger(group_dead(47),
                {say_action(kAurel, "The last Synod choir on this side of the rim is gone.")})},
       wave_triggers({{150, units({{6, line}, {2, heavy}})},
                      {350, units({{4, heavy}, {4, line}})},
                      {560, units({{4, heavy}, {1, capital}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// Player 0 is built with player and kHuman instead of the commander helper, since this mission is
// flown under the Kesh faction and its own name. The Arks are seven hubs in group 48, owned by
// player 2, which otherwise starts empty.
Mission seventh_water() {
  // Five of seven Arks must live, so two may be lost; the third loss leaves 4, and group_below(48,
  // 5) fails the objective. The 5 appears in the objective, the trigger and the texts, and must be
  // changed in all of them. Waves aim at the body where the Arks appear, and the last starts at
  // 630 seconds, 90 before the twelve minutes are up.
  return make_mission(
      49, "Seventh Water",
      {"For the first time in centuries the seven Hearth Arks travel together, carrying the "
       "weave's last thread.",
       "Kesh crews only. Five of the seven Arks must survive for twelve minutes.",
       "Fair wake, Commander."},
      5050, 4,
      {player("Commander (Kesh crews)", kesh, 0, kHuman,
              units({{2, builder},
                     {3, harvester},
                     {10, light},
                     {5, line},
                     {4, heavy},
                     {2, capital},
                     {2, supply}}),
              {}),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {12, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}})),
       player("The seven clans", kesh, 0, kPassive, {}, {}, false)},
      {0, 3, 0}, kStock45,
      {objective("Keep at least 5 Hearth Arks alive for 12 minutes",
                 all_of({elapsed(720), group_alive(48, 5)}))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{7, hub}}), near_body(0, 1), kNowhere, 48)}),
        timed_line_trigger(5, kTamsin,
                           "Lantern, Old Marrow, Keel, Gharra, Seventh Water, Quietwater, "
                           "Long Wake. All seven have come."),
        timed_line_trigger(20, "Orrin Needle", "Ashfall has come too."),
        timed_line_trigger(400, kSefa,
                           "There's a mother aboard Seventh Water humming at the top of her "
                           "lungs. It's a happy sound."),
        trigger(group_below(48, 5),
                {say_action(kTamsin, "Too many Arks are lost. The clans cannot carry the thread."),
                 fail_objective(0)})},
       wave_triggers({{80, choir(12, 5, 1, 0)},
                      {220, choir(14, 6, 2, 0)},
                      {360, choir(16, 7, 2, 1)},
                      {500, choir(18, 8, 3, 1)},
                      {630, choir(20, 9, 3, 1)}},
                     1, start_of(1), near_body(0, 1))});
}

// The weave nodes are spawned by five separate calls because each stands at a different body,
// three in system 1 and two in system 0. All of them carry group 49, so the conditions do not
// depend on which node falls. The weave player also has a small fleet of its own from the start,
// which is outside the group.
Mission quiet() {
  // The last trigger repeats the objective's condition word for word, so that Sefa's line comes
  // with success and not merely with the clock; change both together. Okonkwo's "five minutes
  // left" at 600 seconds depends on the limit of 900. The waves start every 140 seconds and all
  // aim at one node, near_body(1, 0), and the last two are equally strong.
  return make_mission(
      50, "Quiet",
      {"The weave is finished. The whole alliance hums the Quiet, and the Song begins to "
       "break.",
       "Hold for fifteen minutes with three of the five weave nodes standing.",
       "Everything depends on this night."},
      5151, 4,
      {commander(last_fleet(9, 9, 5, 2)),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {14, light}, {8, line}, {4, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player("The weave", lattice, 0, kGarrison, units({{4, line}, {2, heavy}}), {})},
      {0, 3, 1}, kStock50,
      {objective("Keep at least 3 weave nodes standing for 15 minutes",
                 all_of({elapsed(900), group_alive(49, 3)}))},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 0), kNowhere, 49),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 1), kNowhere, 49),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(1, 2), kNowhere, 49),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(0, 1), kNowhere, 49),
                 spawn_wave(2, units({{1, sensor}, {1, turret}}), near_body(0, 2), kNowhere, 49)}),
        timed_line_trigger(5, kTamsin, "Every ship hums. The Grounded above all."),
        timed_line_trigger(240, kCantor, "The Song is breaking. The Quiet will not take it in."),
        timed_line_trigger(600, kOkonkwo, "Five minutes left. Hold."),
        trigger(group_below(49, 3),
                {say_action(kTamsin, "The weave is torn. The Song is breaking through."),
                 fail_objective(0)}),
        trigger(all_of({elapsed(900), group_alive(49, 3)}),
                {say_action(kSefa, "Listen. Real silence, at last.")})},
       wave_triggers({{60, choir(14, 6, 2, 0)},
                      {200, choir(16, 7, 2, 1)},
                      {340, choir(18, 8, 3, 1)},
                      {480, choir(20, 9, 3, 1)},
                      {620, choir(22, 10, 4, 2)},
                      {760, choir(22, 10, 4, 2)}},
                     1, start_of(1), near_body(1, 0))});
}

// The goal is a change of owner, not a kill: the node is spawned for player 1 in group 50, and the
// objective waits until player 0 owns that group. This is why the fleet is written out by hand,
// with 8 capture ships that last_fleet does not provide.
Mission gerald() {
  // protect_group(50) comes after the spawn in the same action list, since the group has no
  // members before it. The node's guards are spawned without a group number, so they need not be
  // captured. The mission has no failing trigger of its own. The lines at 20 and 28 seconds are
  // question and answer.
  return make_mission(
      51, "Gerald",
      {"The Choir's nodes are going silent, and the alliance must study one from the inside.",
       "Board a Choir node with Capture ships. It can be crippled but never destroyed.",
       "Vasquez's ship Gerald joins the first boarding party, as promised."},
      5252, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {8, capture},
                        {8, light},
                        {8, line},
                        {5, heavy},
                        {2, capital}})),
       player("Brood Choir", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {12, light}, {6, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {3, turret}}))},
      {0, 3}, kStock50, {objective("Capture a Choir node", group_owned_by(50, 0))},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, line}}), near_body(3, 0), kNowhere, 50),
                             protect_group(50),
                             spawn_wave(1, units({{3, heavy}, {4, line}}), near_body(3, 0))}),
        timed_line_trigger(5, kVasquez, "Gerald's been ready for this since the Hard Rock days."),
        timed_line_trigger(20, kSefa, "Who is Gerald?"),
        timed_line_trigger(28, kVasquez, "Gerald's a ship. Mara named him. It's a long story."),
        trigger(group_owned_by(50, 0),
                {say_action(kCantor,
                            "The node is hollow. One voice in there, repeating its own "
                            "name."),
                 say_action(kOkonkwo, "Now we can find all three hearts.")})},
       wave_triggers(
           {{120, choir(14, 6, 2, 0)}, {300, choir(16, 7, 2, 1)}, {480, choir(18, 8, 3, 1)}}, 1,
           start_of(1), start_of(0))});
}

// Each heart is a capital ship in a group of its own, 51, 52 and 53, placed in systems 2, 3 and 4.
// Separate groups let the three objectives complete independently and in any order. The first two
// hearts get an extra guard of 2 heavy and 3 line ships; the third stands in the system listed for
// the Choir itself.
Mission the_heart(const Choices& c) {
  // Okonkwo's closing line joins all three deaths with all_of, so it does not depend on which
  // heart falls last. The 5 before the player list, where other missions pass 4, is found in the
  // missions that make use of system 4. The waves head for the commander's start, so home needs
  // cover while the fleet is divided.
  return make_mission(
      52, "The Heart",
      {"The Choir has three hearts in three systems, and they regrow while any one of them "
       "lives.",
       "Destroy all three.", "The alliance attacks everywhere at once."},
      5353, 5,
      {commander(last_fleet(10, 10, 5, 2)),
       player(
           "Brood Choir", brood, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {14, light}, {8, line}, {4, heavy}}),
           units(
               {{2, refinery}, {1, light_yard}, {1, heavy_yard}, {4, turret}, {2, heavy_defense}})),
       player(c.kesh_ally, kesh, 0, kGarrison, units({{8, light}, {3, heavy}, {1, capital}}),
              units({{1, refinery}}))},
      {0, 4, 1}, kStock52,
      {objective("Destroy the first heart", group_dead(51)),
       objective("Destroy the second heart", group_dead(52)),
       objective("Destroy the third heart", group_dead(53))},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), near_body(2, 0), kNowhere, 51),
                             spawn_wave(1, units({{1, capital}}), near_body(3, 0), kNowhere, 52),
                             spawn_wave(1, units({{1, capital}}), near_body(4, 0), kNowhere, 53),
                             spawn_wave(1, units({{2, heavy}, {3, line}}), near_body(2, 0)),
                             spawn_wave(1, units({{2, heavy}, {3, line}}), near_body(3, 0))}),
        timed_line_trigger(5, kOkonkwo,
                           "Three hearts in three systems. Divide the fleet, Commander. We "
                           "finish it today."),
        trigger(group_dead(51),
                {say_action(kSefa, "One heart has stopped. The others are getting louder.")}),
        trigger(group_dead(52),
                {say_action(kCantor, "Two are dead. The last one calls, and no one answers.")}),
        trigger(all_of({group_dead(51), group_dead(52), group_dead(53)}),
                {say_action(kOkonkwo,
                            "All three hearts are dead. Only the first voice is left, at the "
                            "Choir's centre.")})},
       wave_triggers(
           {{150, choir(16, 7, 2, 1)}, {380, choir(18, 8, 3, 1)}, {600, choir(20, 9, 3, 1)}}, 1,
           start_of(1), start_of(0))});
}

// Two single ships carry the mission: the flagship, group 54 under player 0, and the last heart,
// group 55 under player 1. Both sides have other capital ships in their starting fleets, and the
// group numbers are what set these two apart. Bringing one of the commander's other capital ships
// to system 4 does not meet the first objective.
Mission exactly_one_way_through() {
  // The flagship appears at the commander's start and the heart at the Choir's, so the player has
  // to cross to system 4 for both objectives. Losing group 54 fails objective 0. Four waves start
  // 180 seconds apart, from 100 to 640, and run the other way, toward the commander's start.
  return make_mission(
      53, "Exactly One Way Through",
      {"There is a single way through this crisis, and it runs through the Choir's centre.",
       "Admiral Okonkwo's flagship must reach the core system and kill the last heart. If the "
       "flagship is lost, the mission fails.",
       "The Admiral insists on being aboard."},
      5454, 5,
      {commander(last_fleet(10, 10, 5, 2)),
       player(
           "Brood Choir", brood, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {14, light}, {8, line}, {4, heavy}, {1, capital}}),
           units({{2, refinery},
                  {1, light_yard},
                  {1, heavy_yard},
                  {4, turret},
                  {2, heavy_defense}}))},
      {0, 4}, kStock52,
      {objective("Bring Okonkwo's flagship to the Choir's core", group_in_system(54, 4, 1)),
       objective("Destroy the last heart", group_dead(55))},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, capital}}), start_of(0), kNowhere, 54),
                             spawn_wave(1, units({{1, capital}}), start_of(1), kNowhere, 55),
                             spawn_wave(1, units({{4, heavy}}), start_of(1))}),
        timed_line_trigger(5, kOkonkwo,
                           "Forty years ago I ran from Asher. I'm not running today. Get this "
                           "ship there, Commander."),
        timed_line_trigger(300, kOkonkwo,
                           "Kade was right: there's exactly one way through. It's just never "
                           "the one you'd choose."),
        trigger(group_dead(54),
                {say_action(kSefa, "The flagship is gone, and the Admiral with it."),
                 fail_objective(0)}),
        trigger(group_dead(55), {say_action(kOkonkwo, "From now on, we do our own arithmetic.")})},
       wave_triggers({{100, choir(16, 7, 2, 1)},
                      {280, choir(18, 8, 3, 1)},
                      {460, choir(20, 9, 3, 1)},
                      {640, choir(22, 10, 4, 2)}},
                     1, start_of(1), start_of(0))});
}

// The finale brings back the bait world from mission 46 and the third ally from mission 45, taken
// from the same Choices, so the story stays consistent. The bait again starts empty and gets its
// hub and turrets at second 1, this time as group 56.
Mission our_own_arithmetic(const Choices& c) {
  // For the first bait world the second sentence becomes "The Archive world must stand to the
  // end." The name opens the sentence, so a new row in kBaitWorlds needs a capitalised name.
  const std::string second = fmt::format(
      "Destroy what remains of the Brood Choir. {} must stand to the end.", c.bait->name);
  // The second objective also requires no_base(1). With group_alive(56, 1) alone it would already
  // hold while the battle was still open; joined this way, it can be met only once the Choir's
  // base is gone and the bait still stands. The same no_base(1) sets off the ending, whose lines
  // are listed in order: Cantor, the chosen Kesh speaker with the bait's closing line, then
  // Okonkwo.
  return make_mission(
      54, "Our Own Arithmetic",
      {"The Choir is broken but still hungry, and it is falling on the bait all at once.", second,
       "This is the final battle of the Long Night."},
      5555, 5,
      {commander(last_fleet(10, 10, 6, 3)),
       player(
           "Brood Choir remnant", brood, 1, kGarrison,
           units({{2, builder}, {3, harvester}, {14, light}, {8, line}, {4, heavy}, {1, capital}}),
           units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {4, turret}})),
       player(c.bait->name, c.bait->faction, 0, kPassive, {}, {}, false),
       third_ally(c, units({{5, line}, {3, heavy}}))},
      {0, 4, 0, 1}, {7000, 4800, 3650},
      {objective("Destroy the Brood Choir", no_base(1)),
       objective("Keep the bait standing", all_of({no_base(1), group_alive(56, 1)}))},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{1, hub}, {3, turret}}), near_body(0, 1), kNowhere, 56)}),
        trigger(group_dead(56),
                {say_action(kOkonkwo, "The bait has fallen. All of it."), fail_objective(1)}),
        timed_line_trigger(5, kOkonkwo, "This is the final push, with every ally we ever made."),
        timed_line_trigger(200, "Pip Vance", "Mum says to give them hell. Please."),
        trigger(no_base(1),
                {say_action(kCantor,
                            "Real silence. The Song is gone. The only thing I can hear is "
                            "you."),
                 say_action(c.kesh_speaker, c.bait->closing),
                 say_action(kOkonkwo,
                            "The Long Night is over. Now we build the morning our own "
                            "way.")})},
       wave_triggers({{120, choir(16, 7, 2, 1)},
                      {320, choir(18, 8, 3, 1)},
                      {520, choir(20, 9, 3, 1)},
                      {720, choir(22, 10, 4, 2)}},
                     1, start_of(1), near_body(0, 1))});
}

}  // namespace
}  // namespace act6

// Decodes the bits once, then builds the ten missions from them. For example, 0x05010001 has byte
// 0 set, byte 1 clear and byte 3 equal to 5: that gives Orrin Needle, Clan Ashfall, Iris Quell
// and, after clamping 5 to 2, Ashfall's landing. The 1 in byte 2 changes nothing.
std::vector<Mission> act6_missions(std::uint32_t bits) {
  using namespace act6;
  const bool byte0 = (bits & 0xFF) != 0;
  // The qualified name keeps this clear of any other Choices visible in the campaign namespace; a
  // using directive alone would make the plain name ambiguous in that case.
  act6::Choices c;
  c.kesh_speaker = byte0 ? "Orrin Needle" : kTamsin;
  c.kesh_ally = byte0 ? "Clan Ashfall" : "Tamsin's Lantern";
  // The mask stays in place without a shift, because the test is only for zero: 0x0100 and 0xFF00
  // both select the Lattice.
  c.lattice_ally = (bits & 0xFF00) != 0;
  // The shift on an unsigned value leaves just the top byte, so no mask is needed. The clamp keeps
  // the index inside the three rows whatever the byte holds, up to 255. std::min needs its type
  // spelled out because the shifted value is unsigned and the literal 2 is an int, which would
  // stop deduction.
  c.bait = &act6::kBaitWorlds[std::min<std::uint32_t>(bits >> 24, 2)];

  std::vector<Mission> out;
  out.reserve(10);
  // The order of these calls must follow the index written in each mission: position 0 holds index
  // 45 and position 9 holds index 54. A mission added or removed here also changes the count
  // reserved above.
  out.push_back(muster(c));
  out.push_back(the_bait(c));
  out.push_back(weaving());
  out.push_back(synods_last_mass());
  out.push_back(seventh_water());
  out.push_back(quiet());
  out.push_back(gerald());
  out.push_back(the_heart(c));
  out.push_back(exactly_one_way_through());
  out.push_back(our_own_arithmetic(c));
  return out;
}

}  // namespace qv::campaign
