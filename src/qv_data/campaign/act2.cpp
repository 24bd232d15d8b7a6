// Act 2, "The Quiet": the Cantor's Song turns the Directorate, and the Kesh Drift returns.
//
// Only the clan-war choice (byte 0 of the choice bits, made in the briefing of mission index 12)
// changes anything: zero backs the Elders, anything else backs Ashfall, and only missions 12 to
// 14 differ between the two.
#include <fmt/format.h>

#include "qv_data/campaign/builders.h"
#include "qv_data/campaign/campaign.h"

namespace qv::campaign {

namespace {

// Builds the ten missions with indices 5 to 14, again as players, objectives and triggers tied
// together by number. Ships that the story follows are spawned by a trigger with a group number,
// and the conditions ask about that group, not about a player's fleet. Where a condition would
// already hold at the start, a recorded choice number first marks that the right moment has come.
// act2_missions reads the clan-war choice once and hands it to the last three missions as a
// ClanWar. Map seeds are written out here but keep the rule of 101 times index plus one.
constexpr std::string_view kLantern = "Tamsin's Lantern";
constexpr std::string_view kAshfall = "Clan Ashfall";
// Names the Elders' side as an opponent. It reaches a player list through ClanWar::enemy_clan,
// which returns it when the player backed Ashfall.
constexpr std::string_view kKeelArks = "The Elders' Keel Arks";
constexpr std::string_view kTurned = "Turned Directorate";

// The ark is a Kesh hub spawned at 1 second as group 20. Player 1 itself starts with no ships, no
// platforms and a false last argument, since a base from the normal setup would carry no group
// number to watch. Group 20 then serves the meeting with the tenders, the 480 seconds of survival
// and the failure trigger. Players 0 and 1 share start system 0, which puts the ark in the
// commander's own system.
Mission fair_wake() {
  // The tender condition stands both in objective 0 and in a trigger, with the same range of 2600
  // and count of 2, so the two must be changed together. The commander starts with exactly two
  // supply ships, enough to meet it without building. The trigger pays resources to player 1 and
  // hands it to the AI, which ends its passive role. The hunt leader is spawned alone as group 21;
  // the four ships that come with it have no group, so the optional objective needs just the
  // leader's loss.
  return make_mission(
      5, "Fair Wake",
      {"The Cantor now commands the Directorate of Basalt, and its ships answer to his Song.",
       "A leaking Kesh ark has arrived at the edge of your system with Directorate hunters on "
       "its trail.",
       "Resupply the ark, protect it, then destroy the hunters' forward base."},
      606, 3,
      {commander(
           units({{2, builder}, {3, harvester}, {4, light}, {3, line}, {2, supply}, {1, heavy}})),
       player(kLantern, kesh, 0, kPassive, {}, {}, false),
       player(kTurned, directorate, 1, kGarrison, units({{1, builder}, {3, harvester}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {1, depot}, {2, turret}}))},
      {0, 0, 1}, {2000, 1400, 1000},
      {objective("Send 2 supply tenders to the Kesh Hearth Ark",
                 units_near_group(0, 20, supply, 2600, 2)),
       objective("Keep the Hearth Ark alive for 8 minutes", group_alive_for(20, 480)),
       objective("Destroy the hunters' forward base", no_base(2)),
       objective("Destroy the hunt leader", group_dead(21), false)},
      {{trigger(elapsed(1),
                {spawn_wave(1, units({{1, hub}}), start_of(1), kNowhere, 20),
                 spawn_wave(1, units({{4, light}, {2, heavy}}), start_of(1)),
                 say_action(kOkonkwo,
                            "Commander, something big and slow has dropped in at the edge of "
                            "the system. It's leaking water.")}),
        trigger(elapsed(8),
                {say_action(kTamsin,
                            "Our tanks are breached and the hunters are behind us. The Kesh ask "
                            "once: water.")}),
        trigger(elapsed(16),
                {say_action(kOkonkwo,
                            "A Kesh ark, after fifty years. Send two supply tenders to it, "
                            "Commander.")}),
        trigger(elapsed(110),
                {say_action(kCantor,
                            "The Brood remembers these ships. It remembers the days they fled."),
                 spawn_wave(2, units({{3, light}, {1, line}}), lane_mouth(0, 1), start_of(1))}),
        trigger(elapsed(190),
                {say_action(kSefa,
                            "More hunters, and a big one leads them. Elder, may I launch the "
                            "Wasps?"),
                 say_action(kTamsin, "Launch them, child."),
                 spawn_wave(2, units({{1, unique}}), lane_mouth(0, 1), start_of(1), 21),
                 spawn_wave(2, units({{3, line}, {1, heavy}}), lane_mouth(0, 1), start_of(1))}),
        trigger(elapsed(330), {spawn_wave(2, units({{4, light}, {2, line}, {1, heavy}}),
                                          lane_mouth(0, 1), start_of(1))}),
        trigger(units_near_group(0, 20, supply, 2600, 2),
                {say_action(kTamsin,
                            "Water given without haggling. The Grounded have changed since we "
                            "left."),
                 say_action(kSefa, "I like your tenders. They're clumsy. I like them anyway."),
                 grant(1, 800, 500, 400), ai_takeover(1, 4)}),
        trigger(group_dead(20),
                {say_action(kOkonkwo,
                            "The ark is lost, with seven hundred aboard. All ships, withdraw."),
                 fail_objective(1)}),
        trigger(group_dead(21),
                {say_action(kSefa, "The hunt leader is broken! The Wasps are very proud.")}),
        trigger(no_base(2),
                {say_action(kTamsin, "The Kesh will remember this kindly."),
                 say_action(kOkonkwo,
                            "The Brood's voice turns allies against us. Are the Kesh deaf to "
                            "it?"),
                 say_action(kTamsin, "Not deaf. Polite. The Kesh hum while strangers talk.")})}});
}

// The choice numbers 31 and 32 are used as markers, not as decisions of the player. "No refinery
// left" is also true before a refinery has been counted, so by itself it could complete an
// objective at the start. One trigger therefore records 31 as soon as player 1 has a refinery, and
// two others record 32 for a light or a heavy yard. With two refineries 31 is set and the
// objective stays open; at none left, both halves hold and it is met.
Mission grounded() {
  // The shipyard objective needs both kinds of yard gone, although either kind is enough to record
  // 32. The optional objective about the Hall repeats the conditions of the first two and adds a
  // standing hub. Without the repetition it would be met at once, because the hub stands from the
  // beginning. A change to either of the first two objectives has to be copied into the third. The
  // loss of the Hall brings a speech and fails nothing.
  return make_mission(
      6, "Grounded",
      {"The turned Directorate builds warships at Basalt and sends them against the frontier.",
       "Destroy its refineries and shipyards, but spare the Hall and its unwilling miners if you "
       "can.",
       "The Kesh help only from orbit, with bases that move."},
      707, 4,
      {commander(
           units({{2, builder}, {4, harvester}, {4, light}, {4, line}, {2, heavy}, {1, supply}})),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {4, light}, {4, line}, {2, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {1, habitat},
                     {3, turret},
                     {1, heavy_defense}})),
       player(kLantern, kesh, 0, kGarrison,
              units({{1, builder}, {2, harvester}, {3, light}, {1, heavy}}),
              units({{1, refinery}}))},
      {0, 3, 1}, {2400, 1600, 1200},
      {objective("Destroy every Directorate Processing Yard",
                 all_of({choice_made(31), not_(unit_count(1, refinery, 1))})),
       objective("Destroy every Directorate shipyard",
                 all_of({choice_made(32), not_(unit_count(1, light_yard, 1)),
                         not_(unit_count(1, heavy_yard, 1))})),
       objective("Leave the Hall standing",
                 all_of({choice_made(31), choice_made(32), not_(unit_count(1, refinery, 1)),
                         not_(unit_count(1, light_yard, 1)), not_(unit_count(1, heavy_yard, 1)),
                         unit_count(1, hub, 1)}),
                 false)},
      {{trigger(elapsed(3),
                {say_action(kOkonkwo,
                            "The Basalt yards serve the Cantor now. Cut the refineries and the "
                            "shipyards, Commander, and spare the Hall.")}),
        trigger(unit_count(1, refinery, 1), {record_choice(31)}),
        trigger(unit_count(1, light_yard, 1), {record_choice(32)}),
        trigger(unit_count(1, heavy_yard, 1), {record_choice(32)}),
        trigger(elapsed(40),
                {say_action(kVasquez, "Go home, Compact. The song is fine. Everything is fine.")}),
        trigger(elapsed(150),
                {say_action(kSefa, "Their miners hum off-key. You can hear it from very far away."),
                 spawn_wave(1, units({{4, light}, {2, line}}), start_of(1), start_of(0))}),
        trigger(elapsed(330),
                {say_action(kCantor, "The Brood says loud guns soon grow tired."),
                 spawn_wave(1, units({{4, line}, {2, heavy}}), start_of(1), start_of(0))}),
        trigger(elapsed(560),
                {spawn_wave(1, units({{3, heavy}, {2, line}}), start_of(1), start_of(0))}),
        trigger(
            not_(unit_count(1, hub, 1)),
            {say_action(kTamsin, "The Hall burned with people inside. That must be remembered.")}),
        trigger(all_of({choice_made(31), choice_made(32), not_(unit_count(1, refinery, 1)),
                        not_(unit_count(1, light_yard, 1))}),
                {say_action(kVasquez, "The yards have stopped. The Hall has gone so quiet."),
                 say_action(kOkonkwo, "Hold on, Foreman. Help is coming.")})}});
}

