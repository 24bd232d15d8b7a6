// The income meter.
#include "qv_game/control/income.h"

#include <algorithm>

#include "qv_math/convert.h"

namespace qv::control {
namespace {

// Turns the player's running stocks into a rate by comparing each reading with the previous one.
// Gains gather in the current sample until a simulated second completes, then move into a sliding
// window that is averaged on request. An invalid local player reads as zero stocks.
IncomeSample stocks_of(const Session& session) {
  if (session.local_player >= session.world.players.size()) return {};
  const Player& p = session.world.players[session.local_player];
  return {float_from_fixed(p.ore), float_from_fixed(p.gas), float_from_fixed(p.crew)};
}

}  // namespace

void sample_income(IncomeMeter& meter, const Session& session) {
  const IncomeSample now = stocks_of(session);
  const std::uint64_t completed = session.world.tick / kTicksPerSecond;
  // Clearing the count also keeps the unsigned subtraction below from wrapping. The new stocks
  // become the baseline without counting as a gain.
  if (completed < meter.seconds) {
    meter.samples.clear();
    meter.seconds = 0;
    meter.current = {};
  } else if (meter.has_last) {
    // Ore going from 100 to 130 adds 30; falling from 130 to 80 adds 0.
    meter.current.ore += std::max(now.ore - meter.last.ore, 0.0f);
    meter.current.gas += std::max(now.gas - meter.last.gas, 0.0f);
    meter.current.crew += std::max(now.crew - meter.last.crew, 0.0f);
  }
  meter.has_last = true;
  meter.last = now;
  // A long jump (a loaded game) leaves only zeros in the window: skip straight to them rather
  // than pushing one sample per second of the whole match.
  if (completed - meter.seconds > kIncomeSamples) {
    meter.samples.assign(kIncomeSamples, IncomeSample{});
    meter.seconds = completed;
    meter.current = {};
    return;
  }
  while (meter.seconds < completed) {
    meter.samples.push_back(meter.current);
    meter.current = {};
    ++meter.seconds;
    if (meter.samples.size() > kIncomeSamples) meter.samples.pop_front();
  }
}

std::array<float, 3> income_per_minute(const IncomeMeter& meter) {
  std::array<float, 3> sum{};
  for (const IncomeSample& s : meter.samples) {
    sum[0] += s.ore;
    sum[1] += s.gas;
    sum[2] += s.crew;
  }
  // Three samples totalling 10 ore give 10 x 60 / 3 = 200; the minimum of 1 avoids dividing by
  // zero.
  const float n = static_cast<float>(std::max<std::size_t>(meter.samples.size(), 1));
  for (float& v : sum) v = v * 60.0f / n;
  return sum;
}

}  // namespace qv::control
