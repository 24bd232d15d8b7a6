// Act 4, "The Glass Choir": the Lattice are found, their past is shown, and the frontier must
// decide whether to be told.
//
// Bytes 0, 1 and 2 of the choice bits are each read as zero or not (mission indexes below): byte 0
// picks who speaks first in 32, byte 1 changes a paragraph, a line and an ally in 25 and 33, and
// byte 2 (this act's own choice, made in the briefing of 30) switches 30 and 31 whole.
#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

namespace {

// Starting stocks, each named after the first mission index that uses it and kept until the next
// constant takes over: this one covers 26 and 27, the next 28 and 29, the third 30 to 32, the last
// 33 and 34. Each step adds 300, 200 and 150, so 4000, 2800, 2150 becomes 4300, 3000, 2300.
// Mission 25 is a scouting trip and sets a much smaller stock of its own.
constexpr Resources kStock26{4000, 2800, 2150};
constexpr Resources kStock28{4300, 3000, 2300};
constexpr Resources kStock30{4600, 3200, 2450};
constexpr Resources kStock33{4900, 3400, 2600};

// Shared by missions 27 to 31, including both versions of 30 and 31, so a change here moves the
// difficulty of them all. The rows add up to 25 units. Missions 26, 32, 33 and 34 need a different
// mix and list their own.
std::vector<CategoryCount> battle_fleet() {
  return units(
      {{3, builder}, {4, harvester}, {2, supply}, {6, light}, {6, line}, {3, heavy}, {1, capital}});
}

// Three single sensors, groups 200 to 202, stand for the heart-nodes, one in each of systems 1, 2
// and 3. They belong to player 2 on side 2, separate from the guards on side 1. The nodes can be
// scouted in whatever order the player likes, and all three are required.
Mission where_they_live(bool invited) {
  // Each proximity test is written once as an objective and once as the trigger for its line, so
  // radius and group number must be kept the same in both. The first two nodes get a pair of
  // turrets; the third gets none of its own but lies in system 3, where the guards start. The two
  // waves head for a point in system 2, across the scouts' route, and leave the commander's base
  // alone.
  return make_mission(
      25, "Where They Live",
      {invited ? "The Lattice have invited you to the deep rim. Nobody told their outer guards."
               : "Dray's final known position points to the Lattice heart-systems at the deep "
                 "rim.",
       "Reconnaissance only: bring a scout near each of three crystal heart-nodes.",
       "No warships came along. The scouts are on their own."},
      2626, 4,
      {commander(units({{1, builder}, {2, harvester}, {5, scout}, {3, light}})),
       player("Lattice guards", lattice, 1, kGarrison, units({{3, line}, {1, heavy}}),
              units({{1, refinery}, {3, turret}, {1, heavy_defense}})),
       player("Heart-nodes", lattice, 2, kPassive, {}, {}, false)},
      {0, 3, 3}, {1500, 1000, 800},
      {objective("Scout the first heart-node", units_near_group(0, 200, scout, 2600, 1)),
       objective("Scout the second heart-node", units_near_group(0, 201, scout, 2600, 1)),
       objective("Scout the third heart-node", units_near_group(0, 202, scout, 2600, 1))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, sensor}}), near_body(1, 1), kNowhere, 200),
                             spawn_wave(2, units({{1, sensor}}), near_body(2, 1), kNowhere, 201),
                             spawn_wave(2, units({{1, sensor}}), near_body(3, 1), kNowhere, 202),
                             spawn_wave(1, units({{2, turret}}), near_body(1, 1)),
                             spawn_wave(1, units({{2, turret}}), near_body(2, 1))}),
        timed_line_trigger(4, kOkonkwo,
                           "Scouts only. Whatever lives here has watched us for decades. Now "
                           "we watch them."),
        timed_line_trigger(150, kSefa,
                           "The guards hug the nodes. Sneak past at the edges; they turn "
                           "slowly."),
        trigger(units_near_group(0, 200, scout, 2600, 1),
                {say_action(kSefa,
                            "The crystal sings, very softly. The Brood's notes, only "
                            "slower.")}),
        trigger(units_near_group(0, 201, scout, 2600, 1),
                {say_action(kLattice, "You should not be here. We hid what we are.")}),
        trigger(units_near_group(0, 202, scout, 2600, 1),
                {say_action(kOkonkwo,
                            "There are faces inside the crystal, Commander. Millions of "
                            "them.")})},
       wave_triggers({{200, units({{3, line}})}, {420, units({{4, line}, {1, heavy}})}}, 1,
                     start_of(1), point(2, 0, 0))});
}

