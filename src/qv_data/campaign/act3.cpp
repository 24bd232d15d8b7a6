// Act 3, "The Gloam Inheritance": Dray's heirs fight over his recorder, ledger and flagship, and
// masked ships that sing back to the Song turn out to have a friend on the Directorate Board.
//
// Only byte 1 of the choice bits is read (the recorder choice, made in the briefing of mission
// index 21): zero gives the recorder to Iris, anything else to the Lattice; only indexes 21 and 22
// differ.
#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

namespace {

// The fleet most of the act's missions start with.
std::vector<CategoryCount> standard_fleet(std::uint64_t capitals) {
  // Only the capital count varies: mission 20 passes 0, while missions 21, 22 and 23 pass 1. The
  // fixed rows add up to 3 + 4 + 2 + 5 + 5 + 2 = 21 units, so a call with 1 describes 22. A change
  // here shifts the balance of those four missions together; a mission that needs another mix
  // spells out its own list.
  return units({{3, builder},
                {4, harvester},
                {2, supply},
                {5, light},
                {5, line},
                {2, heavy},
                {capitals, capital}});
}

// A race against the clock. The required objective is met by no_base(1), and a trigger fails that
// same objective once 1080 seconds have passed with Sorrel's base still standing. Player numbers
// follow the order of the player list: 0 the commander, 1 Sorrel, 2 Wick, 3 Iris. Reordering that
// list means changing the conditions, the wave owners and the start positions too.
Mission probate() {
  // The warning at 900 seconds promises Iris's main fleet in three minutes, and 900 + 180 gives
  // the 1080 of the failure trigger, so the two must move together. fail_objective(0) counts
  // objectives from zero, so it names Sorrel's den and leaves the bonus alone. Iris sends her four
  // waves through wave_triggers, while Sorrel and Wick send one each, at 220 and 420 seconds, as
  // separate timed waves.
  return make_mission(
      15, "Probate",
      {"Corwin Dray is dead, and the Gloam Syndicate is splitting apart. Three of his captains "
       "hold his dens.",
       "His flight recorder may tell us where the Lattice live. It sits in Captain Sorrel's den. "
       "Take it before his heir, Iris Quell, arrives with the main fleet.",
       "Sorrel's den is the target. Wick's den is a bonus."},
      1616, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {4, light},
                        {4, line},
                        {2, heavy},
                        {0, capital}})),
       player("Captain Sorrel", syndicate, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, light}, {3, line}}),
              units({{1, refinery}, {1, light_yard}, {1, depot}, {3, turret}, {1, heavy_defense}})),
       player("Captain Wick", syndicate, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}})),
       player(kIris, syndicate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
      {0, 1, 2, 3}, {2800, 2000, 1550},
      {objective("Destroy Captain Sorrel's den (it holds Dray's flight recorder)", no_base(1)),
       objective("Destroy Captain Wick's den", no_base(2), false)},
      {{timed_line_trigger(3, kOkonkwo,
                           "The recorder is in one of three dens, Commander. We take it "
                           "first."),
        timed_line_trigger(14, kIris,
                           "I kept Corwin's books. His estate is mine now, and so are his "
                           "grudges."),
        timed_line_trigger(900, kOkonkwo,
                           "Iris's main fleet is three minutes out. Finish Sorrel's den."),
        trigger(all_of({elapsed(1080), not_(no_base(1))}),
                {say_action(kIris,
                            "Thanks for keeping it warm, darling. I'll take it from "
                            "here."),
                 fail_objective(0)}),
        trigger(no_base(1),
                {say_action(kSefa, "The recorder is ours. So tiny, for something so wanted."),
                 say_action(kIris,
                            "You don't know what's on it. Corwin never did either. He only "
                            "knew who'd pay.")})},
       wave_triggers({{130, units({{5, light}, {2, line}})},
                      {320, units({{6, light}, {3, line}, {1, heavy}})},
                      {520, units({{4, line}, {2, heavy}, {1, unique}})},
                      {760, units({{5, line}, {3, heavy}})}},
                     3, start_of(3), start_of(0)),
       {timed_wave_trigger(220, 1, units({{4, light}, {2, line}}), start_of(1), start_of(0)),
        timed_wave_trigger(420, 2, units({{4, light}, {3, line}}), start_of(2), start_of(0))}});
}

