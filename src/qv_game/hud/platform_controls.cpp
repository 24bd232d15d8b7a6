// The command card's platform face: cancel (construction, queue or research), production,
// the research lines of a tech lab and the sweep of a sensor platform.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/card_face.h"
#include "qv_game/hud/category_label.h"
#include "qv_game/hud/mission_lock.h"
#include "qv_game/hud/unit_info.h"
#include "qv_game/view/research_emblem.h"
#include "qv_sim/tech.h"

namespace qv::hud {
namespace {

using frame::Key;

// Fills the command card for one platform and turns clicks and key presses into orders, a
// targeting mode or tooltips. draw_platform_face gives an unfinished platform only its cancel
// button; a complete one gets cancel_work and production, plus research for a tech lab or sweep
// for a sensor. All of them work through the shared CardFrame, which carries the session, input,
// stock, slot rectangles and key bindings. Each button uses one lambda for its click and its key,
// so both act alike. Production, research and sweep all number their slots from 0.
constexpr float kPi = 3.14159265358979f;
// Shift+click on a production button queues this many in one go.
constexpr int kShiftQueue = 5;

// The cancel button in the corner: a click or each press of B issues the cancel.
void cancel_button(CardFrame& card, const Entity& platform, const CommandKind& cancel) {
  // The caller chooses which command the button stands for, and at most one cancel is set up per
  // face, because the corner slot and the B key are shared.
  const bool clicked = icon_button(card.ui, card.input, card.slot(kCornerSlot), Icon::Cancel,
                                   "Cancel", "B", true, false, std::nullopt, card.stock, card.s);
  // The id and the command are copied, so the bound action does not depend on this function's
  // arguments. card is held by reference and must outlive the binding.
  auto act = [&card, id = platform.id, cancel](const frame::PressedKey&) {
    card.session.issue(cancel, {id});
  };
  // The action ignores its key argument, so a click passes an empty one.
  if (clicked) act({});
  card.keys.bind(Key::B, act);
}

void under_construction(CardFrame& card, const Entity& platform, const UnitDef& def) {
  const frame::Rect& box = card.layout.command;
  ui::draw_text(card.ui, box.x + 12 * card.s, box.bottom() - 24 * card.s, 14 * card.s,
                palette::kDim, "Under construction");
  cancel_button(card, platform, cmd::CancelBuild{platform.id});
  if (card.hovered(kCornerSlot)) {
    // The note multiplies before dividing, so little is lost to rounding down: a cost of 50 shows
    // 150 / 4 = 37, where 3 * (50 / 4) would show 36.
    const Cost cost = cost_of(def);
    card.ctx.post_tooltip(frame::Tooltip{
        .title = "Cancel construction",
        .note = fmt::format("Refund {} ore, {} gas, {} crew", 3 * cost[0] / 4, 3 * cost[1] / 4,
                            3 * cost[2] / 4),
        .body = "Stops building this platform and returns three quarters of its cost."});
  }
}

void cancel_work(CardFrame& card, const Entity& platform) {
  const World& world = card.session.world;
  // The queue comes before research, so a platform with both offers to cancel production first.
  // With neither, the corner stays empty and B is not bound here.
  if (!platform.production.empty()) {
    cancel_button(card, platform, cmd::CancelQueue{});
    if (card.hovered(kCornerSlot)) {
      // The note names the back of the queue, the entry the body text says is removed; back() is
      // valid because this branch needs a non-empty queue.
      card.ctx.post_tooltip(frame::Tooltip{
          .title = "Cancel production",
          .note = world.defs->unit(platform.production.back()).name,
          .body = "Removes the last ship in the queue and refunds its cost. Click a ship in the "
                  "queue to cancel that one."});
    }
  } else if (platform.research) {
    cancel_button(card, platform, cmd::CancelResearch{});
    if (card.hovered(kCornerSlot)) {
      card.ctx.post_tooltip(
          frame::Tooltip{.title = "Cancel research",
                         .body = "Stops this lab's research and refunds its cost in full."});
    }
  }
}

void production(CardFrame& card, const Entity& platform, const UnitDef& def) {
  Session& session = card.session;
  // Buildables beyond the card's limit get neither a button nor a key.
  const std::size_t n = std::min(def.buildable.size(), kMaxCardBuildables);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t id = def.buildable[i];
    const UnitDef& ship = session.world.defs->unit(id);
    const Cost cost = cost_of(ship);
    const bool can_pay = affordable(cost, card.stock);
    // Exactly enough is enough: a ship costing 4 points fits when 4 are free. The cast keeps the
    // comparison in signed 64-bit arithmetic.
    const bool fits = static_cast<std::int64_t>(ship.command_cost) <= card.free_command;
    const bool allowed = session.world.player_may_build(session.local_player, ship.category);

    const bool clicked =
        icon_button(card.ui, card.input, card.slot(i), AtlasCell{id}, "", slot_letter(i),
                    can_pay && fits && allowed, false, cost, card.stock, card.s);
    // A ship the mission forbids keeps its greyed button but gets its own tooltip. Skipping the
    // rest also keeps its key unbound.
    if (!allowed) {
      draw_small_icon(card.ui, card.slot(i), card.s);
      if (card.hovered(i)) card.ctx.post_tooltip(mission_lock_tooltip(ship));
      continue;
    }
    // Shift queues five even when only one is affordable; the simulation refuses the rest. A
    // letter counts while the purse the frame began with pays for one, each press on its own
    // with the Shift it was typed with.
    auto queue = [&card, id, yard = platform.id](bool shift) {
      // Five separate orders are issued, not one order with a count. The ship and yard ids are
      // captured by value because the key binding outlives this pass of the loop.
      const int times = shift ? kShiftQueue : 1;
      for (int t = 0; t < times; ++t) card.session.issue(cmd::Queue{id}, {yard});
    };
    if (clicked) queue(card.input.shift);
    // allowed needs no test here, since a forbidden ship has already left the loop body.
    if (can_pay && fits) {
      card.keys.bind(slot_key(i), [queue](const frame::PressedKey& p) { queue(p.shift); });
    }
    if (card.hovered(i)) {
      // Only one warning fits the tooltip, so missing resources take precedence over missing
      // command points.
      std::optional<std::string> warning = shortfall_text(cost, card.stock);
      if (!warning && !fits) warning = "Not enough command points.";
      card.ctx.post_tooltip(
          frame::Tooltip{.title = ship.name,
                         .cost = cost,
                         .note = fmt::format("{} CP \u00b7 {} s", ship.command_cost,
                                             ship.build_ticks / kTicksPerSecond),
                         .body = fmt::format("{}\n{}\nShift+click queues five.",
                                             category_label(ship.category), ship.description),
                         .warning = std::move(warning)});
    }
  }
}

// The first live entity of the player, in slot order, researching that line.
const Entity* researcher(const World& world, std::uint8_t player, std::uint8_t kind) {
  // The result points into the entity list, so it holds only as long as that list is not changed.
  // Null means nobody is working on the line.
  for (const Entity& e : world.entities) {
    if (e.alive && e.owner == player && e.research && e.research->kind == kind) return &e;
  }
  return nullptr;
}

void research(CardFrame& card, const Entity& lab) {
  Session& session = card.session;
  const World& world = session.world;
  const Player& me = world.players[session.local_player];
  // A faction index outside the definitions gives a maximum of 0, which marks every line as
  // complete and leaves nothing to start.
  const std::uint8_t max =
      me.faction < world.defs->factions.size() ? world.defs->factions[me.faction].max_research : 0;
  const float s = card.s;

  for (std::uint8_t k = 0; k < kResearchKinds; ++k) {
    const std::uint8_t level = me.research[k];
    // level is the one already reached, so this is the price of the step after it.
    const tech::ResearchPrice price = tech::research_price(k, level);
    const Cost cost = {static_cast<std::int64_t>(price.ore), static_cast<std::int64_t>(price.gas),
                       static_cast<std::int64_t>(price.crew)};
    // Searched across all the player's entities, so a line under way in one lab is also disabled
    // in the others.
    const Entity* running = researcher(world, session.local_player, k);
    const bool maxed = level >= max;
    // Concerns this lab alone: it may be occupied by a different line.
    const bool busy = lab.research.has_value();
    const bool enabled = !running && !maxed && !busy && affordable(cost, card.stock);
    const frame::Rect slot = card.slot(k);

    auto start = [&card, k, id = lab.id](const frame::PressedKey&) {
      card.session.issue(cmd::Research{k}, {id});
    };
    // A complete line passes no cost to the button, and the button is shown as active while any of
    // the player's labs works on the line.
    if (icon_button(card.ui, card.input, slot, ResearchIcon{k}, "", slot_letter(k), enabled,
                    running != nullptr, maxed ? std::nullopt : std::optional(cost), card.stock,
                    s)) {
      start({});
    }
    if (enabled) card.keys.bind(slot_key(k), start);

    const float cx = slot.x + 0.5f * card.cw;
    // The pips sit lower on a complete line, 9 instead of 23 above the bottom, as no cost is shown
    // there.
    view::draw_pips(card.ui, cx, slot.y + card.ch - (maxed ? 9 : 23) * s, level, max, s, k);
    const float m = 0.3f * std::min(card.cw, card.ch);
    const float cy = slot.y + 0.4f * card.ch;
    if (running) {
      const auto c = view::research_colour(k);
      // Progress in ticks over the length of the step. At a quarter done the arc runs from -pi/2
      // to 0.
      const float p = static_cast<float>(running->research->progress) /
                      static_cast<float>(tech::research_ticks(level));
      ui::draw_arc(card.ui, cx, cy, 1.12f * m, 2.5f * s, -kPi / 2, -kPi / 2 + 2 * kPi * p,
                   {c[0], c[1], c[2], 1.0f});
    } else if (maxed) {
      // Two strokes that meet at the same lower point form a check mark.
      ui::draw_line(card.ui, cx + 0.45f * m, cy + 0.55f * m, cx + 0.7f * m, cy + 0.8f * m,
                    2.5f * s, palette::kSuccess);
      ui::draw_line(card.ui, cx + 0.7f * m, cy + 0.8f * m, cx + 1.15f * m, cy + 0.2f * m,
                    2.5f * s, palette::kSuccess);
    }

    if (!card.hovered(k)) continue;
    // The title names the level being bought, capped at the maximum: level 2 of 3 reads 3, and so
    // does 3 of 3.
    frame::Tooltip tip{
        .title = fmt::format("{} level {}", research_kind::name(k), std::min<int>(level + 1, max)),
        .body = std::string(research_description(k))};
    if (maxed) {
      tip.note = "Complete";
    } else {
      tip.note = fmt::format("{} s", tech::research_ticks(level) / kTicksPerSecond);
      tip.cost = cost;
      // The order matters: a lab working on this very line is also busy, and the first test gives
      // it the more exact message.
      if (running) {
        tip.warning = "Already being researched.";
      } else if (busy) {
        tip.warning = "This lab is busy.";
      } else {
        tip.warning = shortfall_text(cost, card.stock);
      }
    }
    card.ctx.post_tooltip(std::move(tip));
  }
}

void sweep(CardFrame& card, const Entity& sensor) {
  const std::uint32_t r = sensor.ability_cooldown;
  const bool sweeping = card.play.targeting == control::Targeting::Sweep;
  // Only switches the targeting mode. No order is issued from here, and the sweep still needs a
  // place to be picked.
  auto aim = [&card](const frame::PressedKey&) { card.play.targeting = control::Targeting::Sweep; };
  if (icon_button(card.ui, card.input, card.slot(0), Icon::Jump, "Sweep", "V", r == 0, sweeping,
                  std::nullopt, card.stock, card.s)) {
    aim({});
  }
  // The key is bound under the same condition that enables the button, so V does nothing here
  // during a recharge.
  if (r == 0) card.keys.bind(Key::V, aim);
  if (r > 0) card.recharge_bar(0, r, tech::kSensorSweepRecharge);
  if (!card.hovered(0)) return;
  frame::Tooltip tip{
      .title = "Sensor sweep",
      .body = fmt::format("Click anywhere in the system you are viewing to see that area "
                          "for {} s, even inside an enemy Shroud Generator's field. "
                          "Recharges in {} s.",
                          10, tech::kSensorSweepRecharge / kTicksPerSecond)};
  // The added 1 keeps the last second from reading 0: at 20 ticks a second, 19 ticks left give 0 +
  // 1 = 1.
  if (r > 0) tip.warning = fmt::format("Recharging: {} s", r / kTicksPerSecond + 1);
  card.ctx.post_tooltip(std::move(tip));
}

}  // namespace

void draw_platform_face(CardFrame& card, const Entity& platform) {
  const UnitDef& def = card.session.world.def_of(platform);
  // The early return keeps production, research and sweep off a platform that is still being
  // built.
  if (!platform.complete()) {
    under_construction(card, platform, def);
    return;
  }
  cancel_work(card, platform);
  production(card, platform, def);
  if (def.category == UnitCategory::TechLab) research(card, platform);
  if (def.category == UnitCategory::Sensor) sweep(card, platform);
}

}  // namespace qv::hud