// The barges are three Kesh refineries in group 40 and their escort is group 41. Two numbers are
// needed because the objectives count survivors: in one group the five escort ships would count as
// barges. The groups are still ordered together, at 15, 200 and 380 seconds, and the orders come
// from the clock, not from the barges' arrival. The second and third stops are both in system 3,
// so the last leg does not leave that system.
Mission the_gleaning() {
  // One lost barge leaves 2, which still satisfies objective 2 but rules out the optional
  // objective that asks for 3. A second loss leaves 1, and group_below(40, 2) fails objective 2.
  // That call uses the objective's place in the list, so the two travel objectives have to stay in
  // front of it. The Syndicate's waves aim at the body where the barges are due, for example
  // near_body(3, 2) at 380 and 500 seconds. Moving a stop means changing both move orders and the
  // waves meant for it.
  return make_mission(
      7, "The Gleaning",
      {"Tamsin's barges will strip three worlds for the alliance, on a route that runs through "
       "Syndicate space.",
       "Escort the barges from world to world. They leave when their holds are full, safe or "
       "not.",
       "The Kesh drone-builder Sefa Quietwater joins your fleet to learn about the Grounded."},
      808, 4,
      {commander(
           units({{2, builder}, {3, harvester}, {6, light}, {4, line}, {2, heavy}, {1, supply}})),
       player("Gleaning flotilla", kesh, 0, kPassive, {}, {}, false),
       player("Gloam Syndicate", syndicate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {6, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {1, depot}, {2, turret}}))},
      {0, 0, 2}, {2400, 1600, 1200},
      {objective("Escort the barges to the first world", group_in_system(40, 1, 2)),
       objective("Escort the barges to the core system", group_in_system(40, 3, 2)),
       objective("Keep at least 2 barges alive until their holds are full (10 minutes)",
                 all_of({elapsed(600), group_alive(40, 2)})),
       objective("Lose no barge", all_of({elapsed(600), group_alive(40, 3)}), false)},
      {{trigger(elapsed(1),
                {spawn_wave(1, units({{3, refinery}}), start_of(1), kNowhere, 40),
                 spawn_wave(1, units({{4, light}, {1, heavy}}), start_of(1), kNowhere, 41)}),
        trigger(
            elapsed(4),
            {say_action(kSefa, "I'm Sefa. I was sent to learn the Grounded. You're very loud.")}),
        trigger(elapsed(15),
                {say_action(kTamsin, "The barges move out. Keep the wake clear, Grounded."),
                 move_group(40, near_body(1, 1)), move_group(41, near_body(1, 1))}),
        trigger(elapsed(80),
                {spawn_wave(2, units({{5, light}}), lane_mouth(1, 2), near_body(1, 1))}),
        trigger(elapsed(200),
                {say_action(kSefa, "First hold full. On to the core. Your harvesters are so slow!"),
                 move_group(40, near_body(3, 0)), move_group(41, near_body(3, 0)),
                 spawn_wave(2, units({{4, light}, {3, line}}), lane_mouth(3, 2), near_body(3, 0))}),
        trigger(elapsed(380),
                {say_action(kTamsin, "One more world, then away before anything notices us."),
                 move_group(40, near_body(3, 2)), move_group(41, near_body(3, 2)),
                 spawn_wave(2, units({{6, light}, {4, line}, {2, unique}}), lane_mouth(3, 2),
                            near_body(3, 2))}),
        trigger(elapsed(500),
                {spawn_wave(2, units({{4, line}, {2, heavy}}), lane_mouth(3, 2), near_body(3, 2))}),
        trigger(group_below(40, 2),
                {say_action(kTamsin, "Too many barges lost. The Gleaning has failed."),
                 fail_objective(2)}),
        trigger(all_of({elapsed(600), group_alive(40, 2)}),
                {say_action(kSefa, "Holds full! That escort was almost elegant, Commander.")})}});
}

