// World::apply: carries out one player command, trusting none of its fields.
//
// Every id is resolved through World::entity and every system, body, field, definition and
// player index is checked before use, so a late, duplicated or hostile command can only be
// ignored, never corrupt the world. A unit that fails a check is skipped on its own; refusals a
// player should notice become PlayerMessage events.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "qv_sim/placement.h"
#include "qv_sim/powers.h"
#include "qv_sim/tech.h"
#include "qv_sim/world.h"

namespace qv {
namespace {

constexpr Fixed kRingSpacing = Fixed::from_int(350);
constexpr Fixed kSweepRadius = Fixed::from_int(3500);
constexpr std::uint64_t kSweepTicks = 200;
constexpr std::size_t kMaxProduction = 10;
constexpr Fixed kCancelRefund = Fixed::from_raw(49152);  // 0.75

// Ore, gas and crew of one price.
struct Cost {
  Fixed ore, gas, crew;
};

Cost whole(std::uint64_t ore, std::uint64_t gas, std::uint64_t crew) {
  // Content costs are small; the casts only guard against a corrupt table wrapping negative.
  auto fixed = [](std::uint64_t v) {
    return Fixed::from_int(static_cast<std::int64_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::int64_t>::max() >> 16)));
  };
  return {fixed(ore), fixed(gas), fixed(crew)};
}

Cost cost_of(const UnitDef& d) { return whole(d.ore_cost, d.gas_cost, d.crew_cost); }
Cost cost_of(const tech::Price& p) { return whole(p.ore, p.gas, p.crew); }

// What the next level of research line `kind` costs a player at `level`.
Cost research_price(std::uint8_t kind, std::uint8_t level) {
  return cost_of(tech::research_price(kind, level));
}

bool affordable(const Player& p, const Cost& c) {
  return p.ore >= c.ore && p.gas >= c.gas && p.crew >= c.crew;
}
void pay(Player& p, const Cost& c) {
  p.ore -= c.ore;
  p.gas -= c.gas;
  p.crew -= c.crew;
}
void refund(Player& p, const Cost& c) {
  p.ore += c.ore;
  p.gas += c.gas;
  p.crew += c.crew;
}