// The required part is a pure clock, elapsed(600), with waves timed to fill it: the fifth and last
// leaves at 530 seconds, 70 before the end. The spires are an optional side task, tracked as group
// 205, and destroying them changes neither the clock nor the waves.
Mission correction() {
  // Each spire is one heavy_defense, and the three share group 205, so group_dead(205) needs all
  // of them gone. They stand in systems 1, 2 and 3, the last being the system where the Lattice
  // base starts. The base's own turrets are untagged and do not count. The Lattice's concession at
  // 600 seconds uses the objective's time and must follow it if that changes.
  return make_mission(
      26, "Correction",
      {"The Lattice have judged that the Compact has seen too much, and they are sending their "
       "fleet.",
       "Survive for ten minutes. The Lattice will stop once their correction has failed.",
       "Bonus: destroy the three spires that guide them."},
      2727, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {5, light},
                        {5, line},
                        {2, heavy},
                        {1, capital}})),
       player("Halcyon Lattice", lattice, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
      {0, 3}, kStock26,
      {objective("Hold out for 10 minutes", elapsed(600)),
       objective("Shatter the three Lattice spires", group_dead(205), false)},
      {{trigger(elapsed(1),
                {spawn_wave(1, units({{1, heavy_defense}}), near_body(1, 0), kNowhere, 205),
                 spawn_wave(1, units({{1, heavy_defense}}), near_body(2, 0), kNowhere, 205),
                 spawn_wave(1, units({{1, heavy_defense}}), near_body(3, 1), kNowhere, 205)}),
        timed_line_trigger(5, kLattice, "There is no hatred in this. Only correction."),
        timed_line_trigger(240, kOkonkwo,
                           "They're not after a victory, Commander. They want us to stop "
                           "looking."),
        timed_line_trigger(600, kLattice,
                           "The correction has failed. Come to the dead world, and be "
                           "shown.")},
       wave_triggers({{60, units({{4, line}})},
                      {170, units({{5, line}, {1, heavy}})},
                      {290, units({{5, line}, {2, heavy}})},
                      {420, units({{4, heavy}, {4, line}})},
                      {530, units({{4, heavy}, {1, capital}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// The enemy is player 2 here, not player 1 as in most of this act, because the seed's owner takes
// slot 1. The bonus, the wave owner and the wave origin therefore use 2. The seed is moved by
// script, so the commander's task is to keep its path and its destination clear.
Mission glass_and_song() {
  // The seed is group 210 and its two escorts are group 211. Separate numbers let the loss of the
  // seed alone fail the mission, while both still get their move order at 40 seconds. The
  // destination is system 3, which is also where the Brood start. The 360 seconds are a minimum: a
  // seed that arrives at 400 meets the objective on arrival. The closing trigger repeats the
  // objective's condition.
  return make_mission(
      27, "Glass and Song",
      {"The Lattice will reveal themselves. Escort their seed to a world the Brood consumed.",
       "Brood remnants nest there still. The seed must arrive intact.",
       "If the seed is lost, the mission is lost."},
      2828, 4,
      {commander(battle_fleet()), player("Lattice seed", lattice, 0, kPassive, {}, {}, false),
       player("Brood remnant", brood, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {10, light}, {4, line}}),
              units({{2, refinery}, {1, light_yard}, {3, turret}}))},
      {0, 0, 3}, kStock26,
      {objective("Escort the Lattice seed to the dead world and keep it alive while it takes "
                 "root (6 minutes)",
                 all_of({elapsed(360), group_in_system(210, 3, 1)})),
       objective("Clear the Brood nest", no_base(2), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), start_of(0), kNowhere, 210),
                             spawn_wave(1, units({{2, line}}), start_of(0), kNowhere, 211)}),
        trigger(elapsed(40), {move_group(210, near_body(3, 0)), move_group(211, near_body(3, 0))}),
        timed_line_trigger(8, kLattice,
                           "Carry us gently, to a world that has been silent since its song "
                           "ended."),
        trigger(
            group_dead(210),
            {say_action(kOkonkwo, "The seed is lost, and whatever they meant to show us with it."),
             fail_objective(0)}),
        trigger(all_of({elapsed(360), group_in_system(210, 3, 1)}),
                {say_action(kLattice,
                            "This was a world of voices. It was us, before the Brood turned us "
                            "to glass."),
                 say_action(kLattice,
                            "We remember everything, and we feel nothing. You were the wall we "
                            "failed to be."),
                 say_action(kOkonkwo, "You used us."), say_action(kLattice, "Yes.")})},
       wave_triggers({{120, units({{8, light}, {2, line}})},
                      {280, units({{10, light}, {4, line}})},
                      {440, units({{10, light}, {4, line}, {2, heavy}})}},
                     2, start_of(2), start_of(0))});
}

// One ship decides the outcome. Group 220 is a supply ship owned by player 0, so the player can
// move it out of danger. group_alive_for(220, 600) meets the objective and group_dead(220) fails
// it.
Mission the_cantors_price() {
  // The closing thanks repeat the objective's condition, so a changed duration has to be changed
  // there, in the objective text and in the briefing. The four waves, at 90, 220, 360 and 500
  // seconds, fall inside the ten minutes and head for the commander's start, where the Cantor's
  // ship appears.
  return make_mission(
      28, "The Cantor's Price",
      {"The Cantor has surrendered, still humming, and he wants to bargain.",
       "The Synod want him silenced. Keep his ship alive for ten minutes while he talks.",
       "If the Cantor dies, the mission is lost."},
      2929, 4,
      {commander(battle_fleet()),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
      {0, 3}, kStock28,
      {objective("Keep the Cantor alive for 10 minutes", group_alive_for(220, 600))},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, supply}}), start_of(0), kNowhere, 220)}),
        timed_line_trigger(6, kCantor,
                           "I ran because they would have made me sing for them forever."),
        timed_line_trigger(80, kCantor,
                           "The Brood is hungry, and lonely. It takes a song as a "
                           "greeting."),
        timed_line_trigger(200, kAurel, "Give him back, Commander. The choir needs its Cantor."),
        timed_line_trigger(330, kCantor,
                           "I can turn the Song against itself, briefly, if your fleet is "
                           "ready."),
        trigger(group_dead(220),
                {say_action(kOkonkwo, "The Cantor is dead, and his gift died with him."),
                 fail_objective(0)}),
        trigger(group_alive_for(220, 600),
                {say_action(kCantor, "Thank you. Nobody ever chose to keep me alive before.")})},
       wave_triggers({{90, units({{6, light}, {2, line}})},
                      {220, units({{5, line}, {1, heavy}})},
                      {360, units({{5, line}, {3, heavy}})},
                      {500, units({{4, heavy}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// A plain siege: the objective is no_base(1), and there is no tagged group, no deadline and no
// failing trigger. The timed lines follow the clock and not the fighting, so they play at 60 and
// 400 seconds however the siege is going.
Mission congregation() {
  // This is the heaviest Synod garrison of the act, with a capital ship from the start and five
  // turrets and two heavy defenses at the base. The allied miners are on side 0 in system 1,
  // between the two sides' starts in systems 0 and 3 by number. Their closing line uses the same
  // no_base(1) as the objective.
  return make_mission(
      29, "Congregation",
      {"The Synod hold Basalt's sister world, whose miners hum the Song in their sleep.",
       "Besiege it together with Vasquez's miners and end the Synod's hold.",
       "Their guns are heavy. Bring capital ships."},
      3030, 4,
      {commander(battle_fleet()),
       player(
           "Synod of Echoes", synod, 1, kGarrison,
           units({{1, builder}, {3, harvester}, {4, light}, {6, line}, {3, heavy}, {1, capital}}),
           units({{2, refinery},
                  {1, light_yard},
                  {1, heavy_yard},
                  {1, tech_lab},
                  {5, turret},
                  {2, heavy_defense}})),
       player("Vasquez's miners", directorate, 0, kGarrison,
              units({{2, harvester}, {3, heavy}, {3, line}}),
              units({{1, refinery}, {1, heavy_yard}, {2, turret}}))},
      {0, 3, 1}, kStock28, {objective("Break the Synod's hold on the world", no_base(1))},
      {{timed_line_trigger(4, kVasquez,
                           "The people down there are family. Hit the guns, Commander, and "
                           "spare the habitats."),
        timed_line_trigger(60, kAurel, "A hymn cannot be besieged."),
        timed_line_trigger(400, kSefa,
                           "The humming is failing. Some of them have stopped. Some are "
                           "weeping."),
        trigger(no_base(1),
                {say_action(kVasquez, "It's gone quiet down there. The good kind of quiet.")})},
       wave_triggers({{150, units({{5, line}, {4, light}})},
                      {350, units({{5, line}, {3, heavy}})},
                      {560, units({{4, heavy}, {1, capital}})}},
                     1, start_of(1), start_of(0))});
}

// Both versions of mission 30 use these waves. That works because each puts its enemy, the Lattice
// or the Synod, in slot 1, and the waves name just the player number and its start. The last wave,
// at 460 seconds, is timed to come before the 480-second mark of the broadcast version; the other
// version allows 720 seconds and so has a longer lull at its end.
std::vector<Trigger> the_wall_waves() {
  return wave_triggers({{80, units({{4, line}, {4, light}})},
                        {200, units({{5, line}, {2, heavy}})},
                        {330, units({{4, heavy}, {3, line}})},
                        {460, units({{4, heavy}, {1, capital}})}},
                       1, start_of(1), start_of(0));
}

// The choice turns the mission round. Without silence the commander owns the relays, as group 230,
// and defends them; with silence the Synod own them, as group 231, and the commander must destroy
// them. Index, title, fleet, stock and waves are the same for both.
Mission the_wall(bool silence) {
  // The first and last briefing paragraphs are shared by the two versions. The views point to
  // string literals, which live as long as the program, so they remain valid after this function
  // returns.
  const std::string_view first =
      "The frontier is part of the Lattice's wall. The Synod want to broadcast the truth of it; "
      "the Lattice want silence.";
  const std::string_view last = "Whichever way it goes, the frontier changes.";
  // An unset choice byte arrives here as false, so the broadcast version is the default.
  if (!silence) {
    // The relays are placed in systems 1, 2 and 0, which spreads the defence and keeps one in the
    // commander's home system. Failure uses group_below(230, 2) and success group_alive(230, 2),
    // so the two thresholds are halves of one rule and must be changed together. Success also
    // needs elapsed(480), the eight minutes of the briefing.
    return make_mission(
        30, "The Wall",
        {first,
         "You chose to tell the frontier. Hold the three broadcast relays for eight minutes "
         "against the Lattice.",
         last},
        3131, 4,
        {commander(battle_fleet()),
         player("Halcyon Lattice", lattice, 1, kGarrison,
                units({{1, builder}, {2, harvester}, {4, line}, {3, heavy}}),
                units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
        {0, 3}, kStock30,
        {objective("Hold at least 2 broadcast relays for 8 minutes",
                   all_of({elapsed(480), group_alive(230, 2)}))},
        {{trigger(
              elapsed(1),
              {spawn_wave(0, units({{1, sensor}, {2, turret}}), near_body(1, 0), kNowhere, 230),
               spawn_wave(0, units({{1, sensor}, {2, turret}}), near_body(2, 0), kNowhere, 230),
               spawn_wave(0, units({{1, sensor}, {2, turret}}), near_body(0, 1), kNowhere, 230)}),
          timed_line_trigger(4, kOkonkwo, "We broadcast everywhere. Everyone deserves the truth."),
          timed_line_trigger(30, kLattice, "You do not understand. Fear cracks walls."),
          trigger(group_below(230, 2),
                  {say_action(kOkonkwo, "The relays have fallen. The truth stays hidden."),
                   fail_objective(0)}),
          trigger(all_of({elapsed(480), group_alive(230, 2)}),
                  {say_action(kTamsin,
                              "Now everyone knows, and everyone is afraid. That is not always "
                              "worse.")})},
         the_wall_waves()});
  }
  // Here the time limit is a separate trigger: at 720 seconds it fails objective 0 if
  // group_dead(231) does not yet hold. The guns share the relays' group number, so 3 + 3 + 2 = 8
  // structures have to fall. The third site lies in system 3, where the Synod base starts, which
  // makes it the hardest to reach in time.
  return make_mission(
      30, "The Wall",
      {first, "You chose silence. Destroy the Synod's three relays within twelve minutes.", last},
      3131, 4,
      {commander(battle_fleet()),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {3, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {3, turret}}))},
      {0, 3}, kStock30,
      {objective("Destroy the Synod's three relays within 12 minutes", group_dead(231))},
      {{trigger(elapsed(1),
                {spawn_wave(1, units({{1, sensor}, {2, turret}}), near_body(1, 0), kNowhere, 231),
                 spawn_wave(1, units({{1, sensor}, {2, turret}}), near_body(2, 0), kNowhere, 231),
                 spawn_wave(1, units({{1, sensor}, {1, heavy_defense}}), near_body(3, 1), kNowhere,
                            231)}),
        timed_line_trigger(4, kOkonkwo,
                           "A broadcast would terrify the whole frontier. Take the relays "
                           "down."),
        timed_line_trigger(30, kAurel, "Keeping them blind is kind, Commander. And just as wrong."),
        trigger(all_of({elapsed(720), not_(group_dead(231))}),
                {say_action(kAurel, "The broadcast went out. You were too slow to be merciful."),
                 fail_objective(0)}),
        trigger(
            group_dead(231),
            {say_action(kLattice, "We thank you. We will shield your flagship while we can.")})},
       the_wall_waves()});
}

// These waves serve both versions of mission 31, again with the enemy in slot 1. Their target is
// near_body(1, 0) and not the commander's start, because that spot holds one of the Lattice nodes
// in one version and the Hearth Ark in the other. Moving either of those means moving this target.
// The last wave, at 540 seconds, falls before both holding times, 720 and 600.
std::vector<Trigger> aftershock_waves() {
  return wave_triggers({{100, units({{4, line}, {1, heavy}})},
                        {240, units({{4, line}, {2, heavy}})},
                        {390, units({{4, heavy}, {4, line}})},
                        {540, units({{4, heavy}, {1, capital}})}},
                       1, start_of(1), near_body(1, 0));
}

// This takes the same flag as mission 30, so the events follow from the choice made there. The
// Lattice change places with it: allies in slot 2 when the frontier was told, the enemy in slot 1
// when it was not.
Mission aftershock(bool silence) {
  const std::string_view last = "Sides are chosen.";
  // Told frontier: defend several small targets, of which some may fall. The other version guards
  // a single target that may not.
  if (!silence) {
    // Group 240 is four lone sensors, two in system 1 and two in system 2, each standing for one
    // node. Two may be lost; the third loss leaves one, which trips group_below(240, 2) and fails
    // the objective. The waves go for system 1, so the nodes in system 2 are not their direct
    // target. The nodes belong to player 2, the allied Lattice, and not to the commander.
    return make_mission(
        31, "Aftershock",
        {"The frontier knows now, and the Directorate Board has voted to destroy every Lattice "
         "node within reach.",
         "Defend the Lattice nodes for twelve minutes. At least two must survive.", last},
        3232, 4,
        {commander(battle_fleet()),
         player("Directorate Board fleet", directorate, 1, kGarrison,
                units({{1, builder}, {2, harvester}, {4, heavy}, {4, line}}),
                units({{2, refinery}, {1, heavy_yard}, {3, turret}})),
         player("Halcyon Lattice", lattice, 0, kGarrison, units({{3, line}}),
                units({{1, refinery}}))},
        {0, 3, 1}, kStock30,
        {objective("Keep at least 2 Lattice nodes standing for 12 minutes",
                   all_of({elapsed(720), group_alive(240, 2)}))},
        {{trigger(elapsed(1),
                  {spawn_wave(2, units({{1, sensor}}), near_body(1, 0), kNowhere, 240),
                   spawn_wave(2, units({{1, sensor}}), near_body(1, 1), kNowhere, 240),
                   spawn_wave(2, units({{1, sensor}}), near_body(2, 0), kNowhere, 240),
                   spawn_wave(2, units({{1, sensor}}), near_body(2, 1), kNowhere, 240)}),
          timed_line_trigger(4, kHalvorsen,
                             "The Board has voted. Every node within reach is a risk, and "
                             "risks are written off."),
          timed_line_trigger(20, kOkonkwo,
                             "We told the truth, Commander. Now we protect the ones who paid "
                             "for it."),
          trigger(group_below(240, 2),
                  {say_action(kLattice, "The wall cracks. We warned you it would."),
                   fail_objective(0)})},
         aftershock_waves()});
  }
  // The Hearth Ark is one hub, group 241, so there is no margin: its loss fails objective 0 at
  // once. The clan's four light ships and one heavy are spawned beside it without a group number,
  // so they can die without affecting the result. The 600 in group_alive_for matches the ten
  // minutes of the briefing and the objective text.
  return make_mission(
      31, "Aftershock",
      {"The Lattice stay hidden, but a Kesh clan saw too much, and it is to be corrected.",
       "Defend Clan Gharra's Hearth Ark for ten minutes.", last},
      3232, 4,
      {commander(battle_fleet()),
       player("Halcyon Lattice", lattice, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {3, heavy}, {4, line}}),
              units({{2, refinery}, {1, heavy_yard}, {3, turret}})),
       player("Clan Gharra", kesh, 0, kPassive, {}, {}, false)},
      {0, 3, 1}, kStock30,
      {objective("Keep Clan Gharra's Hearth Ark alive for 10 minutes", group_alive_for(241, 600))},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, hub}}), near_body(1, 0), kNowhere, 241),
                             spawn_wave(2, units({{4, light}, {1, heavy}}), near_body(1, 0))}),
        timed_line_trigger(4, kTamsin,
                           "Clan Gharra saw the faces, and the crystal wants them silent. Help "
                           "them, Commander."),
        timed_line_trigger(20, kLattice, "A small correction. It will not hurt them."),
        trigger(
            group_dead(241),
            {say_action(kTamsin, "Gharra is lost. The Kesh will remember the Lattice for this."),
             fail_objective(0)})},
       aftershock_waves()});
}

