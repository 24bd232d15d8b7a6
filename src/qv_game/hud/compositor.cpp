// The HUD compositor: every layer over the 3D scene, in its fixed order.
#include "qv_game/hud/compositor.h"

#include <algorithm>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/alerts.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/hud/groups_strip.h"
#include "qv_game/hud/minimap.h"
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
void banner(UiBatch& ui, float width, float y, float box_h, float text_y, float size, float pad,
            float s, std::string_view text) {
  const float tw = ui::measure_text(ui, text, size, 0);
  ui::draw_chamfered_panel(ui, width / 2.0f - (pad + tw) / 2.0f, y, pad + tw, box_h, 6.0f * s,
                           palette::kPanelFill, palette::kAccent);
  ui::draw_text_centered(ui, width / 2.0f, text_y, size, palette::kAccent, text, 0);
}

void draw_hints(const Session& session, UiBatch& ui, float width, float top, float s) {
  for (std::size_t i = 0; i < session.hints.size(); ++i) {
    const Hint& h = session.hints[i];
    ui::draw_text_centered(ui, width / 2.0f, top + 10.0f * s + 20.0f * s * static_cast<float>(i),
                           16.0f * s, faded(palette::kAccent, hint_alpha(h.age)), h.text, 0);
  }
}

void draw_net_lines(const NetPlay& net, UiBatch& ui, float width, float top, float s) {
  for (std::size_t i = 0; i < net.chat.size(); ++i) {
    const ChatLine& c = net.chat[i];
    ui::draw_text(ui, 232.0f * s, top + 136.0f * s + 20.0f * s * static_cast<float>(i), 16.0f * s,
                  palette::kInfo, fmt::format("{}: {}", c.speaker, c.text));
  }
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

// Spoken mission lines above the bottom panel, the newest lowest.
void draw_transmissions(const Session& session, const frame::Portraits* portraits, UiBatch& ui,
                        float width, float bottom_top, float s) {
  const auto& lines = session.transmissions;
  const float n = static_cast<float>(lines.size());
  const float fw = std::min(0.42f * width, 760.0f * s);
  const float fx = width / 2.0f - fw / 2.0f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TransmissionLine& line = lines[i];
    const float a = transmission_alpha(line.age);
    const float fy = bottom_top - 60.0f * s - 66.0f * s * n + 66.0f * s * static_cast<float>(i);
    ui::draw_chamfered_panel(ui, fx, fy, fw, 60.0f * s, 7.0f * s, faded(palette::kPanelFill, a),
                             faded(palette::kOutline, a));
    ui::fill_rect(ui, fx + 1.0f, fy + 8.0f * s, 3.0f * s, 44.0f * s, faded(palette::kInfo, a));
    float o = 14.0f * s;
    if (frame::has_face(portraits, line.speaker)) {
      ui::draw_chamfered_panel(ui, fx + 8.0f * s, fy + 4.0f * s, 52.0f * s, 52.0f * s, 4.0f * s,
                               faded(palette::kFrameFill, a), faded(palette::kOutline, a));
      portraits->draw_face(ui, line.speaker, line.text, line.age, fx + 9.0f * s, fy + 5.0f * s,
                           50.0f * s, session.clock, a);
      o = 68.0f * s;
    }
    ui::draw_text(ui, fx + o, fy + 4.0f * s, 13.0f * s, faded(palette::kInfo, a), line.speaker);
    ui::draw_wrapped_text(ui, fx + o, fy + 21.0f * s, fw - o - 10.0f * s, 14.5f * s,
                          faded(palette::kText, a), line.text);
  }
}

}  // namespace

std::string replay_banner_text(float speed) {
  return fmt::format("Replay  -  speed x{}  -  + and - change speed, Esc for the menu", speed);
}

std::optional<std::string> click_mode_banner(control::Targeting targeting) {
  using control::Targeting;
  switch (targeting) {
    case Targeting::AttackMove: return "Attack-move: click a destination. Right-click cancels.";
    case Targeting::Place: return "Build: click to place. Shift places more. Right-click cancels.";
    case Targeting::Salvage:
      return "Salvage: click one of your ships or platforms. Right-click cancels.";
    case Targeting::Power:
      return "Commander power: click the map to aim it. Right-click or Esc cancels.";
    case Targeting::None:
    case Targeting::Sweep: break;
  }
  return std::nullopt;
}

float hint_alpha(float age) {
  return std::clamp(1.0f - std::max(age - 4.0f, 0.0f) * 0.5f, 0.0f, 1.0f);
}

float transmission_alpha(float age) {
  return std::clamp(1.0f - std::max(age - 11.0f, 0.0f) / 3.0f, 0.0f, 1.0f);
}

namespace {

std::vector<const Objective*> shown_objectives(const Session& session) {
  std::vector<const Objective*> rows;
  for (const Objective& o : session.world.mission->objectives) {
    if (!o.hidden) rows.push_back(&o);
  }
  return rows;
}

// The top of the alerts column: under the objectives when there are any.
float alerts_top(const Session& session, const frame::HudLayout& layout, float width) {
  const float s = layout.scale;
  const std::optional<frame::Rect> objectives = objectives_panel(session, layout, width);
  return objectives ? objectives->bottom() + 8.0f * s : layout.top_bar.bottom() + 8.0f * s;
}

}  // namespace

