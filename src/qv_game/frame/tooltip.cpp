// The tooltip's fade and the drawing of the box.
#include "qv_game/frame/tooltip.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "qv_gfx/ui/icons.h"

namespace qv::frame {
namespace {

// Decides when the posted tooltip shows, how opaque it is and where its box goes, then draws it.
// Each frame the posted record is taken out, the timer turns its key and the clock into a fade or
// a wait, and drawing measures the box before placing it. The timer is the only state carried
// between frames. Measuring and drawing step through the same sections in the same order, so their
// spacings must stay equal.
constexpr float kBodySize = 13.5f;

float text_width(const Tooltip& t, float s) { return tooltip_width(t, s) - 2.0f * 10.0f * s; }

}  // namespace

std::string format_int(std::int64_t value) { return fmt::format("{}", value); }

// These widths appear again as plain numbers in tooltip_origin, which needs them to keep the box
// inside the window; change both together.
float tooltip_width(const Tooltip& t, float s) { return (t.in_world ? 300.0f : 330.0f) * s; }

float tooltip_height(UiBatch& ui, const Tooltip& t, float s) {
  const float p = 10.0f * s;
  const float inner = text_width(t, s);
  float h = p + 22.0f * s;
  // A cost counts as a line even when all its amounts are below 1, because drawing moves down by
  // 20 s in that case as well.
  if (t.cost || !t.note.empty()) h += 20.0f * s;
  // With a title and two rows at scale 1 the box is 10 + 22 + (4 + 34) + 10 = 80 high.
  if (!t.rows.empty()) h += 4.0f * s + 17.0f * s * static_cast<float>(t.rows.size());
  if (!t.body.empty()) h += ui::wrapped_text_height(ui, inner, kBodySize * s, t.body);
  if (t.warning) h += ui::wrapped_text_height(ui, inner, kBodySize * s, *t.warning) + 4.0f * s;
  return h + p;
}

std::array<float, 2> tooltip_origin(const Tooltip& t, float height, float mx, float my,
                                    const HudLayout& layout, float sw) {
  const float s = layout.scale;
  const float top = layout.top_bar.h;
  const float bottom = layout.bottom_panel.y;
  if (t.in_world) {
    const float w = 300.0f * s;
    float x = mx + 22.0f * s;
    // Too close to the right edge, the box flips to the cursor's other side. At scale 1 in a 1920
    // window, a cursor at 1700 would end the box at 2022, past 1914, so it starts at 1378 instead.
    if (x + w > sw - 6.0f * s) x = mx - 22.0f * s - w;
    x = std::max(x, 6.0f * s);
    float y = my + 30.0f * s;
    // A box that would reach the bottom panel goes above the cursor, but never higher than 6 s
    // under the top bar.
    if (y + height > bottom - 6.0f * s) y = std::max(my - height - 18.0f * s, top + 6.0f * s);
    return {x, y};
  }
  // Centred on the cursor and kept 6 s inside the window. In a window narrower than the box the
  // two bounds cross; the left one wins, so the box starts 6 s from the left edge.
  const float lo = 6.0f * s;
  const float hi = sw - 330.0f * s - 6.0f * s;
  const float x = std::max(lo, std::min(mx - 165.0f * s, hi));
  float y = 0.0f;
  // Over the bottom panel, or within 10 s above it, the box sits at a fixed height just above the
  // panel, so it doesn't cover what is being pointed at. At 1080 high the panel starts at 858, and
  // a box 120 high goes to 730.
  if (my > bottom - 10.0f * s) {
    y = bottom - height - 8.0f * s;
  } else {
    // The panel's top plus its height is the window's bottom edge, so the box ends at least 6 s
    // above it.
    y = std::min(my + 22.0f * s, bottom + layout.bottom_panel.h - height - 6.0f * s);
  }
  return {x, y};
}

void draw_tooltip(UiBatch& ui, const InputState& input, const HudLayout& layout,
                  std::array<float, 2> screen, const Tooltip& t, float fade) {
  const float a = std::clamp(fade, 0.0f, 1.0f);
  const float s = layout.scale;
  const float p = 10.0f * s;
  const float w = tooltip_width(t, s);
  const float h = tooltip_height(ui, t, s);
  const auto [x, top] = tooltip_origin(t, h, input.mouse[0], input.mouse[1], layout, screen[0]);

  ui::draw_chamfered_panel(ui, x, top, w, h, 7.0f * s, {0.0033f, 0.0052f, 0.008f, 0.95f * a},
                           palette::faded(palette::kOutline, a));
  const Rgba stripe = t.tint.value_or(palette::kAccent);
  ui::draw_line(ui, x + 7.0f * s, top + 1.0f, x + 60.0f * s, top + 1.0f, 2.0f,
                palette::faded(stripe, a));
  const Rgba title = t.tint ? palette::faded(*t.tint, a) : palette::faded(palette::kText, a);
  ui::draw_text_font(ui, x + p, top + p, 16.0f * s, title, t.title, 1);
  float y = top + p + 22.0f * s;

  if (t.cost || !t.note.empty()) {
    float cx = x + p;
    if (t.cost) {
      const float c = 13.0f * s;
      constexpr Icon kIcons[] = {Icon::Ore, Icon::Gas, Icon::Crew};
      constexpr Rgba kColours[] = {palette::kOre, palette::kGas, palette::kCrew};
      for (std::size_t i = 0; i < 3; ++i) {
        const std::int64_t amount = (*t.cost)[i];
        if (amount < 1) continue;
        // The amounts stay at full strength while the box fades in: they are what the player
        // reads first.
        ui::draw_vector_icon(ui, kIcons[i], cx + 0.45f * c, y + 0.55f * c, 0.42f * c, kColours[i]);
        // Each amount shown moves the pen by the icon's width, the text's width and a 0.6 c gap;
        // skipped amounts take no room, so the rest close up.
        cx += c;
        cx += ui::draw_text(ui, cx, y, 13.0f * s, palette::kText, format_int(amount)) + 0.6f * c;
      }
      if (!t.note.empty()) cx += 4.0f * s;
    }
    if (!t.note.empty()) {
      ui::draw_text(ui, cx, y, 13.0f * s, palette::faded(palette::kDim, a), t.note);
    }
    y += 20.0f * s;
  }

  if (!t.rows.empty()) {
    const float bar_x = x + p + 52.0f * s;
    // The bar gets what is left between a 52 s label column and an 86 s value column: 172 wide in
    // a HUD tooltip at scale 1, 142 in a world one.
    const float bar_w = w - 2.0f * p - 52.0f * s - 86.0f * s;
    for (const StatRow& row : t.rows) {
      ui::draw_text(ui, x + p, y, 12.5f * s, palette::faded(palette::kDim, a), row.label);
      ui::fill_rect(ui, bar_x, y + 4.0f * s, bar_w, 7.0f * s, {0.0f, 0.0f, 0.0f, 0.5f * a});
      const float f = std::clamp(row.fraction, 0.0f, 1.0f);
      if (f > 0.0f) {
        ui::fill_rect(ui, bar_x, y + 4.0f * s, bar_w * f, 7.0f * s, palette::faded(row.color, a));
      }
      ui::draw_text_right(ui, x + w - p, y, 12.5f * s, palette::faded(palette::kText, a),
                          row.value);
      y += 17.0f * s;
    }
    y += 4.0f * s;
  }

  if (!t.body.empty()) {
    y += ui::draw_wrapped_text(ui, x + p, y, w - 2.0f * p, kBodySize * s,
                               palette::faded(palette::kText, a), t.body);
  }
  if (t.warning) {
    ui::draw_wrapped_text(ui, x + p, y + 4.0f * s, w - 2.0f * p, kBodySize * s,
                          palette::faded(palette::kAlarm, a), *t.warning);
  }
}

std::optional<float> tooltip_fade(TooltipTimer& timer, const Tooltip& t, float clock,
                                  bool left_held) {
  // Only title and note identify a tooltip, so a body or bar that changes under the cursor doesn't
  // restart the delay. The separator keeps the key non-empty even when both are empty, unlike the
  // cleared key.
  std::string key = t.title + "|" + t.note;
  if (key != timer.key) {
    timer.key = std::move(key);
    timer.since = clock;
  }
  const float delay = t.in_world ? kWorldTooltipDelay : kHudTooltipDelay;
  const float shown = clock - timer.since;
  float fade = 1.0f;
  // Tested before the delay, so moving from one tooltip to another within 0.3 of the last drawing
  // shows the new one at full strength without a wait.
  if (clock - timer.drawn < kTooltipRecent) {
    fade = 1.0f;
  } else if (shown >= delay || left_held) {
    // With the left button held before the delay is over this is negative, and the clamp and
    // minimum below make it 0.25. A HUD tooltip 0.41 after its start gives 0.06 / 0.12 = 0.5.
    fade = (shown - delay) / kTooltipFadeIn;
  } else {
    return std::nullopt;
  }
  return std::max(std::clamp(fade, 0.0f, 1.0f), kTooltipMinFade);
}

bool show_frame_tooltip(UiBatch& ui, const InputState& input, const HudLayout& layout,
                        std::array<float, 2> screen, std::optional<Tooltip>& posted,
                        TooltipTimer& timer, float clock) {
  // Taken out even if it is still waiting and won't be drawn, so the hovered element must post it
  // again next frame for the delay to run on.
  const std::optional<Tooltip> tip = std::exchange(posted, std::nullopt);
  if (!tip) {
    // Without this, coming back to the same element later would count the time away as waiting
    // time.
    timer.key.clear();
    return false;
  }
  const std::optional<float> fade = tooltip_fade(timer, *tip, clock, input.buttons_down[kLeft]);
  if (!fade) return false;
  draw_tooltip(ui, input, layout, screen, *tip, *fade);
  // Stamped only when a box was drawn; a tooltip still waiting must not count as recent, or it
  // would skip its own delay.
  timer.drawn = clock;
  return true;
}

}  // namespace qv::frame