// The commander flies a Kesh fleet, so slot 0 is built with player() and kHuman, where the act's
// other missions call commander(). It must remain the first entry on side 0, because the waves
// head for start_of(0). The flag changes nothing but the name shown for the line at 4 seconds; the
// words are the same for either speaker.
Mission the_quiet_choir(bool orrin) {
  // The Mast is a sensor spawned with two heavy defenses and two turrets, all five in group 250,
  // so the objective is met when the guns around it are gone as well. It stands in system 3, where
  // the Synod start, and the fleet has to fight its way past the base. No trigger fails this
  // mission and there is no time limit.
  return make_mission(
      32, "The Quiet Choir",
      {"The Synod have rebuilt a larger Choir Mast. It freezes any Compact crew that comes "
       "near.",
       "Kesh crews only: fly the Drift to the Mast and break it by not listening.",
       "It has many guns. Carriers and Wasps will thin them out."},
      3333, 4,
      {player("Commander (Kesh crews)", kesh, 0, kHuman,
              units({{2, builder},
                     {3, harvester},
                     {8, light},
                     {4, line},
                     {3, heavy},
                     {1, capital},
                     {1, supply}}),
              {}),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {5, line}, {3, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {4, turret},
                     {2, heavy_defense}}))},
      {0, 3}, kStock30,
      {objective("Destroy the Choir Mast", group_dead(250)),
       objective("Destroy the Synod base", no_base(1), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, sensor}, {2, heavy_defense}, {2, turret}}),
                                        near_body(3, 1), kNowhere, 250)}),
        timed_line_trigger(4, orrin ? "Orrin Needle" : "Elder Tamsin",
                           "Hum as loudly as you like. Today, nothing gets sung back."),
        timed_line_trigger(60, kSefa, "I want to break it myself. It took my cousin's voice."),
        timed_line_trigger(240, kAurel, "A people who will not listen must be very lonely."),
        trigger(group_dead(250),
                {say_action(kSefa,
                            "Quiet now. Somewhere my cousin is laughing, or crying. It sounds "
                            "the same.")})},
       wave_triggers({{130, units({{6, light}, {3, line}})},
                      {320, units({{5, line}, {2, heavy}})},
                      {520, units({{4, heavy}, {4, line}, {1, unique}})}},
                     1, start_of(1), start_of(0))});
}