// Four depots stand in for the debtors, each spawned under a group number of its own (101 to 104),
// so that each account can be tested and answered separately. They belong to player 2, who is on
// side 2, apart from both the commander and the pickets. Scouts may read them in whatever order
// they like, since no condition refers to another.
Mission the_ledger() {
  // Each units_near_group condition appears twice, once as an objective and once as the trigger
  // for its line, so a changed radius or group must be changed in both places. The guns beside the
  // depots belong to player 1 and carry no group number, which keeps them out of the debtors'
  // groups. Player 1 starts in system 4 and the waves head for a point in system 4, so they guard
  // the deep system instead of marching on the commander.
  return make_mission(
      16, "The Ledger",
      {"The recorder holds Dray's ledger. Every debt in it is a name and a place, and most are "
       "guarded by Iris's pickets.",
       "Scouts only: get close to three debtors, read what they owe, and stay out of gun range.",
       "The last name in the book is a bonus, deep in her core system."},
      1717, 5,
      {commander(units({{1, builder}, {2, harvester}, {4, scout}, {3, light}})),
       player("Iris's pickets", syndicate, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {3, turret}, {1, heavy_defense}})),
       player("Dray's debtors", syndicate, 2, kPassive, {}, {}, false)},
      {0, 4, 2}, {1400, 900, 700},
      {objective("Read the shipwright's debt at Sable", units_near_group(0, 101, scout, 2600, 1)),
       objective("Read the water merchant's debt", units_near_group(0, 102, scout, 2600, 1)),
       objective("Read the third debtor's account", units_near_group(0, 103, scout, 2600, 1)),
       objective("Read the last name in the book", units_near_group(0, 104, scout, 2600, 1),
                 false)},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, depot}}), near_body(1, 1), kNowhere, 101),
                             spawn_wave(2, units({{1, depot}}), near_body(2, 1), kNowhere, 102),
                             spawn_wave(2, units({{1, depot}}), near_body(3, 1), kNowhere, 103),
                             spawn_wave(2, units({{1, depot}}), near_body(4, 0), kNowhere, 104),
                             spawn_wave(1, units({{2, turret}}), near_body(1, 1)),
                             spawn_wave(1, units({{2, turret}}), near_body(2, 1)),
                             spawn_wave(1, units({{2, turret}}), near_body(3, 1)),
                             spawn_wave(1, units({{2, heavy_defense}}), near_body(4, 0))}),
        timed_line_trigger(4, kOkonkwo,
                           "Find out which of Dray's debtors are still breathing. Scouts "
                           "only, Commander."),
        timed_line_trigger(150, kSefa, "The debtors sit right beside Iris's guns. Go around them."),
        trigger(units_near_group(0, 101, scout, 2600, 1),
                {say_action(kOkonkwo,
                            "The Sable shipwright owes for a hull that was never paid for. "
                            "Dray's flagship.")}),
        trigger(units_near_group(0, 102, scout, 2600, 1),
                {say_action(kSefa,
                            "This one paid his water debt to the Synod. The Synod buys a lot "
                            "of water.")}),
        trigger(units_near_group(0, 103, scout, 2600, 1),
                {say_action(kIris,
                            "Reading my ledger is theft, Commander. I've added it to your "
                            "account.")}),
        trigger(units_near_group(0, 104, scout, 2600, 1),
                {say_action(kOkonkwo,
                            "The last name isn't a name. It's coordinates, on the deep "
                            "rim.")})},
       wave_triggers({{180, units({{4, light}})},
                      {380, units({{4, light}, {2, line}})},
                      {600, units({{5, light}, {2, line}})}},
                     1, start_of(1), point(4, 0, 0))});
}