std::optional<frame::Rect> objectives_panel(const Session& session, const frame::HudLayout& layout,
                                            float width) {
  if (!session.world.mission) return std::nullopt;
  const float s = layout.scale;
  const float rows = static_cast<float>(shown_objectives(session).size());
  return frame::Rect{width - 348.0f * s, layout.top_bar.bottom() + 8.0f * s, 340.0f * s,
                     34.0f * s + 24.0f * s * rows};
}

bool over_floating_panel(const Session& session, const frame::HudLayout& layout, float width,
                         float x, float y) {
  if (const auto list = hud::systems_list_panel(session, layout); list && list->contains(x, y)) {
    return true;
  }
  for (const hud::StripTile& t : hud::strip_tiles(session, layout)) {
    if (t.rect.contains(x, y)) return true;
  }
  const float top = alerts_top(session, layout, width);
  for (std::size_t i = 0; i < std::min(session.feed.size(), hud::kAlertCards); ++i) {
    if (hud::alert_card(layout, width, top, i).contains(x, y)) return true;
  }
  if (hud::powers_shown(session)) {
    const std::size_t n = session.world.players[session.local_player].powers.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (hud::power_button(layout, n, i).contains(x, y)) return true;
    }
  }
  return false;
}

std::optional<float> draw_objectives(const Session& session, UiBatch& ui,
                                     const frame::HudLayout& layout, float width) {
  const std::optional<frame::Rect> panel = objectives_panel(session, layout, width);
  if (!panel) return std::nullopt;
  const float s = layout.scale;
  const std::vector<const Objective*> rows = shown_objectives(session);
  const float x = panel->x, y = panel->y, h = panel->h;
  ui::draw_styled_panel(ui, x, y, 340.0f * s, h, 7.0f * s, true);
  ui::draw_text_font(ui, x + 12.0f * s, y + 7.0f * s, 15.0f * s, palette::kText, "Objectives",
                     kFontTitle);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Objective& o = *rows[k];
    const float r = y + 32.0f * s + 24.0f * s * static_cast<float>(k);
    const Rgba status = o.done ? palette::kSuccess : o.failed ? palette::kAlarm : palette::kText;
    ui::draw_chamfered_panel(ui, x + 14.0f * s, r + 3.0f * s, 12.0f * s, 12.0f * s, 2.0f * s,
                             {0.0f, 0.0f, 0.0f, 0.5f}, status);
    if (o.done) {
      ui::draw_vector_icon(ui, Icon::Built, x + 20.0f * s, r + 9.0f * s, 5.0f * s, status);
    } else if (o.failed) {
      ui::draw_vector_icon(ui, Icon::Cancel, x + 20.0f * s, r + 9.0f * s, 4.0f * s, status);
    }
    ui::draw_text(ui, x + 34.0f * s, r, 14.5f * s, status, o.text);
  }
  return y + h;
}

void draw_hud(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
              const frame::HudLayout& layout, float alpha) {
  const float width = ctx.width();
  const float height = ctx.height();
  frame::InputState& input = ctx.input;
  const float s = layout.scale;
  const float top = layout.top_bar.bottom();
  const float bottom_top = layout.bottom_panel.y;

  hud::draw_world_overlays(session, play_ui, ctx, ui, layout, width, height, alpha);
  if (hud::draw_resource_bar(session, play_ui.income, ctx, ui, layout, width)) {
    play_ui.menu_open = true;
    session.pause_for_menu(true);
  }
  hud::draw_systems_list(session, ctx, ui, layout);

  if (session.playback) {
    const std::string text = replay_banner_text(session.speed);
    banner(ui, width, top + 6.0f * s, 30.0f * s, top + 12.0f * s, 16.0f * s, 40.0f * s, s, text);
  }
  // In a replay the hints (the speed steps above all) stand under its banner.
  draw_hints(session, ui, width, session.playback ? top + 34.0f * s : top, s);
  if (session.net) draw_net_lines(*session.net, ui, width, top, s);
  draw_objectives(session, ui, layout, width);
  hud::draw_alerts(session, ctx, ui, layout, width, alerts_top(session, layout, width));
  draw_transmissions(session, ctx.portraits, ui, width, bottom_top, s);
  if (session.paused && !play_ui.menu_open) {
    ui::draw_text_centered(ui, width / 2.0f, top + 60.0f * s, 30.0f * s, palette::kAccent,
                           "Paused", 0);
  }

  const frame::Rect& bp = layout.bottom_panel;
  ui::draw_gradient_v(ui, bp.x, bp.y, bp.w, bp.h, {0.0033f, 0.0052f, 0.008f, 0.75f},
                      {0.0f, 0.0f, 0.0f, 0.95f});
  ui::fill_rect(ui, 0.0f, bottom_top, width, 1.0f, palette::kOutline);
  hud::draw_minimap(session, play_ui, ctx, ui, layout);
  hud::draw_sector_map(session, ctx, ui, layout);
  hud::draw_selection_panel(session, ctx, ui, layout);
  hud::draw_command_card(session, play_ui, ctx, ui, layout);

  hud::draw_commander_powers(session, play_ui, ctx, ui, layout);
  hud::draw_idle_builders(session, ctx, ui, layout);

  if (const auto text = click_mode_banner(play_ui.targeting)) {
    banner(ui, width, bottom_top - 82.0f * s, 26.0f * s, bottom_top - 77.0f * s, 15.0f * s,
           30.0f * s, s, *text);
  }
  frame::show_frame_tooltip(ui, input, layout, {width, height}, ctx.tooltip, play_ui.tooltip,
                            play_ui.clock);
}

}  // namespace qv::hud
