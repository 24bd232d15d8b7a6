// The match screen's one tooltip per frame: the record a hovered element posts, the show delay and
// fade, and the drawing of the box.
//
// Protocol: any HUD element (or the world hover) builds a `Tooltip` when its hover test succeeds
// and posts it into the frame's context (`Context::post_tooltip`, frame/context.h) in the middle
// of its own drawing; a later post replaces an earlier one. After the last panel the compositor
// calls `show_frame_tooltip`, which takes the context's tooltip (leaving none, so nothing carries
// over), works out the fade from the `TooltipTimer` kept in the PlayUi, and draws the box on top
// of everything.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// One labelled bar of a tooltip. Every field has a default, so posters name only what they set.
struct StatRow {
  std::string label{};
  Rgba color{};         // the filled part
  float fraction = 0;   // clamped to 0..1 when drawn
  std::string value{};  // right-aligned
};

struct Tooltip {
  std::string title{};                               // always drawn
  std::optional<std::array<std::int64_t, 3>> cost{}; // ore, gas, crew; amounts below 1 left out
  std::string note{};                                // dim, on the cost line
  std::vector<StatRow> rows{};
  std::string body{};                                // wrapped; "\n" breaks
  std::optional<std::string> warning{};              // red, under the body
  std::optional<Rgba> tint{};                        // stripe and title colour
  bool in_world = false;  // a thing in the 3D view: narrower box, beside the cursor, longer delay
};

// Box size and top-left corner for a mouse position (placement rules of the two kinds).
float tooltip_width(const Tooltip& t, float s);
float tooltip_height(UiBatch& ui, const Tooltip& t, float s);
std::array<float, 2> tooltip_origin(const Tooltip& t, float height, float mouse_x, float mouse_y,
                                    const HudLayout& layout, float screen_width);

// Draws the box at opacity `fade` (clamped to 0..1). Never fails on data: empty texts draw
// nothing, cost amounts below 1 are skipped, fractions are clamped, and a window narrower than
// the box keeps it 6 s from the left edge.
void draw_tooltip(UiBatch& ui, const InputState& input, const HudLayout& layout,
                  std::array<float, 2> screen, const Tooltip& tooltip, float fade);

// What the compositor remembers between frames about the tooltip it shows.
struct TooltipTimer {
  std::string key;       // "title|note" of the tooltip last seen; empty when none was posted
  float since = 0.0f;    // play clock when that tooltip first appeared
  float drawn = -10.0f;  // play clock when a tooltip was last drawn
};

inline constexpr float kHudTooltipDelay = 0.35f;
inline constexpr float kWorldTooltipDelay = 0.5f;
inline constexpr float kTooltipFadeIn = 0.12f;
inline constexpr float kTooltipRecent = 0.3f;  // a tooltip drawn this recently lets the next show at once
inline constexpr float kTooltipMinFade = 0.25f;

// The opacity to draw this frame's tooltip with, or none while it is still waiting for its
// delay. Updates the key and start time; `left_held` shows a waiting tooltip at once, faint.
std::optional<float> tooltip_fade(TooltipTimer& timer, const Tooltip& tooltip, float clock,
                                  bool left_held);

// The compositor's last step: takes the posted tooltip out of `posted`; with nothing posted
// forgets the key; otherwise draws the tooltip when its delay allows and records the time.
// Returns whether a box was drawn.
bool show_frame_tooltip(UiBatch& ui, const InputState& input, const HudLayout& layout,
                        std::array<float, 2> screen, std::optional<Tooltip>& posted,
                        TooltipTimer& timer, float clock);

// Plain decimal text of a whole amount: "-" for negatives, no grouping.
std::string format_int(std::int64_t value);

}  // namespace qv::frame
