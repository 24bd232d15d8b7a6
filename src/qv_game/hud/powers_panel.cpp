// The commander powers panel.
#include "qv_game/hud/powers_panel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/frame/fit_text.h"
#include "qv_game/hud/icon_button.h"
#include "qv_game/hud/key_bindings.h"
#include "qv_sim/powers.h"

namespace qv::hud {
namespace {

// Draws the row of power buttons and activates a power on a click or its function key.
// draw_commander_powers copies the player's slots, places each with power_button, and derives its
// state from the slot's ready tick and the world tick. A click acts inside the loop, while key
// actions are collected there and run after it. Aimed powers only change the targeting state in
// play_ui; the others issue an order at once for the units owned_by_player keeps from the
// selection.
constexpr std::uint8_t kPowerSound = 7;

// Whether the power of slot i is the one being aimed.
bool aiming_slot(const control::PlayUi& play_ui, std::size_t i) {
  // power_slot counts only while the mode is Power, so both fields have to be tested together.
  return play_ui.targeting == control::Targeting::Power && play_ui.power_slot == i;
}

// aimed decides what activation does: true switches targeting, false issues the order at once.
struct PowerLook {
  const char* name;
  Icon icon;
  bool aimed;
};

PowerLook look_of(std::uint8_t kind) {
  // A kind not listed here falls out of the switch and gets the Orbital Strike look, aimed
  // included.
  switch (static_cast<PowerKind>(kind)) {
    case PowerKind::EmpPulse: return {"EMP Pulse", Icon::Ability, true};
    case PowerKind::EmergencyWarp: return {"Emergency Warp", Icon::Jump, false};
    case PowerKind::Reinforcements: return {"Reinforcements", Icon::Admiral, false};
    case PowerKind::OrbitalStrike: break;
  }
  return {"Orbital Strike", Icon::Attack, true};
}

frame::Key key_of(std::size_t slot) {
  constexpr frame::Key keys[] = {frame::Key::F5, frame::Key::F6, frame::Key::F7, frame::Key::F8};
  // Must keep the same order and the same limit as power_key_text, or a badge would name the wrong
  // key. Slot 5 is limited to index 3, F8.
  return keys[std::min<std::size_t>(slot, 3)];
}

}  // namespace

std::vector<EntityId> owned_by_player(const std::vector<EntityId>& ids, const World& world,
                                      std::uint8_t player) {
  std::vector<EntityId> out;
  for (const EntityId id : ids) {
    // The lookup can come back empty, and an entity that is found may still be dead, so both are
    // tested before the owner.
    const Entity* e = world.entity(id);
    if (e && e->alive && e->owner == player) out.push_back(id);
  }
  return out;
}

std::string_view power_key_text(std::size_t slot) {
  constexpr std::string_view texts[] = {"F5", "F6", "F7", "F8"};
  // The views refer to string literals, so they stay valid after the local array is gone.
  return texts[std::min<std::size_t>(slot, 3)];
}

frame::Rect power_button(const frame::HudLayout& layout, std::size_t n, std::size_t i) {
  const float s = layout.scale;
  const frame::Rect card = layout.command;
  const float b = 66 * s;
  // n buttons have n - 1 gaps, hence the one gap taken off. Two buttons at scale 1 need 2 * 74 - 8
  // = 140.
  const float x0 = card.x + card.w - (static_cast<float>(n) * (b + 8 * s) - 8 * s);
  return {x0 + static_cast<float>(i) * (b + 8 * s), card.y - b - 34 * s, b, b};
}

bool powers_shown(const Session& session) {
  // The index test has to come before the player lookup; draw_commander_powers relies on this
  // check for its own lookup.
  return session.outcome == kOutcomeRunning && session.local_player < session.world.players.size() &&
         !session.world.players[session.local_player].powers.empty();
}

void draw_commander_powers(Session& session, control::PlayUi& play_ui, frame::Context& ctx,
                           UiBatch& ui, const frame::HudLayout& layout) {
  frame::InputState& input = ctx.input;
  if (!powers_shown(session)) return;
  // A copy: issuing below may not touch the world, but the list is small and this keeps the
  // loop independent of anything the session does with the player record.
  const std::vector<PowerSlot> powers = session.world.players[session.local_player].powers;

  const float s = layout.scale;
  const frame::Rect first = power_button(layout, powers.size(), 0);
  const float x0 = first.x, y0 = first.y, b = first.w;
  const std::uint64_t now = session.world.tick;

  KeyBindings keys;
  for (std::size_t i = 0; i < powers.size(); ++i) {
    const PowerSlot& p = powers[i];
    const PowerLook look = look_of(p.kind);
    const float x = power_button(layout, powers.size(), i).x;
    // The ticks are unsigned, so subtracting without the test would wrap to a huge number once the
    // power is ready.
    const std::uint64_t remaining = p.ready > now ? p.ready - now : 0;
    const bool ready = p.ready <= now;
    const bool active = aiming_slot(play_ui, i);
    const std::string_view key = power_key_text(i);
    const std::uint32_t cooldown = powers::cooldown_secs(p.kind, p.level);

    const bool clicked = icon_button(ui, input, {x, y0, b, b}, look.icon, "", key, ready, active,
                                     std::nullopt, {}, s);
    Rgba name_colour = palette::kText;
    if (ready) {
      // The sine makes the outline pulse between opacities 0.1 and 0.6.
      ui::draw_rect_outline(ui, x - 1, y0 - 1, b + 2, b + 2, 1.5f * s,
                            palette::faded(palette::kAccent,
                                           0.35f + 0.25f * std::sin(3 * session.clock)));
    } else {
      // At least one tick, so a cooldown of 0 does not divide by zero.
      const double whole = std::max<double>(static_cast<double>(cooldown) * kTicksPerSecond, 1.0);
      const float f = static_cast<float>(std::min(static_cast<double>(remaining) / whole, 1.0));
      // The veil is anchored at the bottom and shrinks downwards: at f = 0.5 it covers the lower
      // half.
      ui::fill_rect(ui, x + 2, y0 + 2 + (1 - f) * (b - 4), b - 4, f * (b - 4), {0, 0, 0, 0.62f});
      // Rounds up, so 21 ticks left at 20 a second show 2 and the count does not reach 0 before
      // the power is ready.
      ui::draw_text_centered(ui, x + 0.5f * b, y0 + 0.5f * b - 9 * s, 18 * s, palette::kText,
                             fmt::format("{}", (remaining + kTicksPerSecond - 1) / kTicksPerSecond), 0);
      name_colour = palette::kDim;
    }
    // The button shows only the first word, and a name without a space stays whole; the tooltip
    // has the full name.
    const std::string_view name = look.name;
    // "Reinforcements" is wider than a button at 12 s: it shrinks to the button's width.
    const std::string_view word = name.substr(0, name.find(' '));
    ui::draw_text_centered(ui, x + 0.5f * b, y0 + b - 17 * s,
                           frame::fitted_size(ui, word, 12 * s, b - 6 * s), name_colour, word, 0);

    if (input.mouse_in(x, y0, b, b)) {
      input.over_ui = true;
      frame::Tooltip tip{.title = fmt::format("{} ({})", name, key),
                         .body = fmt::format("{}\nRecharges in {} s after use.",
                                             powers::describe(p.kind, p.level), cooldown)};
      if (!ready) tip.warning = "Recharging";
      ctx.post_tooltip(std::move(tip));
    }

    // The slot, its readiness and its look are captured by value because a key press runs this
    // after the loop has moved on.
    auto activate = [&session, &play_ui, i, ready, look](const frame::PressedKey&) {
      if (!ready) {
        session.hint(fmt::format("{} is recharging", look.name));
      } else if (look.aimed) {
        // Each press toggles the aim: a quick double tap within one frame enters and leaves it.
        const bool aiming = aiming_slot(play_ui, i);
        // Whether this slot was being aimed is read before the slot is overwritten. Read
        // afterwards, switching from another aimed power would look like a second press and end
        // the aiming.
        play_ui.power_slot = static_cast<std::uint8_t>(i);
        play_ui.targeting = aiming ? control::Targeting::None : control::Targeting::Power;
      } else {
        // The selection may hold dead units or units of other players, so it is filtered first.
        session.issue(cmd::Power{static_cast<std::uint8_t>(i), session.viewed_system, {}, {}},
                      owned_by_player(session.selection, session.world, session.local_player));
        session.play_sound(SoundRequest{kPowerSound, 0.6f});
      }
    };
    if (clicked) activate({});
    keys.bind(key_of(i), activate);
  }
  // Every press in the order typed: F6 then F5 in one frame ends aiming the F5 power.
  keys.run(input, false);

  // Over a row narrower than itself the heading ends at the card's right edge, not past the
  // window's.
  constexpr std::string_view kHeading = "Commander powers";
  // Takes whichever start is further left: the row's own, or the one that leaves room for the
  // measured heading.
  const float heading_x =
      std::min(x0, layout.command.right() - 4 * s - ui::measure_text(ui, kHeading, 13 * s, 0));
  ui::draw_text(ui, heading_x, y0 - 18 * s, 13 * s, palette::faded(palette::kAccent, 0.85f),
                kHeading);
}

}  // namespace qv::hud