// The commander is written with player and kHuman here, because the human side is Kesh in this
// mission. The frozen fleet is player 1: passive, without ships or base of its own, and filled at
// 1 second with group 50. It shares start system 0 with the commander, and the three attacks aim
// at start_of(1), so it is the fleet that has to be defended. When the Resonator falls,
// ai_takeover hands player 1 to the AI, and the fleet is passive no longer.
Mission the_quiet() {
  // Group 50 has 11 ships, 1 capital, 4 heavy and 6 line, so 7 may be lost: 4 remain and the count
  // still holds. The eighth loss leaves 3, and group_below(50, 4) fails objective 1. The number 4
  // must agree in both places. Objective 1 also asks for group 51 to be dead, otherwise it would
  // be met as soon as the fleet appeared. The Resonator is alone in group 51, so its five guards
  // need not be destroyed.
  return make_mission(
      8, "The Quiet",
      {"The Cantor's singing ship, the Resonator, has frozen the Compact fleet's crews at their "
       "posts.",
       "Only Kesh crews can act inside the Song. You command a Kesh force, with a Hearth Ark "
       "that moves.",
       "Keep the frozen Compact fleet alive and destroy the Resonator."},
      909, 3,
      {player("Commander (Kesh crews)", kesh, 0, kHuman,
              units({{2, builder}, {3, harvester}, {6, light}, {3, line}, {2, heavy}}), {}),
       player("Frozen Compact fleet", compact, 0, kPassive, {}, {}, false),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {2, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {1, heavy_yard}, {2, turret}}))},
      {0, 0, 1}, {2600, 1800, 1400},
      {objective("Destroy the Resonator", group_dead(51)),
       objective("Keep at least 4 Compact ships alive until the Resonator falls",
                 all_of({group_dead(51), group_alive(50, 4)})),
       objective("Destroy the Directorate base", no_base(2), false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}, {4, heavy}, {6, line}}),
                                        start_of(1), kNowhere, 50),
                             spawn_wave(2, units({{1, capital}}), start_of(2), kNowhere, 51),
                             spawn_wave(2, units({{2, heavy}, {3, line}}), start_of(2))}),
        trigger(elapsed(4),
                {say_action(kSefa, "The Compact crews are frozen. Awake, but they can't move.")}),
        trigger(elapsed(12),
                {say_action(kTamsin,
                            "Then the Kesh will move for them, humming. The Drift is yours, "
                            "Commander.")}),
        trigger(elapsed(140),
                {say_action(kCantor,
                            "The frozen crews listen so nicely. You should listen too, "
                            "Commander."),
                 spawn_wave(2, units({{4, light}, {2, line}}), lane_mouth(0, 1), start_of(1))}),
        trigger(elapsed(300),
                {spawn_wave(2, units({{4, line}, {2, heavy}}), lane_mouth(0, 1), start_of(1))}),
        trigger(elapsed(460),
                {say_action(kCantor, "Why do the Kesh only hum? Why do they never sing back?"),
                 spawn_wave(2, units({{3, heavy}, {4, line}}), lane_mouth(0, 1), start_of(1))}),
        trigger(group_below(50, 4),
                {say_action(kSefa, "Too many of the frozen ships are lost. I'm sorry."),
                 fail_objective(1)}),
        trigger(group_dead(51),
                {say_action(kOkonkwo,
                            "I'm awake again. I heard everything, Commander. I just couldn't "
                            "move."),
                 say_action(kSefa, "You listened very politely, Admiral."), ai_takeover(1, 4)})}});
}

