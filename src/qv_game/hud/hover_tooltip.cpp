// The world's hover tooltips.
#include "qv_game/hud/hover_tooltip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "qv_game/frame/portraits.h"
#include "qv_game/hud/body_kind.h"
#include "qv_game/hud/category_label.h"
#include "qv_game/hud/order_status.h"
#include "qv_game/hud/unit_info.h"
#include "qv_game/control/distance.h"
#include "qv_game/control/intent.h"
#include "qv_math/convert.h"
#include "qv_sim/combat.h"
#include "qv_sim/drift.h"
#include "qv_game/frame/counted.h"

namespace qv::hud::hover {
namespace {

using frame::StatRow;
using frame::Tooltip;

// Turns whatever lies under the mouse into one tooltip by trying candidates in a fixed order and
// building text for the first that fits. Units come from the caller's pick, remembered platforms
// are tested in screen pixels, and map features are tested on the ground point in simulation
// coordinates. Every builder returns a finished tooltip and leaves the session untouched. What it
// tells depends on the viewer: relation to the owner, sight and exploration decide which rows and
// lines appear. Several builders index without checking, so the range checks in the final
// selection step must stay ahead of them.
constexpr std::int64_t kBodyMarginMetres = 250;
constexpr std::int64_t kWormholeReachMetres = 1100;
constexpr Rgba kWormholeTint{0.55f, 0.7f, 1.0f, 1.0f};
// Indexed by a unit's load kind, so the order matters: the cargo row also treats kind 1 as gas
// when it picks its colour.
constexpr std::array<std::string_view, 3> kCargoNames = {"Ore", "Gas", "Crew"};
constexpr std::array<std::string_view, 10> kNumerals = {"I",   "II", "III", "IV", "V",
                                                        "VI",  "VII", "VIII", "IX", "X"};

// How an owner stands to the local player. The friendly flag, true for own and allied units, opens
// the private details such as supply, cargo and orders.
struct Relation {
  std::string_view label;
  Rgba tint;
  bool friendly = false;
};

// Ownership is tested before alliance, so the player's own units read "Yours" whatever the
// alliance test says about a player and itself.
Relation relation_of(const Session& s, std::uint8_t owner) {
  if (owner == s.local_player) return {"Yours", palette::kSuccess, true};
  if (s.world.allied(s.local_player, owner)) return {"Ally", palette::kInfo, true};
  return {"Enemy", palette::kAlarm, false};
}

// An index outside the player list gives an empty name rather than a bad read.
std::string player_name(const World& w, std::uint8_t player) {
  return player < w.players.size() ? w.players[player].name : std::string{};
}

// Fill of a bar from 0 to 1. A maximum of zero or less gives an empty bar and avoids the division;
// amounts above the maximum or below zero are clamped. 30 of 120 gives 0.25, and 150 of 120 gives
// 1.
float fraction(Fixed amount, Fixed maximum) {
  if (maximum.raw <= 0) return 0.0f;
  return std::clamp(
      static_cast<float>(float_from_fixed<double>(amount) / float_from_fixed<double>(maximum)),
      0.0f, 1.0f);
}

// Whole units of an amount, 0 below one unit (and for anything negative).
std::int64_t whole_or_zero(Fixed v) { return v.raw >= Fixed::kOne ? v.whole() : 0; }

// The bar uses the exact amount and the text only whole units, so 0.6 of 100 shows a sliver of bar
// beside "0 / 100".
StatRow resource_row(std::string_view label, Fixed amount, Fixed maximum, const Rgba& colour) {
  return {.label = std::string(label),
          .color = colour,
          .fraction = fraction(amount, maximum),
          .value = fmt::format("{} / {}", whole_or_zero(amount), maximum.whole())};
}

// Mean bonus of the definition's guns against armour classes light, medium and heavy.
std::array<double, 3> mean_bonuses(const UnitDef& def) {
  std::array<double, 3> sum{};
  for (const WeaponDef& w : def.weapons) {
    for (std::size_t k = 0; k < 3; ++k) {
      // Modifiers are offsets from 1, and entry 0 of the table is skipped, so k = 0, 1, 2 reads
      // entries 1, 2, 3. Guns with offsets 0.5 and 0 against a class average (1.5 + 1.0) / 2 =
      // 1.25.
      sum[k] += 1.0 + float_from_fixed<double>(w.class_modifiers[k + 1]);
    }
  }
  // Each gun weighs the same, whatever its damage. The definition must have at least one weapon,
  // or this divides by zero.
  for (double& v : sum) v /= static_cast<double>(def.weapons.size());
  return sum;
}

// Call only for an armed definition, since the averages need a weapon.
std::string guns_line(const UnitDef& def) {
  const double dps = hud::weapons_dps(def);
  // Shown in thousands of metres: a range of 4500 reads as 4.5.
  const double range = float_from_fixed<double>(def.max_weapon_range()) / 1000.0;
  const auto [light, medium, heavy] = mean_bonuses(def);
  const double spread = std::max({light, medium, heavy}) - std::min({light, medium, heavy});
  // Nearly equal bonuses earn no armour advice: 1.00, 1.02 and 1.04 spread over 0.04 and stop
  // here. Past this line the largest and smallest differ, so the best and worst classes can't be
  // the same.
  if (spread <= 0.05) return fmt::format("Guns: {:.0f} damage/s at range {:.1f}.", dps, range);
  // Ties go to the lighter class.
  const std::string_view best = heavy > light && heavy > medium ? "heavy"
                                : medium > light                ? "medium"
                                                                : "light";
  // Ties again fall to the lighter class. Bonuses 0.8, 0.8 and 1.2 give heavy as best and light as
  // worst.
  const std::string_view worst = heavy < light && heavy < medium ? "heavy"
                                 : medium < light                ? "medium"
                                                                 : "light";
  return fmt::format("Guns: {:.0f} damage/s at range {:.1f}. Best against {} armour, weakest "
                     "against {}.",
                     dps, range, best, worst);
}

// The categories that get a reminder when they glean nothing; other mobile units stay without that
// line.
bool works_planets(std::uint8_t category) {
  return category == UnitCategory::Hub || category == UnitCategory::Refinery ||
         category == UnitCategory::Habitat;
}

// Builds the card in layers: title and relation, bars, body lines, then a single warning. Friendly
// units show supply, cargo, commander and current order; for others those are left out and the
// definition's first sentence stands in.
Tooltip unit_tooltip(const Session& s, const Entity& e, const frame::Portraits* portraits) {
  const World& w = s.world;
  const UnitDef& def = w.def_of(e);
  const Relation rel = relation_of(s, e.owner);
  const std::string_view faction_name =
      def.faction < w.defs->factions.size() ? std::string_view(w.defs->factions[def.faction].name)
                                            : std::string_view{};
  // A definition without a supply store gets neither the supply bar nor the out-of-supply warning.
  const bool store = def.supply_store.raw > 0;

  Tooltip t{.title = def.name,
            .note = fmt::format("{} · {} · {} · {}", rel.label, player_name(w, e.owner),
                                faction_name, hud::category_label(def.category)),
            .tint = rel.tint,
            .in_world = true};

  // Used twice below, for the bar's length and for its colour on the ramp.
  const float hull = fraction(e.hull, def.hull);
  t.rows.push_back({.label = "Hull",
                    .color = ui::ramp_color(hull),
                    .fraction = hull,
                    .value = fmt::format("{} / {}", std::max<std::int64_t>(e.hull.whole(), 0),
                                         def.hull.whole())});
  if (rel.friendly && store) {
    const float g = fraction(e.supply, def.supply_store);
    t.rows.push_back({.label = "Supply",
                      .color = g < 0.25f ? palette::kWarning : palette::kAccent,
                      .fraction = g,
                      .value = fmt::format("{} / {}", e.supply.whole(), def.supply_store.whole())});
  }
  // Progress runs as a fraction of 1, so 0.4 draws a bar of 0.4 and reads "40%".
  if (!e.complete()) {
    t.rows.push_back(
        {.label = "Build",
         .color = palette::kInfo,
         .fraction = static_cast<float>(float_from_fixed<double>(e.progress)),
         .value = fmt::format("{:.0f}%", float_from_fixed<double>(e.progress) * 100.0)});
  }
  if (rel.friendly && def.harvest_load.raw > 0) {
    // A load kind outside the table leaves the name blank instead of reading past the end.
    const std::string_view kind = e.load_kind < kCargoNames.size() ? kCargoNames[e.load_kind] : "";
    t.rows.push_back({.label = "Cargo",
                      .color = e.load_kind == 1 ? palette::kGas : palette::kOre,
                      .fraction = fraction(e.load, def.harvest_load),
                      .value = fmt::format("{} {}", e.load.whole(), kind)});
  }

  std::vector<std::string> body;
  const bool platform = def.is_platform();
  // The order status would give away an opponent's plans, so this branch depends on the relation
  // and not on sight.
  if (rel.friendly) {
    const frame::CommanderRequest who = hud::unit_commander(w, e);
    body.push_back(fmt::format("{}. {}.", frame::commander_name(portraits, who),
                               hud::draw_order_status(w, e)));
  } else {
    body.emplace_back(first_sentence(def.description));
  }
  // Mobility is tested first, so a mobile definition is called an ark-ship even if it also counts
  // as a platform.
  const std::string_view kind = def.mobile ? "Ark-ship (a base that flies)"
                                : platform ? "Platform"
                                           : "Ship";
  body.push_back(fmt::format("{} with {}.", kind, armour_class::name(def.armour_class)));
  if (def.mobile && e.complete()) {
    const std::optional<std::uint8_t> grazed = drift::graze_target(w, e.id.index);
    // Both indices are checked before use, the system first because the body list is reached
    // through it. If either fails, the unit falls through to the reminder below.
    if (grazed && e.system < w.map.systems.size() && *grazed < w.map.systems[e.system].bodies.size()) {
      const Body& b = w.map.systems[e.system].bodies[*grazed];
      body.push_back(fmt::format("Gleaning a planet: {:.0f} ore, {:.0f} gas, {:.0f} crew left.",
                                 float_from_fixed<double>(b.ore), float_from_fixed<double>(b.gas),
                                 float_from_fixed<double>(b.crew)));
    } else if (works_planets(def.category)) {
      body.emplace_back("Not working a planet: hold it still close to one.");
    }
  }
  if (e.parent) {
    // The carrier may no longer resolve; the line is then dropped, as it has no name to give.
    if (const Entity* carrier = w.entity(*e.parent)) {
      body.push_back(fmt::format("Flies with its carrier, the {}. Patrols and attacks by itself.",
                                 w.def_of(*carrier).name));
    }
  }
  // This test is what lets guns_line average over the weapons without a check of its own.
  if (!def.weapons.empty()) body.push_back(guns_line(def));
  if (const std::uint8_t rank = hud::veteran_rank(e.kills); rank > 0) {
    body.push_back(fmt::format("Veteran, rank {} ({} kills): hits harder and lasts longer.", rank,
                               e.kills));
  }
  if (e.admiral) {
    body.emplace_back("Admiral: nearby ships deal more damage, move faster and use less supply.");
  }
  // Each entry becomes its own line, so the order of the pushes above is the order on screen.
  t.body = fmt::format("{}", fmt::join(body, "\n"));

  // The most pressing condition wins: later ones replace earlier ones.
  if (e.cloaked) {
    t.warning = e.owner == s.local_player ? "Cloaked: hidden from the enemy, but cannot fire."
                                          : "Cloaked ship: your sensors only just make it out.";
  }
  // Replaces the cloak warning when both apply.
  if (e.stun != 0) t.warning = "Frozen in stasis.";
  // The weapons' own test: with Supply Efficiency a dry ship keeps a remainder below a volley.
  if (rel.friendly && store && combat::out_of_supply(w, e.id.index)) {
    t.warning = "Out of supply: fires at a quarter of its rate. Bring it near a depot, hub or tender.";
  }
  // Comes last and so beats every warning above, for a generator that is neither the player's nor
  // an ally's.
  if (!rel.friendly && def.category == UnitCategory::Shroud) {
    t.warning =
        "Shroud generator: hides everything near it from your sensors. A Sensor Sweep sees "
        "through it.";
  }
  return t;
}

// Works from the remembered record alone: there are no hull or build bars, because the platform's
// present state is unknown to the player. The definition index is not checked here;
// seen_under_mouse has already skipped records out of range.
Tooltip last_seen_tooltip(const Session& s, const SeenPlatform& p) {
  const Relation rel = relation_of(s, p.owner);
  const UnitDef& def = s.world.defs->unit(p.def);
  return {.title = fmt::format("{} (last seen)", def.name),
          .note = fmt::format("{} · {} · {}", rel.label, player_name(s.world, p.owner),
                              hud::category_label(def.category)),
          .body = "Under the fog: this is where you last saw it, and it may have been destroyed "
                  "or joined by others since. Send a ship, or use a Sensor Sweep, to look again.",
          .tint = rel.tint,
          .in_world = true};
}

// The remembered platform of the viewed system nearest the mouse among those whose pick circle
// holds it.
const SeenPlatform* seen_under_mouse(const Session& s, float mx, float my, float width,
                                     float height) {
  // Without a camera for the viewed system nothing can be projected, so nothing can be picked.
  if (s.viewed_system >= s.cameras.size()) return nullptr;
  const Camera& cam = s.cameras[s.viewed_system];
  const SeenPlatform* best = nullptr;
  float best_d = 0.0f;
  for (const auto& [id, p] : s.seen_platforms) {
    // The second test protects the definition lookups here and in last_seen_tooltip.
    if (p.system != s.viewed_system || p.def >= s.world.defs->units.size()) continue;
    const auto centre =
        session::project_to_screen(cam, session::render_point(p.x, p.y, 0.0f), width, height);
    // No screen position for the centre means nothing to measure the mouse against.
    if (!centre) continue;
    const Fixed radius = s.world.defs->unit(p.def).radius;
    // A point one radius along x, projected to learn how large the platform appears at the current
    // zoom.
    const auto edge = session::project_to_screen(
        cam, session::render_point(p.x + radius, p.y, 0.0f), width, height);
    // The pick radius in pixels: the projected radius, at least 10, widened by 1.3 to make small
    // targets easier to hit. 20 px gives 26, 5 px gives 13, and an edge that can't be projected
    // gives the same minimum of 13.
    const float r = edge ? std::max(std::fabs(edge->x - centre->x), 10.0f) * 1.3f : 13.0f;
    const float d = std::hypot(mx - centre->x, my - centre->y);
    // Strictly nearer wins, so of two at equal distance the first met stays.
    if (d < r && (!best || d < best_d)) {
      best = &p;
      best_d = d;
    }
  }
  return best;
}

// The viewed system and the body index must both be valid; the caller checks the one and loops
// over the other.
Tooltip body_tooltip(const Session& s, std::size_t index) {
  const World& w = s.world;
  const System& sys = w.map.systems[s.viewed_system];
  const Body& b = sys.bodies[index];
  // Numbering starts at one for the player: index 2 is titled "III".
  Tooltip t{.title = fmt::format("{} {}", sys.name, roman_numeral(index + 1)),
            .note = std::string(hud::body_kind_name(b.kind)),
            .tint = palette::kText,
            .in_world = true};
  // Leaves before any amount or owner is added, so an unsurveyed body reveals only its name and
  // kind.
  if (!hud::body_surveyed(s, b)) {
    t.body = "Unexplored. Send a scout to survey its resources and who holds its orbit.";
    return t;
  }
  // A resource the body never had gets no row, while one that has run out still shows "0 /
  // maximum".
  if (b.ore_max.raw > 0) t.rows.push_back(resource_row("Ore", b.ore, b.ore_max, palette::kOre));
  if (b.gas_max.raw > 0) t.rows.push_back(resource_row("Gas", b.gas, b.gas_max, palette::kGas));
  if (b.crew_max.raw > 0) t.rows.push_back(resource_row("Crew", b.crew, b.crew_max, palette::kCrew));

  std::uint32_t built = 0;
  std::vector<std::string> holders;
  for (const Entity& e : w.entities) {
    if (!e.alive || e.system != s.viewed_system || !e.orbit || e.orbit->body != index) continue;
    const UnitDef& def = w.def_of(e);
    if (!def.is_platform()) continue;
    // Adds up slot widths, not platforms: two platforms of widths 1 and 3 count as 4. Sight plays
    // no part in this sum, only in the names below.
    built += def.slot_width;
    // Own platforms always count as seen. For others an index beyond the visibility table means
    // unseen, which also keeps the read in bounds.
    const bool seen = e.owner == s.local_player ||
                      (e.id.index < s.visible.size() && s.visible[e.id.index] != 0);
    const std::string name = player_name(w, e.owner);
    // Names each holder once however many platforms they have, in the order first met.
    if (seen && std::find(holders.begin(), holders.end(), name) == holders.end()) {
      holders.push_back(name);
    }
  }
  t.body = fmt::format(
      "Harvesters mine its ore and gas (each trip, whichever you are shorter of). A refinery in "
      "its orbit processes it directly, and habitats draw crew from it.\nOrbit ring: {} of {} "
      "slots built on.",
      built, b.slots);
  if (!holders.empty()) t.body += fmt::format(" Platforms here: {}.", fmt::join(holders, ", "));
  const Fixed low = Fixed::from_int(20);
  // Needs both below 20, on a body that had at least one of them. Ore 12 with gas 300 is not mined
  // out; ore 12 on a body without gas is. Crew is ignored.
  if ((b.ore_max.raw > 0 || b.gas_max.raw > 0) && b.ore < low && b.gas < low) {
    t.warning = "Mined out.";
  }
  return t;
}

// The target must be a valid system index, which the caller checks before calling.
Tooltip wormhole_tooltip(const Session& s, std::uint16_t target, bool left_click_orders) {
  const World& w = s.world;
  const System& to = w.map.systems[target];
  std::string body = fmt::format(
      "A wormhole to {}: {}. {} it with ships selected to jump. Supply lines cross it.", to.name,
      counted(to.bodies.size(), "planet", "planets"), frame::order_button_label(left_click_orders));
  std::size_t own = 0, enemies = 0;
  for (const Entity& e : w.entities) {
    if (!e.alive || e.system != target) continue;
    if (e.owner == s.local_player) {
      // The player's own units need no sight test.
      ++own;
    } else if (!w.allied(s.local_player, e.owner) && e.id.index < s.visible.size() &&
               s.visible[e.id.index] != 0) {
      // Counts only enemies now in sight, so the tooltip tells nothing the sensors don't. Allied
      // units fall in neither count.
      ++enemies;
    }
  }
  // Zero counts add no line, so silence about enemies means none in sight, not none present.
  if (own > 0) body += fmt::format("\nYou have {} there.", counted(own, "unit", "units"));
  if (enemies > 0) {
    body += fmt::format("\n{} in sight there.", counted(enemies, "enemy unit", "enemy units"));
  }
  return {.title = fmt::format("Wormhole to {}", to.name),
          .note = w.supplied(s.local_player, target) ? "Supplied" : "No supply there",
          .body = std::move(body),
          .tint = kWormholeTint,
          .in_world = true};
}

Tooltip nebula_tooltip(NebulaKind kind) {
  struct Text {
    const char* title;
    const char* body;
  };
  // Indexed by the nebula kind's numeric value, so the rows must keep the order of the
  // enumeration.
  constexpr std::array<Text, 4> kTexts = {{
      {"Ion nebula", "Shields drop to zero inside. Good ground for ships without shields."},
      {"Ember nebula", "Hulls slowly burn while inside. Don't park a fleet here."},
      {"Static nebula", "Sensors are cut to a quarter inside: a place to hide, or to be ambushed."},
      {"Cold nebula", "No supply reaches ships inside. Watch your tanks."},
  }};
  // A value past the table falls back to the last row instead of reading beyond it.
  const Text& text = kTexts[std::min<std::size_t>(static_cast<std::size_t>(kind), 3)];
  return {.title = text.title, .body = text.body, .tint = palette::kInfo, .in_world = true};
}

}  // namespace

std::string_view first_sentence(std::string_view text) {
  const std::size_t end = text.find(". ");
  // Keeps the full stop and drops the space: "Fast scout. Weak hull." gives "Fast scout.". The
  // result is a view into the argument and must not outlive it.
  return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

std::string_view roman_numeral(std::size_t n) {
  // The range test comes before the subtraction, so 0 can't wrap round to a huge index.
  return n >= 1 && n <= kNumerals.size() ? kNumerals[n - 1] : "?";
}

frame::Tooltip field_tooltip(const Session& session, const AsteroidField& field) {
  const bool gas = field.is_gas != 0;
  const Rgba tint = gas ? palette::kGas : palette::kOre;
  Tooltip t{.title = gas ? "Gas cloud" : "Asteroid field",
            .body = gas ? "Harvesters can skim gas from it."
                        : "Ships move slowly through the rocks. Harvesters can mine it.",
            .tint = tint,
            .in_world = true};
  // An unexplored field shows its type but not its amount.
  if (session.fog_cell(session.viewed_system, field.pos.x, field.pos.y) == FogState::Unexplored) {
    t.note = "Unexplored";
  } else {
    // The bar is drawn full whatever is left; only the text beside it carries the amount.
    t.rows.push_back({.label = gas ? "Gas" : "Ore",
                      .color = tint,
                      .fraction = 1.0f,
                      .value = fmt::format("{} left", whole_or_zero(field.amount))});
  }
  return t;
}

// Goes from the most specific target to the broadest, and each step returns at once, so moving a
// block changes which tooltip wins where targets overlap.
std::optional<frame::Tooltip> build_hover_tooltip(const Session& session,
                                                  const frame::Context& ctx,
                                                  std::optional<EntityId> hover,
                                                  std::optional<glm::vec2> ground) {
  if (hover) {
    const Entity* e = session.world.entity(*hover);
    if (!e || !e->alive) return std::nullopt;
    return unit_tooltip(session, *e, ctx.portraits);
  }
  const auto [mouse_x, mouse_y] = ctx.input.mouse;
  if (const SeenPlatform* p =
          seen_under_mouse(session, mouse_x, mouse_y, ctx.width(), ctx.height())) {
    return last_seen_tooltip(session, *p);
  }
  // Covers every lookup of the viewed system below, including the unchecked one in body_tooltip.
  if (!ground || session.viewed_system >= session.world.map.systems.size()) return std::nullopt;
  const Vec2 g = control::intent::ground_to_sim(*ground);
  const std::uint16_t viewed = session.viewed_system;
  const System& sys = session.world.map.systems[viewed];

  for (std::size_t i = 0; i < sys.bodies.size(); ++i) {
    const Body& b = sys.bodies[i];
    // The margin makes small bodies easier to hit: a radius of 900 m answers within 1150 m.
    if (control::cursor_within(g, b.pos, b.radius + Fixed::from_int(kBodyMarginMetres))) {
      return body_tooltip(session, i);
    }
  }
  const Fixed reach = Fixed::from_int(kWormholeReachMetres);
  // A lane has an end in each of two systems. The end under the mouse must lie in the viewed
  // system, and the tooltip then describes the system at the other end.
  for (const Lane& lane : session.world.map.lanes) {
    std::optional<std::uint16_t> target;
    if (lane.a_system == viewed && control::cursor_within(g, lane.a_end, reach)) {
      target = lane.b_system;
    } else if (lane.b_system == viewed && control::cursor_within(g, lane.b_end, reach)) {
      target = lane.a_system;
    }
    // A target outside the map is passed over and the search goes on with the next lane.
    if (target && *target < session.world.map.systems.size()) {
      return wormhole_tooltip(session, *target, ctx.left_click_orders);
    }
  }
  // Tried before the nebulae, so a field lying inside a nebula can still be pointed at.
  for (const AsteroidField& f : sys.fields) {
    if (control::cursor_within(g, f.pos, f.radius)) return field_tooltip(session, f);
  }
  for (const Nebula& n : sys.nebulae) {
    if (control::cursor_within(g, n.pos, n.radius)) return nebula_tooltip(n.kind);
  }
  return std::nullopt;
}

}  // namespace qv::hud::hover
