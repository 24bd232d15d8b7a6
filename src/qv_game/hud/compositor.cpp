// The HUD compositor: every layer over the 3D scene, in its fixed order.
#include "qv_game/hud/compositor.h"

#include <algorithm>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/alerts.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/hud/groups_strip.h"
#include "qv_game/hud/minimap.h"
#include "qv_game/hud/mission_panels.h"
#include "qv_game/hud/overlays.h"
#include "qv_game/hud/powers_panel.h"
#include "qv_game/hud/resource_bar.h"
#include "qv_game/hud/sector_map.h"
#include "qv_game/hud/selection_panel.h"
#include "qv_game/hud/systems_list.h"
#include "qv_gfx/ui/icons.h"

namespace qv::hud {
namespace {

using palette::faded;

// A one-line banner centred across the window: a chamfered box `pad` wider than the text.
frame::Rect banner_box(UiBatch& ui, float width, float y, float box_h, float size, float pad,
                       std::string_view text) {
  // The text is measured, so the box follows its length: in a window 1000 wide, a text of 160 with
  // a pad of 40 gives a box 200 wide starting at 400.
  const float tw = ui::measure_text(ui, text, size, 0);
  return {width / 2.0f - (pad + tw) / 2.0f, y, pad + tw, box_h};
}
// `size` must be the size banner_box measured with, or the text no longer fits its box.
void draw_banner(UiBatch& ui, const frame::Rect& box, float text_y, float size, float s,
                 std::string_view text) {
  ui::draw_chamfered_panel(ui, box.x, box.y, box.w, box.h, 6.0f * s, palette::kPanelFill,
                           palette::kAccent);
  ui::draw_text_centered(ui, box.x + box.w / 2.0f, text_y, size, palette::kAccent, text, 0);
}

void draw_hints(const Session& session, UiBatch& ui, float width, float top, float s) {
  // Each hint takes a 20-unit row in list order, and its age alone sets how far it has faded.
  for (std::size_t i = 0; i < session.hints.size(); ++i) {
    const Hint& h = session.hints[i];
    ui::draw_text_centered(ui, width / 2.0f, top + 10.0f * s + 20.0f * s * static_cast<float>(i),
                           16.0f * s, faded(palette::kAccent, hint_alpha(h.age)), h.text, 0);
  }
}

// The three status lines have fixed rows at 60, 90 and 120 below the top bar, so they can all show
// at once without moving each other. Chat starts at 136 and grows downwards.
void draw_net_lines(const NetPlay& net, UiBatch& ui, float width, float top, float s) {
  for (std::size_t i = 0; i < net.chat.size(); ++i) {
    const ChatLine& c = net.chat[i];
    ui::draw_text(ui, 232.0f * s, top + 136.0f * s + 20.0f * s * static_cast<float>(i), 16.0f * s,
                  palette::kInfo, fmt::format("{}: {}", c.speaker, c.text));
  }
  // Stalls of 0.6 or less show nothing, so brief waits do not flash the message.
  if (net.stall > 0.6f) {
    ui::draw_text_centered(ui, width / 2.0f, top + 60.0f * s, 22.0f * s, palette::kWarning,
                           "Waiting for the relay...", 0);
  }
  if (net.link_error) {
    ui::draw_text_centered(ui, width / 2.0f, top + 90.0f * s, 20.0f * s, palette::kAlarm,
                           fmt::format("Disconnected: {}", *net.link_error), 0);
  }
  if (net.desync) {
    ui::draw_text_centered(ui, width / 2.0f, top + 120.0f * s, 18.0f * s, palette::kAlarm,
                           "Desync: the game states differ. Save a report and restart.", 0);
  }
}

}  // namespace

std::string replay_banner_text(float speed) {
  return fmt::format("Replay  -  speed x{}  -  + and - change speed, Esc for the menu", speed);
}

// Both the banner's box and its text come from here, so a mode that returns none has neither a
// banner nor an area that counts as a panel.
std::optional<std::string> click_mode_banner(control::Targeting targeting) {
  using control::Targeting;
  switch (targeting) {
    case Targeting::AttackMove: return "Attack-move: click a destination. Right-click cancels.";
    case Targeting::Place: return "Build: click to place. Shift places more. Right-click cancels.";
    case Targeting::Salvage:
      return "Salvage: click one of your ships or platforms. Right-click cancels.";
    case Targeting::Power:
      return "Commander power: click the map to aim it. Right-click or Esc cancels.";
    // Sweep shares the empty result with None, so aiming a sweep shows no banner.
    case Targeting::None:
    case Targeting::Sweep: break;
  }
  return std::nullopt;
}

// Full strength up to age 4, then down by half per unit of age: 0.5 at age 5 and gone from age 6.
// The clamp keeps older hints at zero.
float hint_alpha(float age) {
  return std::clamp(1.0f - std::max(age - 4.0f, 0.0f) * 0.5f, 0.0f, 1.0f);
}

namespace {

// The top of the alerts column: under the objectives when there are any.
float alerts_top(const Session& session, UiBatch& ui, const frame::HudLayout& layout, float width) {
  const float s = layout.scale;
  // Asks for the objectives box anew, so the alerts move as that panel grows, shrinks or
  // disappears.
  const std::optional<frame::Rect> objectives = objectives_panel(session, ui, layout, width);
  return objectives ? objectives->bottom() + 8.0f * s : layout.top_bar.bottom() + 8.0f * s;
}

std::optional<frame::Rect> replay_banner_box(const Session& session, UiBatch& ui,
                                             const frame::HudLayout& layout, float width) {
  if (!session.playback) return std::nullopt;
  const float s = layout.scale;
  // This box starts 6 units under the top bar and draw_hud writes the text at 12; move one and the
  // other must follow.
  return banner_box(ui, width, layout.top_bar.bottom() + 6.0f * s, 30.0f * s, 16.0f * s,
                    40.0f * s, replay_banner_text(session.speed));
}

std::optional<frame::Rect> click_mode_banner_box(control::Targeting targeting, UiBatch& ui,
                                                 const frame::HudLayout& layout, float width) {
  // No text means no box, which is what lets draw_hud dereference the banner text once it has a
  // box.
  const std::optional<std::string> text = click_mode_banner(targeting);
  if (!text) return std::nullopt;
  const float s = layout.scale;
  return banner_box(ui, width, layout.bottom_panel.y - 82.0f * s, 26.0f * s, 15.0f * s, 30.0f * s,
                    *text);
}

}  // namespace

// Collects the boxes of panels that float outside the top bar and bottom panel, using the same
// geometry helpers as the drawing code. A new floating panel must be added both here and in
// draw_hud, or over_floating_panel will not notice it.
std::vector<frame::Rect> floating_panels(const Session& session, const control::PlayUi& play_ui,
                                         const frame::Context& ctx, UiBatch& ui,
                                         const frame::HudLayout& layout) {
  const float width = ctx.width();
  std::vector<frame::Rect> boxes;
  auto add = [&boxes](const std::optional<frame::Rect>& r) {
    if (r) boxes.push_back(*r);
  };
  add(hud::systems_list_panel(session, layout));
  add(replay_banner_box(session, ui, layout, width));
  add(objectives_panel(session, ui, layout, width));
  const float top = alerts_top(session, ui, layout, width);
  // Feed entries beyond kAlertCards get no box.
  for (std::size_t i = 0; i < std::min(session.feed.size(), hud::kAlertCards); ++i) {
    boxes.push_back(hud::alert_card(layout, width, top, i));
  }
  for (const frame::Rect& r : transmission_panels(session, ctx.portraits, ui, layout, width)) {
    boxes.push_back(r);
  }
  if (hud::powers_shown(session)) {
    const std::size_t n = session.world.players[session.local_player].powers.size();
    // The count is passed along with the index because the button's place depends on both.
    for (std::size_t i = 0; i < n; ++i) boxes.push_back(hud::power_button(layout, n, i));
  }
  for (const hud::StripTile& t : hud::strip_tiles(session, layout)) boxes.push_back(t.rect);
  add(click_mode_banner_box(play_ui.targeting, ui, layout, width));
  return boxes;
}

bool over_floating_panel(const Session& session, const control::PlayUi& play_ui,
                         const frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                         float x, float y) {
  // The boxes are rebuilt for each call, so the answer follows the state at that moment, not the
  // last drawn frame.
  const std::vector<frame::Rect> boxes = floating_panels(session, play_ui, ctx, ui, layout);
  return std::any_of(boxes.begin(), boxes.end(),
                     [x, y](const frame::Rect& r) { return r.contains(x, y); });
}

void draw_hud(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
              const frame::HudLayout& layout, float alpha) {
  const float width = ctx.width();
  const float height = ctx.height();
  frame::InputState& input = ctx.input;
  const float s = layout.scale;
  const float top = layout.top_bar.bottom();
  const float bottom_top = layout.bottom_panel.y;

  // Later layers cover earlier ones, so the order of calls in this function is the stacking order.
  // The overlays tied to the world go first, beneath every panel.
  hud::draw_world_overlays(session, play_ui, ctx, ui, layout, width, height, alpha);
  // A true result opens the menu and pauses the match. It is handled before the Paused text below,
  // which stays hidden while the menu is open.
  if (hud::draw_resource_bar(session, play_ui.income, ctx, ui, layout, width)) {
    play_ui.menu_open = true;
    session.pause_for_menu(true);
  }
  hud::draw_systems_list(session, ctx, ui, layout);

  if (const auto box = replay_banner_box(session, ui, layout, width)) {
    draw_banner(ui, *box, top + 12.0f * s, 16.0f * s, s, replay_banner_text(session.speed));
  }
  // In a replay the hints (the speed steps above all) stand under its banner.
  draw_hints(session, ui, width, session.playback ? top + 34.0f * s : top, s);
  // `net` is null outside network play, so the test is what makes the dereference valid.
  if (session.net) draw_net_lines(*session.net, ui, width, top, s);
  draw_objectives(session, ui, layout, width);
  hud::draw_alerts(session, ctx, ui, layout, width, alerts_top(session, ui, layout, width));
  draw_transmissions(session, ctx.portraits, ui, layout, width);
  if (session.paused && !play_ui.menu_open) {
    ui::draw_text_centered(ui, width / 2.0f, top + 60.0f * s, 30.0f * s, palette::kAccent,
                           "Paused", 0);
  }

  const frame::Rect& bp = layout.bottom_panel;
  // The backdrop has to precede the minimap, sector map, selection panel and command card, which
  // are all painted on top of it.
  ui::draw_gradient_v(ui, bp.x, bp.y, bp.w, bp.h, {0.0033f, 0.0052f, 0.008f, 0.75f},
                      {0.0f, 0.0f, 0.0f, 0.95f});
  ui::fill_rect(ui, 0.0f, bottom_top, width, 1.0f, palette::kOutline);
  hud::draw_minimap(session, play_ui, ctx, ui, layout);
  hud::draw_sector_map(session, ctx, ui, layout);
  hud::draw_selection_panel(session, ctx, ui, layout);
  hud::draw_command_card(session, play_ui, ctx, ui, layout);

  hud::draw_commander_powers(session, play_ui, ctx, ui, layout);
  hud::draw_idle_builders(session, ctx, ui, layout);

  // Read after the command card and powers have run, so a mode started by a click or key this
  // frame shows its banner at once.
  if (const auto box = click_mode_banner_box(play_ui.targeting, ui, layout, width)) {
    draw_banner(ui, *box, bottom_top - 77.0f * s, 15.0f * s, s,
                *click_mode_banner(play_ui.targeting));
  }
  // Comes last so the tooltip lies over everything, and because the panels above post it into
  // ctx.tooltip while they draw; shown earlier, it would miss theirs.
  frame::show_frame_tooltip(ui, input, layout, {width, height}, ctx.tooltip, play_ui.tooltip,
                            play_ui.clock);
}

}  // namespace qv::hud