// The flagship is one line ship of player 1 in group 60, and the number stays in use after its
// capture. The boarding objective asks whether player 0 owns the group, and the next one adds that
// it is in system 0, the commander's start. protect_group stands behind the spawn in the same
// action list, because the group has to exist before it can be protected. It backs the promise of
// the briefing that the ship can be crippled but not destroyed.
Mission vasquez() {
  // The optional objective joins ownership with not_(elapsed(720)), the 12 minutes of its text. A
  // capture at 700 seconds meets it, while one at 730 does not, though the required objective
  // still accepts it. The six escorts are spawned without a group, so they play no part in these
  // conditions. With the flagship protected there is no trigger here for its loss and no failed
  // objective. The commander starts with four capture ships, and the first speech points to the
  // research they need.
  return make_mission(
      9, "Vasquez",
      {"Foreman Vasquez, who once warned the Compact, now leads the turned Directorate's escort "
       "fleet.",
       "Capture his frigate flagship with boarding ships once you have researched Boarding. It "
       "can be crippled, but it will not be destroyed.",
       "The Kesh hum on every channel. It may help him hear."},
      1010, 4,
      {commander(units({{2, builder},
                        {3, harvester},
                        {4, capture},
                        {4, light},
                        {4, line},
                        {2, heavy},
                        {1, supply}})),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {4, light}, {4, line}, {2, heavy}}),
              units({{2, refinery}, {1, light_yard}, {1, heavy_yard}, {1, tech_lab}, {3, turret}})),
       player(kLantern, kesh, 0, kGarrison,
              units({{1, builder}, {2, harvester}, {3, light}, {1, heavy}}),
              units({{1, refinery}}))},
      {0, 2, 1}, {2600, 1800, 1400},
      {objective("Board Foreman Vasquez's flagship with Capture ships", group_owned_by(60, 0)),
       objective("Bring Vasquez's ship home",
                 all_of({group_owned_by(60, 0), group_in_system(60, 0, 1)})),
       objective("Board him within 12 minutes", all_of({group_owned_by(60, 0), not_(elapsed(720))}),
                 false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, line}}), near_body(2, 1), kNowhere, 60),
                             protect_group(60),
                             spawn_wave(1, units({{4, line}, {2, heavy}}), near_body(2, 1))}),
        trigger(elapsed(4),
                {say_action(kOkonkwo,
                            "Research Boarding at a lab, strip his escorts away, then send in "
                            "the capture ships.")}),
        trigger(elapsed(60),
                {say_action(kVasquez, "Please, Compact. Just go home. I'm asking you again.")}),
        trigger(elapsed(200),
                {say_action(kCantor, "The Brood claims the Foreman. He is ours now."),
                 spawn_wave(1, units({{6, light}, {4, line}}), start_of(1), start_of(0))}),
        trigger(elapsed(420),
                {spawn_wave(1, units({{6, line}, {3, heavy}}), start_of(1), start_of(0))}),
        trigger(group_owned_by(60, 0),
                {say_action(kVasquez, "I'm free. I heard every word, and I couldn't stop nodding."),
                 say_action(kSefa, "He hums with us now. Badly."),
                 say_action(kOkonkwo, "Bring him home, Commander.")}),
        trigger(all_of({group_owned_by(60, 0), group_in_system(60, 0, 1)}),
                {say_action(kVasquez,
                            "Gerald's still under the Song. I'll bring everyone back. "
                            "Everyone.")})}});
}

// The commander starts without platforms, and the false last argument belongs to a player whose
// base comes from the script. The hub spawned at 1 second is that base and at the same time the
// ship to be escorted, so it belongs to player 0 and carries group 70. Its loss fails objective 0,
// and its arrival in system 2, where the turned Directorate starts, meets it. The later objective
// is the same arrival before 840 seconds, and optional.
Mission moorless() {
  // The Brood's waves are laid along the way out and follow the clock, not the Ark. Those at 60
  // and 180 seconds enter system 0, those at 300 and 480 enter system 4, the core of the dialogue,
  // and the one at 660 enters system 2. They grow from 10 ships to 16, 20, 25 and 26. A fast
  // convoy can thus be ahead of a wave and a slow one behind it. If the route changes, the lane
  // mouths and targets must change with it.
  return make_mission(
      10, "Moorless",
      {"A Brood tide has caught Clan Old Marrow, and you are given the escort of its fleeing "
       "Hearth Ark.",
       "The convoy is your base: build and gather on the move, and bring the Hearth Ark out "
       "through the far system.",
       "Turned Directorate ships hold the exit. Clear them before the Ark arrives."},
      1111, 5,
      {player("Commander (Kesh crews)", kesh, 0, kHuman,
              units({{2, builder}, {3, harvester}, {6, light}, {2, heavy}, {3, line}, {1, supply}}),
              {}, false),
       player("Brood tide", brood, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {10, light}, {6, line}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}})),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {2, harvester}, {4, line}, {2, heavy}}),
              units({{1, depot}, {3, turret}, {1, heavy_defense}}))},
      {0, 1, 2}, {2200, 1500, 1200},
      {objective("Bring Old Marrow's Hearth Ark to the far system", group_in_system(70, 2, 1)),
       objective("Get there within 14 minutes",
                 all_of({group_in_system(70, 2, 1), not_(elapsed(840))}), false)},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, hub}}), start_of(0), kNowhere, 70)}),
        trigger(elapsed(5),
                {say_action(kTamsin,
                            "Old Marrow's Hearth is yours to steer, Commander. Never stop. "
                            "Glean on the move.")}),
        trigger(elapsed(12),
                {say_action(kSefa, "The way out runs through the core to the far system.")}),
        trigger(elapsed(60), {spawn_wave(1, units({{10, light}}), lane_mouth(0, 1), start_of(0))}),
        trigger(elapsed(180),
                {say_action(kCantor,
                            "The Brood has sought these ships for four centuries. Thank you for "
                            "slowing them down."),
                 spawn_wave(1, units({{10, light}, {6, line}}), lane_mouth(0, 1), start_of(0))}),
        trigger(elapsed(300), {spawn_wave(1, units({{12, light}, {6, line}, {2, heavy}}),
                                          lane_mouth(4, 1), point(4, 0, 0))}),
        trigger(elapsed(480),
                {say_action(kTamsin,
                            "The same Hunger, the same Song. They found us again the moment we "
                            "came back."),
                 spawn_wave(1, units({{14, light}, {8, line}, {3, heavy}}), lane_mouth(4, 1),
                            point(4, 0, 0))}),
        trigger(elapsed(660), {spawn_wave(1, units({{14, light}, {8, line}, {4, heavy}}),
                                          lane_mouth(2, 1), start_of(2))}),
        trigger(group_dead(70),
                {say_action(kTamsin, "Old Marrow is lost, and four centuries of records with it."),
                 fail_objective(0)}),
        trigger(group_in_system(70, 2, 1),
                {say_action(kSefa,
                            "Through, and the Hearth still moving! You'd pass for Kesh, "
                            "Commander.")})}});
}