// Group 120, the six evacuation ships, carries the mission: four of them in system 0 meet the
// first objective and all six meet the bonus. Two losses are therefore affordable, and a third
// leaves three, which trips group_below(120, 4) and fails objective 0. The shrine world is judged
// apart from this, by whether player 1 still has a base.
Mission echoes() {
  // The ships appear at 20 seconds and get their move order at 30. The order must stay later than
  // the spawn, because it names a group that has no ships until then. The waves come from player 2
  // and aim at start_of(1), the shrine world, not at the commander. The last one leaves at 540
  // seconds, a minute before the ten-minute objective can be met.
  return make_mission(
      17, "Echoes",
      {"Masked ships that sing back to the Song, calling themselves the Synod of Echoes, hang "
       "over a Directorate shrine world.",
       "Escort the miners' evacuation ships to your base, and hold the shrine world in the "
       "meantime.",
       "At least four evacuation ships must make it."},
      1818, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {4, light},
                        {4, line},
                        {2, heavy},
                        {0, capital}})),
       player("Shrine world", directorate, 0, kGarrison,
              units({{1, builder}, {2, harvester}, {2, line}}),
              units({{1, refinery}, {1, habitat}, {2, turret}})),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}}))},
      {0, 1, 2}, {2800, 2000, 1550},
      {objective("Get at least 4 evacuation ships to your base", group_in_system(120, 0, 4)),
       objective("Keep the shrine world standing for 10 minutes",
                 all_of({elapsed(600), not_(no_base(1))})),
       objective("Lose no evacuation ship", group_in_system(120, 0, 6), false)},
      {{trigger(elapsed(20),
                {spawn_wave(1, units({{6, supply}}), start_of(1), kNowhere, 120),
                 say_action(kVasquez, "Those are my cousins' people, Commander. Get them out.")}),
        trigger(elapsed(30), {move_group(120, start_of(0))}),
        timed_line_trigger(70, kAurel,
                           "Children of the Directorate, do not be afraid. The Song is only "
                           "the universe, counting."),
        timed_line_trigger(110, kSefa, "They choose to hum back to it. I don't like these people."),
        trigger(group_below(120, 4),
                {say_action(kOkonkwo, "Too many evacuation ships lost. We failed them, Commander."),
                 fail_objective(0)}),
        trigger(no_base(1), {say_action(kOkonkwo, "The shrine world is gone."), fail_objective(1)}),
        trigger(group_in_system(120, 0, 4),
                {say_action(kVasquez,
                            "They're through. Some of them were humming. I'll deal with "
                            "that.")})},
       wave_triggers({{90, units({{5, light}, {1, line}})},
                      {240, units({{5, light}, {3, line}})},
                      {400, units({{4, line}, {2, heavy}})},
                      {540, units({{5, line}, {2, heavy}, {1, unique}})}},
                     2, start_of(2), start_of(1))});
}

// The haulers are group 130, four supply ships and two harvesters owned by player 2. Script moves
// them to system 3, and the commander's part is to clear the way. Six set out and three must
// arrive, so three may be lost; a fourth loss trips group_below(130, 3) and fails objective 0.
Mission collections() {
  // The 300 seconds are a minimum and not a deadline: the condition asks for the time to have
  // passed and for three haulers to be in system 3, so a late arrival still meets it. The closing
  // line repeats that condition and must change with it. Group 131 holds the three toll guns near
  // body 2 of system 3; the turrets of Iris's base are untagged and do not count for the bonus.
  // Her waves head for the haulers' destination.
  return make_mission(
      18, "Collections",
      {"The Hall of Basalt needs spares, and Vasquez's haulers must cross Iris Quell's space to "
       "bring them.",
       "Iris tolls every hull. Escort the haulers to the core system; at least three must "
       "arrive.",
       "Destroying her toll guns over the core system is a bonus."},
      1919, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {5, light},
                        {5, line},
                        {2, heavy},
                        {0, capital}})),
       player(kIris, syndicate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {3, line}, {1, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player("Vasquez's haulers", directorate, 0, kPassive, {}, {}, false)},
      {0, 1, 0}, {3100, 2200, 1700},
      {objective("Get at least 3 haulers to the core system and keep them there until the "
                 "5-minute mark",
                 all_of({elapsed(300), group_in_system(130, 3, 3)})),
       objective("Destroy every toll gun", group_dead(131), false)},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{4, supply}, {2, harvester}}), start_of(0), kNowhere, 130),
                 spawn_wave(1, units({{3, turret}}), near_body(3, 2), kNowhere, 131)}),
        timed_line_trigger(5, kVasquez,
                           "The haulers carry the Hall's last spares. Gerald's riding on one "
                           "of them."),
        trigger(elapsed(25), {move_group(130, near_body(3, 0))}),
        timed_line_trigger(40, kIris, "Every hull pays my toll, Commander. Ore, gas or blood."),
        trigger(group_below(130, 3),
                {say_action(kVasquez, "Too many lost. The Hall can't run on what's left."),
                 fail_objective(0)}),
        trigger(group_dead(131),
                {say_action(kIris,
                            "Those were the cheap guns, darling. The expensive ones come "
                            "next.")}),
        trigger(all_of({elapsed(300), group_in_system(130, 3, 3)}),
                {say_action(kVasquez, "Gerald says thank you. Twice.")})},
       wave_triggers({{100, units({{5, light}})},
                      {230, units({{5, light}, {3, line}})},
                      {380, units({{4, line}, {2, heavy}})}},
                     1, start_of(1), near_body(3, 0))});
}

