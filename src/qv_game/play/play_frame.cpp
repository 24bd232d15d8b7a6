// The match screen's frame in its order of work.
#include "qv_game/play/play_frame.h"

#include <algorithm>
#include <utility>

#include "qv_game/hud/compositor.h"
#include "qv_game/hud/hover_tooltip.h"
#include "qv_game/hud/resource_bar.h"
#include "qv_game/play/end_screen.h"
#include "qv_game/control/keys.h"
#include "qv_game/control/mouse.h"
#include "qv_game/play/pause_menu.h"

namespace qv::play {

// Advances and draws one frame as a chain of early exits: a decided match, a cutscene or an open
// pause menu each takes the whole frame, and otherwise input is handled first and the HUD drawn
// last. The local mouse frame carries layout, cursor facts and ground point between the input
// steps, so its panel flag must be set before hovering and clicking.
PlayAction play_frame(Session& session, control::PlayUi& play_ui, frame::Context& ctx, UiBatch& ui,
                      float alpha, float dt) {
  frame::InputState& input = ctx.input;
  const float width = ctx.width();
  const float height = ctx.height();
  // A stall of 2 seconds moves the screen clock by only 0.25; the camera step below still gets the
  // full `dt`.
  play_ui.clock += std::min(dt, 0.25f);
  ctx.left_click_orders = play_ui.left_click_orders;
  control::MouseFrame mouse{frame::hud_layout(width, height), width, height, alpha};
  control::sample_income(play_ui.income, session);

  if (session.outcome != kOutcomeRunning) {
    // The world is no longer played: no order hint follows the mouse over the end screen.
    play_ui.cursor_hint.reset();
    return end_screen(session, play_ui, ctx, ui);
  }
  if (session.cinematic && ctx.cutscene) {
    ctx.cutscene(ctx, ui);
    return PlayAction::Stay;
  }

  control::end_mode_without_selection(session, play_ui);
  control::menu_keys(session, play_ui, input);
  // Read after the menu keys, so a key press that opens the menu takes effect in this same frame.
  if (play_ui.menu_open) {
    return pause_menu(session, play_ui, ctx, ui, mouse.layout, alpha);
  }

  control::camera_step(session, play_ui, input, mouse, dt);
  control::jump_keys(session, input);
  // Every panel drawn over the world this frame takes the clicks on it, the controls sheet too.
  mouse.over_panel =
      hud::over_floating_panel(session, play_ui, ctx, ui, mouse.layout, input.mouse[0],
                               input.mouse[1]) ||
      (play_ui.controls_open &&
       controls_sheet_box(width, height, mouse.layout.scale).contains(input.mouse[0],
                                                                      input.mouse[1]));
  // Runs after the camera has moved, so the ground point belongs to the view about to be drawn.
  const auto ground = control::hover_step(session, play_ui, input, mouse);
  control::order_keys(session, play_ui, input);
  if (control::click_step(session, play_ui, input, mouse, ground)) {
    if (auto tip = hud::hover::build_hover_tooltip(session, ctx, play_ui.hover, ground)) {
      ctx.post_tooltip(std::move(*tip));
    }
  }

  hud::draw_hud(session, play_ui, ctx, ui, mouse.layout, alpha);
  if (play_ui.controls_open) {
    draw_controls_sheet(ui, width, height, mouse.layout.scale, play_ui.left_click_orders);
  }
  return PlayAction::Stay;
}

}  // namespace qv::play