// The mission has two halves, joined by one trigger. In the first a scout has to come within 2600
// of group 80, the sensor platform that stands for the relay. That same condition then spawns the
// ark as group 82, reveals the hidden objective 1, pays the commander and records 81. Player 3 has
// nothing before this, so there is no ark to defend too early. The range and count appear in the
// objective and the trigger and have to agree.
Mission the_other_recording() {
  // Kade's lines use group_alive_for on group 82 at 10, 40, 90, 150 and 180, because the mission
  // clock cannot tell when the scout will arrive. The last value equals the 3 minutes of objective
  // 1. The optional scout objective needs the marker 81 as well: the commander begins with three
  // scouts, so the count alone would hold from the start. The relay's guns are spawned without a
  // group, which keeps them out of the distance test for the relay.
  return make_mission(
      11, "The Other Recording",
      {"An old Archive relay in turned space holds a recording Kade made for the Drift. No one "
       "has ever played it.",
       "Sneak a scout past the pickets and their turrets until it is close to the relay.",
       "Elder Tamsin is coming to hear it herself. Her ark must survive until the recording "
       "ends."},
      1212, 4,
      {commander(units({{1, builder}, {2, harvester}, {3, scout}, {4, light}})),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}})),
       player("Relay pickets", directorate, 1, kPassive, {}, {}, false),
       player(kLantern, kesh, 0, kPassive, {}, {}, false)},
      {0, 2, 3, 0}, {1500, 1000, 800},
      {objective("Get a scout to the Archive relay", units_near_group(0, 80, scout, 2600, 1)),
       objective("Keep Elder Tamsin's ark alive while she listens (3 minutes)",
                 group_alive_for(82, 180), true, true),
       objective("Lose no scouts", all_of({choice_made(81), unit_count(0, scout, 3)}), false)},
      {{trigger(elapsed(1),
                {spawn_wave(2, units({{1, sensor}}), near_body(3, 1), kNowhere, 80),
                 spawn_wave(2, units({{3, turret}, {1, heavy_defense}}), near_body(3, 1)),
                 spawn_wave(2, units({{2, turret}}), lane_mouth(3, 0))}),
        trigger(elapsed(4),
                {say_action(kOkonkwo,
                            "Scouts only, Commander. Keep to the edges, stay clear of the "
                            "turrets and reach that relay.")}),
        trigger(elapsed(120), {spawn_wave(1, units({{4, light}}), start_of(1), point(3, 0, 0))}),
        trigger(elapsed(200),
                {say_action(kOkonkwo, "The relay is in the core system. Go around the turrets.")}),
        trigger(elapsed(300),
                {spawn_wave(1, units({{4, light}, {2, line}}), start_of(1), point(3, 0, 0))}),
        trigger(
            units_near_group(0, 80, scout, 2600, 1),
            {record_choice(81),
             say_action(kOkonkwo, "Relay found, and it's answering. It's asking for a Kesh key."),
             say_action(kTamsin, "Then it was made for the Kesh. I am coming."),
             spawn_wave(3, units({{1, hub}}), start_of(0), kNowhere, 82),
             spawn_wave(3, units({{2, heavy}, {4, light}}), start_of(0)), reveal_objective(1),
             grant(0, 1200, 800, 600)}),
        trigger(group_alive_for(82, 10),
                {say_action(kKade, "If the Drift has come back, then I was wrong. Forgive me.")}),
        trigger(group_alive_for(82, 40),
                {say_action(kKade,
                            "I left the Kesh out of the Count because the Hunger cannot hear "
                            "them."),
                 spawn_wave(1, units({{6, light}, {4, line}, {2, heavy}}), lane_mouth(0, 3),
                            start_of(0))}),
        trigger(group_alive_for(82, 90),
                {say_action(kKade,
                            "The Archive will need the Kesh. Give them water. Give them "
                            "whatever they ask."),
                 spawn_wave(1, units({{6, line}, {3, heavy}}), lane_mouth(0, 3), start_of(0))}),
        trigger(group_alive_for(82, 150),
                {say_action(kTamsin, "He always thought he had seen to things.")}),
        trigger(group_dead(82),
                {say_action(kSefa, "The Elder's ark is broken. The recording is lost."),
                 fail_objective(1)}),
        trigger(group_alive_for(82, 180),
                {say_action(kOkonkwo,
                            "Fifty years I served Kade's plan, and I never heard a word about "
                            "the Kesh."),
                 say_action(kTamsin,
                            "He kept you secret from us too, Admiral. Careful men are "
                            "lonely.")})}});
}

