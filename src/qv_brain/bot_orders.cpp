// The standing orders that end every decision, whatever the brain chose: the fleet's plan
// machine, staging release, re-targeting and focus fire, repairs, automatic production, mobile
// bases, harvesters and the home guard. Later routines come last because levels with few orders
// per decision cut them first.
#include <algorithm>
#include <variant>

#include "qv_brain/bot_cycle.h"
#include "qv_sim/drift.h"

namespace qv::bot {
namespace {

// Enemy strength in own systems that calls the fleet home, and the level at which it is calm.
constexpr float kThreatAlarm = 60.0f;
// The gap between the two levels stops the plan from flickering: a threat of 30 neither starts a
// defence nor ends one.
constexpr float kThreatCalm = 15.0f;
constexpr std::uint64_t kDefendMinTicks = 200;
constexpr std::uint64_t kRetreatTicks = 300;
constexpr std::uint64_t kAttackMinTicks = 120;
constexpr float kLosingRatio = 0.8f;
constexpr std::uint64_t kStagingPatience = 500;
constexpr Fixed kStagingReach = Fixed::from_int(3500);
// A grazed body with less than this left is not worth staying at.
const Fixed kGrazeLeft = Fixed::from_int(60);
// Limits how many orders these routines add, so that they leave room for others on levels with few
// orders per decision.
constexpr std::size_t kMobileBasesPerThink = 2;
constexpr std::size_t kHarvestersPerThink = 2;

// Shared by all routines of one decision. They change the bot's memory and append to `out`, but
// the world and the fleet list stay as they were at the start, so an order pushed earlier does not
// yet show in a ship's `order`.
struct Context {
  Bot& bot;
  const BotView& view;
  std::vector<Command>& out;
  const World& world;
  std::uint64_t tick;
  Units fleet;
  std::optional<BotSpot> home_point;  // H: 2500 m from the hub toward the star

