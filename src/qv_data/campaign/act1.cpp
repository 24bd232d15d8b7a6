// Act 1, "The Frontier Opens": the first base and gate, a convoy, an ally to defend, first contact
// with the Brood, and a final battle in which an ally turns.
//
// The label, the map seed and the allowed categories follow the index, as everywhere.
#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

namespace {

// Builds the five missions of the act as data: players, objectives and a script of triggers, each
// pairing a condition with actions. The parts of a mission refer to each other by number. A
// player's number is its place in the player list, with the commander as 0, and start_systems
// follows the same order. fail_objective and reveal_objective count objectives from 0, and a group
// number given to a spawned wave is what later conditions ask about. Reordering a list therefore
// means renumbering its users. The mission functions pass through this helper, and act1_missions
// collects their results in index order.
Mission act1_record(std::uint64_t index, std::string_view title,
                    std::array<std::string_view, 3> briefing, std::uint64_t systems,
                    Resources start, std::vector<MissionPlayer> players,
                    std::vector<std::uint16_t> start_systems, std::vector<Objective> objectives,
                    std::vector<Trigger> triggers) {
  // The map seed comes from the index, so index 0 gives 101, index 2 gives 303 and index 4 gives
  // 505. A mission that moves to another index therefore gets another map, and its system numbers
  // have to be checked against it. The starting resources change place on the way: they come
  // before the players here but after the start systems in make_mission. The lists are taken by
  // value and moved on, so they must not be read after this call.
  return make_mission(index, title, briefing, 101 * (index + 1), systems, std::move(players),
                      std::move(start_systems), start, std::move(objectives),
                      {std::move(triggers)});
}

// The lesson is a chain built on shared conditions. Refinery, light yard, four light ships, gate
// and den each appear twice, once as an objective and once as the trigger whose speech introduces
// the next step. If a count changes in one place it has to change in the other: with four ships in
// the objective and five in the trigger, the objective would be met while the speech about the
// gate still waited.
Mission first_light() {
  // The pirate raid runs on the clock, not on the chain. At 300 seconds three light ships of
  // player 1 set out for the commander's start, whether or not the four light ships of objective 2
  // exist by then. The commander begins with two of those four, so two more have to be built for
  // the count.
  return act1_record(
      0, "First Light",
      {"Fifty years after the Concord fell, the Meridian Compact still keeps watch over Kade's "
       "Archive. Its Vault has opened on the first crisis, and you lead the first task group "
       "through the wormhole.",
       "Build a base and an economy, then secure the wormhole with a Jump Gate: supply lines end "
       "at an ungated system. Ships refill near your Meridian Command or a Supply Station in a "
       "system the lines reach, or from a Tender's own stock wherever it sails, and a ship that "
       "runs dry fires four times slower. Before the assault, raise a Supply Station on the far "
       "side.",
       "Long-range scans show an unregistered outpost on the far side. Smugglers, most likely. "
       "Deal with them."},
      2, {900, 500, 400},
      {commander(units({{1, builder}, {2, harvester}, {2, light}})),
       player("Pirate den", syndicate, 1, kGarrison, units({{2, harvester}, {3, light}}),
              units({{1, refinery}, {1, depot}, {3, turret}}))},
      {0, 1},
      {objective("Build a Processing Yard (refinery) in a planet's orbit",
                 unit_count(0, refinery, 1)),
       objective("Build a Light Drydock (light shipyard)", unit_count(0, light_yard, 1)),
       objective("Have 4 Lancet Corvettes", unit_count(0, light, 4)),
       objective("Build a Bastion Gate on the wormhole", unit_count(0, gate, 1)),
       objective("Destroy the pirate den", no_base(1))},
      {trigger(elapsed(2),
               {say_action(kOkonkwo,
                           "Commander, select your Constructor and build a Processing Yard in a "
                           "planet's orbit. Press F1 if you need the controls.")}),
       trigger(unit_count(0, refinery, 1),
               {say_action(kVance,
                           "Yard's up. The harvesters will unload there. Now a Light Drydock, "
                           "so I've got some company out here.")}),
       trigger(unit_count(0, light_yard, 1),
               {say_action(kOkonkwo,
                           "Queue up Lancet Corvettes. Mind your command points; sensor arrays "
                           "raise the limit.")}),
       trigger(unit_count(0, light, 4),
               {say_action(kVance,
                           "Four Lancets. That makes Kestrel Flight. Now let's put a gate on "
                           "that wormhole.")}),
       trigger(elapsed(300),
               {say_action(kVance,
                           "Raiders coming through the wormhole! Kestrel Flight, weapons free."),
                spawn_wave(1, units({{3, light}}), lane_mouth(1, 0), start_of(0))}),
       trigger(unit_count(0, gate, 1),
               {say_action(kOkonkwo,
                           "Gate online. Take the fleet through and clear the den: right-click "
                           "their system on the sector map.")}),
       trigger(no_base(1),
               {say_action(kDray,
                           "That was my franchise you just burned, Commander. Well. Now you "
                           "have a very charming enemy."),
                say_action(kOkonkwo,
                           "Whoever that was, he'll be back. Good work today, Commander.")})});
}

// The convoy is not in the commander's starting fleet. It is spawned at 3 seconds as group 1,
// because the conditions that follow ask about a group and must not count other supply ships.
// Objective 0, the failure trigger and the success speech all name group 1, so a new number has to
// go into all four places. The kNowhere before it fills the destination, which precedes the group
// number in the call.
Mission smugglers_run() {
  // The raids grow from 4 ships at 90 seconds to 6 at 210 and 9 at 320, and the last one comes
  // shortly before the 360 seconds of the convoy objective are over. They head for start_of(0),
  // where the convoy was placed. Losing the group fails objective 0 by its position, so the convoy
  // objective has to stay first in the list. The den's fall plays cue 1 where the other triggers
  // here use speeches.
  return act1_record(
      1, "Smugglers' Run",
      {"The pirates belonged to the Gloam Syndicate, a warlord's cartel that wants the Archive's "
       "reactors for itself.",
       "A convoy of reactor cores for the Basalt Directorate is forming at your base. It must "
       "survive the Syndicate's attacks, and then their main den must be destroyed.",
       "Syndicate raiders are fast and fragile. Missile Frigates out-range them and Corvettes "
       "catch them."},
      3, {1200, 800, 600},
      {commander(units({{2, builder}, {3, harvester}, {4, light}, {3, line}})),
       player("Gloam Syndicate", syndicate, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {1, depot}, {3, turret}}))},
      {0, 2},
      {objective("Keep the supply convoy alive for 6 minutes", group_alive_for(1, 360)),
       objective("Destroy the Syndicate den", no_base(1))},
      {trigger(elapsed(3),
               {say_action(kOkonkwo,
                           "The reactor cores are loading at the Command Hub. Guard those "
                           "tenders, Commander."),
                spawn_wave(0, units({{3, supply}}), start_of(0), kNowhere, 1)}),
       trigger(elapsed(90),
               {say_action(kDray,
                           "Look at those fat little tenders, all lined up in a row. "
                           "Lovely."),
                spawn_wave(1, units({{4, light}}), lane_mouth(0, 1), start_of(0))}),
       trigger(elapsed(210),
               {say_action(kVance, "More of them inbound. Kestrel stays on the tenders."),
                spawn_wave(1, units({{3, light}, {3, line}}), lane_mouth(0, 1), start_of(0))}),
       trigger(elapsed(320),
               {say_action(kDray,
                           "Last chance, Commander. Hand over the reactor cores and I'll even "
                           "sign for them."),
                spawn_wave(1, units({{4, light}, {3, line}, {2, unique}}), lane_mouth(0, 1),
                           start_of(0))}),
       trigger(group_dead(1), {say_action(kOkonkwo, "The cores are lost. Pull back."),
                               fail_objective(0)}),
       trigger(group_alive_for(1, 360),
               {say_action(kVance,
                           "All three tenders home safe. Now let's go knock on Dray's door.")}),
       trigger(no_base(1), {cue(1)})});
}