// The prize is one unique ship, group 140, which starts as Iris's property and is won by changing
// owner. The objectives build on each other: own it, own it inside system 0, and own it before 900
// seconds. The group number has to stay with the ship when it changes hands, since each of these
// tests looks for group 140 under player 0.
Mission grand_larceny() {
  // protect_group(140) is what backs the briefing's promise that the flagship can be crippled but
  // not destroyed; without it a stray shot could end the mission's two required objectives. It
  // follows the spawn in the same action list because it names the group that the spawn fills. The
  // escort is spawned without a group number, so boarding is judged on the flagship alone. Both
  // appear near body 0 of system 2, where Iris starts.
  return make_mission(
      19, "Grand Larceny",
      {"Dray's flagship, Keep The Change, sits in Iris's drydock. Whoever flies it speaks for the "
       "Syndicate.",
       "Board it with Capture ships and bring it home. It can be crippled but not destroyed, and "
       "you will need Boarding research first.",
       "Iris will throw everything she has at you. Doing it within fifteen minutes is a bonus."},
      2020, 3,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {6, capture},
                        {6, light},
                        {6, line},
                        {3, heavy},
                        {1, capital}})),
       player(kIris, syndicate, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {6, light}, {4, line}, {2, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {1, tech_lab},
                     {4, turret},
                     {2, heavy_defense}}))},
      {0, 2}, {3400, 2400, 1850},
      {objective("Board Keep The Change", group_owned_by(140, 0)),
       objective("Bring Keep The Change home",
                 all_of({group_owned_by(140, 0), group_in_system(140, 0, 1)})),
       objective("Board it within 15 minutes", all_of({group_owned_by(140, 0), not_(elapsed(900))}),
                 false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, unique}}), near_body(2, 0), kNowhere, 140),
                             protect_group(140),
                             spawn_wave(1, units({{2, heavy}, {2, line}}), near_body(2, 0))}),
        timed_line_trigger(4, kSefa,
                           "Keep The Change? That's a joke, not a name. The Kesh would never "
                           "name a ship like that."),
        timed_line_trigger(14, kIris,
                           "That's Corwin's flagship. Scratch the paint and I invoice you for "
                           "the hull."),
        trigger(group_owned_by(140, 0),
                {say_action(kOkonkwo, "Keep The Change is ours. Dray would have laughed."),
                 say_action(kIris, "Enjoy her, Commander. The engines pull to the left.")})},
       wave_triggers({{150, units({{6, light}, {2, line}})},
                      {330, units({{5, line}, {2, heavy}})},
                      {540, units({{5, line}, {3, heavy}, {1, unique}})},
                      {760, units({{4, heavy}, {1, capital}})}},
                     1, start_of(1), start_of(0))});
}

