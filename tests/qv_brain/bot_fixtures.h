// Shared fixtures of the bot tests: a small hand-made catalogue with round numbers and a
// three-system world in which the bot (player 0) faces one enemy (player 1) beside an ally (2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../common/entity_at.h"
#include "qv_brain/bot.h"
#include "qv_brain/bot_cycle.h"
#include "qv_brain/bot_knowledge.h"
#include "qv_sim/defs.h"
#include "qv_sim/world.h"

namespace qv::test {

// Faction 0 builds every platform with builders. Faction 1's hub, refinery and habitat fly and
// are produced by its hub.
inline constexpr std::uint8_t kFixed = 0;
inline constexpr std::uint8_t kFlying = 1;
inline constexpr std::uint16_t kCategories = 22;  // builder .. shroud

inline std::uint16_t def_id(std::uint8_t faction, UnitCategory c) {
  return static_cast<std::uint16_t>(faction * kCategories + static_cast<std::uint16_t>(c));
}

inline bool is_warship_category(std::uint16_t c) {
  return c == 4 || c == 5 || c == 7 || c == 8 || c == 9;
}

inline Defs make_bot_defs() {
  Defs defs;
  for (std::uint8_t f = 0; f < 2; ++f) {
    FactionDef fd;
    fd.key = f == 0 ? "fixed" : "flying";
    fd.name = fd.key;
    fd.index = f;
    fd.max_research = 4;
    defs.factions.push_back(fd);
  }
  struct Row {
    std::uint64_t ore, gas, crew, command;
    std::int64_t hull;
    std::int64_t damage;  // 0 = unarmed; one shot every 20 ticks
  };
  // By category: builder, harvester, supply, scout, light, line, capture, heavy, capital,
  // unique, hub, refinery, habitat, light_yard, heavy_yard, tech_lab, sensor, depot, turret,
  // heavy_defense, gate, shroud.
  const Row rows[kCategories] = {
      {50, 0, 0, 1, 100, 0},         {50, 0, 0, 1, 100, 0},      {60, 20, 0, 1, 100, 0},
      {30, 0, 0, 1, 50, 0},          {80, 20, 10, 2, 200, 10},   {120, 40, 20, 2, 400, 20},
      {100, 0, 20, 2, 150, 0},       {200, 100, 40, 3, 800, 40}, {400, 200, 80, 4, 1600, 80},
      {600, 300, 100, 5, 2000, 100}, {400, 0, 0, 0, 2000, 0},    {150, 0, 0, 0, 800, 0},
      {100, 0, 0, 0, 800, 0},        {200, 0, 0, 0, 1000, 0},    {300, 100, 0, 0, 1200, 0},
      {150, 50, 0, 0, 800, 0},       {80, 0, 0, 0, 400, 0},      {120, 0, 0, 0, 800, 0},
      {100, 0, 0, 0, 600, 15},       {200, 0, 0, 0, 1200, 30},   {150, 50, 0, 0, 1000, 0},
      {200, 0, 0, 0, 600, 0}};
  for (std::uint8_t f = 0; f < 2; ++f) {
    for (std::uint16_t c = 0; c < kCategories; ++c) {
      UnitDef d;
      d.id = static_cast<std::uint16_t>(defs.units.size());
      d.faction = f;
      d.category = static_cast<std::uint8_t>(c);
      d.key = defs.factions[f].key + "_" + std::to_string(c);
      const Row& r = rows[c];
      d.ore_cost = r.ore;
      d.gas_cost = r.gas;
      d.crew_cost = r.crew;
      d.command_cost = r.command;
      d.hull = Fixed::from_int(r.hull);
      if (r.damage != 0) {
        WeaponDef w;
        w.damage = Fixed::from_int(r.damage);
        w.range = Fixed::from_int(1500);
        w.cooldown_ticks = 20;
        d.weapons.push_back(w);
      }
      d.sensor_range = Fixed::from_int(d.is_platform() ? 5000 : 3000);
      d.radius = Fixed::from_int(50);
      d.speed = Fixed::from_int(5);
      d.acceleration = Fixed::one();
      d.turn_rate = 1000;
      d.build_ticks = 100;
      d.slot_width = unit_category::orbit_width(d.category);
      if (is_warship_category(c)) d.supply_store = Fixed::from_int(100);
      const bool flying_base = f == kFlying && (c == 10 || c == 11 || c == 12);
      d.mobile = flying_base;
      if (flying_base) d.slot_width = 0;
      defs.units.push_back(d);
    }
  }
  // What each unit makes.
  for (std::uint8_t f = 0; f < 2; ++f) {
    auto& at = defs.units;
    const auto id = [&](UnitCategory c) { return def_id(f, c); };
    auto& hub = at[id(UnitCategory::Hub)].buildable;
    hub = {id(UnitCategory::Builder), id(UnitCategory::Harvester)};
    auto& builder = at[id(UnitCategory::Builder)].buildable;
    for (std::uint16_t c = 10; c < kCategories; ++c) {
      const bool flying_base = f == kFlying && (c == 10 || c == 11 || c == 12);
      (flying_base ? hub : builder).push_back(def_id(f, static_cast<UnitCategory>(c)));
    }
    at[id(UnitCategory::LightYard)].buildable = {id(UnitCategory::Scout), id(UnitCategory::Light),
                                                 id(UnitCategory::Line), id(UnitCategory::Supply),
                                                 id(UnitCategory::Capture)};
    at[id(UnitCategory::HeavyYard)].buildable = {id(UnitCategory::Heavy), id(UnitCategory::Capital),
                                                 id(UnitCategory::Unique)};
  }
  return defs;
}

inline const std::shared_ptr<const Defs>& bot_defs() {
  static const auto defs = std::make_shared<const Defs>(make_bot_defs());
  return defs;
}

inline Vec2 xy(std::int64_t x, std::int64_t y) { return Vec2::from_int(x, y); }

inline Body rich_body(std::int64_t x, std::int64_t y) {
  Body b;
  b.pos = xy(x, y);
  b.radius = Fixed::from_int(800);
  b.ore = b.ore_max = Fixed::from_int(5000);
  b.gas = b.gas_max = Fixed::from_int(5000);
  b.crew = b.crew_max = Fixed::from_int(5000);
  b.slots = 12;
  return b;
}

// Home (0) - Middle (1) - Far (2), in a line. Home has two bodies, Middle and Far one each.
// Player 0 (the bot, team 0), player 1 (the enemy, team 1), player 2 (an ally, team 0).
inline World bot_world(std::uint8_t bot_faction = kFixed, std::uint8_t enemy_faction = kFixed) {
  Map m;
  for (std::uint16_t i = 0; i < 3; ++i) {
    System s;
    s.name = "S" + std::to_string(i);
    s.radius = Fixed::from_int(18000);
    s.id = i;
    m.systems.push_back(s);
  }
  m.systems[0].bodies = {rich_body(8000, 0), rich_body(-9000, 3000)};
  m.systems[1].bodies = {rich_body(5000, 5000)};
  m.systems[2].bodies = {rich_body(-6000, 2000)};
  m.lanes.push_back(Lane{xy(0, 12000), 0, xy(0, -12000), 1, 0});
  m.lanes.push_back(Lane{xy(12000, 0), 1, xy(-12000, 0), 2, 1});
  std::vector<PlayerSetup> setup = {
      {"Bot", true, bot_faction, 0}, {"Enemy", true, enemy_faction, 1}, {"Ally", true, kFixed, 0}};
  WorldRules rules;
  rules.seed = 5;
  rules.start_ore = Fixed::from_int(1000);
  rules.start_gas = Fixed::from_int(1000);
  rules.start_crew = Fixed::from_int(1000);
  return World::from_map(bot_defs(), m, setup, rules);
}

// The Move command a bot gives its units (an attack-move when `attack`).
inline Command move_cmd(std::vector<EntityId> units, std::uint16_t system, Vec2 at, bool attack) {
  return Command{std::move(units), cmd::Move{attack, false, system, at.x, at.y}, 0};
}

inline EntityId put(World& w, UnitCategory c, std::uint8_t owner, Vec2 pos,
                    std::uint16_t system = 0) {
  return w.spawn(def_id(w.players[owner].faction, c), owner, system, pos.x, pos.y);
}

inline void set_resources(World& w, std::uint8_t p, std::int64_t ore, std::int64_t gas,
                          std::int64_t crew) {
  w.players[p].ore = Fixed::from_int(ore);
  w.players[p].gas = Fixed::from_int(gas);
  w.players[p].crew = Fixed::from_int(crew);
}

// A bot with the construction values of a Hard seat for player 0.
inline Bot fresh_bot(std::uint8_t slot = 0, std::uint8_t level = 2) {
  const BotSeat seat{slot, level};
  return bot::new_bots(std::span(&seat, 1), 7).front();
}

}  // namespace qv::test