// The text of objective 0 speaks of the Hall, but its condition is just the clock: 600 seconds,
// the 10 minutes of the text. The Hall comes in through a separate trigger, which fails objective
// 0 when player 1 has no base left. The two belong together. Without that trigger the objective
// would be met at 600 seconds whatever happened to the Hall.
Mission hard_rock() {
  // The Directorate is player 1 on team 0 and the Syndicate player 2 on team 1, so no_base(1)
  // means a lost ally and no_base(2) a beaten enemy. The three raids go to start_of(1), the ally's
  // base, which draws the fighting away from the commander's own. They bring 6, 10 and 8 ships;
  // the last is smaller in number but trades its light ships for heavy ones.
  return act1_record(
      2, "Hard Rock",
      {"The Basalt Directorate, a merchant mining state now running on Compact reactors, has a "
       "claim in the next system, and the Syndicate is bleeding it dry.",
       "Foreman Vasquez asks you to keep the Directorate Hall standing, then crush the Syndicate "
       "base for good.",
       "The Directorate is slow but armoured, and its gates fight back. Allied players share "
       "supply lines through each other's gates."},
      3, {1500, 1000, 700},
      {commander(units({{2, builder}, {3, harvester}, {4, light}, {3, line}, {1, heavy}})),
       player("Basalt Directorate", directorate, 0, kGarrison,
              units({{1, builder}, {3, harvester}, {3, light}, {1, heavy}}),
              units({{1, refinery}, {1, heavy_yard}, {2, turret}, {1, heavy_defense}})),
       player("Gloam Syndicate", syndicate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {3, line}}),
              units({{2, refinery}, {1, light_yard}, {1, habitat}, {3, turret}}))},
      {0, 1, 2},
      {objective("Keep the Directorate Hall standing for 10 minutes", elapsed(600)),
       objective("Destroy the Syndicate base", no_base(2))},
      {trigger(elapsed(3),
               {say_action(kVasquez,
                           "Keep those smugglers off my Hall, Commander, and the Compact has "
                           "friends for life.")}),
       trigger(elapsed(120),
               {say_action(kVance, "Syndicate raiders inbound on the Hall."),
                spawn_wave(2, units({{4, light}, {2, line}}), lane_mouth(1, 2), start_of(1))}),
       trigger(elapsed(300),
               {say_action(kVasquez, "A bigger wave this time! Gerald's taking fire!"),
                spawn_wave(2, units({{4, light}, {4, line}, {2, unique}}), lane_mouth(1, 2),
                           start_of(1))}),
       trigger(elapsed(480),
               {say_action(kDray,
                           "The Foreman could have just paid, you know. Everyone pays "
                           "eventually."),
                spawn_wave(2, units({{4, line}, {2, heavy}, {2, unique}}), lane_mouth(1, 2),
                           start_of(1))}),
       trigger(all_of({no_base(1)}),
               {say_action(kOkonkwo,
                           "The Directorate Hall has fallen. The mission has failed."),
                fail_objective(0)}),
       trigger(elapsed(600),
               {say_action(kVasquez, "We held! Now finish the Syndicate, Commander.")}),
       trigger(no_base(2),
               {say_action(kVance, "The den is gone. And Gerald says thank you."),
                say_action("Professor Kade",
                           "The Directorate stands on your reactors now. The second crisis has "
                           "passed through need, not through guns.")})});
}

