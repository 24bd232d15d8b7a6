// Telling refused newcomers why: once in a while for each address, fresh ones first.
#include "qv_relay/refusals.h"

#include <algorithm>

namespace qv::relay {

bool Refusals::tell(const Origin& origin, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (telling_ >= kMostAtOnce) return false;
  if (told_lately(origin, now)) {
    if (telling_ >= kMostAtOnce / 2 || now < next_repeat_) return false;
    next_repeat_ = now + kRepeatEvery;
  } else {
    remember(origin, now);
  }
  ++telling_;
  return true;
}

void Refusals::done() {
  std::lock_guard lock(mutex_);
  if (telling_ > 0) --telling_;
}

std::size_t Refusals::telling() const {
  std::lock_guard lock(mutex_);
  return telling_;
}

bool Refusals::told_lately(const Origin& origin, Clock::time_point now) const {
  if (const auto at = addresses_.find(origin.address);
      at != addresses_.end() && now - at->second < kToldFor) {
    return true;
  }
  const auto hood = neighbourhoods_.find(origin.neighbourhood);
  return hood != neighbourhoods_.end() && now - hood->second.since < kToldFor &&
         hood->second.told >= kFreshPerNeighbourhood;
}

void Refusals::remember(const Origin& origin, Clock::time_point now) {
  if (addresses_.size() >= kMostRemembered) forget_before(now - kToldFor);
  if (addresses_.size() >= kMostRemembered) {
    // Still full of addresses told within the last minutes: the oldest half goes.
    Clock::time_point oldest = now, newest{};
    for (const auto& [address, when] : addresses_) {
      oldest = std::min(oldest, when);
      newest = std::max(newest, when);
    }
    forget_before(oldest + (newest - oldest) / 2 + Clock::duration(1));
  }
  addresses_[origin.address] = now;
  Neighbourhood& hood = neighbourhoods_[origin.neighbourhood];
  if (now - hood.since >= kToldFor) hood = {now, 0};
  ++hood.told;
}

void Refusals::forget_before(Clock::time_point when) {
  std::erase_if(addresses_, [&](const auto& entry) { return entry.second < when; });
  std::erase_if(neighbourhoods_, [&](const auto& entry) { return entry.second.since < when; });
}

}  // namespace qv::relay
