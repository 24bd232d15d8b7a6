// The observation: the 128 features the brain sees. The built-in brain was trained on exactly
// this order, scaling and capping, so none of them may change without retraining it.
#include <algorithm>
#include <cmath>

#include "qv_brain/bot_cycle.h"

namespace qv::bot {
namespace {

// Appends features in layout order; anything not appended stays 0.
struct Features {
  // Starts as all zeros, so returning early for a missing player yields a valid, empty
  // observation.
  Observation out{};
  std::size_t n = 0;

  void add(float v) {
    // The position advances even past the end, where the value is dropped instead of written out
    // of bounds.
    if (n < out.size()) out[n] = v;
    ++n;
  }
  // v replaced by cap when above it; no lower bound.
  void add_capped(float v, float cap) { add(v > cap ? cap : v); }
  void add_flag(bool b) { add(b ? 1.0f : 0.0f); }
};

float count_f(std::uint64_t n) { return static_cast<float>(n); }

// Ticks from `since` to `now`; 0 when `since` lies ahead.
float ticks_since(std::uint64_t now, std::uint64_t since) {
  // The times are unsigned, so subtracting a later one would wrap round to a huge number instead
  // of going below zero.
  return since > now ? 0.0f : static_cast<float>(now - since);
}

// A stock of 1000 becomes 0.5, and from 4000 on the feature stays at 2.
void economy(Features& f, const Player& p) {
  f.add_capped(float_from_fixed(p.ore) / 2000.0f, 2.0f);
  f.add_capped(float_from_fixed(p.gas) / 2000.0f, 2.0f);
  f.add_capped(float_from_fixed(p.crew) / 2000.0f, 2.0f);
  // The floor of 1 avoids a division by zero when there is no command cap. The share has no upper
  // limit and passes 1 when more command is used than the cap allows.
  f.add(static_cast<float>(p.command_used) /
        static_cast<float>(std::max<std::int64_t>(p.command_cap, 1)));
  f.add(static_cast<float>(p.command_cap) / 300.0f);
}

// Adds 24 features: ten ship categories, eight platform categories, three for defences, gates and
// shrouds, one for unfinished units and two for producers. Adding or dropping a category shifts
// every later feature.
void counts(Features& f, const World& world, std::uint8_t player) {
  const auto count = [&](UnitCategory c) {
    return count_f(count_category(world, player, static_cast<std::uint8_t>(c)));
  };
  // Ships first (harvester before builder), then platforms; drones have no entry.
  constexpr UnitCategory kShips[] = {
      UnitCategory::Harvester, UnitCategory::Builder, UnitCategory::Supply,  UnitCategory::Scout,
      UnitCategory::Light,     UnitCategory::Line,    UnitCategory::Capture, UnitCategory::Heavy,
      UnitCategory::Capital,   UnitCategory::Unique};
  // Four ships of a category give 0.5, and sixteen or more give 2. Platforms below weigh twice as
  // much and reach the limit at eight.
  for (const UnitCategory c : kShips) f.add_capped(count(c) * 0.125f, 2.0f);
  constexpr UnitCategory kPlatforms[] = {UnitCategory::Hub,       UnitCategory::Refinery,
                                         UnitCategory::Habitat,   UnitCategory::LightYard,
                                         UnitCategory::HeavyYard, UnitCategory::TechLab,
                                         UnitCategory::Sensor,    UnitCategory::Depot};
  for (const UnitCategory c : kPlatforms) f.add_capped(count(c) * 0.25f, 2.0f);
  f.add_capped((count(UnitCategory::Turret) + count(UnitCategory::HeavyDefense)) * 0.25f, 2.0f);
  f.add_capped(count(UnitCategory::Gate) * 0.25f, 2.0f);
  f.add_capped(count(UnitCategory::Shroud) * 0.25f, 2.0f);

  std::uint64_t unfinished = 0;
  for (const Entity& e : world.entities) {
    if (owned(e, player) && !e.complete()) ++unfinished;
  }
  f.add_capped(count_f(unfinished) * 0.25f, 2.0f);

  const Units made_by = producers(world, player);
  // A producer is busy when its queue holds anything. The two features are the busy share and the
  // number of free producers, so three producers with one at work give 0.33 and 0.5.
  const auto busy = static_cast<std::uint64_t>(std::count_if(
      made_by.begin(), made_by.end(), [](const Entity* e) { return !e->production.empty(); }));
  f.add(made_by.empty() ? 0.0f : count_f(busy) / count_f(made_by.size()));
  f.add_capped(count_f(made_by.size() - busy) * 0.25f, 2.0f);
}

void forces(Features& f, const BotView& view, const Units& ships) {
  const World& world = view.world;
  // Negative zero is the neutral start of a float sum: adding any value to it gives exactly that
  // value. An empty fleet leaves it as it is, and it compares equal to 0.
  float strength = -0.0f;
  float hull = -0.0f;
  float supply = -0.0f;
  std::uint64_t idle = 0;
  std::uint64_t at_home = 0;
  for (const Entity* e : ships) {
    strength += unit_strength(world, *e);
    const UnitDef* d = def_of(world, *e);
    const float max_hull = d != nullptr ? float_from_fixed(d->hull) : 0.0f;
    const float store = d != nullptr ? float_from_fixed(d->supply_store) : 0.0f;
    hull += float_from_fixed(e->hull) / std::max(max_hull, 1.0f);
    // A ship whose definition has no supply store counts as fully supplied, so it does not pull
    // the average down.
    supply += store > 0.0f ? float_from_fixed(e->supply) / store : 1.0f;
    if (order_kind(e->order) == OrderKind::Idle) ++idle;
    if (view.home && e->system == view.home->system) ++at_home;
  }
  // At least 1, so an empty fleet divides by 1 and the averages come out as zero.
  const float n = count_f(std::max<std::size_t>(ships.size(), 1));
  f.add_capped(strength / 1500.0f, 3.0f);
  // This is the mean of each ship's own hull fraction, so a small ship weighs as much as a large
  // one: one whole and one at half hull give 0.75.
  f.add(hull / n);
  f.add(supply / n);
  f.add(count_f(idle) / n);
  f.add(view.home ? count_f(at_home) / n : 0.0f);
}

void development(Features& f, const World& world, const Player& p, std::uint8_t player) {
  std::uint64_t levels = 0;
  for (const std::uint8_t l : p.research) levels += l;
  // Sums the levels of all research lines, including those the action mask does not consider.
  f.add(count_f(levels) / 20.0f);
  bool researching = false;
  std::uint64_t admirals = 0;
  for (const Entity& e : world.entities) {
    if (!owned(e, player)) continue;
    researching = researching || e.research.has_value();
    if (e.admiral) ++admirals;
  }
  f.add_flag(researching);
  // Reaches 1 at three admirals, the limit in admiral_allowed.
  f.add(count_f(admirals) / 3.0f);
  const std::size_t systems = world.map.systems.size();
  f.add(systems == 0 ? 0.0f : count_f(platform_systems(world, player).size()) / count_f(systems));
  f.add(count_f(systems) * 0.125f);
}

// Mixes what is seen now (strength, home threat, front ratio) with what the bot remembers
// (platforms, economy, decaying strength), so the later features can be above zero with no enemy
// in sight.
void enemy(Features& f, const Bot& bot, const BotView& view, const Units& ships) {
  const World& world = view.world;
  f.add_capped(visible_enemy_strength(view) / 1500.0f, 3.0f);
  const std::vector<std::uint16_t> mine = platform_systems(world, view.player);
  f.add_capped(home_threat(view, mine) / 1500.0f, 3.0f);
  // The logarithm makes advantage and disadvantage symmetric: an even front gives 0, a ratio of
  // about 7.4 gives 1 and its inverse gives -1. Without a fleet the ratio of 0.5 gives about
  // -0.35.
  const double ln = std::log(static_cast<double>(front_ratio(view, ships)));
  f.add(std::isnan(ln) ? 0.0f : static_cast<float>(std::clamp(ln, -2.0, 2.0)) * 0.5f);

  bool hub = false;
  std::uint64_t armed = 0;
  for (const auto& [id, s] : bot.enemy_platforms) {
    const UnitDef* d = def_by_id(world, s.def);
    // A platform of unknown definition adds nothing to the hub flag or the armed count, but it is
    // still part of the total below.
    if (d == nullptr) continue;
    hub = hub || d->category == UnitCategory::Hub;
    if (!d->weapons.empty()) ++armed;
  }
  f.add_capped(count_f(bot.enemy_platforms.size()) / 20.0f, 2.0f);
  f.add_flag(hub);
  f.add_capped(count_f(armed) / 10.0f, 2.0f);
  f.add_capped(count_f(bot.enemy_economy.size()) / 10.0f, 2.0f);
  f.add_capped(bot.enemy_strength / 1500.0f, 3.0f);
  f.add_capped(ticks_since(world.tick, bot.last_enemy_seen) / 6000.0f, 1.0f);

  std::uint64_t looked = 0;
  for (const std::uint64_t t : bot.system_looks) {
    // Written as a sum because `world.tick - 1200` would wrap in the first 1200 ticks. A look at
    // tick 5000 counts up to tick 6199.
    if (world.tick < t + 1200) ++looked;
  }
  f.add(count_f(looked) / count_f(std::max<std::size_t>(world.map.systems.size(), 1)));
}

void factions(Features& f, const World& world, const Player& p, std::uint8_t player) {
  // One flag for each of seven factions; a faction number of 7 or more would leave them all at 0.
  for (std::uint8_t k = 0; k < 7; ++k) f.add_flag(p.faction == k);
  float bucket[7] = {};
  float total = 0.0f;
  for (const Player& other : world.players) {
    if (world.allied(player, other.index)) continue;
    bucket[other.faction % 7] += 1.0f;
    total += 1.0f;
  }
  // Shares of the players not allied with this one: two of faction 2 and one of faction 5 give
  // 0.67 and 0.33. With no such player all seven are 0.
  for (const float b : bucket) f.add(total == 0.0f ? 0.0f : b / total);
}

}  // namespace

// The calls below fix the layout, since each one appends where the last stopped. Features 119 to
// 127 are not written and stay 0.
Observation observation(const Bot& bot, const BotView& view, const ActionMask& mask) {
  Features f;
  const World& world = view.world;
  const Player* p = player_of(world, view.player);
  if (p == nullptr) return f.out;
  const Units ships = fleet(view);

  economy(f, *p);                                      // 0-4
  counts(f, world, view.player);                       // 5-28
  forces(f, view, ships);                              // 29-33
  development(f, world, *p, view.player);              // 34-38
  enemy(f, bot, view, ships);                          // 39-48
  factions(f, world, *p, view.player);                 // 49-62
  f.add_capped(count_f(world.tick) / 36000.0f, 1.5f);  // 63
  f.add_capped(bot.destroyed_avg / 2000.0f, 3.0f);
  f.add_capped(bot.lost_avg / 2000.0f, 3.0f);
  // Features 66 to 69, one flag for each plan. They follow the numeric values of BotPlan, so
  // renumbering that enum would change what the brain reads.
  for (std::uint8_t k = 0; k < 4; ++k) f.add_flag(static_cast<std::uint8_t>(bot.plan) == k);
  f.add_capped(ticks_since(world.tick, bot.plan_since) / 1200.0f, 2.0f);  // 70
  // Features 71 to 94, a single flag at the number of the previous action.
  for (std::uint64_t a = 0; a < kBrainActions; ++a) f.add_flag(bot.prev_action == a);
  for (const std::uint8_t m : mask) f.add(static_cast<float>(m));  // 95-118
  return f.out;
}

}  // namespace qv::bot
