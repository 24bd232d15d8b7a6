// The command card: frame, working selection, choice of face, the builder and action faces and
// the shortfall text.
#include "qv_game/hud/command_card.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/card_face.h"
#include "qv_game/hud/mission_lock.h"
#include "qv_sim/tech.h"
#include "qv_game/frame/counted.h"

namespace qv::hud {
namespace {

using frame::Key;

constexpr std::array<Key, kCardSlots> kSlotKeys = {
    Key::Q, Key::W, Key::E, Key::R, Key::T,  //
    Key::Y, Key::U, Key::I, Key::O, Key::P,  //
    Key::Z, Key::X, Key::C, Key::V, Key::B,
};
constexpr std::array<std::string_view, kCardSlots> kSlotLetters = {
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "Z", "X", "C", "V", "B",
};

constexpr Rgba kEmptySlotFill{0, 0, 0, 0.25f};
constexpr Rgba kEmptySlotOutline{0.0423f, 0.063f, 0.0931f, 0.5f};

// The fields follow the ore, gas, crew order that shortfall_text and affordable index by position.
constexpr Cost kAdmiralCost = {static_cast<std::int64_t>(tech::kAdmiralPrice.ore),
                                static_cast<std::int64_t>(tech::kAdmiralPrice.gas),
                                static_cast<std::int64_t>(tech::kAdmiralPrice.crew)};

// One member of the working selection.
struct Member {
  EntityId id;
  // Borrowed from the session's world, like `def`. The list is rebuilt for each draw and not kept,
  // so the pointers need not outlast the frame.
  const Entity* entity;
  const UnitDef* def;
};

// The selection's own live units, in selection order.
std::vector<Member> working_selection(const Session& session) {
  // Builds a filtered copy and leaves session.selection as it is, so ids that are dead, missing or
  // owned by someone else stay selected but do not influence the face.
  std::vector<Member> out;
  for (const EntityId id : session.selection) {
    const Entity* e = session.world.entity(id);
    if (e == nullptr || !e->alive || e->owner != session.local_player) continue;
    out.push_back({id, e, &session.world.def_of(*e)});
  }
  return out;
}

// Text for the tooltip only. A category not named here falls through to the orbit sentence, so a
// new kind of platform with another placement rule needs its own case.
std::string_view placement_text(std::uint8_t category) {
  if (category == UnitCategory::Sensor || category == UnitCategory::Depot ||
      category == UnitCategory::Turret || category == UnitCategory::HeavyDefense) {
    return "Place anywhere in open space.";
  }
  if (category == UnitCategory::Gate) return "Place on a wormhole.";
  return "Place in a planet's orbit.";
}

void draw_builder_face(CardFrame& card, const UnitDef& builder) {
  Session& session = card.session;
  // Capped at 14, so the loop fills slots 0 to 13 at most and the corner slot with its letter B
  // stays free for Salvage below.
  const std::size_t n = std::min(builder.buildable.size(), kMaxCardBuildables);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t id = builder.buildable[i];
    const UnitDef& def = session.world.defs->unit(id);
    const Cost cost = cost_of(def);
    const bool allowed = session.world.player_may_build(session.local_player, def.category);
    // Both tests are needed: pending_platform says which button to light, and the targeting mode
    // says whether a placement is in progress at all.
    const bool active =
        card.play.targeting == control::Targeting::Place && card.play.pending_platform == id;

    // Drawn before the lock is looked at, so a platform the mission forbids still occupies its
    // slot and the letters of the later ones do not shift.
    const bool clicked = icon_button(card.ui, card.input, card.slot(i), AtlasCell{id}, "",
                                     slot_letter(i), allowed, active, cost, card.stock, card.s);
    // The `continue` skips the click and the key binding alike, so neither the mouse nor the slot
    // letter can start placing a locked platform.
    if (!allowed) {
      draw_small_icon(card.ui, card.slot(i), card.s);
      if (card.hovered(i)) card.ctx.post_tooltip(mission_lock_tooltip(def));
      continue;
    }
    // Worked out once per button and used twice: as the hint when placement starts and as the
    // warning in the tooltip.
    const std::optional<std::string> shortfall = shortfall_text(cost, card.stock);
    // Placement starts even when the player cannot pay: the build order is the simulation's to
    // accept or refuse, and the hint says what is missing.
    auto place = [&card, id, shortfall](const frame::PressedKey&) {
      card.play.targeting = control::Targeting::Place;
      card.play.pending_platform = id;
      if (shortfall) card.session.hint(*shortfall);
    };
    // Click and hotkey share one closure so they cannot drift apart. It ignores its argument,
    // hence the empty key press.
    if (clicked) place({});
    // The closure runs only when the card runs its keys after the face is drawn, so `id` and
    // `shortfall` are captured by value; references to these loop locals would dangle by then.
    card.keys.bind(slot_key(i), place);
    if (card.hovered(i)) {
      card.ctx.post_tooltip(frame::Tooltip{
          .title = def.name,
          .cost = cost,
          .note = fmt::format("{} s", def.build_ticks / kTicksPerSecond),
          .body = fmt::format("{}\n{}", def.description, placement_text(def.category)),
          .warning = shortfall});
    }
  }