// Surviving is measured by the clock alone, 480 seconds for the 8 minutes in the text. The same
// moment brings the promised help: six ships of player 1, spawned at their own start and sent to
// start_of(2), the nest that objective 1 wants destroyed. If the survival time changes, the
// objective and the trigger have to change together, or the reinforcements come too early or too
// late.
Mission contact() {
  // The list is not in order of time: the trigger for 270 seconds stands before the one for 200.
  // What counts is the number in elapsed. The Brood's attacks bring 8, 12, 18 and 12 ships through
  // lane_mouth(0, 3), at 90, 200, 330 and 396 seconds. Between the last two, at 390, four light
  // ships of player 0 appear at that same mouth. One of them is spawned apart as group 7, so that
  // it can be told from the other three, and cue 1 plays.
  return act1_record(
      3, "Contact",
      {"Something is eating the outer Directorate claims. Survivors describe ships that are "
       "alive, and that grow back.",
       "This is first contact with the Vrell Brood, and Kade's Vault did not foresee it. They "
       "come in numbers and heal between fights. Hold the home system until Directorate "
       "reinforcements arrive, then burn out the nest.",
       "Research Weapons and Hull plating. Gates at the wormholes will slow the Brood down."},
      4, {1800, 1200, 900},
      {commander(units({{2, builder}, {3, harvester}, {4, light}, {4, line}, {2, heavy}})),
       player("Basalt Directorate", directorate, 0, kGarrison,
              units({{1, builder}, {3, harvester}, {2, heavy}}),
              units({{1, refinery}, {1, heavy_yard}, {2, turret}})),
       player("Vrell Brood", brood, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {8, light}, {4, line}}),
              units({{2, refinery}, {1, light_yard}, {1, habitat}, {3, turret}}))},
      {0, 1, 2},
      {objective("Survive for 8 minutes", elapsed(480)),
       objective("Destroy the Brood nest", no_base(2))},
      {trigger(elapsed(3),
               {say_action(kOkonkwo,
                           "Scanners are full of contacts coming through the wormholes. Dig "
                           "in, Commander.")}),
       trigger(elapsed(90),
               {say_action("The Cantor",
                           "The Brood hears your engines, little ones. They sound like "
                           "heartbeats."),
                spawn_wave(2, units({{8, light}}), lane_mouth(0, 3), start_of(0))}),
       trigger(elapsed(270),
               {say_action("Director Halvorsen",
                           "Directorate reinforcements are held pending a risk review."),
                say_action(kVasquez,
                           "My ships are sitting at the gate while my people are out there "
                           "fighting! This is a disgrace.")}),
       trigger(elapsed(200),
               {say_action(kVasquez, "They're in my system too. Hold on, Commander!"),
                spawn_wave(2, units({{8, light}, {4, line}}), lane_mouth(0, 3), start_of(0))}),
       trigger(elapsed(330),
               {say_action(kVance, "How many? A lot. That is very many of them."),
                spawn_wave(2, units({{10, light}, {6, line}, {2, heavy}}), lane_mouth(0, 3),
                           start_of(0))}),
       trigger(elapsed(390), {spawn_wave(0, units({{1, light}}), lane_mouth(0, 3), kNowhere, 7),
                              spawn_wave(0, units({{3, light}}), lane_mouth(0, 3)), cue(1)}),
       trigger(elapsed(396), {spawn_wave(2, units({{8, light}, {4, line}}), lane_mouth(0, 3),
                                         start_of(0))}),
       trigger(elapsed(420),
               {say_action("The Cantor",
                           "The Brood says the bright one has stopped singing. It liked her "
                           "song.")}),
       trigger(elapsed(480),
               {say_action(kVasquez,
                           "We're through at last! But where's Vance? Where's Kestrel Flight?"),
                say_action(kOkonkwo, "You're late, Foreman."),
                spawn_wave(1, units({{3, heavy}, {3, unique}}), start_of(1), start_of(2))})});
}