// The two clans of the clan war: `ours` fights beside the player, `theirs` against.
struct ClanWar {
  // False, the default, stands for the Elders.
  bool ashfall = false;  // the player backed Ashfall
  // Gives the opponent's name for mission 13. The two name functions read the same flag the
  // opposite way round, so they cannot return the same clan.
  std::string_view enemy_clan() const { return ashfall ? kKeelArks : kAshfall; }
  // Gives the ally's name for missions 13 and 14, where the allied clan is one player whose number
  // does not depend on the choice.
  std::string_view allied_clan() const { return ashfall ? kAshfall : kLantern; }
};

// The Lantern stays player 1 and Clan Ashfall player 2 whichever side was backed, so their start
// systems do not change. The choice swaps their forces and teams, and the numbers enemy and ally
// carry it into the script. Backing Ashfall gives enemy 1 and ally 2; backing the Elders gives 2
// and 1. New triggers that concern a role should use these two names, while those that concern a
// particular clan can use its fixed number.
Mission ashfall(const ClanWar& war) {
  // Returns ships first and platforms second, the order in which the structured bindings below
  // take them apart. This force has 22 ships and 9 platforms.
  const auto big = [] {
    return std::pair{
        units({{2, builder}, {4, harvester}, {8, light}, {3, heavy}, {4, line}, {1, capital}}),
        units({{2, refinery},
               {1, light_yard},
               {1, heavy_yard},
               {1, habitat},
               {3, turret},
               {1, heavy_defense}})};
  };
  // The smaller force has 13 ships and 4 platforms and lacks a capital ship, a heavy yard, a
  // habitat and heavy defences. The allied clan is therefore weaker than the enemy one in both
  // versions of the mission.
  const auto small = [] {
    return std::pair{units({{2, builder}, {3, harvester}, {4, light}, {2, heavy}, {2, line}}),
                     units({{1, refinery}, {1, light_yard}, {2, turret}})};
  };
  // The clan the player fights gets the larger force and team 1.
  auto [lantern_ships, lantern_platforms] = war.ashfall ? big() : small();
  // The test is the same as in the line above but with the results exchanged, so one clan gets the
  // big force and the other the small one. If one of the two lines is changed alone, both clans
  // could end up with the same force.
  auto [ashfall_ships, ashfall_platforms] = war.ashfall ? small() : big();
  // These are player numbers, not teams. Both have to follow the order of the player list below,
  // where the Lantern comes second and Ashfall third.
  const std::uint8_t enemy = war.ashfall ? 1 : 2;
  const std::uint8_t ally = war.ashfall ? 2 : 1;

  // Where the story differs, a conditional picks one of two triggers with the same time or
  // purpose, so the list has the same length for both choices. The closing pair tests no_base(1)
  // or no_base(2), which is the enemy number of that branch. The Directorate is on team 2, apart
  // from both clans, and its waves at 150 and 420 seconds go to the commander. Of the enemy clan's
  // four waves the second, at 280 seconds, goes to start_of(ally) and the others to the commander.
  // Destroying the Directorate's base is optional.
  return make_mission(
      12, "Ashfall",
      {"Kade's recording has split the Drift. Young Clan Ashfall wants to settle a world beside "
       "the Grounded.",
       "The Elders forbid any landing. Both clans are armed, and the Directorate waits to strike "
       "whichever one loses.",
       war.ashfall ? "You backed Ashfall. Break the Elders' Keel Arks, with Orrin's clan as your "
                     "ally."
                   : "You backed the Elders. Break Ashfall's fleet, with Tamsin's Lantern as your "
                     "ally."},
      1313, 4,
      {commander(
           units({{2, builder}, {4, harvester}, {4, light}, {4, line}, {3, heavy}, {1, supply}})),
       player(kLantern, kesh, war.ashfall ? 1 : 0, kGarrison, std::move(lantern_ships),
              std::move(lantern_platforms)),
       player(kAshfall, kesh, war.ashfall ? 0 : 1, kGarrison, std::move(ashfall_ships),
              std::move(ashfall_platforms)),
       player(kTurned, directorate, 2, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {2, line}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}}))},
      {0, 1, 2, 3}, {2800, 2000, 1500},
      {objective(war.ashfall ? "Break the Elders' Keel Arks" : "Break Clan Ashfall's fleet",
                 no_base(enemy)),
       objective("Destroy the Directorate's raiding base", no_base(3), false)},
      {{trigger(elapsed(3), {say_action(kOrrin,
                                        "Four centuries adrift is enough. Ashfall will settle on a "
                                        "world.")}),
        trigger(
            elapsed(12),
            {say_action(kTamsin, "Stone is where the Hunger finds you, Orrin. Remember that.")}),
        war.ashfall
            ? trigger(elapsed(22),
                      {say_action(kTamsin,
                                  "So the Grounded chose the young clan. Farewell, Commander. "
                                  "I hold nothing against you.")})
            : trigger(elapsed(22),
                      {say_action(kOrrin, "Of course. The Grounded side with the old law.")}),
        war.ashfall
            ? trigger(elapsed(30),
                      {say_action(kSefa,
                                  "I'll fly with you and Orrin, Commander. My mother won't "
                                  "speak to me now.")})
            : trigger(elapsed(30),
                      {say_action(kSefa,
                                  "I fly with the Elder, but I have friends on Ashfall. Spare "
                                  "the arks if you can.")}),
        trigger(elapsed(110),
                {spawn_wave(enemy, units({{6, light}, {1, heavy}}), start_of(enemy), start_of(0))}),
        trigger(elapsed(280), {spawn_wave(enemy, units({{6, light}, {2, heavy}, {3, line}}),
                                          start_of(enemy), start_of(ally))}),
        trigger(elapsed(460), {spawn_wave(enemy, units({{3, heavy}, {1, capital}, {6, light}}),
                                          start_of(enemy), start_of(0))}),
        trigger(elapsed(640),
                {spawn_wave(enemy, units({{3, heavy}, {1, capital}, {4, line}, {6, light}}),
                            start_of(enemy), start_of(0))}),
        trigger(elapsed(150),
                {say_action(kCantor,
                            "The Brood notes the clans quarrelling. That is the way it always "
                            "starts."),
                 spawn_wave(3, units({{6, light}, {3, line}}), start_of(3), start_of(0))}),
        trigger(elapsed(420),
                {spawn_wave(3, units({{6, line}, {2, heavy}}), start_of(3), start_of(0))}),
        war.ashfall
            ? trigger(
                  no_base(1),
                  {say_action(kOrrin, "The Keel Arks are leaving for the dark. Ashfall stands.")})
            : trigger(no_base(2),
                      {say_action(kTamsin,
                                  "Ashfall scatters, and Orrin is spared. The law holds. There "
                                  "is no triumph in it.")})}});
}