  // Read before the click is handled, so a click that starts the mode lights the button from the
  // next frame.
  const bool salvaging = card.play.targeting == control::Targeting::Salvage;
  auto salvage = [&card](const frame::PressedKey&) {
    card.play.targeting = control::Targeting::Salvage;
  };
  if (icon_button(card.ui, card.input, card.slot(kCornerSlot), Icon::Salvage, "Salvage", "B", true,
                  salvaging, std::nullopt, card.stock, card.s)) {
    salvage({});
  }
  // B is also the letter of slot 14, which the cap on the platform buttons leaves unbound.
  card.keys.bind(Key::B, salvage);
  if (card.hovered(kCornerSlot)) {
    card.ctx.post_tooltip(frame::Tooltip{
        .title = "Salvage",
        .note = "B",
        .body = fmt::format("Then {} one of your ships or platforms: the builders take it apart "
                            "and you get back 60% of its cost (less if it is damaged). Takes a "
                            "third of its build time.",
                            card.ctx.order_button_label())});
  }
}

// Names what a button does apart from where it sits, because the optional buttons shift: the
// ability is in slot 3 without Escort and in slot 4 with it.
enum class Action : std::uint8_t { AttackMove, Stop, Hold, Escort, Ability, Admiral };

struct ActionEntry {
  Action action;
  std::string_view label;
  // Only the text painted on the button. The key itself is bound separately, so the two must be
  // changed together.
  std::string_view hotkey;
  Icon icon;
};

// The numbers are the `ability` values of unit definitions; a value outside 1 to 5 gets an empty
// body.
std::string_view ability_body(std::uint8_t kind) {
  switch (kind) {
    case 1: return "Damages every enemy within 1.5 range. Uses 30% supply.";
    case 2:
      return "Repairs 25% hull of nearby friendly ships. Uses 30% supply. Fires by itself when a "
             "friend nearby is badly hurt, and an idle repair ship closes in on damaged friends.";
    case 3: return "Doubles rate of fire for 8 seconds. Uses 25% supply.";
    case 4: return "Freezes nearby enemies for 6 seconds. Uses 35% supply.";
    case 5: return "Become invisible. Cloaked ships cannot fire. Detected within 1.5 range.";
    default: return "";
  }
}

// `ability` and `recharge` matter only to the Ability case and `stock` only to Admiral, so the
// caller can pass the same arguments for whichever button is hovered.
frame::Tooltip action_tooltip(Action action, std::uint8_t ability, std::uint32_t recharge,
                              const Stock& stock, std::string_view order_button) {
  switch (action) {
    case Action::AttackMove:
      return {.title = "Attack-move",
              .body = "Move to a point, engaging every enemy met on the way."};
    case Action::Stop: return {.title = "Stop", .body = "Cancel all orders."};
    case Action::Hold:
      return {.title = "Hold position", .body = "Stay put and fire at anything in range."};
    case Action::Escort:
      return {.title = "Escort",
              .body = fmt::format("{} a friendly ship to follow it and keep it supplied.",
                                  order_button)};
    case Action::Ability: {
      frame::Tooltip t{.title = std::string(ability_kind::name(ability)),
                       .body = std::string(ability_body(ability))};
      // The added one keeps a recharge with under a second left from reading 0 s.
      if (recharge > 0) t.warning = fmt::format("Recharging: {} s", recharge / kTicksPerSecond + 1);
      return t;
    }
    // Leaves the switch for the return below, which is the Admiral tooltip.
    case Action::Admiral: break;
  }
  return {.title = "Make admiral",
          .cost = kAdmiralCost,
          .body = fmt::format("Ships within 3.5 range: +15% damage, +10% speed, -20% supply use. "
                              "Up to {} admirals.",
                              tech::kMaxAdmirals),
          .warning = shortfall_text(kAdmiralCost, stock)};
}

// The size test comes first because it guards members[0]. Two ships that would each qualify get no
// Admiral button, since the order names one ship.
bool admiral_candidate(const std::vector<Member>& members) {
  if (members.size() != 1 || members[0].entity->admiral) return false;
  return tech::may_be_admiral(members[0].def->category);
}

void draw_action_face(CardFrame& card, const std::vector<Member>& members) {
  Session& session = card.session;

  // These three hold slots 0 to 2. The optional entries are appended after them in a fixed order,
  // so the list has at most six entries and fits the card.
  std::vector<ActionEntry> entries = {{Action::AttackMove, "Attack-move", "A", Icon::AttackMove},
                                      {Action::Stop, "Stop", "S", Icon::Stop},
                                      {Action::Hold, "Hold", "H", Icon::Hold}};
  const bool escorts = std::any_of(members.begin(), members.end(), [](const Member& m) {
    return m.def->category == UnitCategory::Supply;
  });
  // One supply ship in the selection is enough, whatever the others are.
  if (escorts) entries.push_back({Action::Escort, "Escort", "", Icon::Escort});
  const auto caster = std::find_if(members.begin(), members.end(),
                                   [](const Member& m) { return m.def->ability != 0; });
  // The first member with an ability decides which one the card offers; 0 is none.
  const std::uint8_t ability = caster == members.end() ? 0 : caster->def->ability;
  if (ability != 0) {
    entries.push_back({Action::Ability, ability_kind::name(ability), "F", Icon::Ability});
  }
  const bool admiral = admiral_candidate(members);
  if (admiral) entries.push_back({Action::Admiral, "Admiral", "G", Icon::Admiral});

  std::vector<EntityId> casters;
  std::uint32_t recharge = 0;
  if (ability != 0) {
    // Starts at the maximum so that the first caster's cooldown replaces it. The result is the
    // shortest wait: cooldowns of 90, 0 and 40 ticks give 0, and the button is ready as soon as
    // one caster is.
    recharge = std::numeric_limits<std::uint32_t>::max();
    for (const Member& m : members) {
      // Members with a different ability are left out of `casters`, so the order goes only to
      // ships whose ability the button shows.
      if (m.def->ability != ability) continue;
      casters.push_back(m.id);
      recharge = std::min(recharge, m.entity->ability_cooldown);
    }
  }

  // The keys act whatever the recharge or the purse: the simulation decides.
  const EntityId first = members[0].id;
  if (ability != 0) {
    // `casters` is copied into the closure because it runs after this function has returned;
    // `card` outlives it in draw_command_card.
    card.keys.bind(Key::F, [&card, casters](const frame::PressedKey&) {
      card.session.issue(cmd::Ability{}, casters);
    });
  }
  if (admiral) {
    card.keys.bind(Key::G, [&card, first](const frame::PressedKey&) {
      card.session.issue(cmd::Admiral{}, {first});
    });
  }

  for (std::size_t k = 0; k < entries.size(); ++k) {
    const ActionEntry& e = entries[k];
    // Zero for the other actions, which keeps them enabled below and draws no recharge bar on
    // them.
    const std::uint32_t r = e.action == Action::Ability ? recharge : 0;
    const bool active =
        e.action == Action::AttackMove && card.play.targeting == control::Targeting::AttackMove;
    const std::optional<Cost> cost =
        e.action == Action::Admiral ? std::optional(kAdmiralCost) : std::nullopt;
    if (icon_button(card.ui, card.input, card.slot(k), e.icon, e.label, e.hotkey, r == 0, active,
                    cost, card.stock, card.s)) {
      switch (e.action) {
        case Action::AttackMove: card.play.targeting = control::Targeting::AttackMove; break;
        // Stop and Hold go to the whole selection; the simulation ignores what is not ours.
        case Action::Stop: session.issue(cmd::Stop{}, session.selection); break;
        case Action::Hold: session.issue(cmd::Hold{}, session.selection); break;
        case Action::Escort:
          // Escort issues no order and sets no targeting mode here; the button only explains the
          // order click that does the work.
          session.hint(
              fmt::format("{} a friendly ship to escort it", card.ctx.order_button_label()));
          break;
        case Action::Ability: session.issue(cmd::Ability{}, casters); break;
        case Action::Admiral: session.issue(cmd::Admiral{}, {members[0].id}); break;
      }
    }
    // Drawn after the button so the bar lies on top of it.
    if (r > 0) card.recharge_bar(k, r, tech::ability_recharge(ability));
    if (card.hovered(k)) {
      card.ctx.post_tooltip(
          action_tooltip(e.action, ability, r, card.stock, card.ctx.order_button_label()));
    }
  }

  // Counts the working selection, not session.selection, so foreign or dead units are in neither
  // number of the line below.
  const auto warships = static_cast<std::uint64_t>(
      std::count_if(members.begin(), members.end(),
                    [](const Member& m) { return unit_category::is_warship(m.def->category); }));
  const frame::Rect& box = card.layout.command;
  ui::draw_text_right(card.ui, box.right() - 12 * card.s, box.bottom() - 22 * card.s,
                      13 * card.s, palette::kDim,
                      fmt::format("{} selected \u00b7 {}", members.size(),
                                  counted(warships, "warship", "warships")));
}

}  // namespace

