// Hover and click steps of the match screen, placement clicks and orders to a map point.
#include "qv_game/control/mouse.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qv_game/control/intent.h"
#include "qv_game/control/picking.h"
#include "qv_game/control/placement.h"
#include "qv_game/session/camera.h"

namespace qv::control {
namespace {

constexpr std::uint8_t kPowerSound = 7;
constexpr float kPowerVolume = 0.6f;

bool contains(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The markers of placements and attack-moves stay a little longer than those of plain orders.
void marker(Session& s, glm::vec3 at, glm::vec3 colour) {
  intent::add_click_marker(s, at, colour, 0.6f);
}

bool some_own_unit_selected(const Session& s) { return !intent::own_selection(s).empty(); }

// Intents a left click carries out in left-click-orders mode (the rest select).
bool left_click_order(const Session& s, const intent::Intent& i, bool ctrl) {
  // These numbers are the values `intent::code` returns and must stay in step with it. Code 10 has
  // to be Escort, because `std::get` throws when the variant holds another kind.
  switch (intent::code(i)) {
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 13:
      return true;
    case 10: {
      // Ctrl+click on another player's ship escorts it; on an own unit it selects by type.
      if (!ctrl) return false;
      // A target that no longer exists gives null, which counts as no order, so the click goes on
      // to selection.
      const Entity* e = s.world.entity(std::get<intent::kind::Escort>(i).target);
      return e && e->owner != s.local_player;
    }
    default:
      return false;
  }
}

// Relies on the ghost that `hover_step` computed earlier in the same frame, and is called once
// that ghost is placeable. When no builder can be chosen, nothing is issued, yet the mode still
// ends unless Shift is held.
void place_platform(Session& s, PlayUi& ui, const frame::InputState& in) {
  const PlacementGhost& g = ui.ghost;
  OrbitSlotFind slot;
  // The slot search runs for orbit ghosts; for other sites `slot` keeps its defaults, and the
  // Build command carries those.
  if (g.orbit) slot = find_orbit_slot(s, g.x, g.y, s.defs->slot_width(g.def));
  const Vec2 site{g.x, g.y};
  if (const auto builder = choose_builder(s, s.selection, site, in.shift)) {
    const UnitDef& d = s.defs->unit(g.def);
    const Player& me = s.world.players[s.local_player];
    auto short_of = [](Fixed stock, std::uint64_t cost) {
      // The cost is a whole number while the stock is a fixed-point raw value, so the cost is
      // scaled by `kOne` before comparing. A stock of 99.5 is short of a cost of 100, a stock of
      // exactly 100 is not. The 128-bit product keeps a large cost from overflowing.
      return static_cast<I128>(cost) * Fixed::kOne > static_cast<I128>(stock.raw);
    };
    // A shortfall shows the hint without returning: the Build command and its marker still follow.
    if (short_of(me.ore, d.ore_cost) || short_of(me.gas, d.gas_cost) ||
        short_of(me.crew, d.crew_cost)) {
      s.hint("Not enough resources");  // the simulation has the last word
    }
    s.issue(cmd::Build{slot.found, slot.body, slot.slot, in.shift, g.def, s.viewed_system, g.x, g.y},
            {*builder});
    marker(s, session::render_point(g.x, g.y, 0.0f), {0.4f, 1.0f, 0.5f});
  }
  if (!in.shift) ui.targeting = Targeting::None;
}

// A left press while a targeting mode is on.
void targeting_click(Session& s, PlayUi& ui, const frame::InputState& in,
                     std::optional<glm::vec2> ground) {
  // The modes end differently. Attack-move, placement and salvage stay on while Shift is held; a
  // sweep ends after one click, even one that misses the ground; a power stays on until a click
  // meets the ground.
  switch (ui.targeting) {
    case Targeting::AttackMove:
      if (ground) {
        const Vec2 p = intent::ground_to_sim(*ground);
        s.issue(cmd::Move{true, in.shift, s.viewed_system, p.x, p.y}, s.selection);
        marker(s, {ground->x, 0.0f, ground->y}, {1.0f, 0.4f, 0.3f});
      }
      if (!in.shift) ui.targeting = Targeting::None;
      break;
    case Targeting::Place:
      // A click on a blocked site keeps the mode on so that the player can try elsewhere. With
      // `kNoGhost`, neither test holds and the click does nothing.
      if (ui.ghost.validity == kGhostBlocked) s.hint("Can't build there");
      if (ui.ghost.validity == kGhostPlaceable) place_platform(s, ui, in);
      break;
    case Targeting::Sweep:
      if (ground) {
        const Vec2 p = intent::ground_to_sim(*ground);
        s.issue(cmd::SensorSweep{s.viewed_system, p.x, p.y}, selected_sensors(s));
      }
      ui.targeting = Targeting::None;
      break;
    case Targeting::Salvage: {
      const intent::Intent i = intent::classify_target(s, ui.targeting, ui.hover, ground);
      if (std::holds_alternative<intent::kind::Salvage>(i)) {
        // Shift keeps the mode open for another wreck here; it does not queue, hence the fixed
        // false.
        intent::issue_context_orders(s, i, ground, false);
      }
      if (!in.shift) ui.targeting = Targeting::None;
      break;
    }
    case Targeting::Power:
      if (ground) {
        const Vec2 p = intent::ground_to_sim(*ground);
        // The unit list is empty because a power is fired by the player, whatever is selected.
        s.issue(cmd::Power{ui.power_slot, s.viewed_system, p.x, p.y}, {});
        s.play_sound(SoundRequest{kPowerSound, kPowerVolume});
        ui.targeting = Targeting::None;
        // `hover_step` has already set the aim for this frame and would not clear it until the
        // next one, so it is cleared here.
        s.stop_aiming_power();
      }
      break;
    case Targeting::None:
      break;
  }
}

// A left click (no drag) in the world that did not give an order.
void select_click(Session& s, PlayUi& ui, const frame::InputState& in, const MouseFrame& f) {
  if (!ui.hover) {
    if (!in.shift) s.clear_selection();
    return;
  }
  const EntityId hit = *ui.hover;
  const Entity* e = s.world.entity(hit);
  // Another player's unit, or one that is gone, falls through to the plain selection below even
  // with Ctrl or a double click.
  if (e && e->owner == s.local_player && (in.double_click || in.ctrl)) {
    const float top = f.layout.top_bar.h;
    // The strip is the world visible between the bars: with a top bar 40 high and the bottom panel
    // starting at 900, it begins at 40 and is 860 high. Units behind the bars are thus left out.
    const frame::Rect strip{0.0f, top, f.width, f.layout.bottom_panel.y - top};
    std::vector<EntityId> ids =
        control::select_type_on_screen(s, f.alpha, e->def, strip, f.width, f.height);
    if (in.shift) {
      ids.push_back(hit);
      s.add_to_selection(ids);
    } else {
      // The clicked unit must end up selected even if the on-screen search missed it; the check
      // avoids listing it twice.
      if (!contains(ids, hit)) ids.insert(ids.begin(), hit);
      s.select(std::move(ids));
    }
    return;
  }
  if (in.shift) {
    s.toggle_selected(hit);
    return;
  }
  s.select({hit});
  s.selection_bark(hit, ui.last_click);
}

}  // namespace

void end_mode_without_selection(const Session& s, PlayUi& ui) {
  if (!orders_selection(ui.targeting)) return;
  const auto lives = [&s](EntityId id) { return s.world.entity(id) != nullptr; };
  // `none_of` is true for an empty list, so an empty selection ends the mode just as a dead one
  // does.
  if (std::none_of(s.selection.begin(), s.selection.end(), lives)) ui.targeting = Targeting::None;
}

bool over_hud(const MouseFrame& f, const frame::InputState& in) {
  if (f.over_panel) return true;
  const float x = in.mouse[0], y = in.mouse[1];
  if (x < 0.0f || x >= f.width) return false;
  // Both ranges include their upper edge and exclude their lower one: with a top bar 40 high, y =
  // 39 is HUD and y = 40 is world.
  return (y >= 0.0f && y < f.layout.top_bar.h) ||
         (y >= f.layout.bottom_panel.y && y < f.height);
}

std::optional<glm::vec2> ground_under(const Session& s, float x, float y, const MouseFrame& f) {
  if (s.viewed_system >= s.cameras.size()) return std::nullopt;
  return session::screen_to_ground(s.cameras[s.viewed_system], x, y, f.width, f.height);
}

std::optional<glm::vec2> hover_step(Session& s, PlayUi& ui, const frame::InputState& in,
                                    const MouseFrame& f) {
  ui.hover = over_hud(f, in) ? std::nullopt
                             : control::hover_pick(s, f.alpha, in.mouse[0], in.mouse[1], f.width,
                                                f.height);
  // The ground point is computed over the HUD too, so the ghost and the power aim keep following
  // the mouse there; `click_step` returns before using it in that case.
  const std::optional<glm::vec2> ground = ground_under(s, in.mouse[0], in.mouse[1], f);
  // Cleared every frame, so that a ghost from an earlier frame can't be built once the mouse
  // leaves the ground or the mode changes.
  ui.ghost.validity = kNoGhost;
  if (ui.targeting == Targeting::Place && ground) {
    ui.ghost = place_ghost(s, ui.pending_platform, intent::ground_to_sim(*ground));
  }
  if (ui.targeting == Targeting::Power && ground) {
    s.aim_power(ui.power_slot, intent::ground_to_sim(*ground));
  } else {
    // This also drops the aim when the mode was ended elsewhere or the ray misses the ground.
    s.stop_aiming_power();
  }
  return ground;
}

bool click_step(Session& s, PlayUi& ui, frame::InputState& in, const MouseFrame& f,
                std::optional<glm::vec2> ground) {
  // While a mode is on, a right click anywhere is the mode's and does nothing else, as every
  // banner says ("Right-click cancels"): the panels drawn after this step never see its press
  // (the minimap and the sector map would send the selection), and its release ends the mode,
  // over the HUD as over the world, unless the press began a drag of the camera.
  if (ui.targeting != Targeting::None) in.buttons_pressed[frame::kRight] = false;
  if (over_hud(f, in)) {
    ui.cursor_hint.reset();
    // A box drag released over the HUD is abandoned: without its anchor, no later release can
    // complete it.
    if (in.buttons_released[frame::kLeft]) in.drag_start.reset();
    if (ui.targeting != Targeting::None && in.buttons_released[frame::kRight]) {
      // The pan state is read before it is reset, since it tells a release that ends a camera drag
      // from a click that cancels the mode.
      const bool panned = ui.pan_state == kPanDragging;
      ui.pan_state = kPanNone;
      if (!panned) ui.targeting = Targeting::None;
    }
    return false;
  }
  // Computed before the clicks are handled, so the hint shows the mode and selection as they stood
  // when the step began.
  ui.cursor_hint =
      intent::order_availability(s, intent::classify_target(s, ui.targeting, ui.hover, ground));

  // Set when a targeting mode used up this frame's left press, so that a release arriving in the
  // same frame isn't also taken as a selection or an order.
  bool mode_click = false;
  if (in.buttons_pressed[frame::kLeft]) {
    if (ui.targeting == Targeting::None) {
      // The press just sets the anchor; whether it was a click or a box is decided on release.
      in.drag_start = in.mouse;
    } else {
      targeting_click(s, ui, in, ground);
      mode_click = true;
    }
  }

  // A press spent on a targeting mode leaves no anchor, so its release in a later frame does
  // nothing, even though the mode may have ended by then.
  if (!mode_click && in.buttons_released[frame::kLeft] && in.drag_start) {
    const std::array<float, 2> start = *in.drag_start;
    in.drag_start.reset();
    // The straight-line distance counts: 4 pixels across and 4 down is about 5.7, a click; 5 and 5
    // is about 7.1, a box.
    if (std::hypot(in.mouse[0] - start[0], in.mouse[1] - start[1]) > kClickSlop) {
      std::vector<EntityId> ids = box_select(s, f.alpha, start, in.mouse, f.width, f.height);
      if (in.shift) {
        s.add_to_selection(ids);
      } else {
        s.select(std::move(ids));
      }
    } else {
      bool ordered = false;
      // With none of the player's own units selected there is nobody to order, so every click
      // selects.
      if (ui.left_click_orders && some_own_unit_selected(s)) {
        const intent::Intent i = intent::classify_target(s, ui.targeting, ui.hover, ground);
        if (left_click_order(s, i, in.ctrl)) {
          intent::issue_context_orders(s, i, ground, in.shift);
          ordered = true;
        }
      }
      if (!ordered) select_click(s, ui, in, f);
    }
  }

  if (!mode_click && in.buttons_released[frame::kRight]) {
    const std::uint8_t old = ui.pan_state;
    ui.pan_state = kPanNone;
    // The release that ends a camera drag gives no order and leaves both mode and selection alone.
    if (old != kPanDragging) {
      if (ui.targeting != Targeting::None) {
        ui.targeting = Targeting::None;  // a right click cancels a mode
      } else if (ui.left_click_orders) {
        s.clear_selection();
      } else {
        const intent::Intent i = intent::classify_target(s, ui.targeting, ui.hover, ground);
        intent::issue_context_orders(s, i, ground, in.shift);
      }
    }
  }

  return ui.targeting == Targeting::None && ui.pan_state != kPanDragging && !in.drag_start;
}

void order_selection_to(Session& s, std::uint16_t system, Fixed x, Fixed y, bool attack_move,
                        bool queue) {
  std::vector<EntityId> own = intent::own_selection(s);
  if (own.empty()) return;
  const std::string name =
      system < s.world.map.systems.size() ? s.world.map.systems[system].name : std::string{};
  const bool any_mover = std::any_of(own.begin(), own.end(), [&](EntityId id) {
    // The lookup is dereferenced directly, so `own_selection` must return ids of existing
    // entities.
    const UnitDef& d = s.world.def_of(*s.world.entity(id));
    return !d.is_platform() || d.mobile;
  });
  if (any_mover) {
    // One mover is enough for a Move, which then goes to the whole group, fixed platforms
    // included. A rally point has no queue flag, so `queue` matters in this branch alone.
    s.issue(cmd::Move{attack_move, queue, system, x, y}, std::move(own));
    if (system != s.viewed_system) s.hint(fmt::format("Fleet ordered to {}", name));
  } else {
    s.issue(cmd::SetRally{system, x, y}, std::move(own));
    s.hint(fmt::format("Rally point set in {}", name));
  }
}

}  // namespace qv::control