// The turn of the ally happens in one trigger at 330 seconds. Alliances are set pair by pair, so
// the Directorate, player 1, is made hostile to the commander and to the Lattice, player 3, in two
// calls; leaving one out would keep that pair at peace. The same trigger reveals objective 1,
// which starts hidden through its last argument, and sends nine Directorate ships to the
// commander's start.
Mission the_light_between() {
  // The Brood's five attacks are listed first and the story after them, so 840 seconds stands
  // before 120. Four of them go to the commander, while the one at 450 seconds goes to the Lattice
  // through start_of(3). The Syndicate has no player in this mission, which is why its gift ship
  // is spawned with its own faction but under player 3, as group 8. Cue 1 follows 26 seconds
  // later. The closing cue waits for both bases, in whichever order they fall.
  return act1_record(
      4, "The Light Between",
      {"The Brood has fallen back to a fortified nest. The Directorate presses for a final "
       "assault, and for exclusive mining rights to everything that is taken.",
       "Deep-space relays have picked up a signal that is neither the Brood nor any known power, "
       "and it asks to talk. Corwin Dray, meanwhile, claims to know who has been steering the "
       "frontier.",
       "Your orders: destroy the Brood Mother Node. Trust the allied forces, but watch them."},
      4, {3000, 2000, 1500},
      {commander(
           units({{2, builder}, {4, harvester}, {4, light}, {4, line}, {2, heavy}, {1, capital}})),
       player("Basalt Directorate", directorate, 0, kGarrison,
              units({{1, builder}, {3, harvester}, {2, heavy}, {3, line}}),
              units({{1, refinery}, {1, light_yard}, {1, heavy_yard}, {2, turret}})),
       player("Vrell Brood", brood, 1, kGarrison,
              units({{2, builder}, {4, harvester}, {10, light}, {6, line}, {2, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {1, tech_lab},
                     {1, habitat},
                     {4, turret},
                     {2, heavy_defense}})),
       player("Halcyon Lattice", lattice, 0, kGarrison,
              units({{1, builder}, {2, harvester}, {3, line}, {1, heavy}}),
              units({{1, refinery}, {2, turret}}))},
      {0, 1, 2, 3},
      {objective("Destroy the Brood Mother Node", no_base(2)),
       objective("Destroy the Directorate Hall", no_base(1), true, true)},
      {trigger(elapsed(3),
               {say_action(kOkonkwo,
                           "This is it. The Directorate attacks from the north while we push "
                           "from the south.")}),
       trigger(elapsed(100), {spawn_wave(2, units({{6, light}, {2, line}}), start_of(2),
                                         start_of(0))}),
       trigger(elapsed(260), {spawn_wave(2, units({{8, light}, {3, line}}), start_of(2),
                                         start_of(0))}),
       trigger(elapsed(450), {spawn_wave(2, units({{10, light}, {6, line}, {2, heavy}}),
                                         start_of(2), start_of(3))}),
       trigger(elapsed(640), {spawn_wave(2, units({{10, light}, {5, line}, {2, heavy}}),
                                         start_of(2), start_of(0))}),
       trigger(elapsed(840), {spawn_wave(2, units({{10, light}, {6, line}, {3, heavy}}),
                                         start_of(2), start_of(0))}),
       trigger(elapsed(120),
               {say_action("The Lattice",
                           "We are the Lattice. We would stand with the small bright ones "
                           "against the Brood that consumes."),
                say_action(kOkonkwo, "Accept the help, Commander. Carefully.")}),
       trigger(elapsed(200),
               {say_action(kDray,
                           "Don't shoot, Commander, there's a dear. I've brought you a gift. "
                           "Coming alongside."),
                spawn_unit(3, syndicate, unique, start_of(0), 8)}),
       trigger(elapsed(226), {cue(1)}),
       trigger(elapsed(330),
               {cue(2), set_alliance(0, 1, hostile), set_alliance(1, 3, hostile),
                reveal_objective(1),
                spawn_wave(1, units({{3, heavy}, {4, line}, {2, unique}}), start_of(1),
                           start_of(0))}),
       trigger(all_of({no_base(1), no_base(2)}), {cue(3)})});
}

}  // namespace

// The order of the calls has to follow the index that each function passes to act1_record, 0 to 4,
// so that a mission's place in the result equals its index. The act takes no choice bits, and
// repeated calls build equal lists. A new mission in the middle would shift the later indices and
// with them the map seeds.
std::vector<Mission> act1_missions() {
  std::vector<Mission> out;
  out.push_back(first_light());
  out.push_back(smugglers_run());
  out.push_back(hard_rock());
  out.push_back(contact());
  out.push_back(the_light_between());
  return out;
}

}  // namespace qv::campaign
