// The resource bar.
#include "qv_game/hud/resource_bar.h"

#include <algorithm>

#include <fmt/format.h>

#include "qv_game/frame/tooltip.h"
#include "qv_gfx/ui/icons.h"
#include "qv_math/convert.h"
#include "qv_game/frame/counted.h"

namespace qv::hud {
namespace {

// Claims the mouse and posts the tooltip when the mouse lies in [x0, x1) by [y0, y1).
bool hover_region(frame::Context& ctx, float x0, float x1, float y0, float y1,
                  const frame::Tooltip& tooltip) {
  frame::InputState& input = ctx.input;
  // mouse_in takes a corner and a size while callers here pass edges, so the far edges become
  // differences: edges 4 * s and 254 * s make a region 250 * s wide.
  if (!input.mouse_in(x0, y0, x1 - x0, y1 - y0)) return false;
  input.over_ui = true;
  ctx.post_tooltip(tooltip);
  return true;
}

// Previous or Next: a square arrow button.
bool arrow_button(UiBatch& ui, const frame::InputState& input, float x, float y, float b, float s,
                  Icon icon) {
  // Only draws the button and reports the hover. draw_system_picker claims the mouse, posts the
  // tooltip and handles the click, because the last two depend on there being another system to
  // step to.
  const bool hovered = input.mouse_in(x, y, b, b);
  ui::draw_chamfered_panel(ui, x, y, b, b, 3 * s,
                           hovered ? palette::kHoveredFill : palette::kPanelFill,
                           palette::kOutline);
  ui::draw_vector_icon(ui, icon, x + b / 2, y + b / 2, 0.28f * b,
                       hovered ? palette::kAccent : palette::kText);
  return hovered;
}

// Player colours are stored as three floats without alpha; full alpha is added so they can be used
// as an Rgba.
Rgba opaque(const std::array<float, 3>& c) { return {c[0], c[1], c[2], 1.0f}; }

}  // namespace

std::string clock_text(std::uint64_t tick) {
  // Integer division drops the partial second, and the padding is a minimum width, so nothing is
  // cut off. At 20 ticks a second, tick 1999 gives t = 99 and "01:39", and tick 120000 gives t =
  // 6000 and "100:00".
  const std::uint64_t t = tick / kTicksPerSecond;
  return fmt::format("{:02}:{:02}", t / 60, t % 60);
}

namespace {

// The top bar being drawn, shared by its steps.
struct Bar {
  // The references tie a Bar to the draw_resource_bar call that builds it, so it must not be kept.
  // The steps take it as const but can still change the session and the context through these
  // references, which is how arrow clicks and tooltips take effect.
  Session& session;
  frame::Context& ctx;
  UiBatch& ui;
  const Player& player;
  float s = 1.0f;   // HUD scale
  float T = 0.0f;   // the bar's height
  float m = 0.0f;   // its middle line
  float sw = 0.0f;  // the screen's width
};

// The faction's emblem and name.
void draw_faction(const Bar& bar, const FactionDef* faction, const Rgba& player_colour) {
  const float s = bar.s, T = bar.T, m = bar.m;
  UiBatch& ui = bar.ui;
  // The emblem is a square with a margin of 5 * s above and below, so its centre lies at 5 * s + e
  // / 2 = T / 2, the same height as m, where the star is drawn.
  const float e = T - 10 * s;
  ui::draw_chamfered_panel(ui, 8 * s, 5 * s, e, e, 4 * s, palette::kHoveredFill,
                           palette::kOutline);
  ui::draw_vector_icon(ui, Icon::Star, 8 * s + e / 2, m, 0.34f * e, player_colour);
  // A null faction leaves the name and description empty; the emblem and the tooltip's player name
  // still appear.
  const std::string faction_name = faction ? faction->name : std::string{};
  ui::draw_text_font(ui, T + 4 * s, m - 9 * s, 16 * s, palette::kText, faction_name, 1);
  // Covers the emblem and the name together and stops at 254 * s, short of the first stock's
  // region, which starts at 266 * s.
  hover_region(bar.ctx, 4 * s, 254 * s, 2 * s, T - 2 * s,
               frame::Tooltip{.title = faction_name,
                              .note = fmt::format("You · {}", bar.player.name),
                              .body = faction ? faction->description : std::string{},
                              .tint = player_colour});
}

// The three stocks with their income, in columns `pitch` apart.
void draw_stocks(const Bar& bar, const control::IncomeMeter& meter, float pitch) {
  const float s = bar.s, T = bar.T, m = bar.m;
  UiBatch& ui = bar.ui;
  const Player& player = bar.player;
  // Holds what differs between the columns, so that one loop can draw all three.
  struct Resource {
    Icon icon;
    Rgba colour;
    Fixed stock;
    const char* title;
    const char* description;
  };
  // The loop pairs resources[i] with income[i], so these rows must keep the order in which
  // income_per_minute returns its three rates.
  const Resource resources[3] = {
      {Icon::Ore, palette::kOre, player.ore, "Ore",
       "Mined from asteroid fields and planets. Builds hulls and platforms."},
      {Icon::Gas, palette::kGas, player.gas, "Gas",
       "Harvested from gas clouds and giants. Needed for advanced ships and research."},
      {Icon::Crew, palette::kCrew, player.crew, "Crew",
       "Recruited by habitats from their planet. Every ship needs a crew."},
  };
  const std::array<float, 3> income = control::income_per_minute(meter);
  for (std::size_t i = 0; i < 3; ++i) {
    const Resource& r = resources[i];
    // At scale 1 the columns start at 270, 420 and 570 with the wide pitch of 150, and at 270, 406
    // and 542 with the narrow pitch of 136.
    const float x = 270 * s + pitch * static_cast<float>(i);
    // The colour is chosen from the unclamped amount and the text from the clamped one: 99 shows
    // in the warning colour, and a negative stock shows as 0 in that same colour.
    const std::int64_t n = r.stock.whole();
    ui::draw_vector_icon(ui, r.icon, x + 8 * s, m, 8 * s, r.colour);
    ui::draw_text(ui, x + 22 * s, m - 11 * s, 20 * s, n >= 100 ? palette::kText : palette::kWarning,
                  frame::format_int(std::max<std::int64_t>(n, 0)));
    ui::draw_text(ui, x + 92 * s, m - 6 * s, 12.5f * s, palette::kDim,
                  fmt::format("+{:.0f}/m", income[i]));
    // Each region ends where the next one begins, at x + pitch - 4 * s. As regions include their
    // left edge but not their right one, the mouse is in at most one column.
    hover_region(
        bar.ctx, x - 4 * s, x + pitch - 4 * s, 4 * s, T - 4 * s,
        frame::Tooltip{.title = r.title,
                       .body = fmt::format("{}\nIncome over the last minute: {:.0f} per minute.",
                                           r.description, income[i])});
  }
}

// The command points used and the cap, at x; red at the cap.
void draw_command_points(const Bar& bar, float x) {
  const float s = bar.s, T = bar.T, m = bar.m;
  const Player& player = bar.player;
  // Use above the cap counts as full too: 52/50 turns red just as 50/50 does.
  const bool full = player.command_used >= player.command_cap;
  ui::draw_vector_icon(bar.ui, Icon::Command, x + 8 * s, m, 8 * s,
                       full ? palette::kAlarm : palette::kAccent);
  ui::draw_text(bar.ui, x + 22 * s, m - 11 * s, 20 * s, full ? palette::kAlarm : palette::kText,
                fmt::format("{}/{}", player.command_used, player.command_cap));
  // Not const, because the warning is filled in only at the cap.
  frame::Tooltip tip{
      .title = "Command points",
      .body = "Each ship uses command points. Hubs and sensor arrays raise the cap."};
  if (full) {
    tip.warning = "At the cap: build a sensor array or lose ships before building more.";
  }
  // The right edge at x + 106 * s is also the 106 in the calculation of cx in draw_resource_bar.
  // Widening this region means changing that sum too, or the Previous arrow may run into it.
  hover_region(bar.ctx, x - 4 * s, x + 106 * s, 4 * s, T - 4 * s, tip);
}

// The viewed system's name centred on cx between its arrows, which step the view; returns the
// system viewed after any click.
std::size_t draw_system_picker(const Bar& bar, float cx) {
  const float s = bar.s, T = bar.T, m = bar.m;
  UiBatch& ui = bar.ui;
  frame::Context& ctx = bar.ctx;
  frame::InputState& input = ctx.input;
  Session& session = bar.session;
  const World& world = session.world;
  const std::size_t systems = world.map.systems.size();
  // With fewer than two systems the arrows are still drawn and still claim the mouse, but they
  // post no tooltip and ignore clicks, as there is nowhere else to go.
  const bool can_step = systems >= 2;
  const float b = T - 12 * s;
  // The pair is symmetrical about cx: Previous has its left edge 130 * s to the left, and Next has
  // its right edge 130 * s to the right.
  const float prev_x = cx - 130 * s;
  const float next_x = cx + 130 * s - b;
  // An index outside the map gives an empty name instead of reading past the end of the systems.
  const auto system_name = [&](std::size_t v) {
    return v < systems ? world.map.systems[v].name : std::string{};
  };
  // Taken before the arrows are handled. Both neighbours and the drawn name come from this value,
  // so they stay consistent within the frame even when a click moves the view.
  const std::size_t viewed = session.viewed_system;
  // Adding `systems` before subtracting 1 keeps the unsigned value from wrapping below zero: with
  // 5 systems, viewed 0 gives (0 + 5 - 1) % 5 = 4, and stepping on from 4 gives 0. A view outside
  // the map steps to system 0 either way, and the same test avoids a modulo by zero on an empty
  // map.
  const std::size_t before = viewed < systems ? (viewed + systems - 1) % systems : 0;
  const std::size_t after = viewed < systems ? (viewed + 1) % systems : 0;
  if (arrow_button(ui, input, prev_x, 6 * s, b, s, Icon::Prev)) {
    input.over_ui = true;
    if (can_step) {
      ctx.post_tooltip(frame::Tooltip{.title = "Previous system",
                                      .body = fmt::format("Look at {}.", system_name(before))});
      if (input.buttons_pressed[frame::kLeft])
        session.view_system(static_cast<std::uint16_t>(before));
    }
  }
  if (arrow_button(ui, input, next_x, 6 * s, b, s, Icon::Next)) {
    input.over_ui = true;
    if (can_step) {
      ctx.post_tooltip(frame::Tooltip{.title = "Next system",
                                      .body = fmt::format("Look at {}.", system_name(after))});
      if (input.buttons_pressed[frame::kLeft])
        session.view_system(static_cast<std::uint16_t>(after));
    }
  }
  // The name drawn is the one from before any click; the new one shows from the next frame.
  ui::draw_text_centered(ui, cx, m - 11 * s, 19 * s, palette::kText, system_name(viewed), 1);
  // Read again because an arrow may just have changed it. The tooltip and the returned value,
  // which draw_supply uses, follow the new system one frame ahead of the drawn name.
  const std::size_t now_viewed = session.viewed_system;
  if (now_viewed < systems) {
    const System& sys = world.map.systems[now_viewed];
    hover_region(ctx, cx - 90 * s, cx + 90 * s, 4 * s, T - 4 * s,
                 frame::Tooltip{.title = sys.name,
                                .note = "The system you are looking at",
                                .body = fmt::format(
                                    "{}, {}, {}. Use the arrows, the sector map or the "
                                    "systems list to look elsewhere.",
                                    counted(sys.bodies.size(), "planet", "planets"),
                                    counted(sys.fields.size(), "asteroid field or gas cloud",
                                            "asteroid fields and gas clouds"),
                                    counted(sys.nebulae.size(), "nebula", "nebulae"))});
  }
  return now_viewed;
}

// Whether the viewed system lies in the player's supply network, at x.
void draw_supply(const Bar& bar, float x, std::size_t viewed) {
  const float s = bar.s, T = bar.T, m = bar.m;
  const Player& player = bar.player;
  // The size test comes first, so a system without an entry in the player's list counts as
  // unsupplied instead of being read out of bounds.
  const bool supplied = viewed < player.supplied.size() && player.supplied[viewed];
  const Rgba c = supplied ? palette::kSuccess : palette::kAlarm;
  ui::draw_vector_icon(bar.ui, Icon::Supply, x + 6 * s, m, 7 * s, c);
  ui::draw_text(bar.ui, x + 16 * s, m - 8 * s, 14 * s, c, supplied ? "Supplied" : "No supply");
  hover_region(
      bar.ctx, x - 4 * s, x + 96 * s, 4 * s, T - 4 * s,
      frame::Tooltip{.title = "Supply line",
                     .body = "Ships resupply from depots, hubs and tenders inside your supply "
                             "network. Ships that run dry keep firing, four times slower."});
}

// The mission clock ending left of xr, with the game speed when it is not 1.
void draw_clock(const Bar& bar, float xr) {
  const float s = bar.s, T = bar.T, m = bar.m;
  UiBatch& ui = bar.ui;
  const std::string clock = clock_text(bar.session.world.tick);
  // The clock is right-aligned and grows to the left as minutes gain digits, so the icon, the
  // speed label and the hover region are all offset by its measured width.
  const float R = ui::measure_text(ui, clock, 16 * s, 0);
  ui::draw_text_right(ui, xr - 12 * s, m - 9 * s, 16 * s, palette::kText, clock);
  ui::draw_vector_icon(ui, Icon::Clock, xr - 22 * s - R, m, 7 * s, palette::kDim);
  // An exact comparison: speed 1 shows no label, while 0.5 shows "x0.5" and 2 shows "x2.0".
  const bool normal = bar.session.speed == 1.0f;
  const std::string speed = fmt::format("x{:.1f}", bar.session.speed);
  if (!normal) {
    ui::draw_text_right(ui, xr - 40 * s - R, m - 7 * s, 13 * s, palette::kAccent, speed);
  }
  // The left edge moves with R, staying 12 * s left of the icon's centre however long the clock
  // text gets.
  hover_region(bar.ctx, xr - 34 * s - R, xr - 4 * s, 4 * s, T - 4 * s,
               frame::Tooltip{.title = "Mission time",
                              .body = normal ? std::string{"Time since the match began."}
                                             : fmt::format("Game speed {}", speed)});
}

// The menu button at xr; true when it was clicked.
bool draw_menu_button(const Bar& bar, float xr) {
  const float s = bar.s, T = bar.T, m = bar.m;
  frame::InputState& input = bar.ctx.input;
  // The hover picks the button's colours, so it is tested before drawing, on the same rectangle as
  // the panel below.
  const bool menu_hovered = input.mouse_in(xr, 5 * s, 38 * s, T - 10 * s);
  ui::draw_chamfered_panel(bar.ui, xr, 5 * s, 38 * s, T - 10 * s, 4 * s,
                           menu_hovered ? palette::kHoveredFill : palette::kPanelFill,
                           menu_hovered ? palette::kAccent : palette::kOutline);
  ui::draw_vector_icon(bar.ui, Icon::Menu, xr + 19 * s, m, 8 * s,
                       menu_hovered ? palette::kAccent : palette::kText);
  if (menu_hovered) {
    input.over_ui = true;
    bar.ctx.post_tooltip(
        frame::Tooltip{.title = "Menu", .body = "Pause, settings and surrender (Esc)."});
  }
  // The click is not acted on here; draw_resource_bar passes the result on to its caller.
  return menu_hovered && input.buttons_pressed[frame::kLeft];
}

}  // namespace

// Works from left to right, each step placing itself from the positions worked out here.
// draw_system_picker must run before draw_supply, which needs the system it returns to show the
// supply state of a view changed by a click in this frame.
bool draw_resource_bar(Session& session, const control::IncomeMeter& meter, frame::Context& ctx,
                       UiBatch& ui, const frame::HudLayout& layout, float screen_width) {
  const float s = layout.scale;
  const float T = layout.top_bar.h;
  const float sw = screen_width;
  const World& world = session.world;

  // Drawn first so that everything else lies on top, and before the player check, so the strip
  // appears even without a valid local player.
  ui::fill_rect(ui, 0, 0, sw, T, palette::kFrameFill);
  ui::fill_rect(ui, 0, T - 1, sw, 1, palette::kOutline);

  // No player means no stocks or supply to show. Returning here also leaves the arrows and the
  // menu button out, so false is the right answer.
  if (session.local_player >= world.players.size()) return false;
  const Player& player = world.players[session.local_player];
  // Stays null when the definitions are not set or the player's faction index is outside them;
  // draw_faction accepts null.
  const FactionDef* faction = (world.defs && player.faction < world.defs->factions.size())
                                  ? &world.defs->factions[player.faction]
                                  : nullptr;
  // Filled by position, so the values must follow the order of Bar's fields. The last four are all
  // floats, and swapping two of them would still compile.
  const Bar bar{session, ctx, ui, player, s, T, T / 2, sw};

  draw_faction(bar, faction, opaque(player.colour));
  // A narrow window (less than 1600 px at HUD scale 1, 800 x 600 for one) closes the columns up,
  // and the system name below moves right of the command points instead of running into them.
  const bool narrow = sw < 1600 * s;
  const float pitch = (narrow ? 136.0f : 150.0f) * s;
  draw_stocks(bar, meter, pitch);
  // The command points stand where a fourth stock column would: at scale 1, x = 720 with the wide
  // pitch and 678 with the narrow one.
  const float command_x = 270 * s + 3 * pitch;
  draw_command_points(bar, command_x);
  // The viewed system and its arrows, clear of the command points.
  const float cx = std::max(0.6f * sw, command_x + (106 + 8 + 130) * s);
  const std::size_t viewed = draw_system_picker(bar, cx);
  draw_supply(bar, cx + 145 * s, viewed);
  // The menu button's left edge: its width of 38 * s leaves a margin of 8 * s at the screen's
  // right side. The clock is laid out leftwards from the same edge.
  const float xr = sw - 46 * s;
  draw_clock(bar, xr);
  return draw_menu_button(bar, xr);
}

}  // namespace qv::hud