bool contains(const std::vector<std::uint16_t>& list, std::uint16_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// A player queues a handful of waypoints; a peer flooding queued orders must not be able to grow
// every world's memory without end, so orders beyond this many are dropped.
constexpr std::size_t kMaxQueuedOrders = 256;

// The new order goes behind the current one only when asked and when there is something to go
// behind: nothing waits after Idle.
void queue_or_replace(Entity& e, bool queue, Order o) {
  e.auto_order = false;
  if (queue && order_kind(e.order) != OrderKind::Idle) {
    if (e.order_queue.size() < kMaxQueuedOrders) e.order_queue.push_back(std::move(o));
  } else {
    e.replace_order(std::move(o));
  }
}

// Which units a unit order reaches: ships always (category limits are the order's own), fixed
// platforms only for orders that need no engine, flying platforms for those and Move.
enum class PlatformRule { Refuse, Accept, AcceptMobile };

struct Applier {
  World& w;
  const Command& c;

  Entity* usable(EntityId id) const {
    Entity* e = w.entity_mut(id);
    return e != nullptr && e->owner == c.player ? e : nullptr;
  }

  // Calls f(entity, definition, list position) for every listed unit that takes a unit order.
  template <class F>
  void each_unit(PlatformRule rule, F&& f) {
    for (std::size_t j = 0; j < c.units.size(); ++j) {
      Entity* e = usable(c.units[j]);
      if (e == nullptr || e->parent.has_value()) continue;
      const UnitDef& d = w.def_of(*e);
      if (d.is_platform() && rule != PlatformRule::Accept &&
          !(rule == PlatformRule::AcceptMobile && d.mobile)) {
        continue;
      }
      f(*e, d, static_cast<std::uint32_t>(j));
    }
  }

  // Like each_unit, for the units of one ship category.
  template <class F>
  void each_of_category(UnitCategory category, F&& f) {
    each_unit(PlatformRule::Refuse, [&](Entity& e, const UnitDef& d, std::uint32_t) {
      if (d.category == category) f(e);
    });
  }

  Player& player() { return w.players[c.player]; }

  bool system_exists(std::uint16_t s) const { return s < w.map.systems.size(); }

  void operator()(const cmd::Move& m) {
    // The group keeps its shape around the new point: each unit keeps its offset from the
    // centroid of everything listed, cut to a spread that grows with the group.
    I128 sum_x = 0;
    I128 sum_y = 0;
    std::int64_t found = 0;
    for (const EntityId id : c.units) {
      if (const Entity* e = w.entity(id)) {
        sum_x += e->pos.x.raw;
        sum_y += e->pos.y.raw;
        ++found;
      }
    }
    const Vec2 centroid =
        found == 0 ? Vec2::zero() : Vec2::from_raw(low64(sum_x / found), low64(sum_y / found));
    const std::size_t n = c.units.size();
    const Fixed spread =
        Fixed::from_int(300 + 60 * static_cast<std::int64_t>(std::min<std::size_t>(n, 40)));
    each_unit(PlatformRule::AcceptMobile, [&](Entity& e, const UnitDef&, std::uint32_t j) {
      const Vec2 offset = n == 1 || e.system != m.system ? defs::ring_offset(j, kRingSpacing)
                                                         : (e.pos - centroid).scaled_to(spread);
      queue_or_replace(e, m.queue,
                       order::Move{m.attack_move, m.system, m.x + offset.x, m.y + offset.y});
    });
  }

  void operator()(const cmd::Attack& a) {
    // The target is not tested here: the tick drops an Attack whose target is gone.
    each_unit(PlatformRule::Accept, [&](Entity& e, const UnitDef&, std::uint32_t) {
      queue_or_replace(e, a.queue, order::Attack{a.target});
    });
  }

  void operator()(const cmd::Stop&) {
    each_unit(PlatformRule::Accept,
              [](Entity& e, const UnitDef&, std::uint32_t) { e.replace_order(order::Idle{}); });
  }

  void operator()(const cmd::Hold&) {
    each_unit(PlatformRule::Accept,
              [](Entity& e, const UnitDef&, std::uint32_t) { e.replace_order(order::Hold{}); });
  }

  void operator()(const cmd::Build& b) {
    if (b.def >= w.defs->units.size()) return;
    if (!w.player_may_build(c.player, w.defs->unit(b.def).category)) return;
    auto takes_it = [&](const Entity& e) { return contains(w.def_of(e).buildable, b.def); };
    bool any_builder = false;
    each_of_category(UnitCategory::Builder, [&](Entity& e) { any_builder |= takes_it(e); });
    if (!any_builder) return;
    // Every peer holds the site to the rules the placement ghost shows, so an edited client,
    // replay or peer cannot put a platform where the game never lets one stand; it also makes
    // the order's system, body and slot safe for the tick to use.
    if (!placement::allows(w, b)) {
      w.message(c.player, "Can't build there");
      return;
    }
    each_of_category(UnitCategory::Builder, [&](Entity& e) {
      if (!takes_it(e)) return;
      queue_or_replace(e, b.queue,
                       order::Build{b.in_orbit, b.body, b.slot, b.def, b.system, b.x, b.y});
    });
  }

  void operator()(const cmd::Queue& q) {
    if (q.def >= w.defs->units.size()) return;
    const UnitDef& made = w.defs->unit(q.def);
    if (!w.player_may_build(c.player, made.category)) return;
    const Cost cost = cost_of(made);
    for (const EntityId id : c.units) {
      Entity* e = usable(id);
      if (e == nullptr || !e->complete()) continue;
      if (!contains(w.def_of(*e).buildable, q.def) || e->production.size() >= kMaxProduction) {
        continue;
      }
      if (!affordable(player(), cost)) {
        w.message(c.player, "Not enough resources");
        continue;
      }
      pay(player(), cost);
      e->production.push_back(q.def);
    }
  }

  void operator()(const cmd::CancelQueue&) {
    for (const EntityId id : c.units) {
      Entity* e = usable(id);
      if (e == nullptr || e->production.empty()) continue;
      const std::uint16_t d = e->production.back();
      e->production.pop_back();
      if (d < w.defs->units.size()) refund(player(), cost_of(w.defs->unit(d)));
      if (e->production.empty()) e->production_timer = 0;
    }
  }

  void operator()(const cmd::SetRally& r) {
    if (!system_exists(r.system)) return;
    each_unit(PlatformRule::Accept, [&](Entity& e, const UnitDef&, std::uint32_t) {
      e.rally = RallyPoint{r.system, r.x, r.y};
    });
  }

  void operator()(const cmd::Harvest& h) {
    if (!system_exists(h.system)) return;
    const System& s = w.map.systems[h.system];
    if (h.index >= (h.field ? s.fields.size() : s.bodies.size())) return;
    const bool gas = w.harvest_gas(c.player, h.system, h.field, h.index);
    each_of_category(UnitCategory::Harvester, [&](Entity& e) {
      e.replace_order(order::Harvest{gas, false, h.system, h.field, h.index});
    });
  }

  void operator()(const cmd::Escort& o) {
    each_unit(PlatformRule::Accept, [&](Entity& e, const UnitDef&, std::uint32_t) {
      e.replace_order(order::Escort{o.target});
    });
  }

  void operator()(const cmd::SetStance& s) {
    each_unit(PlatformRule::Accept,
              [&](Entity& e, const UnitDef&, std::uint32_t) { e.stance = s.stance; });
  }

  void operator()(const cmd::Surrender&) {
    // Only the hull: the tick's death pass removes them with the usual bookkeeping.
    if (c.player < w.players.size()) w.players[c.player].surrendered = true;
    for (Entity& e : w.entities) {
      if (e.alive && e.owner == c.player) e.hull = Fixed::zero();
    }
  }

  void operator()(const cmd::SetGroupHull& g) {
    if (!w.mission) return;
    // Saturate rather than wrap: a huge scripted hull must not come out negative and kill.
    constexpr std::int64_t kMaxWhole = std::numeric_limits<std::int64_t>::max() >> 16;
    constexpr std::int64_t kMinWhole = std::numeric_limits<std::int64_t>::min() >> 16;
    const Fixed hull = Fixed::from_int(std::clamp(g.hull, kMinWhole, kMaxWhole));
    for (const GroupMember& m : w.mission->groups) {
      if (m.tag != g.tag) continue;
      if (Entity* e = w.entity_mut(m.id)) e->hull = hull;
    }
  }

  void operator()(const cmd::Leave&) {
    for (const AiController& a : w.ai) {
      if (a.player == c.player) return;
    }
    AiController ai;
    ai.personality = 1;
    ai.player = c.player;
    w.ai.push_back(ai);
    player().computer = true;
    w.message(event::kEveryPlayer, player().name + " left - the AI takes over");
  }

  void operator()(const cmd::Research& r) {
    if (r.kind >= kResearchKinds) return;
    const std::uint8_t faction = player().faction;
    if (faction >= w.defs->factions.size()) return;
    const std::uint8_t max_level = w.defs->factions[faction].max_research;
    for (const EntityId id : c.units) {
      Entity* lab = usable(id);
      if (lab == nullptr || !lab->complete() || lab->research.has_value() ||
          w.def_of(*lab).category != UnitCategory::TechLab) {
        continue;
      }
      // Two labs never run the same line.
      const bool running = std::any_of(w.entities.begin(), w.entities.end(), [&](const Entity& e) {
        return e.alive && e.owner == c.player && e.research.has_value() &&
               e.research->kind == r.kind;
      });
      if (running) continue;
      const std::uint8_t level = player().research[r.kind];
      if (level >= max_level) continue;
      const Cost price = research_price(r.kind, level);
      if (!affordable(player(), price)) {
        w.message(c.player, "Not enough resources to research");
        continue;
      }
      pay(player(), price);
      lab->research = ResearchRun{r.kind, 0};
    }
  }

  void operator()(const cmd::Ability&) {
    for (const EntityId id : c.units) tech::use_ability(w, c.player, id);
  }

  void operator()(const cmd::Assist& a) {
    const Entity* target = w.entity(a.target);
    if (target == nullptr || !w.allied(c.player, target->owner)) return;
    const bool unfinished = !target->complete();
    each_of_category(UnitCategory::Builder, [&](Entity& e) {
      if (unfinished) {
        e.replace_order(order::Construct{a.target});
      } else {
        e.replace_order(order::Repair{a.target});
      }
    });
  }

  void operator()(const cmd::SensorSweep& s) {
    Entity* platform = nullptr;
    for (const EntityId id : c.units) {
      Entity* e = usable(id);
      if (e != nullptr && e->complete() && e->ability_cooldown == 0 &&
          w.def_of(*e).category == UnitCategory::Sensor) {
        platform = e;
        break;
      }
    }
    if (platform == nullptr || !system_exists(s.system)) return;
    platform->ability_cooldown = tech::kSensorSweepRecharge;
    w.area_effects.push_back(
        AreaEffect{s.x, s.y, kSweepRadius, w.tick + kSweepTicks, s.system, c.player});
    w.events.emplace_back(event::SensorSweep{c.player, s.system, kSweepRadius, s.x, s.y});
  }

  void operator()(const cmd::Admiral&) {
    if (c.units.empty()) return;
    Entity* e = usable(c.units.front());
    if (e == nullptr || e->admiral) return;
    if (!tech::may_be_admiral(w.def_of(*e).category)) return;
    const auto admirals = std::count_if(w.entities.begin(), w.entities.end(), [&](const Entity& o) {
      return o.alive && o.owner == c.player && o.admiral;
    });
    if (static_cast<std::size_t>(admirals) >= tech::kMaxAdmirals) {
      w.message(c.player,
                "You can have at most " + std::to_string(tech::kMaxAdmirals) + " admirals");
      return;
    }
    const Cost price = cost_of(tech::kAdmiralPrice);
    if (!affordable(player(), price)) {
      w.message(c.player, "Not enough resources for an admiral");
      return;
    }
    pay(player(), price);
    w.appoint_admiral(e->id.index);
    w.message(c.player, "Admiral assigned: nearby ships fight harder");
  }

  void operator()(const cmd::Salvage& s) {
    const Entity* target = w.entity(s.target);
    if (target == nullptr || target->owner != c.player) return;
    each_of_category(UnitCategory::Builder, [&](Entity& e) {
      if (e.id != s.target) e.replace_order(order::Salvage{s.target});
    });
  }

  void operator()(const cmd::CancelBuild& b) {
    const Entity* site = w.entity(b.target);
    if (site == nullptr || site->owner != c.player || !w.def_of(*site).is_platform() ||
        site->complete()) {
      return;
    }
    w.remove_with_refund(b.target.index, kCancelRefund);
  }

  void operator()(const cmd::CancelResearch&) {
    for (const EntityId id : c.units) {
      Entity* lab = usable(id);
      if (lab == nullptr || !lab->research.has_value()) continue;
      const std::uint8_t kind = lab->research->kind;
      if (kind < kResearchKinds) refund(player(), research_price(kind, player().research[kind]));
      lab->research.reset();
    }
  }

  void operator()(const cmd::Power& p) {
    powers::call(w, c.player, p.slot, p.system, p.x, p.y, c.units);
  }
};

}  // namespace

void World::apply(const Command& command) {
  if (command.player >= players.size()) return;
  std::visit(Applier{*this, command}, command.kind);
}

}  // namespace qv