// The constants are margins and gaps: 28 is two 6-unit margins plus four 4-unit gaps, 20 is two
// margins plus two gaps. At scale 1 a 328 by 200 box gives slots of 60 by 60, and slot 7 (column
// 2, row 1) starts 134 right of and 70 below the box corner.
frame::Rect card_slot(const frame::HudLayout& layout, std::size_t slot) {
  const float s = layout.scale;
  const frame::Rect& c = layout.command;
  const float cw = (c.w - 28 * s) / 5;
  const float ch = (c.h - 20 * s) / 3;
  const auto col = static_cast<float>(slot % 5);
  const auto row = static_cast<float>(slot / 5);
  return {c.x + 6 * s + col * (cw + 4 * s), c.y + 6 * s + row * (ch + 4 * s), cw, ch};
}

std::string_view slot_letter(std::size_t slot) {
  return slot < kCardSlots ? kSlotLetters[slot] : std::string_view{};
}

// Past the end this clamps to the last slot's key, B, where slot_letter returns an empty view;
// callers should stay below kCardSlots.
frame::Key slot_key(std::size_t slot) { return kSlotKeys[std::min(slot, kCardSlots - 1)]; }

std::optional<std::string> shortfall_text(const Cost& cost, const Stock& stock) {
  constexpr std::array<std::string_view, 3> kNames = {"ore", "gas", "crew"};
  std::string pieces;
  for (std::size_t i = 0; i < 3; ++i) {
    // Fractions do not count: 49.9 ore against a price of 50 reports 1 ore missing. Zero or a
    // surplus is skipped, so only real gaps are listed.
    const std::int64_t missing = cost[i] - stock[i].whole();
    if (missing <= 0) continue;
    if (!pieces.empty()) pieces += ", ";
    pieces += fmt::format("{} {}", missing, kNames[i]);
  }
  if (pieces.empty()) return std::nullopt;
  return fmt::format("Need {} more.", pieces);
}