// Four players take part, and two of them share side 1: the toll gates in slot 1 and Aurel's Synod
// in slot 2. They are kept apart so that no_base(1) can judge the gates as a bonus while the hunt
// follows group 60, owned by player 2. The ally in slot 3 has the same ships and base under either
// name.
Mission halvorsens_invoice(bool lattice_sight) {
  // The flag is tested in four places: the last briefing paragraph, the ally's name, the ally's
  // faction and the line at 150 seconds. They have to agree, or the wrong friend would speak. The
  // flagship alone is tagged 60; its three heavy escorts and the capital ship in the wave at 580
  // seconds are not, so destroying them does not end the hunt. Starts are in player order: systems
  // 0, 2, 4 and 1.
  return make_mission(
      33, "Halvorsen's Invoice",
      {"Aurel is fleeing on his flagship toward the Directorate core, through the Board's toll "
       "gates.",
       "Hunt the flagship down. Halvorsen will bill you for every gate you break.",
       lattice_sight ? "The Lattice lend you their sight: the core system is revealed."
                     : "Iris Quell's raiders fly with you."},
      3434, 5,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {7, light},
                        {7, line},
                        {3, heavy},
                        {1, capital}})),
       player("Directorate toll gates", directorate, 1, kGarrison, units({{4, line}, {2, heavy}}),
              units({{4, turret}, {2, heavy_defense}, {1, depot}})),
       player("Synod of Echoes", synod, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {2, heavy}}),
              units({{1, refinery}, {1, light_yard}, {3, turret}})),
       player(lattice_sight ? "Halcyon Lattice" : "Iris Quell", lattice_sight ? lattice : syndicate,
              0, kGarrison, units({{4, light}, {4, line}, {1, heavy}}), units({{1, refinery}}))},
      {0, 2, 4, 1}, kStock33,
      {objective("Destroy Aurel's flagship", group_dead(60)),
       objective("Break the toll gates", no_base(1), false)},
      {{trigger(elapsed(1), {spawn_wave(2, units({{1, capital}}), start_of(2), kNowhere, 60),
                             spawn_wave(2, units({{3, heavy}}), start_of(2))}),
        timed_line_trigger(5, kHalvorsen,
                           "Every damaged gate will be invoiced to the Compact. With "
                           "interest."),
        lattice_sight
            ? timed_line_trigger(150, kOkonkwo, "Put the bill on the Archive's tab.")
            : timed_line_trigger(150, kIris,
                                 "Send me a copy of that bill, darling. I want to frame it."),
        timed_line_trigger(300, kAurel,
                           "The Director always knew, Commander. He just never wrote it "
                           "down."),
        trigger(group_dead(60), {say_action(kAurel, "The ship is lost. A hymn needs no hull."),
                                 say_action(kHalvorsen, "The invoice is withdrawn. For now.")})},
       wave_triggers({{160, units({{5, line}, {2, heavy}})},
                      {360, units({{4, heavy}, {4, line}})},
                      {580, units({{4, heavy}, {1, capital}})}},
                     2, start_of(2), start_of(0))});
}

