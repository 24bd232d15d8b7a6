// The action mask: which of the 24 actions would find the producer, builder, site, target or
// ships it needs right now. It tests what carrying the action out will need, so an allowed
// action normally yields a command.
#include <algorithm>
#include <array>

#include "qv_brain/bot_cycle.h"
#include "qv_sim/tech.h"

namespace qv::bot {
namespace {

// Most units of a category a bot keeps (live, queued and under build orders), or none.
std::optional<std::uint64_t> category_cap(std::uint8_t c) {
  // Categories missing here, such as the warships, have no limit in below_cap. Gates and the tech
  // lab are missing too, but extend_allowed and research_allowed hold their own limits for them.
  switch (static_cast<UnitCategory>(c)) {
    case UnitCategory::Builder:
      return 4;
    case UnitCategory::Harvester:
      return 16;
    case UnitCategory::Supply:
      return 6;
    case UnitCategory::Scout:
      return 3;
    case UnitCategory::Refinery:
      return 6;
    case UnitCategory::Habitat:
      return 8;
    case UnitCategory::LightYard:
      return 3;
    case UnitCategory::HeavyYard:
      return 2;
    case UnitCategory::Sensor:
      return 10;
    case UnitCategory::Depot:
      return 4;
    case UnitCategory::Turret:
      return 8;
    default:
      return std::nullopt;
  }
}

// The test is strict and the count takes in queued and ordered units. With three builders flying
// and one in a queue the count is 4, which is not below 4, so no fifth builder is allowed.
bool below_cap(const World& world, std::uint8_t player, std::uint8_t c) {
  const auto cap = category_cap(c);
  return !cap || count_category(world, player, c) < *cap;
}

// Research lines the mask considers, and the level at which it stops considering them.
constexpr std::array<ResearchKind, 6> kMaskedResearch = {
    ResearchKind::Weapons, ResearchKind::HullPlating,      ResearchKind::Shields,
    ResearchKind::Engines, ResearchKind::SupplyEfficiency, ResearchKind::Sensors};
constexpr std::uint8_t kResearchMaskLevel = 3;

// Every test must pass: a definition, command room, the cap, the prerequisites, the price and a
// producer. The caller must have made sure that the player exists, because the players are indexed
// without a check.
bool train_allowed(const BotView& view, std::uint8_t c) {
  const World& world = view.world;
  const UnitDef* d = faction_def(world, view.player, c);
  if (d == nullptr) return false;
  const Player& p = world.players[view.player];
  // Both sides are widened so that the sum cannot overflow. Filling the command cap exactly is
  // allowed: 95 used plus a cost of 5 passes under a cap of 100.
  if (static_cast<I128>(p.command_used) + d->command_cost > static_cast<I128>(p.command_cap)) {
    return false;
  }
  if (!below_cap(world, view.player, c)) return false;
  if (!world.player_may_build(view.player, c) || !can_afford(world, view.player, c)) return false;
  // find_producer only accepts a queue shorter than 2, so the action is also closed while every
  // suitable producer has a full queue.
  return find_producer(world, view.player, c).has_value();
}

bool build_allowed(const BotView& view, std::uint8_t c) {
  const World& world = view.world;
  const UnitDef* d = faction_def(world, view.player, c);
  // A home is required even for flying bases, although only the site search below reads its
  // position.
  if (!below_cap(world, view.player, c) || !view.home || !world.player_may_build(view.player, c) ||
      d == nullptr || !can_afford(world, view.player, c)) {
    return false;
  }
  // A flying base comes out of a production queue, so it needs a producer instead of a builder and
  // a site.
  if (d->mobile) return find_producer(world, view.player, c).has_value();
  return choose_builder(view) && ai::choose_build_site(world, view.player, view.home->system,
                                                       view.home->pos.x, view.home->pos.y, c);
}

// There are two ways to pass: an idle lab with an affordable research line, or no lab at all and
// the means to start one. While the only lab is busy or unfinished, both fail.
bool research_allowed(const BotView& view) {
  const World& world = view.world;
  const Player& p = world.players[view.player];
  if (idle_tech_lab(view) != nullptr) {
    // Each line is priced alone against the whole purse, so a single affordable one is enough.
    return std::any_of(kMaskedResearch.begin(), kMaskedResearch.end(), [&](ResearchKind k) {
      const auto kind = static_cast<std::uint8_t>(k);
      const std::uint8_t level = p.research[kind];
      const tech::ResearchPrice c = tech::research_price(kind, level);
      // Levels 0, 1 and 2 can still be raised; a line at level 3 no longer opens the action,
      // however rich the player is.
      return level < kResearchMaskLevel && covers_cost(p.ore, c.ore) && covers_cost(p.gas, c.gas) &&
             covers_cost(p.crew, c.crew);
    });
  }
  // No lab to use: allowed when the first lab could be started.
  const auto lab = static_cast<std::uint8_t>(UnitCategory::TechLab);
  const UnitDef* d = faction_def(world, view.player, lab);
  // The count includes labs that are unfinished, queued or under orders, so a first lab on its way
  // already blocks a second.
  if (count_category(world, view.player, lab) != 0 || !world.player_may_build(view.player, lab) ||
      d == nullptr || !can_afford(world, view.player, lab) || !view.home) {
    return false;
  }
  return d->mobile ? find_producer(world, view.player, lab).has_value()
                   : choose_builder(view).has_value();
}

// Extending means either a new gate at an outpost site or, failing that, moving a mobile refinery.
// Both need at least one refinery and room under the gate limit.
bool extend_allowed(const BotView& view) {
  const World& world = view.world;
  const std::uint64_t refineries =
      count_category(world, view.player, static_cast<std::uint8_t>(UnitCategory::Refinery));
  const std::uint64_t gates =
      count_category(world, view.player, static_cast<std::uint8_t>(UnitCategory::Gate));
  // The gate limit grows with the refineries: one refinery stops at 2 gates, three stop at 6.
  // Gates that are queued or under build orders count as well.
  if (refineries == 0 || gates >= std::max<std::uint64_t>(2, 2 * refineries)) return false;
  const auto gate = static_cast<std::uint8_t>(UnitCategory::Gate);
  if (world.player_may_build(view.player, gate) &&
      faction_def(world, view.player, gate) != nullptr && choose_builder(view) &&
      outpost_site(view)) {
    return true;
  }
  return mobile_refinery_move(view).has_value();
}

bool admiral_allowed(const BotView& view) {
  const World& world = view.world;
  const Player& p = world.players[view.player];
  std::uint64_t admirals = 0;
  for (const Entity& e : world.entities) {
    if (owned(e, view.player) && e.admiral) ++admirals;
  }
  // At most three admirals are kept. The cheap tests on the purse run first, and the search for a
  // candidate ship comes last.
  return admirals < 3 && covers_cost(p.ore, 300) && covers_cost(p.gas, 300) &&
         covers_cost(p.crew, 150) && admiral_candidate(view) != nullptr;
}

}  // namespace

// The position in this table is the action number, so reordering it changes what each action
// makes. Actions from 17 on make no unit and give kNoCategory, as action 0 does.
std::uint8_t action_category(std::uint64_t action) {
  static constexpr std::array<UnitCategory, 17> kMade = {
      UnitCategory::Drone,  // action 0 makes nothing; never read
      UnitCategory::Harvester, UnitCategory::Builder, UnitCategory::Light,
      UnitCategory::Line,      UnitCategory::Heavy,   UnitCategory::Capital,
      UnitCategory::Unique,    UnitCategory::Supply,  UnitCategory::Scout,
      UnitCategory::Refinery,  UnitCategory::Habitat, UnitCategory::LightYard,
      UnitCategory::HeavyYard, UnitCategory::Sensor,  UnitCategory::Depot,
      UnitCategory::Turret};
  if (action == 0 || action >= kMade.size()) return kNoCategory;
  return static_cast<std::uint8_t>(kMade[action]);
}

ActionMask action_mask(const BotView& view, std::size_t enemy_economy_count) {
  ActionMask m{};
  // Doing nothing stays allowed in every case, so there is at least one action to choose even when
  // all else is closed.
  m[0] = 1;
  // This must come before the helpers, which index the player list directly.
  if (player_of(view.world, view.player) == nullptr) return m;
  for (std::uint64_t a = 1; a <= 9; ++a) m[a] = train_allowed(view, action_category(a)) ? 1 : 0;
  for (std::uint64_t a = 10; a <= 16; ++a) m[a] = build_allowed(view, action_category(a)) ? 1 : 0;
  m[17] = research_allowed(view) ? 1 : 0;
  m[18] = extend_allowed(view) ? 1 : 0;

  const World& world = view.world;
  const Units ships = fleet(view);
  // Only light ships in the fleet count for the raid on the economy, so those in a jump do not
  // help to reach two.
  const auto lights = std::count_if(ships.begin(), ships.end(), [&](const Entity* e) {
    return category_of(world, *e) == UnitCategory::Light;
  });
  m[19] = ships.size() >= 3 ? 1 : 0;
  m[20] = enemy_economy_count != 0 && lights >= 2 ? 1 : 0;
  m[21] = view.home && !ships.empty() ? 1 : 0;
  // This searches all entities instead of `ships`, because fleet() leaves out ships in a jump and
  // anything that is not a warship.
  const bool scouting_ship =
      std::any_of(world.entities.begin(), world.entities.end(), [&](const Entity& e) {
        const std::uint8_t c = category_of(world, e);
        return owned(e, view.player) && (c == UnitCategory::Scout || c == UnitCategory::Light);
      });
  m[22] = scouting_ship ? 1 : 0;
  m[23] = admiral_allowed(view) ? 1 : 0;
  return m;
}

}  // namespace qv::bot