// Makes the same whole-unit comparison as shortfall_text, so it is true exactly when that function
// returns none. Keep the two in step.
bool affordable(const Cost& cost, const Stock& stock) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (stock[i].whole() < cost[i]) return false;
  }
  return true;
}

Cost cost_of(const UnitDef& def) {
  return {static_cast<std::int64_t>(def.ore_cost), static_cast<std::int64_t>(def.gas_cost),
          static_cast<std::int64_t>(def.crew_cost)};
}

void CardFrame::recharge_bar(std::size_t i, std::uint32_t remaining, std::uint32_t full) const {
  const frame::Rect r = slot(i);
  // The share already recharged: 30 ticks remaining of 120 give 0.75. A `full` of zero would
  // divide by zero and so gives an empty bar, and a remainder above `full` is clamped to empty
  // too.
  const float left = full == 0 ? 0.0f
                               : std::max(0.0f, 1.0f - static_cast<float>(remaining) /
                                                           static_cast<float>(full));
  ui::fill_rect(ui, r.x + 4, r.y + ch - 6 * s, (cw - 8) * left, 3 * s, palette::kAccent);
}

void draw_command_card(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                       const frame::HudLayout& layout) {
  const float s = layout.scale;
  const frame::Rect& box = layout.command;
  ui::draw_styled_panel(ui, box.x, box.y, box.w, box.h, 8 * s, true);
  // All 15 empty slots are painted first and the face draws its buttons over them, so the grid
  // stays visible where a face has no button.
  for (std::size_t i = 0; i < kCardSlots; ++i) {
    const frame::Rect r = card_slot(layout, i);
    ui::draw_chamfered_panel(ui, r.x, r.y, r.w, r.h, 5 * s, kEmptySlotFill, kEmptySlotOutline);
  }

  const std::vector<Member> members = working_selection(session);
  // Must come before what follows: the faces read members[0] without checking, and local_player
  // indexes the player list. Returning here leaves the empty grid on screen.
  if (members.empty() || session.local_player >= session.world.players.size()) return;

  const Player& me = session.world.players[session.local_player];
  const frame::Rect first = card_slot(layout, 0);
  // Filled by position, so this list must follow the field order of CardFrame. `keys` is left out
  // and starts empty each frame.
  CardFrame card{session, play_ui, ctx, ctx.input, ui, layout, s, first.w, first.h,
                 {me.ore, me.gas, me.crew}, me.command_cap - me.command_used};

  // A single other unit among the builders makes this false, and the mixed group gets the action
  // face.
  const bool all_builders = std::all_of(members.begin(), members.end(), [](const Member& m) {
    return m.def->category == UnitCategory::Builder;
  });
  // Tested before the builder case. Several platforms together do not match and get the action
  // face.
  if (members.size() == 1 && members[0].def->is_platform()) {
    draw_platform_face(card, *members[0].entity);
  } else if (all_builders) {
    // The first builder's list stands for the whole group, so what a later one alone can build is
    // not offered.
    draw_builder_face(card, *members[0].def);
  } else {
    draw_action_face(card, members);
  }
  // Runs last, once the face has bound its keys, and while `card`, which the closures refer to, is
  // still alive.
  card.keys.run(card.input, true);
}

}  // namespace qv::hud