// Won by capture, like mission 19: group 70 is one line ship that has to pass from player 1 to
// player 0. Here boarding alone completes the required objective, with no need to bring the ship
// home. The six capture ships in the starting fleet are the means to do it.
Mission the_unmasking() {
  // protect_group(70) comes after the spawn that fills the group and keeps the ship from being
  // destroyed, since its loss would leave nothing to board. The escort of two heavy and three line
  // ships is untagged and unprotected, so it can be cleared first, as Sefa advises. The bonus
  // needs ownership while not_(elapsed(720)) still holds; a capture at 800 seconds meets the first
  // objective but not the second.
  return make_mission(
      34, "The Unmasking",
      {"Aurel escaped in a lifeboat, and his last loyal ships are running for open space.",
       "Capture his ship with boarding ships. It can be crippled, never destroyed: he knows "
       "something.",
       "Bonus: capture him before his escort reaches the deep rim."},
      3535, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {2, supply},
                        {6, capture},
                        {6, light},
                        {6, line},
                        {4, heavy},
                        {1, capital}})),
       player("Aurel's last ships", synod, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {6, line}, {3, heavy}}),
              units({{1, refinery}, {3, turret}}))},
      {0, 3}, kStock33,
      {objective("Capture Aurel's ship", group_owned_by(70, 0)),
       objective("Capture him within 12 minutes",
                 all_of({group_owned_by(70, 0), not_(elapsed(720))}), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, line}}), near_body(3, 0), kNowhere, 70),
                             protect_group(70),
                             spawn_wave(1, units({{2, heavy}, {3, line}}), near_body(3, 0))}),
        timed_line_trigger(5, kOkonkwo,
                           "Take him alive, Commander. Board him. I want to hear him say "
                           "it."),
        timed_line_trigger(120, kSefa, "His escort is strong. Strip it away first, then board."),
        trigger(group_owned_by(70, 0),
                {say_action(kAurel, "I kept the Board's books. I counted the Brood, Commander."),
                 say_action(kAurel,
                            "The Brood is not a war. It is a migration, arriving in thirty "
                            "years. I only wanted it to be painless."),
                 say_action(kOkonkwo, "Then we redo the arithmetic ourselves.")})},
       wave_triggers({{150, units({{5, line}, {1, heavy}})}, {360, units({{4, heavy}, {3, line}})}},
                     1, start_of(1), start_of(0))});
}

}  // namespace