  void move(std::vector<EntityId> units, BotSpot to, bool attack_move) {
    out.push_back(Command{std::move(units),
                          cmd::Move{attack_move, false, to.system, to.pos.x, to.pos.y},
                          view.player});
  }
};

float strength_of(const World& world, const Units& units) {
  float sum = -0.0f;
  for (const Entity* e : units) sum += unit_strength(world, *e);
  return sum;
}

// Switches into Defend on an alarm and back to Gather once calm. The fleet is sent only at the
// switch into Defend, not again while that plan lasts.
void threat_response(Context& c) {
  const Units seen = threats(c.view, platform_systems(c.world, c.view.player));
  const float threat = strength_of(c.world, seen);
  const float quarter = 0.25f * strength_of(c.world, c.fleet);
  if (threat > kThreatAlarm && c.bot.plan != BotPlan::Defend) {
    // An attack goes on when a quarter of the fleet outweighs the threat: a fleet of 400 ignores a
    // threat of 90, but turns back for one of 120.
    if (c.bot.plan == BotPlan::Attack && quarter > threat) return;
    const Entity* t = nullptr;
    std::int32_t best = 0;
    for (const Entity* e : seen) {
      const std::int32_t key = total_order_key(unit_strength(c.world, *e));
      // The strongest threatening unit becomes the target. With `>=`, the later one in the list
      // wins a tie.
      if (t == nullptr || key >= best) {
        t = e;
        best = key;
      }
    }
    if (t == nullptr) return;  // cannot happen: an alarm needs a threatening unit
    c.bot.plan = BotPlan::Defend;
    c.bot.plan_system = t->system;
    c.bot.plan_target = t->pos;
    c.bot.plan_since = c.tick;
    c.move(ids_of(c.fleet), BotSpot{t->system, t->pos}, true);
  } else if (c.bot.plan == BotPlan::Defend && threat < kThreatCalm &&
             c.tick > c.bot.plan_since + kDefendMinTicks) {
    // No move order is given here; home_guard later brings back ships that are idle and far from
    // home.
    c.bot.plan = BotPlan::Gather;
    c.bot.plan_since = c.tick;
  }
}

// Picks one target near the fleet's centre and has the ships around that centre attack it
// together. Nothing happens without a fleet or a hostile in reach.
void focus_fire(Context& c) {
  const std::optional<BotSpot> centre = fleet_center(c.fleet);
  if (!centre) return;
  const Units candidates = hostiles_near(c.view, centre->system, centre->pos);
  if (candidates.empty()) return;
  const Entity* target = candidates.front();
  if (candidates.size() > 1) {
    float best = 0.0f;
    target = nullptr;
    for (const Entity* e : candidates) {
      const std::uint8_t cat = category_of(c.world, *e);
      const float w = cat == UnitCategory::Supply || cat == UnitCategory::Capture ? 2.0f : 1.0f;
      // Favours targets that lose much strength for little damage. The floor of 10 keeps unarmed
      // ships in play: an unarmed supply ship with hull 100 scores 2 x 10 / 100 = 0.2, above a
      // warship of strength 30 and hull 300 with 0.1.
      const float score = w * std::max(unit_strength(c.world, *e), 10.0f) /
                          std::max(float_from_fixed(e->hull), 1.0f);
      if (target == nullptr || score >= best) {
        target = e;
        best = score;
      }
    }
  }
  // Attack orders go out only in every other block of 30 ticks: in ticks 0 to 29 and 60 to 89, but
  // not in 30 to 59.
  if ((c.tick / 30) % 2 != 0) return;
  const Units ships = ships_within(c.fleet, centre->system, centre->pos);
  if (!ships.empty()) {
    c.out.push_back(Command{ids_of(ships), cmd::Attack{false, target->id}, c.view.player});
  }
}

// Runs in order: retreat when losing, then either wait for the staging to end or find new work for
// an idle fleet, and finally focus fire, which also runs during staging.
void attack_plan(Context& c, float ratio) {
  Bot& bot = c.bot;
  // The front ratio is 0.5 without a fleet, so losing every ship also ends the attack once the
  // minimum time has passed.
  if (ratio < kLosingRatio && c.tick > bot.plan_since + kAttackMinTicks) {
    bot.plan = BotPlan::Retreat;
    bot.plan_since = c.tick;
    if (c.home_point) c.move(ids_of(c.fleet), *c.home_point, false);
    return;
  }
  if (bot.staging) {
    std::size_t arrived = 0;
    for (const Entity* e : c.fleet) {
      if (e->system == bot.staging->system && within(e->pos, bot.staging->pos, kStagingReach)) {
        ++arrived;
      }
    }
    // Releases the attack when 70 % have arrived or patience runs out. Whole numbers avoid
    // rounding: 7 of 10 ships pass with 70 >= 70, 6 do not. An empty fleet passes at once.
    if (c.tick > bot.staging->tick + kStagingPatience || 10 * arrived >= 7 * c.fleet.size()) {
      bot.staging.reset();
      c.move(ids_of(non_scouts(c.world, c.fleet)), BotSpot{bot.plan_system, bot.plan_target}, true);
    }
  } else if (!c.fleet.empty()) {
    const auto idle =
        static_cast<std::size_t>(std::count_if(c.fleet.begin(), c.fleet.end(), [](const Entity* e) {
          return order_kind(e->order) == OrderKind::Idle;
        }));
    // More than half must be idle: 6 of 10 are enough, 5 are not.
    if (2 * idle > c.fleet.size()) {
      const std::optional<BotSpot> centre = fleet_center(c.fleet);
      const std::uint16_t from = centre ? centre->system : bot.plan_system;
      const std::optional<BotSpot> target = attack_target(bot, c.view, from);
      const bool moved =
          target && (target->system != bot.plan_system || target->pos != bot.plan_target);
      // An unchanged target is ordered again only when the whole fleet is idle, so ships still on
      // their way or fighting are not given the same order at each decision.
      if (target && (moved || idle == c.fleet.size())) {
        order_attack(bot, c.view, c.fleet, *target, c.out);
      }
    }
  }
  focus_fire(c);
}

void plan_machine(Context& c) {
  // Comes first because it may change the plan, and the switch below must act on the new one. A
  // fresh Defend therefore skips the attack steps in the same decision.
  threat_response(c);
  const float ratio = front_ratio(c.view, c.fleet);
  switch (c.bot.plan) {
    case BotPlan::Retreat:
      if (c.tick > c.bot.plan_since + kRetreatTicks) {
        c.bot.plan = BotPlan::Gather;
        c.bot.plan_since = c.tick;
      }
      break;
    case BotPlan::Attack:
      attack_plan(c, ratio);
      break;
    default:
      break;
  }
}

void repair(Context& c) {
  const Units needy = needing_repair(c.world, c.fleet);
  if (needy.empty()) return;
  for (const Entity& e : c.world.entities) {
    const std::uint8_t cat = category_of(c.world, e);
    if (owned(e, c.view.player) && e.complete() &&
        (cat == UnitCategory::Hub || cat == UnitCategory::Depot)) {
      // All damaged ships go to the first completed hub or depot in slot order, which need not be
      // the nearest. One order is enough, so the search ends here.
      c.move(ids_of(needy), BotSpot{e.system, e.pos}, false);
      return;
    }
  }
}

// Gives work to empty queues. The order of `wanted` is the priority: economy first, then the bot's
// preferred ship classes, each entry filling at most one producer.
void production(Context& c) {
  const World& world = c.world;
  const std::uint8_t player = c.view.player;
  const Player& p = world.players[player];
  const auto count = [&](UnitCategory cat) {
    return count_category(world, player, static_cast<std::uint8_t>(cat));
  };
  std::vector<std::uint8_t> wanted;
  // The target is three harvesters per refinery plus four, at most 14: none gives 4, two give 10,
  // and four or more give 14.
  if (count(UnitCategory::Harvester) <
      std::min<std::uint64_t>(3 * count(UnitCategory::Refinery) + 4, 14)) {
    wanted.push_back(static_cast<std::uint8_t>(UnitCategory::Harvester));
  }
  if (count(UnitCategory::Builder) <= 1) {
    wanted.push_back(static_cast<std::uint8_t>(UnitCategory::Builder));
  }
  wanted.push_back(c.bot.big_class);
  wanted.push_back(c.bot.small_class);
  // Adds whichever of categories 4 and 5 is not the small class, and 5 when the small class is
  // neither.
  wanted.push_back(c.bot.small_class == 5 ? 4 : 5);

  // Every queue spends from the same purse, with a margin kept back for the brain's own actions.
  const Fixed ore = p.ore;
  const Fixed gas = p.gas;
  const Fixed crew = p.crew;
  std::uint64_t reserved_ore = 0;
  std::uint64_t reserved_gas = 0;
  std::uint64_t reserved_crew = 0;
  std::vector<std::uint32_t> used;
  for (const std::uint8_t cat : wanted) {
    if (!world.player_may_build(player, cat)) continue;
    const UnitDef* d = faction_def(world, player, cat);
    if (d == nullptr) continue;
    if (static_cast<I128>(p.command_used) + d->command_cost > static_cast<I128>(p.command_cap)) {
      continue;
    }
    // The price must fit on top of what this pass has already spent and the margin: with 200 ore
    // reserved, a ship costing 100 needs 380 in stock. A category that is too dear is skipped, so
    // a cheaper one further down may still be made.
    if (!covers_cost(ore, d->ore_cost + reserved_ore + 80) ||
        !covers_cost(gas, d->gas_cost + reserved_gas + 40) ||
        !covers_cost(crew, d->crew_cost + reserved_crew + 20)) {
      continue;
    }
    for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
      const Entity& e = world.entities[i];
      // The commands are not carried out yet, so a producer chosen earlier in this loop still
      // shows an empty queue; `used` keeps it from being picked twice.
      if (!owned(e, player) || !e.complete() || !e.production.empty() ||
          std::find(used.begin(), used.end(), i) != used.end()) {
        continue;
      }
      const UnitDef* pd = def_of(world, e);
      if (pd == nullptr || !contains_id(pd->buildable, d->id)) continue;
      c.out.push_back(Command{{e.id}, cmd::Queue{d->id}, player});
      used.push_back(i);
      reserved_ore += d->ore_cost;
      reserved_gas += d->gas_cost;
      reserved_crew += d->crew_cost;
      break;
    }
  }
}

void mobile_bases(Context& c) {
  // The prefix is needed: the plain name would mean this function, not the one that lists the
  // bases.
  const std::vector<MobileBase> bases = bot::mobile_bases(c.world, c.view.player);
  for (std::size_t i = 0; i < bases.size() && i < kMobileBasesPerThink; ++i) {
    const MobileBase& b = bases[i];
    // The body index is checked against the map before it is used. A base without a valid graze
    // target goes straight on to the search for a new body.
    if (const auto body = drift::graze_target(c.world, b.slot);
        body && b.system < c.world.map.systems.size() &&
        *body < c.world.map.systems[b.system].bodies.size()) {
      const Body& grazed = c.world.map.systems[b.system].bodies[*body];
      // The three resources are added up, so a body with 30, 20 and 15 left holds 65 and the base
      // stays.
      if (grazed.ore + grazed.gas + grazed.crew > kGrazeLeft) continue;
    }
    std::uint16_t searched = b.system;
    auto at =
        drift::choose_graze_body(c.world, c.view.player, b.id.index, b.id.generation, searched);
    if (!at) {
      // When the base's own system offers nothing, the home system is tried. Without a home the
      // same system is searched again.
      searched = c.view.home ? c.view.home->system : b.system;
      at = drift::choose_graze_body(c.world, c.view.player, b.id.index, b.id.generation, searched);
    }
    if (at) c.move({b.id}, BotSpot{searched, *at}, false);
  }
}

void harvest(Context& c, const Entity& harvester) {
  // With no body to harvest, no command is issued and the harvester keeps its current order.
  if (const auto t = c.world.choose_harvest_body(harvester.id)) {
    c.out.push_back(
        Command{{harvester.id}, cmd::Harvest{t->system, t->field, t->index}, c.view.player});
  }
}

void resource_balance(Context& c) {
  const Player& p = c.world.players[c.view.player];
  const float ore = float_from_fixed(p.ore);
  const float gas = float_from_fixed(p.gas);
  // Acts only when one resource is below 500 and the other is more than four times as large: 1700
  // ore against 400 gas qualifies, 1500 against 400 does not.
  if (!((gas < 500.0f && ore > 4.0f * gas) || (ore < 500.0f && gas > 4.0f * ore))) return;
  const bool want_gas = ore > gas;
  for (const Entity* h : harvesters_on(c.world, c.view.player, want_gas, kHarvestersPerThink)) {
    harvest(c, *h);
  }
}

void idle_harvesters(Context& c) {
  const Units idle = bot::idle_harvesters(c.world, c.view.player);
  for (std::size_t i = 0; i < idle.size() && i < kHarvestersPerThink; ++i) harvest(c, *idle[i]);
}

// Calls idle ships that are far from the home point back to it under every plan. During an attack
// past its staging, it also sends idle ships waiting at home after the main force.
void home_guard(Context& c) {
  if (!c.view.home || !c.home_point) return;
  const BotSpot h = *c.home_point;
  const Units far = idle_far(c.fleet, h.system, h.pos);
  if (!far.empty()) c.move(ids_of(far), h, true);
  if (c.bot.plan != BotPlan::Attack || c.bot.staging) return;
  const Units near = idle_near(c.fleet, h.system, h.pos);
  // The centre is taken without the ships at home, which would otherwise draw it towards
  // themselves.
  const std::optional<BotSpot> main = fleet_center(not_listed(c.fleet, near));
  // Two stragglers wait while the main force is in another system, but four set out. If the main
  // force is in the home system, even one joins it.
  if (main && (near.size() > 3 || (!near.empty() && main->system == h.system))) {
    c.move(ids_of(near), *main, true);
  }
}

}  // namespace

// The order of the calls matters: plan_machine may change the plan and the staging that home_guard
// reads at the end, and the earliest commands are the last to be cut.
void standing_orders(Bot& bot, const BotView& view, std::vector<Command>& out) {
  if (player_of(view.world, view.player) == nullptr) return;
  Context c{bot, view, out, view.world, view.world.tick, fleet(view), std::nullopt};
  if (view.home) {
    // Negating the hub's position gives the direction to the star at the origin: a hub at (10000,
    // 0) has its home point at (7500, 0).
    c.home_point =
        BotSpot{view.home->system, view.home->pos + (-view.home->pos).normalized() * kHomeInset};
  }
  plan_machine(c);
  repair(c);
  production(c);
  mobile_bases(c);
  resource_balance(c);
  idle_harvesters(c);
  home_guard(c);
}

}  // namespace qv::bot
