// The alerts column.
#include "qv_game/hud/alerts.h"

#include <algorithm>
#include <optional>

#include "qv_game/frame/tooltip.h"
#include "qv_game/frame/fit_text.h"
#include "qv_gfx/ui/icons.h"

namespace qv::hud {
namespace {

// Draws the newest feed entries as a column of cards and turns a click or Backspace into a camera
// jump. Each card works out its fade and flash from the message's age, claims the mouse when
// hovered and may post a tooltip. Clicks and the key only set a shared target, and the single jump
// comes after the loop, once both have had their say.
struct KindLook {
  Rgba colour;
  Icon icon;
};

KindLook look_of(std::uint8_t kind) {
  switch (static_cast<FeedKind>(kind)) {
    case FeedKind::Attack: return {palette::kAlarm, Icon::Attack};
    case FeedKind::Lost: return {palette::kAlarm, Icon::Lost};
    case FeedKind::Built: return {palette::kSuccess, Icon::Built};
    case FeedKind::Info: break;
  }
  // Info and any value outside the enum end up here, so an unknown kind still gets a look.
  return {palette::kInfo, Icon::Info};
}

void jump_to(Session& session, const FeedPlace& place) {
  // A place whose system has no camera is ignored, which leaves the view as it is.
  if (place.system < session.cameras.size()) session.look_at(place.system, {place.x, place.y});
}

}  // namespace

frame::Rect alert_card(const frame::HudLayout& layout, float width, float y0, std::size_t i) {
  const float s = layout.scale;
  const float w = 340 * s;
  // Cards are 26 s high at a 30 s pitch, leaving 4 s between them. At scale 1 in a 1920 window,
  // card 2 starts at x 1572, 60 below y0.
  return {width - w - 8 * s, y0 + 30 * s * static_cast<float>(i), w, 26 * s};
}

void draw_alerts(Session& session, frame::Context& ctx, UiBatch& ui, const frame::HudLayout& layout,
                 float width, float y0) {
  frame::InputState& input = ctx.input;
  const float s = layout.scale;
  const std::vector<FeedMessage>& feed = session.feed;
  std::optional<FeedPlace> target;

  const std::size_t shown = std::min(feed.size(), kAlertCards);
  for (std::size_t i = 0; i < shown; ++i) {
    // The feed's newest entry is at its back: with 8 entries the cards show indices 7 down to 3.
    const FeedMessage& msg = feed[feed.size() - 1 - i];
    const auto [px, ry, w, h] = alert_card(layout, width, y0, i);
    // Full strength up to age 20, then down to nothing at 30; at 25 the card is at 0.5.
    const float a = std::clamp(1.0f - std::max(msg.age - 20.0f, 0.0f) / 10.0f, 0.0f, 1.0f);
    // Flash of a new message, from 1 at age 0 to 0 at 0.6. At 0.3 it is 0.5, which gives the
    // outline an alpha of 0.7 in the kind's colour.
    const float f = msg.age < 0.6f ? 1.0f - msg.age / 0.6f : 0.0f;
    const KindLook look = look_of(msg.kind);

    const bool hovered = input.mouse_in(px, ry, w, h);
    if (hovered) input.over_ui = true;
    const bool active = hovered && msg.place.has_value();
    if (active) {
      ctx.post_tooltip(frame::Tooltip{
          .title = msg.text,
          .body = "Click (or press Backspace for the newest) to jump the camera there."});
    }

    const Rgba outline = f > 0 ? look.colour : palette::kOutline;
    ui::draw_chamfered_panel(
        ui, px, ry, w, h, 5 * s,
        palette::faded(active ? palette::kHoveredFill : palette::kPanelFill, a),
        {outline[0], outline[1], outline[2], (0.4f + 0.6f * f) * a});
    ui::fill_rect(ui, px + 1, ry + 5 * s, 2 * s, 16 * s, palette::faded(look.colour, a));
    ui::draw_vector_icon(ui, look.icon, px + 16 * s, ry + 13 * s, 6.5f * s,
                         palette::faded(look.colour, a));
    // A message longer than the card is cut; its tooltip (on a card with a place) has it whole.
    ui::draw_text(ui, px + 30 * s, ry + 5 * s, 14 * s, palette::faded(palette::kText, a),
                  frame::fitted_text(ui, msg.text, 14 * s, w - 38 * s));

    if (hovered && input.buttons_pressed[frame::kLeft]) {
      // The press is the card's: no box drag in the world may start under it.
      input.drag_start.reset();
      if (active) target = msg.place;
    }
  }

  if (input.was_pressed(frame::Key::Backspace)) {
    // Searches the whole feed from the back, so an entry too old for a card can still be the
    // target. Its result replaces a clicked card's place; with no placed entry the target is empty
    // and nothing moves.
    const auto newest = std::find_if(feed.rbegin(), feed.rend(),
                                     [](const FeedMessage& m) { return m.place.has_value(); });
    target = newest != feed.rend() ? newest->place : std::nullopt;
  }
  if (target) jump_to(session, *target);
}

}  // namespace qv::hud
