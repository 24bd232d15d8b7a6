// The bot's target, unit and economy choices, platform building and the plan switch.
#include "qv_brain/bot_targets.h"

#include <algorithm>
#include <array>

#include "qv_sim/drift.h"
#include "qv_sim/tech.h"

namespace qv::bot {
namespace {

// Hops beyond this all look equally far to an attack.
constexpr std::uint32_t kFarHops = 9;
// The army sighting leads an attack for this long when no platform is known.
constexpr std::uint64_t kArmyMemoryTicks = 1200;
// Scouting points whose looks lie within one such period count as equally stale.
constexpr std::uint64_t kStalePeriod = 400;
// An armed platform this close guards an economy sighting from raids.
constexpr Fixed kGuardReach = Fixed::from_int(4500);

// Lower is attacked first: the economy, then production, then the hub, then the rest.
std::uint32_t attack_priority(const World& world, std::uint16_t def) {
  // attack_target adds this value to twice the hop count, so two steps here weigh as much as one
  // hop.
  const UnitDef* d = def_by_id(world, def);
  switch (d != nullptr ? d->category : kNoCategory) {
    case static_cast<std::uint8_t>(UnitCategory::Refinery):
    case static_cast<std::uint8_t>(UnitCategory::Habitat):
      return 0;
    case static_cast<std::uint8_t>(UnitCategory::LightYard):
    case static_cast<std::uint8_t>(UnitCategory::HeavyYard):
    case static_cast<std::uint8_t>(UnitCategory::TechLab):
    case static_cast<std::uint8_t>(UnitCategory::Depot):
      return 1;
    case static_cast<std::uint8_t>(UnitCategory::Hub):
      return 2;
    case static_cast<std::uint8_t>(UnitCategory::Sensor):
    case static_cast<std::uint8_t>(UnitCategory::Gate):
    case static_cast<std::uint8_t>(UnitCategory::Shroud):
      return 3;
    default:
      return 4;
  }
}

// A system outside the distance table counts as unreached, so remembered positions can be looked
// up without a separate range check.
std::uint32_t hops_to(const std::vector<std::uint32_t>& d, std::uint16_t system) {
  return system < d.size() ? d[system] : kUnreached;
}

// Judges by the definition alone, because a sighting carries a definition id and not the unit's
// present state.
bool armed_def(const World& world, std::uint16_t def) {
  const UnitDef* d = def_by_id(world, def);
  return d != nullptr && !d->weapons.empty();
}

bool in_list(std::span<const std::uint16_t> list, std::uint16_t s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The other end of a lane that touches `s`, if it does.
std::optional<std::uint16_t> other_end(const Lane& l, std::uint16_t s) {
  if (l.a_system == s) return l.b_system;
  if (l.b_system == s) return l.a_system;
  return std::nullopt;
}

// Returns the first match in slot order, so the same world gives the same choice. The pointer
// refers into world.entities.
template <class Pred>
const Entity* first_own(const BotView& view, Pred pred) {
  for (const Entity& e : view.world.entities) {
    if (owned(e, view.player) && pred(e)) return &e;
  }
  return nullptr;
}

}  // namespace

// Works in three stages: remembered platforms, then a recent army sighting, then scouting. Any
// remembered platform, however far or old, keeps the later stages from being reached.
std::optional<BotSpot> attack_target(const Bot& bot, const BotView& view, std::uint16_t from) {
  const World& world = view.world;
  const std::vector<std::uint32_t> d = hop_distances(world, from);
  if (!bot.enemy_platforms.empty()) {
    const Sighting* best = nullptr;
    std::uint32_t best_key1 = 0;
    U128 best_key2 = 0;
    for (const auto& [id, s] : bot.enemy_platforms) {
      // Distance and value share one key, and the lower key wins. A refinery 2 hops away scores 4
      // + 0 = 4, the same as a hub 1 hop away with 2 + 2. Unreached systems are capped at 9 hops,
      // so they score 18 or more and are still possible targets.
      const std::uint32_t key1 =
          std::min(hops_to(d, s.system), kFarHops) * 2 + attack_priority(world, s.def);
      // The tie-break is the squared distance from the system's origin, not from the fleet.
      // Widening before the multiplication prevents overflow, and the shift drops the low 40 bits
      // so that small differences count as equal.
      const U128 key2 = (static_cast<U128>(static_cast<I128>(s.pos.x.raw) * s.pos.x.raw) +
                         static_cast<U128>(static_cast<I128>(s.pos.y.raw) * s.pos.y.raw)) >>
                        40;
      // Strict comparisons keep the earlier entry when both keys are equal.
      if (best == nullptr || key1 < best_key1 || (key1 == best_key1 && key2 < best_key2)) {
        best = &s;
        best_key1 = key1;
        best_key2 = key2;
      }
    }
    return BotSpot{best->system, best->pos};
  }
  // A sighting at tick 1000 still leads the attack at tick 2199 but not at 2200.
  if (bot.enemy_army && world.tick < bot.enemy_army->tick + kArmyMemoryTicks) {
    return BotSpot{bot.enemy_army->system, bot.enemy_army->pos};
  }
  return scout_target(bot.scout_points, view, from);
}

// Orders the points by the period of their last look, then by hops from the starting system. Equal
// points keep the order of the list.
std::optional<BotSpot> scout_target(std::span<const ScoutPoint> points, const BotView& view,
                                    std::uint16_t from) {
  const std::vector<std::uint32_t> d = hop_distances(view.world, from);
  // With a single system the home system stays eligible; skipping it would leave no point to
  // scout.
  const bool skip_home = view.home && view.world.map.systems.size() > 1;
  const ScoutPoint* best = nullptr;
  std::uint64_t best_age = 0;
  std::uint32_t best_hops = 0;
  for (const ScoutPoint& p : points) {
    if (skip_home && p.system == view.home->system) continue;
    // Despite its name, a smaller value means an older look. Ticks 410 and 790 both give 1, so
    // hops decide between them, while 810 gives 2 and loses to both.
    const std::uint64_t age = p.tick / kStalePeriod;
    const std::uint32_t hops = hops_to(d, p.system);
    if (best == nullptr || age < best_age || (age == best_age && hops < best_hops)) {
      best = &p;
      best_age = age;
      best_hops = hops;
    }
  }
  return best != nullptr ? std::optional(BotSpot{best->system, best->pos}) : std::nullopt;
}

// Relaxes its demands in steps: an unguarded economy sighting away from the army, then any economy
// sighting, then a remembered refinery. Having no target means that neither memory holds a fitting
// entry.
std::optional<BotSpot> raid_target(const Bot& bot, const World& world) {
  // Relies on the remembered platforms, not on what is visible now. The guard must be in the same
  // system, since positions are compared within one system.
  const auto guarded = [&](const Sighting& s) {
    for (const auto& [id, p] : bot.enemy_platforms) {
      if (p.system == s.system && armed_def(world, p.def) && within(p.pos, s.pos, kGuardReach)) {
        return true;
      }
    }
    return false;
  };
  const Sighting* pick = nullptr;
  for (const auto& [id, s] : bot.enemy_economy) {
    // The army's last known system is avoided however old that sighting is; the time limit in
    // attack_target does not apply here.
    if (guarded(s) || (bot.enemy_army && s.system == bot.enemy_army->system)) continue;
    // With >=, the later entry wins among sightings of the same tick.
    if (pick == nullptr || s.tick >= pick->tick) pick = &s;
  }
  if (pick == nullptr) {
    for (const auto& [id, s] : bot.enemy_economy) {
      if (pick == nullptr || s.tick >= pick->tick) pick = &s;
    }
  }
  if (pick == nullptr) {
    // Takes the first refinery in the container's order, without weighing age or distance.
    for (const auto& [id, s] : bot.enemy_platforms) {
      const UnitDef* d = def_by_id(world, s.def);
      if (d != nullptr && d->category == UnitCategory::Refinery) {
        pick = &s;
        break;
      }
    }
  }
  return pick != nullptr ? std::optional(BotSpot{pick->system, pick->pos}) : std::nullopt;
}

// Considers enemies that are alive, visible and in one of the given systems. An empty list of
// systems therefore gives null.
const Entity* strongest_threat(const BotView& view, std::span<const std::uint16_t> systems) {
  const Entity* best = nullptr;
  std::int32_t best_key = 0;
  const std::vector<Entity>& all = view.world.entities;
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    const Entity& e = all[i];
    if (!e.alive || !view.enemy(e.owner) || !view.sees(i) || !in_list(systems, e.system)) continue;
    const float s = unit_strength(view.world, e);
    // Written as a negated comparison so that a NaN is rejected together with the zero strength of
    // unarmed or unfinished units.
    if (!(s > 0.0f)) continue;
    // Strengths are ranked by an integer key, which avoids comparing floats directly.
    const std::int32_t key = total_order_key(s);
    if (best == nullptr || key >= best_key) {
      best = &e;
      best_key = key;
    }
  }
  return best;
}

const Entity* admiral_candidate(const BotView& view) {
  const Entity* best = nullptr;
  std::uint64_t best_cost = 0;
  for (const Entity& e : view.world.entities) {
    if (!owned(e, view.player) || e.admiral) continue;
    const UnitDef* d = def_of(view.world, e);
    if (d == nullptr || !tech::may_be_admiral(d->category)) continue;
    // The three costs are added without weights: 300 ore, 100 gas and 5 crew rank as 405.
    const std::uint64_t cost = d->ore_cost + d->gas_cost + d->crew_cost;
    if (best == nullptr || cost >= best_cost) {
      best = &e;
      best_cost = cost;
    }
  }
  return best;
}

const Entity* idle_tech_lab(const BotView& view) {
  return first_own(view, [&](const Entity& e) {
    return category_of(view.world, e) == UnitCategory::TechLab && e.complete() &&
           !e.research.has_value();
  });
}

const Entity* idle_scout(const BotView& view) {
  return first_own(view, [&](const Entity& e) {
    return category_of(view.world, e) == UnitCategory::Scout &&
           order_kind(e.order) == OrderKind::Idle;
  });
}

// Also matches a scout that is carrying out an order, so an idle one should be asked for first.
const Entity* any_scout(const BotView& view) {
  return first_own(
      view, [&](const Entity& e) { return category_of(view.world, e) == UnitCategory::Scout; });
}

// Searches the result of fleet, so a light ship in the middle of a jump is not found.
const Entity* fleet_light_ship(const BotView& view) {
  for (const Entity* e : fleet(view)) {
    if (category_of(view.world, *e) == UnitCategory::Light) return e;
  }
  return nullptr;
}

// Ranks builders by a key in which lower is freer, and tells the caller whether the new build
// should wait behind existing orders. Equal keys keep the earlier entity.
std::optional<BuilderChoice> choose_builder(const BotView& view) {
  std::optional<BuilderChoice> best;
  std::size_t best_key = 0;
  for (const Entity& e : view.world.entities) {
    if (!owned(e, view.player) || category_of(view.world, e) != UnitCategory::Builder) continue;
    std::size_t key;
    bool queue;
    // An idle builder acting on its own orders has key 0. One marked auto_order goes to the next
    // branch even when idle, so it ranks behind.
    if (order_kind(e.order) == OrderKind::Idle && !e.auto_order) {
      key = 0;
      queue = false;
    } else if (e.order_queue.size() < 2) {
      // A busy builder with nothing queued gets 1 and one with a single queued order gets 2; with
      // two or more it is passed over. An automatic order is replaced instead of queued behind.
      key = e.order_queue.size() + 1;
      queue = !e.auto_order;
    } else {
      continue;
    }
    if (!best || key < best_key) {
      best = BuilderChoice{&e, queue};
      best_key = key;
    }
  }
  return best;
}

// Looks for the lowest level among the lines that can be paid for now. An unaffordable line is
// skipped, so it does not hold up the others.
std::optional<std::uint8_t> research_choice(const World& world, std::uint8_t player) {
  const Player* p = player_of(world, player);
  if (p == nullptr) return std::nullopt;
  constexpr std::array<ResearchKind, 6> kOrder = {
      ResearchKind::Weapons, ResearchKind::HullPlating, ResearchKind::SupplyEfficiency,
      ResearchKind::Shields, ResearchKind::Engines,     ResearchKind::Sensors};
  std::optional<std::uint8_t> pick;
  for (const ResearchKind k : kOrder) {
    const auto kind = static_cast<std::uint8_t>(k);
    const std::uint8_t level = p->research[kind];
    const tech::ResearchPrice c = tech::research_price(kind, level);
    if (!covers_cost(p->ore, c.ore) || !covers_cost(p->gas, c.gas) ||
        !covers_cost(p->crew, c.crew)) {
      continue;
    }
    // The strict comparison lets the order of the list settle ties: with Weapons at 1, Hull
    // Plating at 0 and Shields at 0, Hull Plating is chosen.
    if (!pick || level < p->research[*pick]) pick = kind;
  }
  return pick;
}

// Tries a gate in every own system before considering any refinery. Both searches start close to
// home, and a system without a suitable site passes the turn to the next.
std::optional<Outpost> outpost_site(const BotView& view) {
  if (!view.home) return std::nullopt;
  const World& world = view.world;
  std::vector<std::uint16_t> systems = platform_systems(world, view.player);
  const std::vector<std::uint16_t> owned_systems = systems;
  const std::vector<std::uint32_t> d = hop_distances(world, view.home->system);
  // platform_systems returns ascending numbers and the sort is stable, so systems at equal
  // distance from home stay in number order.
  std::stable_sort(systems.begin(), systems.end(),
                   [&](std::uint16_t a, std::uint16_t b) { return hops_to(d, a) < hops_to(d, b); });

  const auto gate = static_cast<std::uint8_t>(UnitCategory::Gate);
  const auto refinery = static_cast<std::uint8_t>(UnitCategory::Refinery);
  for (const std::uint16_t s : systems) {
    // The price does not depend on the system, so failing once ends the gate search and leaves the
    // refinery search to run.
    if (!can_afford(world, view.player, gate)) break;
    if (auto site = ai::choose_build_site(world, view.player, s, Fixed{}, Fixed{}, gate)) {
      return Outpost{*site, gate};
    }
  }
  for (const std::uint16_t s : systems) {
    for (const Lane& l : world.map.lanes) {
      const std::optional<std::uint16_t> u = other_end(l, s);
      // Expansion goes one lane outwards from an own system. The neighbour must hold no own
      // platform and must be supplied for this player.
      if (!u || in_list(owned_systems, *u) || !world.supplied(view.player, *u) ||
          !can_afford(world, view.player, refinery)) {
        continue;
      }
      if (auto site = ai::choose_build_site(world, view.player, *u, Fixed{}, Fixed{}, refinery)) {
        return Outpost{*site, refinery};
      }
    }
  }
  return std::nullopt;
}

// Applies to factions whose refinery is mobile; for the others it returns nothing before
// searching.
std::optional<RefineryMove> mobile_refinery_move(const BotView& view) {
  const World& world = view.world;
  const auto refinery_cat = static_cast<std::uint8_t>(UnitCategory::Refinery);
  if (!is_mobile_category(world, view.player, refinery_cat)) return std::nullopt;
  // The refinery's current order is not examined here, so the result may concern one that is busy.
  const Entity* refinery = first_own(
      view, [&](const Entity& e) { return category_of(world, e) == refinery_cat && e.complete(); });
  if (refinery == nullptr) return std::nullopt;
  const std::vector<std::uint16_t> systems = platform_systems(world, view.player);
  // Systems are tried in ascending number, not by distance from home as in outpost_site. The first
  // neighbour with a grazing spot ends the search.
  for (const std::uint16_t s : systems) {
    for (const Lane& l : world.map.lanes) {
      const std::optional<std::uint16_t> u = other_end(l, s);
      if (!u || in_list(systems, *u) || !world.supplied(view.player, *u)) continue;
      if (auto at = drift::choose_graze_body(world, view.player, refinery->id.index,
                                             refinery->id.generation, *u)) {
        return RefineryMove{refinery->id, BotSpot{*u, *at}};
      }
    }
  }
  return std::nullopt;
}

// Splits on whether the faction's unit is mobile: a producer queues a mobile one, a builder
// constructs a fixed one. No cost is checked here, and at most one command is appended.
void build_platform(const BotView& view, std::uint8_t category,
                    const std::optional<ai::BuildSite>& site, std::vector<Command>& out) {
  const UnitDef* d = faction_def(view.world, view.player, category);
  if (d == nullptr) return;
  // A mobile base comes out of a producer, so the given site is ignored.
  if (d->mobile) {
    if (const auto producer = find_producer(view.world, view.player, category)) {
      out.push_back(Command{{*producer}, cmd::Queue{d->id}, view.player});
    }
    return;
  }
  const std::optional<BuilderChoice> builder = choose_builder(view);
  if (!builder) return;
  std::optional<ai::BuildSite> at = site;
  // Without a given site the search starts at the home position, which requires a known home.
  if (!at && view.home) {
    at = ai::choose_build_site(view.world, view.player, view.home->system, view.home->pos.x,
                               view.home->pos.y, category);
  }
  if (!at) return;
  // These values are positional, so their order must follow the members of cmd::Build. The
  // builder's queue flag decides whether its current orders survive.
  const cmd::Build b{at->orbital, at->body,   at->slot, builder->queue,
                     d->id,       at->system, at->x,    at->y};
  out.push_back(Command{{builder->builder->id}, b, view.player});
}

// plan_since marks when the present plan began, so a repeated request must not reset it. An attack
// on the same spot begun at tick 300 and requested again at 500 keeps 300; another target sets
// 500.
void set_plan(Bot& bot, BotPlan plan, BotSpot target, std::uint64_t tick) {
  if (plan == bot.plan) {
    // For these two plans a new target is ignored as long as the plan itself stays the same.
    if (plan == BotPlan::Gather || plan == BotPlan::Retreat) return;
    if (target.system == bot.plan_system && target.pos == bot.plan_target) return;
  }
  bot.plan = plan;
  bot.plan_system = target.system;
  bot.plan_target = target.pos;
  bot.plan_since = tick;
}

}  // namespace qv::bot