// Here the roles are fixed and the names change, the reverse of the mission before: player 1 is
// the enemy clan and player 2 the allied one for both choices. The waves and conditions can
// therefore use plain numbers. The choice shows in the names, a briefing line and two pairs of
// triggers, while forces, start systems and attack times stay equal. A change to the balance of
// this mission acts on both versions at once.
Mission keep_your_water(const ClanWar& war) {
  // The three depots are spawned one by one at different bodies but share group 90, so the group's
  // count is the number still standing. One loss leaves 2 and is allowed; the next leaves 1 and
  // fails objective 0. The turrets beside them have no group, or they would count as depots. The
  // waves visit the depots in turn, at 90, 240, 420, 600 and 780 seconds, the last 120 seconds
  // before the end. The formatted briefing line is a temporary string, so no view of it may be
  // kept after make_mission returns.
  return make_mission(
      13, "Keep Your Water",
      {war.ashfall ? "The Elders' Keel Arks are cutting the water depots that supply the frontier "
                     "fleets."
                   : "Ashfall's raiders are cutting the water depots that supply the frontier "
                     "fleets.",
       "To the Kesh, denying water is war. Hold the three Water Depots for fifteen minutes, with "
       "at least two standing.",
       fmt::format("{} fights beside you.", war.allied_clan())},
      1414, 5,
      {commander(
           units({{3, builder}, {4, harvester}, {4, light}, {4, line}, {3, heavy}, {2, supply}})),
       player(war.enemy_clan(), kesh, 1, kGarrison,
              units({{1, builder}, {4, harvester}, {6, light}, {3, heavy}, {1, capital}}),
              units({{1, refinery}, {1, light_yard}, {2, turret}})),
       player(war.allied_clan(), kesh, 0, kGarrison,
              units({{1, builder}, {3, harvester}, {4, light}, {2, heavy}}),
              units({{1, refinery}, {2, turret}}))},
      {0, 2, 4}, {3000, 2000, 1600},
      {objective("Keep at least 2 of the 3 Water Depots standing for 15 minutes",
                 all_of({elapsed(900), group_alive(90, 2)})),
       objective("Keep all three standing", all_of({elapsed(900), group_alive(90, 3)}), false)},
      {{trigger(elapsed(1), {spawn_wave(0, units({{1, depot}}), near_body(1, 0), kNowhere, 90),
                             spawn_wave(0, units({{1, depot}}), near_body(3, 0), kNowhere, 90),
                             spawn_wave(0, units({{1, depot}}), near_body(4, 1), kNowhere, 90),
                             spawn_wave(0, units({{2, turret}}), near_body(1, 0)),
                             spawn_wave(0, units({{2, turret}}), near_body(3, 0)),
                             spawn_wave(0, units({{2, turret}}), near_body(4, 1)),
                             spawn_wave(2, units({{3, light}, {1, heavy}}), near_body(1, 0)),
                             spawn_wave(2, units({{3, light}, {1, heavy}}), near_body(3, 0))}),
        trigger(elapsed(5),
                {say_action(kSefa,
                            "Three depots keep the fleets watered. The Kesh will remember who "
                            "held them.")}),
        war.ashfall
            ? trigger(elapsed(15),
                      {say_action(kTamsin,
                                  "Water is an oath, Commander, and you broke it. Now you will "
                                  "thirst.")})
            : trigger(elapsed(15),
                      {say_action(kOrrin,
                                  "You chose the law, Commander. So no water for those who "
                                  "stand on stone.")}),
        trigger(elapsed(90),
                {spawn_wave(1, units({{6, light}, {1, heavy}}), start_of(1), near_body(1, 0))}),
        trigger(elapsed(240),
                {spawn_wave(1, units({{6, light}, {2, heavy}}), start_of(1), near_body(3, 0))}),
        trigger(elapsed(420),
                {say_action(kSefa,
                            "Carriers, with swarms of Wasps. Kesh drones hate fighting each "
                            "other."),
                 spawn_wave(1, units({{3, heavy}, {1, capital}, {6, light}}), start_of(1),
                            near_body(4, 1))}),
        trigger(elapsed(600), {spawn_wave(1, units({{4, heavy}, {2, capital}, {4, line}}),
                                          start_of(1), near_body(1, 0))}),
        trigger(elapsed(780), {spawn_wave(1, units({{4, heavy}, {2, capital}, {8, light}}),
                                          start_of(1), near_body(3, 0))}),
        trigger(group_below(90, 2),
                {say_action(kOkonkwo,
                            "Two depots lost. The fleets are dry, Commander. The mission is "
                            "lost."),
                 fail_objective(0)}),
        war.ashfall
            ? trigger(all_of({elapsed(900), group_alive(90, 2)}),
                      {say_action(kTamsin,
                                  "The Keel Arks withdraw. We will remember that the water was "
                                  "held.")})
            : trigger(all_of({elapsed(900), group_alive(90, 2)}),
                      {say_action(kOrrin,
                                  "Ashfall withdraws. We kept to our own water, at least.")})}});
}

