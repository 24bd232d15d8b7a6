// The chosen action's commands, and the attack order that moves a fleet through staging points.
// An action whose producer, site, target or ships are missing issues nothing; there is no
// substitute beyond the two written fallbacks (a lab when none is idle, a flying refinery's move
// when no outpost can be built).
#include <variant>

#include "qv_brain/bot_cycle.h"

namespace qv::bot {
namespace {

// Where the fleet gathers on its side of a wormhole, toward the system's centre.
const Fixed kStagingInset = Fixed::from_int(1800);
// Upper bound handed to light_ships, so a raid never takes more ships than this from the fleet.
constexpr std::size_t kMaxRaiders = 6;

// One Move command for the whole group, issued in the name of the view's player. Fleets and
// raiders pass attack_move true; a lone scout or a flying refinery passes false.
Command move(const BotView& view, std::vector<EntityId> units, BotSpot to, bool attack_move) {
  return Command{std::move(units), cmd::Move{attack_move, false, to.system, to.pos.x, to.pos.y},
                 view.player};
}

// The class preference is recorded before any producer is looked up, so it changes even when
// nothing can be queued. Harvester, builder, supply and scout training leave both preferences as
// they were.
void train(Bot& bot, const BotView& view, std::uint64_t action, std::vector<Command>& out) {
  switch (static_cast<BotAction>(action)) {
    case BotAction::TrainLight:
      bot.small_class = 4;
      break;
    case BotAction::TrainLine:
      bot.small_class = 5;
      break;
    case BotAction::TrainHeavy:
      bot.big_class = 7;
      break;
    case BotAction::TrainCapital:
      bot.big_class = 8;
      break;
    case BotAction::TrainUnique:
      bot.big_class = 9;
      break;
    default:
      break;
  }
  const std::uint8_t c = action_category(action);
  const auto producer = find_producer(view.world, view.player, c);
  const UnitDef* d = faction_def(view.world, view.player, c);
  if (producer && d != nullptr) out.push_back(Command{{*producer}, cmd::Queue{d->id}, view.player});
}

void research(const BotView& view, std::vector<Command>& out) {
  if (const Entity* lab = idle_tech_lab(view)) {
    if (const auto line = research_choice(view.world, view.player)) {
      out.push_back(Command{{lab->id}, cmd::Research{*line}, view.player});
    }
    // Leaves even when research_choice found no line: an idle lab with nothing to research must
    // not lead to building another one.
    return;
  }
  build_platform(view, static_cast<std::uint8_t>(UnitCategory::TechLab), std::nullopt, out);
}

void extend(const BotView& view, std::vector<Command>& out) {
  const std::optional<Outpost> site = outpost_site(view);
  // A site whose category is mobile for this player is not built on; like a missing site, it falls
  // through to the refinery move.
  if (site && !is_mobile_category(view.world, view.player, site->category)) {
    build_platform(view, site->category, site->site, out);
    return;
  }
  if (const auto m = mobile_refinery_move(view)) {
    out.push_back(move(view, {m->refinery}, m->to, false));
  }
}

// The start system for the target choice is the fleet's, else the home's, else system 0. Idle
// supply ships then escort the first ship that is not a scout; with scouts alone neither the
// attack nor the escort is ordered.
void group_attack(Bot& bot, const BotView& view, std::vector<Command>& out) {
  const Units ships = fleet(view);
  std::uint16_t from = 0;
  if (const auto c = fleet_center(ships)) {
    from = c->system;
  } else if (view.home) {
    from = view.home->system;
  }
  const std::optional<BotSpot> target = attack_target(bot, view, from);
  if (!target) return;
  order_attack(bot, view, ships, *target, out);
  const Units supply = idle_supply_ships(view.world, view.player);
  const Units escorted = non_scouts(view.world, ships);
  if (!supply.empty() && !escorted.empty()) {
    out.push_back(Command{ids_of(supply), cmd::Escort{escorted.front()->id}, view.player});
  }
}

// Takes the bot as const: a raid leaves the plan and the staging point alone, so the fleet's
// standing goal outlives it.
void raid(const Bot& bot, const BotView& view, std::vector<Command>& out) {
  const std::optional<BotSpot> target = raid_target(bot, view.world);
  if (!target) return;
  const Units raiders = light_ships(view.world, fleet(view), kMaxRaiders);
  if (!raiders.empty()) out.push_back(move(view, ids_of(raiders), *target, true));
}

void regroup(Bot& bot, const BotView& view, std::vector<Command>& out) {
  BotSpot rally;
  if (const Entity* t = strongest_threat(view, platform_systems(view.world, view.player))) {
    rally = {t->system, t->pos};
  } else if (view.home) {
    // Negating the position gives the direction to the system's origin, so a home at (10000, 0)
    // rallies at (7500, 0).
    rally = {view.home->system, view.home->pos + (-view.home->pos).normalized() * kHomeInset};
  }
  set_plan(bot, BotPlan::Defend, rally, view.world.tick);
  out.push_back(move(view, ids_of(fleet(view)), rally, true));
}

// Tries an idle scout, then a busy one, then a light ship of the fleet. The target is chosen from
// the system of whichever ship was found.
void scout(const Bot& bot, const BotView& view, std::vector<Command>& out) {
  const Entity* ship = idle_scout(view);
  if (ship == nullptr) ship = any_scout(view);
  if (ship == nullptr) ship = fleet_light_ship(view);
  if (ship == nullptr) return;
  if (const auto point = scout_target(bot.scout_points, view, ship->system)) {
    out.push_back(move(view, {ship->id}, *point, false));
  }
}

}  // namespace

// Actions 1-9 and 10-16 map to a unit category through action_category; the rest are dispatched by
// name. Nothing and numbers past the enum issue no command.
void perform_action(Bot& bot, const BotView& view, std::uint64_t action,
                    std::vector<Command>& out) {
  if (action >= 1 && action <= 9) return train(bot, view, action, out);
  if (action >= 10 && action <= 16) {
    return build_platform(view, action_category(action), std::nullopt, out);
  }
  switch (static_cast<BotAction>(action)) {
    case BotAction::Research:
      return research(view, out);
    case BotAction::Extend:
      return extend(view, out);
    case BotAction::GroupAttack:
      return group_attack(bot, view, out);
    case BotAction::Raid:
      return raid(bot, view, out);
    case BotAction::Regroup:
      return regroup(bot, view, out);
    case BotAction::Scout:
      return scout(bot, view, out);
    case BotAction::Admiral:
      if (const Entity* ship = admiral_candidate(view)) {
        out.push_back(Command{{ship->id}, cmd::Admiral{}, view.player});
      }
      return;
    default:
      return;
  }
}

void order_attack(Bot& bot, const BotView& view, const Units& ships, BotSpot target,
                  std::vector<Command>& out) {
  const World& world = view.world;
  const std::vector<EntityId> ids = ids_of(non_scouts(world, ships));
  if (ids.empty()) return;
  // plan_since restarts only when the plan, system or exact position changes, so repeating the
  // same attack keeps its original start tick.
  if (bot.plan != BotPlan::Attack || bot.plan_system != target.system ||
      bot.plan_target != target.pos) {
    bot.plan = BotPlan::Attack;
    bot.plan_system = target.system;
    bot.plan_target = target.pos;
    bot.plan_since = world.tick;
  }

  // The centre is taken over all the ships passed in, scouts included, although only the others
  // receive the order.
  const std::optional<BotSpot> c = fleet_center(ships);
  if (c && c->system != target.system) {
    const std::uint16_t s = c->system;
    // Hop counts are measured from the target, so one table rates every neighbour of the fleet's
    // system.
    const std::vector<std::uint32_t> d = hop_distances(world, target.system);
    std::optional<std::uint16_t> best;
    for (const Lane& l : world.map.lanes) {
      std::uint16_t n;
      if (l.a_system == s) {
        n = l.b_system;
      } else if (l.b_system == s) {
        n = l.a_system;
      } else {
        continue;
      }
      if (n >= d.size() || d[n] == kUnreached) continue;
      // The strict comparison keeps the first lane in map order on a tie: with two neighbours both
      // one hop from the target, the one listed earlier wins. The range check above also keeps
      // d[*best] in bounds.
      if (!best || d[n] < d[*best]) best = n;
    }
    if (best) {
      if (const auto lane = map::find_lane(world.map, s, *best);
          lane && *lane < world.map.lanes.size()) {
        const Lane& l = world.map.lanes[*lane];
        const Vec2 mouth = l.a_system == s ? l.a_end : l.b_end;
        // The mouth on the fleet's own side, pulled toward the origin: a mouth at (9000, 0) gives
        // a staging point at (7200, 0).
        const Vec2 at = mouth + (-mouth).normalized() * kStagingInset;
        bot.staging = Staging{at, s, world.tick};
        out.push_back(move(view, ids, BotSpot{s, at}, true));
        // Only the staging move goes out here. The order to the target itself waits for a call
        // that finds the fleet's centre in the target's system, or no route to it.
        return;
      }
    }
  }
  // Reached when the fleet is already in the target's system, has no centre, or no lane leads
  // closer; an old staging point would no longer apply.
  bot.staging.reset();
  out.push_back(move(view, ids, target, true));
}

}  // namespace qv::bot