// Builds missions 25 to 34 in index order. The three flags are worked out once and handed to the
// builders, so missions that depend on the same choice cannot disagree. For example, bits
// 0x00010200 give byte0 false, byte1 true and byte2 true. The top byte is ignored: 0x01000000
// leaves all three false.
std::vector<Mission> act4_missions(std::uint32_t bits) {
  const bool byte0 = (bits & 0xFF) != 0;
  // This is the byte that act3_missions also reads, so the recorder choice of the previous act
  // still decides who is friendly here. True means the Lattice were chosen.
  const bool byte1 = (bits & 0xFF00) != 0;
  // True selects silence. Because this choice is made during the act itself, a list built
  // beforehand holds the broadcast versions of 30 and 31, and has to be built again for the choice
  // to show.
  const bool byte2 = (bits & 0xFF0000) != 0;
  std::vector<Mission> out;
  out.reserve(10);
  out.push_back(where_they_live(byte1));
  out.push_back(correction());
  out.push_back(glass_and_song());
  out.push_back(the_cantors_price());
  out.push_back(congregation());
  // Both missions must get the same byte, since the second opens with the consequences of the
  // first.
  out.push_back(the_wall(byte2));
  out.push_back(aftershock(byte2));
  out.push_back(the_quiet_choir(byte0));
  out.push_back(halvorsens_invoice(byte1));
  out.push_back(the_unmasking());
  return out;
}

}  // namespace qv::campaign
