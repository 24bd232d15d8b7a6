// The bot's choices: where to attack, raid and scout, which unit builds, researches or becomes
// admiral, where an outpost goes, and the unit queries behind its actions and standing orders.
//
// Everything here reads the world and the bot's memory and changes nothing, except
// build_platform (appends a command) and set_plan (changes the bot's plan).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qv_brain/bot_knowledge.h"
#include "qv_sim/ai.h"

namespace qv::bot {

// An outpost the bot may place: a gate (20) or a refinery (11) and its site.
struct Outpost {
  ai::BuildSite site;
  std::uint8_t category = 0;
};

// A flying refinery's move to a body of a supplied neighbour system.
struct RefineryMove {
  EntityId refinery;
  BotSpot to;
};

struct BuilderChoice {
  const Entity* builder = nullptr;
  bool queue = false;  // queue the build behind the builder's own orders, else replace them
};

// A flying base the standing orders may move.
struct MobileBase {
  std::uint32_t slot = 0;
  EntityId id;
  std::uint16_t system = 0;
};

// --- targets ---------------------------------------------------------------------------------

// The nearest, most valuable remembered enemy platform; else the enemy army seen in the last
// 1200 ticks; else a scouting point. Hops are counted from `from`.
std::optional<BotSpot> attack_target(const Bot& bot, const BotView& view, std::uint16_t from);
// The most recently seen unguarded enemy economy unit away from the enemy army; else the most
// recent sighting at all; else a remembered enemy refinery.
std::optional<BotSpot> raid_target(const Bot& bot, const World& world);
// The stalest, nearest scouting point (outside home on maps with more than one system).
std::optional<BotSpot> scout_target(std::span<const ScoutPoint> points, const BotView& view,
                                    std::uint16_t from);

// --- units -----------------------------------------------------------------------------------

// The strongest armed enemy the player sees in the systems (the later slot on ties).
const Entity* strongest_threat(const BotView& view, std::span<const std::uint16_t> systems);
// The costliest own heavy, capital or unique ship without an admiral (the later slot on ties).
const Entity* admiral_candidate(const BotView& view);
// The first completed own research lab with nothing in progress.
const Entity* idle_tech_lab(const BotView& view);
// Scouting ships, in order of preference: an idle scout, any scout, a light ship of the fleet.
const Entity* idle_scout(const BotView& view);
const Entity* any_scout(const BotView& view);
const Entity* fleet_light_ship(const BotView& view);
// The freest own builder: idle ones first, then those with the shortest order queue (under 2).
std::optional<BuilderChoice> choose_builder(const BotView& view);

// --- economy ---------------------------------------------------------------------------------

// The affordable line with the lowest level, preferring Weapons, Hull Plating, Supply
// Efficiency, Shields, Engines, Sensors in that order; Boarding never.
std::optional<std::uint8_t> research_choice(const World& world, std::uint8_t player);
// A gate in the nearest own system that has room for one, else a refinery in a supplied
// neighbour system without own platforms. None without a home.
std::optional<Outpost> outpost_site(const BotView& view);
// For a faction with flying refineries: the first completed refinery's move to a grazing spot
// in a supplied neighbour system without own platforms.
std::optional<RefineryMove> mobile_refinery_move(const BotView& view);
// Appends the Build (or, for a flying base, the Queue at a producer) of the category at the
// given site, else near home; appends nothing when a builder, producer or site is missing.
void build_platform(const BotView& view, std::uint8_t category,
                    const std::optional<ai::BuildSite>& site, std::vector<Command>& out);

// --- plan ------------------------------------------------------------------------------------

// Switches the plan; asking again for the same plan (and target, for Attack and Defend) keeps
// its start tick.
void set_plan(Bot& bot, BotPlan plan, BotSpot target, std::uint64_t tick);

// --- unit queries (slot order, or the order of the input list) --------------------------------

// Up to n own harvesters working the resource other than the wanted one.
Units harvesters_on(const World& world, std::uint8_t player, bool wanted_gas, std::size_t n);
// Up to n light warships of the list.
Units light_ships(const World& world, const Units& ships, std::size_t n);
Units idle_supply_ships(const World& world, std::uint8_t player);
Units non_scouts(const World& world, const Units& ships);
// Ships of the list in the system within 6000 m of the point.
Units ships_within(const Units& ships, std::uint16_t system, Vec2 point);
// Ships below 30% hull or 10% supply, unless already on a plain move.
Units needing_repair(const World& world, const Units& ships);
// Idle ships of the list in the system beyond, or within, 3000 m of the point.
Units idle_far(const Units& ships, std::uint16_t system, Vec2 point);
Units idle_near(const Units& ships, std::uint16_t system, Vec2 point);
Units idle_harvesters(const World& world, std::uint8_t player);
// Armed enemies the player sees in the systems.
Units threats(const BotView& view, std::span<const std::uint16_t> systems);
// Enemies the player sees within 5000 m of the point: armed ones and supply ships.
Units hostiles_near(const BotView& view, std::uint16_t system, Vec2 point);
// Ships of the list that are not in `listed`.
Units not_listed(const Units& ships, const Units& listed);
// Own idle, completed flying hubs, refineries and habitats.
std::vector<MobileBase> mobile_bases(const World& world, std::uint8_t player);
std::vector<EntityId> ids_of(const Units& units);

}  // namespace qv::bot
