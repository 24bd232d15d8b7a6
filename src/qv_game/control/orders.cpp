// Intents into cursor hints and into orders, click markers and hints.
#include <fmt/format.h>

#include <cmath>

#include "qv_game/control/intent.h"
#include "qv_game/session/camera.h"
#include "qv_math/convert.h"

namespace qv::control::intent {
namespace {

constexpr Rgba kWhite{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Rgba kGreen{0.45f, 1.0f, 0.6f, 1.0f};
constexpr Rgba kRed{1.0f, 0.36f, 0.3f, 1.0f};
constexpr Rgba kPink{1.0f, 0.5f, 0.9f, 1.0f};
constexpr Rgba kGrey{0.62f, 0.62f, 0.66f, 1.0f};
constexpr Rgba kYellow{1.0f, 0.8f, 0.3f, 1.0f};
constexpr Rgba kCyan{0.4f, 0.9f, 1.0f, 1.0f};
constexpr Rgba kSupplyBlue{0.55f, 0.75f, 1.0f, 1.0f};
constexpr Rgba kViolet{0.72f, 0.56f, 1.0f, 1.0f};
constexpr Rgba kPowerRed{1.0f, 0.45f, 0.3f, 1.0f};

const Fixed kMinSupplyStandoff = Fixed::from_int(600);

// A unit that no longer exists gives an empty name, so hints can be built without checking the
// target first.
std::string unit_name(const World& w, EntityId id) {
  const Entity* e = w.entity(id);
  return e ? w.def_of(*e).name : std::string{};
}

bool is_builder(std::uint8_t c) { return c == UnitCategory::Builder; }
bool is_harvester(std::uint8_t c) { return c == UnitCategory::Harvester; }

constexpr float kMarkerSeconds = 0.5f;

void marker(Session& s, glm::vec3 at, glm::vec3 colour) { add_click_marker(s, at, colour, kMarkerSeconds); }

void marker_at_ground(Session& s, glm::vec2 g, glm::vec3 colour) { marker(s, {g.x, 0.0f, g.y}, colour); }

void marker_at_unit(Session& s, EntityId id, glm::vec3 colour) {
  // The marker is skipped when the unit is gone, as there is no position to put it at.
  if (const Entity* e = s.world.entity(id))
    marker(s, session::render_point(e->pos.x, e->pos.y, 0.0f), colour);
}

// A plain move, not an attack-move, within the viewed system, because clicked ground points belong
// to the system on screen.
cmd::Move move_to(const Session& s, Vec2 p, bool queue) {
  return cmd::Move{false, queue, s.viewed_system, p.x, p.y};
}

// Everyone but the units a split kept for the special order moves to the clicked point.
void move_others(Session& s, std::vector<EntityId> others, std::optional<glm::vec2> ground,
                 bool queue) {
  // Without a ground point the others stay where they are, while the units kept for the special
  // order still receive theirs.
  if (!ground || others.empty()) return;
  s.issue(move_to(s, ground_to_sim(*ground), queue), std::move(others));
}

// The point d from the platform towards the group's mean position.
Vec2 supply_standoff(const Session& s, const std::vector<EntityId>& own, const Entity& platform) {
  // The group must not be empty, as its size is a divisor below; `issue_context_orders` returns
  // early for an empty selection.
  const std::uint64_t n = own.size();
  const std::uint64_t weight = n > 65536 ? 0 : 65536 / n;  // 1/n as a 16.16 fraction
  std::int64_t cx = 0, cy = 0;
  for (const EntityId id : own) {
    const Entity* e = s.world.entity(id);
    if (!e) continue;
    // Each coordinate is scaled by 1/n before it is added, so the sum stays about as large as one
    // coordinate however big the group is. Rounding down costs a little: for three units at raw
    // 300, the weight is 21845, each adds 99, and the mean is 297 instead of 300.
    cx = wrap_add(cx, low64((static_cast<I128>(e->pos.x.raw) * static_cast<I128>(weight)) >> 16));
    cy = wrap_add(cy, low64((static_cast<I128>(e->pos.y.raw) * static_cast<I128>(weight)) >> 16));
  }
  const UnitDef& d = s.world.def_of(platform);
  // Half the resupply radius, but at least 600: a radius of 2000 gives 1000, while a radius of 800
  // would give 400 and is raised to 600.
  const Fixed standoff = std::max(d.resupply_radius / 2, kMinSupplyStandoff);
  const Vec2 centre = Vec2::from_raw(cx, cy);
  // The distance from the platform is fixed, whatever the group's own distance. With the platform
  // at (0, 0) and a standoff of 1000, a group centred on (5000, 0) and one centred on (300, 0) are
  // both sent to (1000, 0), the second moving outwards.
  return platform.pos + (centre - platform.pos).normalized() * standoff;
}

}  // namespace

void add_click_marker(Session& s, glm::vec3 at, glm::vec3 colour, float lifetime) {
  // The marker belongs to the viewed system, where the click was made, even if the order leads to
  // another system.
  s.add_effect(Effect{fx::Marker{colour}, at, 0.0f, lifetime, 0.0f, s.viewed_system});
}

std::optional<OrderHint> order_availability(const Session& s, const Intent& intent) {
  const World& w = s.world;
  return std::visit(
      [&](const auto& i) -> std::optional<OrderHint> {
        using T = std::decay_t<decltype(i)>;
        // These two give no hint at all, unlike the branches below that return an icon with an
        // empty text.
        if constexpr (std::is_same_v<T, kind::None> || std::is_same_v<T, kind::PlacePlatform>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, kind::NoAction>) {
          return OrderHint{"", kWhite, Icon::Select};
        } else if constexpr (std::is_same_v<T, kind::MoveTo>) {
          return OrderHint{"", kGreen, Icon::Move};
        } else if constexpr (std::is_same_v<T, kind::AttackMove>) {
          return OrderHint{"Attack-move", kRed, Icon::AttackMove};
        } else if constexpr (std::is_same_v<T, kind::Attack>) {
          return OrderHint{"Attack", kRed, Icon::Attack};
        } else if constexpr (std::is_same_v<T, kind::Capture>) {
          // Grey tells the player that boarding is not available yet; the click itself still
          // orders an attack in `issue_context_orders`.
          if (!i.allowed) return OrderHint{"Needs more Boarding research", kGrey, Icon::Board};
          return OrderHint{fmt::format("Board {}", unit_name(w, i.target)), kPink, Icon::Board};
        } else if constexpr (std::is_same_v<T, kind::Harvest>) {
          if (i.resource == 1) return OrderHint{"Harvest gas", kYellow, Icon::Gas};
          return OrderHint{"Harvest ore", kYellow, Icon::Harvest};
        } else if constexpr (std::is_same_v<T, kind::Depleted>) {
          return OrderHint{"Depleted", kGrey, Icon::Cancel};
        } else if constexpr (std::is_same_v<T, kind::Assist>) {
          const Entity* e = w.entity(i.target);
          // A target that has gone can't be measured, so the icon appears without text.
          if (!e) return OrderHint{"", kCyan, Icon::Repair};
          if (!e->complete()) return OrderHint{"Finish building", kCyan, Icon::Repair};
          const float max = static_cast<float>(w.def_of(*e).hull.raw);
          // Both values are raw fixed-point numbers, so their scale cancels out. A hull of 1499
          // out of 2000 is 74.95 and shows as 75%. The test on `max` avoids dividing by zero for a
          // unit type without hull points.
          const float pct = max > 0.0f ? static_cast<float>(e->hull.raw) / max * 100.0f : 0.0f;
          return OrderHint{fmt::format("Repair  {}%", nearest<std::int64_t>(pct)), kCyan,
                           Icon::Repair};
        } else if constexpr (std::is_same_v<T, kind::Resupply>) {
          return OrderHint{"Resupply and repair", kSupplyBlue, Icon::Supply};
        } else if constexpr (std::is_same_v<T, kind::Escort>) {
          return OrderHint{"Escort", kGreen, Icon::Escort};
        } else if constexpr (std::is_same_v<T, kind::JumpTo>) {
          return OrderHint{fmt::format("Jump to {}", i.system_name), kViolet, Icon::Jump};
        } else if constexpr (std::is_same_v<T, kind::Salvage>) {
          return OrderHint{fmt::format("Salvage {}", unit_name(w, i.target)), kYellow,
                           Icon::Salvage};
        } else if constexpr (std::is_same_v<T, kind::SetRally>) {
          return OrderHint{"Set rally point", kYellow, Icon::Rally};
        } else if constexpr (std::is_same_v<T, kind::SensorSweep>) {
          return OrderHint{"Sensor sweep", kCyan, Icon::Jump};
        } else {
          // The last branch names its kind, so a new intent kind stops the build here until it is
          // given a hint.
          static_assert(std::is_same_v<T, kind::Power>);
          return OrderHint{"Fire power", kPowerRed, Icon::Attack};
        }
      },
      intent);
}

// Turns one classified intent into commands for the player's own selected units. Depending on the
// kind, the order goes to the whole group, to the units able to move, or to one category while the
// rest move to the clicked point. `queue` reaches the Move and Attack commands; the others have no
// such flag.
void issue_context_orders(Session& s, const Intent& intent, std::optional<glm::vec2> ground,
                          bool queue) {
  const std::vector<EntityId> own = own_selection(s);
  if (own.empty()) return;
  const World& w = s.world;
  // Leaves out fixed platforms, which can't follow a move; platforms marked mobile are kept.
  auto movable_own = [&] {
    std::vector<EntityId> out;
    for (const EntityId id : own) {
      const UnitDef& d = w.def_of(*w.entity(id));
      if (!d.is_platform() || d.mobile) out.push_back(id);
    }
    return out;
  };

  std::visit(
      [&](const auto& i) {
        using T = std::decay_t<decltype(i)>;
        // Even with no action on the target, a click on the ground moves the units that can move.
        // A selection of fixed platforms gets neither order nor marker.
        if constexpr (std::is_same_v<T, kind::NoAction>) {
          if (!ground) return;
          std::vector<EntityId> movers = movable_own();
          if (movers.empty()) return;
          s.issue(move_to(s, ground_to_sim(*ground), queue), std::move(movers));
          marker_at_ground(s, *ground, {0.4f, 1.0f, 0.5f});
        } else if constexpr (std::is_same_v<T, kind::MoveTo>) {
          if (!ground) return;
          s.issue(move_to(s, ground_to_sim(*ground), queue), own);
          marker_at_ground(s, *ground, {0.4f, 1.0f, 0.5f});
        } else if constexpr (std::is_same_v<T, kind::Attack>) {
          s.issue(cmd::Attack{queue, i.target}, own);
          marker_at_unit(s, i.target, {1.0f, 0.3f, 0.3f});
        } else if constexpr (std::is_same_v<T, kind::Capture>) {
          // Boarding uses the same Attack command as an ordinary attack, so missing research adds
          // a hint but does not hold the order back.
          if (!i.allowed) s.hint("Research Boarding to capture that hull");
          s.issue(cmd::Attack{queue, i.target}, own);
        } else if constexpr (std::is_same_v<T, kind::Harvest>) {
          // The harvesters get the Harvest command and the rest move to the clicked point. With
          // Shift held, just that move is queued.
          auto [harvesters, others] = split_by_category(w, own, is_harvester);
          s.issue(cmd::Harvest{s.viewed_system, i.source_kind == 1, i.source_index},
                  std::move(harvesters));
          move_others(s, std::move(others), ground, queue);
          if (ground) marker_at_ground(s, *ground, {1.0f, 0.8f, 0.3f});
        } else if constexpr (std::is_same_v<T, kind::Depleted>) {
          s.hint("That resource is used up");
          // The harvesters are dropped from the split and get no order, so they carry on with what
          // they were doing; the others still move.
          move_others(s, split_by_category(w, own, is_harvester).second, ground, queue);
        } else if constexpr (std::is_same_v<T, kind::Assist>) {
          // Split as for harvesting: builders assist, and the rest move to the clicked point if
          // there is one.
          auto [builders, others] = split_by_category(w, own, is_builder);
          s.issue(cmd::Assist{i.target}, std::move(builders));
          move_others(s, std::move(others), ground, queue);
          marker_at_unit(s, i.target, {0.4f, 0.9f, 1.0f});
        } else if constexpr (std::is_same_v<T, kind::Resupply>) {
          const Entity* platform = w.entity(i.target);
          if (!platform) return;
          // Resupply has no command of its own: the whole group moves to one point near the
          // platform, and the marker shows that point rather than the clicked one.
          const Vec2 p = supply_standoff(s, own, *platform);
          s.issue(move_to(s, p, queue), own);
          marker(s, session::render_point(p.x, p.y, 0.0f), {0.5f, 0.75f, 1.0f});
          s.hint("Moving into supply range");
        } else if constexpr (std::is_same_v<T, kind::Escort>) {
          s.issue(cmd::Escort{i.target}, own);
          s.hint("Escorting");
        } else if constexpr (std::is_same_v<T, kind::JumpTo>) {
          // The destination comes from the intent, not from the clicked point, which just places
          // the marker.
          s.issue(cmd::Move{false, queue, i.system, i.x, i.y}, movable_own());
          if (ground) marker_at_ground(s, *ground, {0.7f, 0.55f, 1.0f});
        } else if constexpr (std::is_same_v<T, kind::Salvage>) {
          auto builders = split_by_category(w, own, is_builder).first;
          // Without a builder in the selection nothing is issued, and unlike in the harvest and
          // assist cases the other units are not moved.
          if (!builders.empty()) s.issue(cmd::Salvage{i.target}, std::move(builders));
        } else if constexpr (std::is_same_v<T, kind::SetRally>) {
          if (!ground) return;
          // The rally point goes to the whole group and lies in the viewed system, so a missed
          // ground ray leaves the old one in place.
          const Vec2 p = ground_to_sim(*ground);
          s.issue(cmd::SetRally{s.viewed_system, p.x, p.y}, own);
          s.hint(fmt::format("Rally point set in {}", w.map.systems[s.viewed_system].name));
        }
        // None and the targeting modes give no orders here.
      },
      intent);
}

}  // namespace qv::control::intent
