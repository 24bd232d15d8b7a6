// The strip across the top of the match screen (faction, stocks with their income, command
// points, the viewed system with its arrows, supply, clock and menu button) and the income meter
// that feeds it.
//
// The play screen calls `sample_income` once a frame before the HUD is drawn; the compositor
// calls `draw_resource_bar` first among the panels. Every element posts its own tooltip while
// hovered and claims the mouse for the interface.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "qv_game/frame/context.h"
#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// Ore, gas and crew in whole resource units.
struct IncomeSample {
  float ore = 0.0f, gas = 0.0f, crew = 0.0f;
  friend bool operator==(const IncomeSample&, const IncomeSample&) = default;
};

inline constexpr std::size_t kIncomeSamples = 60;

// The local player's gains, one sample per completed simulated second, newest last. Only rises
// count: spending and losses never lower the income.
struct IncomeMeter {
  std::deque<IncomeSample> samples;  // at most kIncomeSamples, oldest first
  std::uint64_t seconds = 0;         // simulated seconds already pushed
  bool has_last = false;
  IncomeSample last;     // stocks at the previous call
  IncomeSample current;  // gains of the second in progress
};

// One reading per frame. A clock that went backwards (a different match) starts the meter over;
// several seconds between two calls push the whole gain into the first and zeros after it, so a
// game loaded mid-match reads 0 until real gains arrive.
void sample_income(IncomeMeter& meter, const Session& session);

// (ore, gas, crew) per minute: the mean per second over the samples held, times 60; 0 when empty.
std::array<float, 3> income_per_minute(const IncomeMeter& meter);

// "mm:ss" of the match clock at 20 ticks a second; minutes run past 99.
std::string clock_text(std::uint64_t tick);

// Draws the bar and handles its clicks: the Previous and Next arrows change the session's viewed
// system (with two systems or more). Returns true when the menu button was clicked this frame.
bool draw_resource_bar(Session& session, const IncomeMeter& meter, frame::Context& ctx, UiBatch& ui,
                       const frame::HudLayout& layout, float screen_width);

}  // namespace qv::hud
