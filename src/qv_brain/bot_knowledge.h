// What a bot knows: the per-decision view of the world, the memory refreshed at every decision,
// and the shared queries over the world (counts, strength, fleet, producers, hop distances).
//
// The bot sees through its player's vision only. Its memory (looks per system, scouting points,
// enemy platforms and economy, the strongest enemy group) lets it play on what it saw earlier;
// a remembered entry is dropped once its eyes cover the spot and the entity is not there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qv_brain/bot.h"
#include "qv_brain/bot_common.h"
#include "qv_sim/vision.h"

namespace qv {

// One decision's context: the world, the player, what it sees now and where its home is.
struct BotView {
  const World& world;
  std::uint8_t player = 0;
  Visibility vis;
  // The system and position of the player's first live, completed Command Hub, in slot order.
  std::optional<BotSpot> home;

  // Whether the player sees the entity in that slot at this tick.
  bool sees(std::uint32_t slot) const {
    return slot < vis.visible.size() && vis.visible[slot] == 1;
  }
  // Whether a player (an entity's owner) is not allied with the bot's player.
  bool enemy(std::uint8_t owner) const { return !world.allied(player, owner); }
  // A live enemy entity the player sees now.
  bool visible_enemy(const Entity& e) const {
    return e.alive && enemy(e.owner) && sees(e.id.index);
  }
  bool covers(std::uint16_t system, Vec2 at) const {
    return vision::covers(vis.eyes, system, at.x, at.y);
  }
};

namespace bot {

// The player's first live, completed hub, in slot order.
std::optional<BotSpot> find_home(const World& world, std::uint8_t player);
// The view of `player` (below 8) at the world's current tick.
BotView make_view(const World& world, std::uint8_t player);

// The memory update at the start of a decision: looks per system, scouting points, enemy
// sightings and their forgetting, the decaying enemy strength and the strongest enemy group.
void refresh_knowledge(Bot& bot, const BotView& view, std::uint64_t tick);

// Own live units of the category in any build state, plus those waiting in own production queues,
// plus those own builders are under orders to build.
std::uint64_t count_category(const World& world, std::uint8_t player, std::uint8_t category);
// sqrt((hull + shield / 2) x damage per second): 0 for the unarmed and the unfinished; a ship out
// of supply fights at a quarter.
float unit_strength(const World& world, const Entity& e);
// The faction has a definition of the category and the player can pay for it now.
bool can_afford(const World& world, std::uint8_t player, std::uint8_t category);
// The faction's definition of the category is a flying base (produced, not built).
bool is_mobile_category(const World& world, std::uint8_t player, std::uint8_t category);
// The completed own unit that can make the category with the shortest queue (under 2), lowest
// slot on ties.
std::optional<EntityId> find_producer(const World& world, std::uint8_t player,
                                      std::uint8_t category);
// Systems holding own platforms in any build state, ascending, each once.
std::vector<std::uint16_t> platform_systems(const World& world, std::uint8_t player);
// Lane hops from `from` to every system; 0xFFFFFFFF for systems it cannot reach.
inline constexpr std::uint32_t kUnreached = 0xFFFFFFFF;
std::vector<std::uint32_t> hop_distances(const World& world, std::uint16_t from);
// Own live warships that are not in a jump, in slot order.
Units fleet(const BotView& view);
// Own completed units that can produce something, in slot order.
Units producers(const World& world, std::uint8_t player);
// The system holding most of the ships (the higher system on ties) and their mean position there.
std::optional<BotSpot> fleet_center(const Units& ships);
// (1 + own strength)^2 / (1 + visible enemy strength)^2 within 8000 m of the fleet's centre;
// 0.5 without a fleet.
float front_ratio(const BotView& view, const Units& fleet);
// Strength of every enemy the player sees, and of those in the given systems.
float visible_enemy_strength(const BotView& view);
float home_threat(const BotView& view, std::span<const std::uint16_t> systems);

}  // namespace bot
}  // namespace qv
