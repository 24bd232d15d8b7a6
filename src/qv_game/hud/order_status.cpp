// Order status lines and gun damage rates.
#include "qv_game/hud/order_status.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "qv_math/convert.h"

namespace qv::hud {
namespace {

// Puts into words what an entity is doing and works out a unit type's damage rate; it only reads
// the world and draws nothing. The status is a chain in which the first answer wins: an automatic
// order, then an idle platform's production or research, then its rally point, and last the order
// itself.
constexpr std::uint8_t kSupplyCategory = 2;

// A target that no longer resolves gives an empty name, so the status line simply ends after its
// verb.
std::string target_name(const World& w, EntityId id) {
  const Entity* e = w.entity(id);
  return e ? w.def_of(*e).name : std::string{};
}

std::string automatic(const World& w, const Entity& e) {
  switch (order_kind(e.order)) {
    case OrderKind::Move:
      return "Auto: refilling at base";
    case OrderKind::Escort: {
      const std::string name = target_name(w, std::get<order::Escort>(e.order).target);
      // The wording depends on the category of the entity doing the escorting, not on that of its
      // target.
      if (w.def_of(e).category == kSupplyCategory) return fmt::format("Auto: resupplying {}", name);
      return fmt::format("Auto: mending {}", name);
    }
    case OrderKind::Repair:
      return fmt::format("Auto: repairing {}", target_name(w, std::get<order::Repair>(e.order).target));
    default:
      return "Auto";
  }
}

// What a platform's production queue or lab is doing, and what holds it up when it waits; none
// when it has neither.
std::optional<std::string> platform_work(const World& w, const Entity& e) {
  if (e.owner >= w.players.size()) return std::nullopt;
  const bool supplied = w.supplied(e.owner, e.system);
  if (!e.production.empty()) {
    // Only the head of the queue is reported, and a platform that also has research shows the
    // production alone.
    const std::uint16_t head = e.production.front();
    if (head >= w.defs->units.size()) return std::nullopt;
    const UnitDef& made = w.defs->unit(head);
    const Player& owner = w.players[e.owner];
    // Supply is tested before the command cap, so when both hold the platform up, the line names
    // supply.
    if (!supplied) return fmt::format("{} waits: no supply here", made.name);
    // A finished ship waits for room under the command cap before it comes out.
    if (e.production_timer >= made.build_ticks && owner.command_used > owner.command_cap) {
      return fmt::format("{} waits: command points full", made.name);
    }
    return fmt::format("Producing {}", made.name);
  }
  if (e.research) {
    if (!supplied) return std::string("Research waits: no supply here");
    return fmt::format("Researching {}", research_kind::name(e.research->kind));
  }
  return std::nullopt;
}

}  // namespace

std::string draw_order_status(const World& w, const Entity& e) {
  if (e.auto_order) return automatic(w, e);
  // A platform with another order, such as an attack, shows that order even while its queue is
  // running.
  if (w.def_of(e).is_platform() && order_kind(e.order) == OrderKind::Idle) {
    if (std::optional<std::string> work = platform_work(w, e)) return std::move(*work);
    if (e.rally) {
      const std::size_t sys = e.rally->system;
      return fmt::format("Rally point in {}",
                         sys < w.map.systems.size() ? w.map.systems[sys].name : std::string{});
    }
  }
  // Each kind of order needs its own branch, since the lambda has to return a string for whichever
  // one the variant holds.
  return std::visit(
      [&](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, order::Idle>) return "Idle";
        if constexpr (std::is_same_v<T, order::Move>) return o.attack_move ? "Attack-moving" : "Moving";
        if constexpr (std::is_same_v<T, order::Attack>) return "Attacking";
        if constexpr (std::is_same_v<T, order::Hold>) return "Holding position";
        if constexpr (std::is_same_v<T, order::Build>) {
          const std::string name = o.def < w.defs->units.size() ? w.defs->unit(o.def).name : "";
          return fmt::format("Going to build {}", name);
        }
        if constexpr (std::is_same_v<T, order::Construct>) return "Constructing";
        if constexpr (std::is_same_v<T, order::Harvest>) return o.returning ? "Returning cargo" : "Harvesting";
        if constexpr (std::is_same_v<T, order::Escort>) return "Escorting";
        if constexpr (std::is_same_v<T, order::Repair>) return "Repairing";
        if constexpr (std::is_same_v<T, order::Salvage>) {
          return fmt::format("Salvaging {}", target_name(w, o.target));
        }
      },
      e.order);
}

double weapons_dps(const UnitDef& def) {
  double total = 0.0;
  for (const WeaponDef& wpn : def.weapons) {
    // Zero shots count as one, and below a cooldown of zero ticks counts as one tick, which keeps
    // the division defined.
    const double shots = std::max<std::uint8_t>(wpn.shots, 1);
    const double cooldown =
        static_cast<double>(std::max<std::uint32_t>(wpn.cooldown_ticks, 1)) / kTicksPerSecond;
    // Damage 10 with 2 shots and a cooldown of half a second adds 10 * 2 / 0.5 = 40. The sum takes
    // every weapon as firing without pause.
    total += float_from_fixed<double>(wpn.damage) * shots / cooldown;
  }
  return total;
}

}  // namespace qv::hud
