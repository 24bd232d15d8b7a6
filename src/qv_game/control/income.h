// The income meter behind the resource bar's "+n/m" figures: the local player's gains over the
// last simulated minute. The play screen feeds it once a frame before the HUD is drawn and keeps
// it in its PlayUi.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "qv_game/session/session.h"

namespace qv::control {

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

}  // namespace qv::control