// Group 150 is spawned in three parts, one in each of systems 1, 2 and 3, under one shared number,
// so a single group_dead(150) covers the whole network. The same test drives the objective, the
// victory lines and, negated, the failure at 900 seconds.
Mission hymnal() {
  // The guns carry the masts' group number, so group_dead(150) waits for them too: 3 + 3 + 2 makes
  // eight structures in total. The deadline lives in the trigger that pairs elapsed(900) with
  // not_(group_dead(150)); the objective itself holds no time limit. The spoken warning at 600
  // seconds says five minutes remain and depends on that 900. Player 2, the Kesh ally, starts in
  // system 1, where the first mast stands.
  return make_mission(
      20, "Hymnal",
      {"The Synod are building a Choir Mast to play the Song through every wormhole of the "
       "cluster.",
       "Destroy its three relay masts within fifteen minutes, before it is finished.",
       "The Kesh will hum on every channel in the meantime."},
      2121, 4,
      {commander(standard_fleet(0)),
       player(
           "Synod of Echoes", synod, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {4, light}, {4, line}, {2, heavy}}),
           units(
               {{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}, {1, heavy_defense}})),
       player("Tamsin's Lantern", kesh, 0, kGarrison,
              units({{2, harvester}, {4, light}, {2, heavy}}), units({{1, refinery}}))},
      {0, 3, 1}, {3400, 2400, 1850},
      {objective("Destroy the three relay masts within 15 minutes", group_dead(150)),
       objective("Destroy the Synod base", no_base(1), false)},
      {{trigger(elapsed(1),
                {spawn_wave(1, units({{1, sensor}, {2, turret}}), near_body(1, 1), kNowhere, 150),
                 spawn_wave(1, units({{1, sensor}, {2, turret}}), near_body(2, 1), kNowhere, 150),
                 spawn_wave(1, units({{1, sensor}, {1, heavy_defense}}), near_body(3, 1), kNowhere,
                            150)}),
        timed_line_trigger(5, kTamsin, "Every ship, hum. We do not stop for anything."),
        timed_line_trigger(60, kAurel,
                           "When the Mast is finished, no one will ever be afraid again. Is "
                           "that so terrible?"),
        timed_line_trigger(600, kOkonkwo,
                           "Five minutes until the Mast goes live, Commander. Move."),
        trigger(all_of({elapsed(900), not_(group_dead(150))}),
                {say_action(kAurel, "Listen. Everyone hears it now."), fail_objective(0)}),
        trigger(group_dead(150),
                {say_action(kSefa, "The masts are broken. The Song is quiet again. Mostly."),
                 say_action(kAurel, "You can break a mast, Commander. Not a hymn.")})},
       wave_triggers({{140, units({{5, light}, {2, line}})},
                      {320, units({{4, line}, {2, heavy}})},
                      {500, units({{5, line}, {2, heavy}, {1, unique}})},
                      {700, units({{4, heavy}, {4, line}})}},
                     1, start_of(1), start_of(0))});
}