// The choice changes one thing here, the name of player 2. The enemy is the turned Directorate in
// both versions, and forces, speeches and times are the same. The flagship is a single capital
// ship of player 1, spawned at 1 second as group 99. The group is needed because later waves bring
// capital ships too, one at 300 seconds and two at 480, and those must not count towards the
// objective.
Mission the_hall_of_basalt(const ClanWar& war) {
  // The required objective has no time limit, and the optional one adds not_(elapsed(720)) to the
  // same group_dead(99). A kill at 650 seconds meets both, one at 800 just the first. The three
  // heavy ships spawned with the flagship are left out of the group, so they may survive the
  // victory. The Directorate starts in system 3 and the allied clan in system 1. The attack waves
  // bring 9, 5 and 12 ships, spawned at start_of(1) and sent to the commander's start.
  return make_mission(
      14, "The Hall of Basalt",
      {"The Cantor's Resonator flagship hangs over the Hall of Basalt and holds the Directorate "
       "in line.",
       "The Kesh will hum the Quiet on every channel while you break through the Hall's "
       "defences and destroy the Resonator.",
       "Vasquez, who built many of the Hall's guns, flies with you."},
      1515, 4,
      {commander(units({{3, builder},
                        {4, harvester},
                        {6, light},
                        {6, line},
                        {4, heavy},
                        {1, capital},
                        {2, supply},
                        {2, capture}})),
       player(kTurned, directorate, 1, kGarrison,
              units({{1, builder}, {5, harvester}, {6, line}, {4, heavy}}),
              units({{2, refinery},
                     {1, light_yard},
                     {1, heavy_yard},
                     {1, tech_lab},
                     {1, sensor},
                     {4, turret},
                     {2, heavy_defense}})),
       player(war.allied_clan(), kesh, 0, kGarrison,
              units({{1, builder}, {3, harvester}, {6, light}, {2, heavy}}),
              units({{1, refinery}, {2, turret}}))},
      {0, 3, 1}, {3500, 2500, 2000},
      {objective("Destroy the Resonator flagship over the Hall", group_dead(99)),
       objective("Break the Song within 12 minutes", all_of({group_dead(99), not_(elapsed(720))}),
                 false)},
      {{trigger(elapsed(1), {spawn_wave(1, units({{1, capital}}), start_of(1), kNowhere, 99),
                             spawn_wave(1, units({{3, heavy}}), start_of(1))}),
        trigger(elapsed(4),
                {say_action(kVasquez,
                            "The Hall's guns sweep left to right. Come at them from the "
                            "right.")}),
        trigger(elapsed(10),
                {say_action(kTamsin, "Every Kesh ship keeps humming. Whatever happens.")}),
        trigger(elapsed(120),
                {say_action(kCantor,
                            "The Brood calls you brave, Commander. Brave things taste of "
                            "copper."),
                 spawn_wave(1, units({{6, line}, {3, heavy}}), start_of(1), start_of(0))}),
        trigger(elapsed(300),
                {spawn_wave(1, units({{4, heavy}, {1, capital}}), start_of(1), start_of(0))}),
        trigger(elapsed(480), {say_action(kCantor, "Why won't you listen? Everyone else listened."),
                               spawn_wave(1, units({{4, heavy}, {2, capital}, {6, line}}),
                                          start_of(1), start_of(0))}),
        trigger(group_dead(99),
                {say_action(kCantor,
                            "They told me you would come. They told me you would hear me "
                            "sing."),
                 say_action(kVasquez,
                            "The Hall is silent. My people are waking up. Some of them are "
                            "weeping."),
                 say_action(kOkonkwo, "The singer got away. He'll be back."),
                 say_action(kTamsin,
                            "So will the Hunger. Stop running now, Grounded, or run "
                            "forever.")})}});
}

}  // namespace

// Takes the choice bits as a value and builds the list anew, so a list made before the choice was
// known does not follow a later change and has to be built again. The first seven missions come
// out the same for any bits.
std::vector<Mission> act2_missions(std::uint32_t bits) {
  // The mask drops the higher bytes, so other choices stored there have no influence. The value
  // 0x0100 has a low byte of zero and backs the Elders, while 0x0103 has a low byte of 3 and backs
  // Ashfall.
  const ClanWar war{(bits & 0xFF) != 0};
  std::vector<Mission> out;
  // The first entry has index 5, so a mission's place in this list is its index less 5. The calls
  // must keep the order of the indices written inside the functions.
  out.push_back(fair_wake());
  out.push_back(grounded());
  out.push_back(the_gleaning());
  out.push_back(the_quiet());
  out.push_back(vasquez());
  out.push_back(moorless());
  out.push_back(the_other_recording());
  // From here on the missions depend on the choice. They receive the same ClanWar, which keeps
  // friend and enemy consistent from mission 12 to mission 14.
  out.push_back(ashfall(war));
  out.push_back(keep_your_water(war));
  out.push_back(the_hall_of_basalt(war));
  return out;
}

}  // namespace qv::campaign