// Both versions protect the same recorder ship, group 160, but end differently: with Iris it must
// come near one of her hubs, with the Lattice it must survive for 360 seconds. Iris stays player 1
// and the Lattice stay player 2 in both; what swaps is their side, 0 for ally and 1 for enemy. The
// triggers and waves are built first, then handed to a single make_mission call.
Mission the_black_box(bool to_lattice) {
  // These two triggers serve both versions. The recorder ship is a supply ship owned by player 0
  // and spawned at the commander's start, so the player steers it. Its loss fails objective 0,
  // which is the mission's sole objective in either version.
  std::vector<Trigger> triggers = {
      trigger(elapsed(1), {spawn_wave(0, units({{1, supply}}), start_of(0), kNowhere, 160)}),
      trigger(group_dead(160),
              {say_action(kOkonkwo, "The recorder is gone, and whatever Dray knew went with it."),
               fail_objective(0)}),
  };
  // Each branch adds three triggers: an opening line from the chosen partner at 5 seconds, a reply
  // from the rejected one at 20, and a closing line on that version's own winning condition.
  if (!to_lattice) {
    triggers.push_back(timed_line_trigger(
        5, kIris, "A deal's a deal, Commander. Bring it to me and the Syndicate flies with you."));
    triggers.push_back(
        timed_line_trigger(20, kLattice, "You should not have chosen this. We must correct it."));
    // This condition must match the objective built further down for the Iris version. It looks
    // for one hub of player 1 within 4000 of group 160, so it depends on Iris being player 1, and
    // it needs her station to be standing when the ship gets there.
    triggers.push_back(
        trigger(units_near_group(1, 160, hub, 4000, 1),
                {say_action(kIris,
                            "Received, and copied three times. Welcome to the Syndicate, "
                            "darling. First drink's free.")}));
  } else {
    triggers.push_back(timed_line_trigger(
        5, kLattice, "We are grateful. Hold the vessel still while we unmake its memory."));
    triggers.push_back(timed_line_trigger(
        20, kIris, "Giving the Lattice their own map? Then I'll just have to take it."));
    // The same group_alive_for(160, 360) forms the Lattice version's objective, so the closing
    // line plays as the objective is met. 360 is the six minutes named in the briefing and the
    // objective text; all of these have to change together.
    triggers.push_back(
        trigger(group_alive_for(160, 360),
                {say_action(kLattice,
                            "It is done. The way to us is forgotten. We will remember your "
                            "choice.")}));
  }
  // The attacker is whoever was turned down: player 1, Iris, when the recorder went to the
  // Lattice, otherwise player 2. Owner and start position switch together so that each fleet
  // leaves from its own base. Iris's three waves come at 60, 160 and 260 seconds and so fall
  // inside the 360-second hold. The Lattice get a fourth at 480, because the delivery to Iris has
  // no time limit.
  std::vector<Trigger> waves =
      to_lattice ? wave_triggers({{60, units({{6, light}, {2, line}})},
                                  {160, units({{4, line}, {2, heavy}})},
                                  {260, units({{5, line}, {2, heavy}, {1, unique}})}},
                                 1, start_of(1), start_of(0))
                 : wave_triggers({{80, units({{4, line}})},
                                  {200, units({{4, line}, {2, heavy}})},
                                  {330, units({{5, line}, {2, heavy}, {1, unique}})},
                                  {480, units({{4, heavy}, {1, capital}})}},
                                 2, start_of(2), start_of(0));
  // The side argument, not the faction, decides who is friendly here: to_lattice gives Iris side 1
  // and the Lattice side 0, and the reverse otherwise. Starts are listed in player order, so Iris
  // sits in system 2 and the Lattice in system 3 in both versions. The two local vectors are moved
  // into the mission and must not be read after this call.
  return make_mission(
      21, "The Black Box",
      {"The recorder holds the way to the Lattice. Iris offers an alliance for it; the Lattice "
       "ask that it be destroyed.",
       to_lattice
           ? "You chose the Lattice. Keep the recorder ship alive for six minutes while they "
             "burn its data. Iris will come for it."
           : "You chose Iris. Bring the recorder ship to her station while the Lattice try "
             "to stop you.",
       "If the recorder ship is lost, the mission fails."},
      2222, 4,
      {commander(standard_fleet(1)),
       player(kIris, syndicate, to_lattice ? 1 : 0, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}})),
       player("Halcyon Lattice", campaign::lattice, to_lattice ? 0 : 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {2, heavy}}),
              units({{1, refinery}, {1, light_yard}, {3, turret}}))},
      {0, 2, 3}, {3400, 2400, 1850},
      {to_lattice
           ? objective("Keep the recorder ship alive for 6 minutes", group_alive_for(160, 360))
           : objective("Bring the recorder ship to Iris's station",
                       units_near_group(1, 160, hub, 4000, 1))},
      {std::move(triggers), std::move(waves)});
}

// This mission swaps identities where the previous one swaps sides: player 1 is the enemy and
// player 2 the ally, whichever faction fills the slot. That is why no_base(1), the wave owner and
// the start positions need no test of to_lattice. Name and faction are chosen by separate
// conditionals in each slot, and they have to agree.
Mission debts(bool to_lattice) {
  // The first objective is plain elapsed(720), so breaking the forward base early still leaves the
  // clock to run out. The five waves are placed inside that time, the last at 680 seconds, 40
  // before the line that calls for the push. The opening line is picked by a conditional between
  // two whole triggers, which keeps the speaker matched to the enemy.
  return make_mission(
      22, "Debts",
      {to_lattice ? "Iris does not forgive. The whole Syndicate fleet is coming to collect."
                  : "The Lattice do not forget. Their crystal fleets are coming to correct the "
                    "Compact.",
       "Hold the base for twelve minutes, then break their forward base.",
       to_lattice ? "The Lattice fight beside you." : "Iris's ships fight beside you."},
      2323, 4,
      {commander(standard_fleet(1)),
       player(
           to_lattice ? "Iris Quell" : "Halcyon Lattice",
           to_lattice ? syndicate : campaign::lattice, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {4, line}, {3, heavy}}),
           units(
               {{2, refinery}, {1, light_yard}, {1, heavy_yard}, {4, turret}, {1, heavy_defense}})),
       player(to_lattice ? "Halcyon Lattice" : "Iris Quell",
              to_lattice ? campaign::lattice : syndicate, 0, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {2, heavy}}),
              units({{1, refinery}, {2, turret}}))},
      {0, 3, 1}, {3700, 2600, 2000},
      {objective("Hold for 12 minutes", elapsed(720)),
       objective("Destroy their forward base", no_base(1))},
      {{to_lattice
            ? timed_line_trigger(5, kIris, "Every debt gets paid, Commander. Yours just came due.")
            : timed_line_trigger(5, kLattice, "We do not hate. We correct."),
        timed_line_trigger(16, kOkonkwo,
                           "Dig in for twelve minutes, Commander. Then we take the fight to "
                           "them."),
        timed_line_trigger(720, kOkonkwo, "We held. Now push.")},
       wave_triggers({{90, units({{4, line}, {4, light}})},
                      {230, units({{5, line}, {2, heavy}})},
                      {380, units({{4, heavy}, {4, line}})},
                      {530, units({{4, heavy}, {1, capital}, {4, line}})},
                      {680, units({{5, heavy}, {1, capital}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// Two groups with different weight: 170 is Sefa's skiff, a single scout owned by the commander,
// and 171 is the six pilgrim ships of player 2. Losing the skiff fails objective 0, while losing
// pilgrims can cost no more than the bonus. The pilgrims are of the Synod faction yet on side 0,
// so the warships' faction alone does not make them enemies.
Mission pilgrimage() {
  // Script sends the pilgrims off at 30 seconds towards start_of(1), which lies in system 3, the
  // cathedral system of the objectives. The skiff gets no such order and has to be flown there by
  // the player. The bonus asks for the skiff's arrival with at least three of the six pilgrims
  // alive; it does not check where those pilgrims are.
  return make_mission(
      23, "Pilgrimage",
      {"Sefa insists on following a Synod pilgrim fleet. The pilgrims are harmless; the Synod's "
       "warships are not.",
       "Keep Sefa's skiff alive and bring it to the cathedral system along with the pilgrims.",
       "If the skiff dies, the mission fails."},
      2424, 4,
      {commander(standard_fleet(1)),
       player(
           "Synod of Echoes", synod, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {4, light}, {4, line}, {2, heavy}}),
           units(
               {{2, refinery}, {1, light_yard}, {1, heavy_yard}, {4, turret}, {1, heavy_defense}})),
       player("Pilgrims", synod, 0, kPassive, {}, {}, false)},
      {0, 3, 0}, {3700, 2600, 2000},
      {objective("Get Sefa's skiff to the cathedral system", group_in_system(170, 3, 1)),
       objective("Keep half the pilgrims alive",
                 all_of({group_in_system(170, 3, 1), group_alive(171, 3)}), false)},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, scout}}), start_of(0), kNowhere, 170),
                             spawn_wave(2, units({{6, supply}}), start_of(0), kNowhere, 171)}),
        timed_line_trigger(4, kSefa,
                           "They aren't afraid, Commander. I want to know why. Follow them."),
        trigger(elapsed(30), {move_group(171, start_of(1))}),
        timed_line_trigger(90, kAurel,
                           "A wanderer among the pilgrims. Let her come, and let her listen."),
        trigger(group_dead(170), {say_action(kOkonkwo, "Sefa's skiff is gone. Recall the fleet."),
                                  fail_objective(0)}),
        trigger(group_in_system(170, 3, 1),
                {say_action(kSefa,
                            "They aren't afraid because they think the Song has already "
                            "won.")})},
       wave_triggers({{120, units({{5, light}, {2, line}})},
                      {300, units({{5, line}, {2, heavy}})},
                      {480, units({{3, heavy}, {4, line}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// Victory rests on group 180, the single capital ship spawned at the Synod's start. Its three
// heavy escorts and the capital ship in the wave at 520 seconds carry no group number, so they
// neither delay nor trigger group_dead(180). Neither a deadline nor a failing trigger is set here.
Mission masks_off() {
  // The commander's counts are those of battle_fleet() in act4.cpp, which is local to that file,
  // so they are written out here. The starting stock of 4000, 2800 and 2150 likewise equals the
  // first constant of the next act, which lets the supply level carry on evenly from one act to
  // the other.
  return make_mission(
      24, "Masks Off",
      {"The Synod's cathedral-ship leads every pilgrim fleet, and its beacon calls on a "
       "frequency only the Directorate Board should know.",
       "Destroy the cathedral-ship.", "Breaking the Synod's base is a bonus."},
      2525, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {6, light},
                        {6, line},
                        {3, heavy},
                        {1, capital}})),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {6, line}, {3, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {1, tech_lab},
                     {4, turret},
                     {2, heavy_defense}})),
       player("Directorate miners", directorate, 0, kGarrison,
              units({{2, harvester}, {2, heavy}, {2, line}}), units({{1, refinery}, {2, turret}}))},
      {0, 3, 1}, {4000, 2800, 2150},
      {objective("Destroy the cathedral-ship", group_dead(180)),
       objective("Destroy the Synod base", no_base(1), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), start_of(1), kNowhere, 180),
                             spawn_wave(1, units({{3, heavy}}), start_of(1))}),
        timed_line_trigger(5, kOkonkwo,
                           "That beacon uses a Board frequency. Someone on the Board is "
                           "talking to the Synod."),
        timed_line_trigger(60, kAurel, "Come in, Commander. Leave your guns at the door."),
        trigger(group_dead(180),
                {say_action(kVasquez, "That's Halvorsen's private band. Deputies only."),
                 say_action(kAurel,
                            "I kept the Board's books before I kept the Song's. Ask the "
                            "Director."),
                 say_action("Director Halvorsen", "No comment.")})},
       wave_triggers({{140, units({{5, line}, {4, light}})},
                      {320, units({{5, line}, {3, heavy}})},
                      {520, units({{4, heavy}, {1, capital}})}},
                     1, start_of(1), start_of(0))});
}

}  // namespace

// The missions are returned in rising index order, 15 to 24. The index is also written as the
// first argument inside each builder, so inserting or moving a mission means changing it in both
// places. Choices are read when this function is called; a list built before a choice is made
// keeps the older version.
std::vector<Mission> act3_missions(std::uint32_t bits) {
  // The mask keeps bits 8 to 15. For example, 0x0100 and 0x0200 both give true, while 0x00FF and
  // 0x10000 give false because their set bits lie in other bytes. An unset choice is zero as well,
  // so it yields the Iris version.
  const bool to_lattice = (bits & 0xFF00) != 0;
  std::vector<Mission> out;
  // Ten missions are added below, so one allocation is enough. The number is a hint for the vector
  // and no limit: an eleventh push_back would still work.
  out.reserve(10);
  out.push_back(probate());
  out.push_back(the_ledger());
  out.push_back(echoes());
  out.push_back(collections());
  out.push_back(grand_larceny());
  out.push_back(hymnal());
  // The same flag goes to both of these builders, so the side that attacks in 22 is the one that
  // was refused in 21.
  out.push_back(the_black_box(to_lattice));
  out.push_back(debts(to_lattice));
  out.push_back(pilgrimage());
  out.push_back(masks_off());
  return out;
}

}  // namespace qv::campaign
