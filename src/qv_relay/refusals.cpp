// Telling refused newcomers why: once in a while for each address, fresh ones first.
#include "qv_relay/refusals.h"

#include <algorithm>

namespace qv::relay {

bool Refusals::tell(const Origin& origin, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (telling_ >= kMostAtOnce) return false;
  if (const auto at = addresses_.find(origin.address);
      at != addresses_.end() && now - at->second < kToldFor) {
    // A repeat: now and then, while the spare is mostly free.
    if (telling_ >= kMostAtOnce / 2 || now < next_repeat_) return false;
    next_repeat_ = now + kRepeatEvery;
  } else if (Neighbourhood* hood = told_often(origin, now)) {
    // A new address of a network told many times: as often as a repeat, but on a turn of that
    // network's own, which the repeats of the addresses told already cannot take.
    if (now < hood->next_new) return false;
    hood->next_new = now + kRepeatEvery;
    remember(origin, now);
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

Refusals::Neighbourhood* Refusals::told_often(const Origin& origin, Clock::time_point now) {
  const auto hood = neighbourhoods_.find(origin.neighbourhood);
  if (hood == neighbourhoods_.end() || now - hood->second.since >= kToldFor ||
      hood->second.told < kFreshPerNeighbourhood) {
    return nullptr;
  }
  return &hood->second;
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
  if (now - hood.since >= kToldFor) hood = {now, 0, {}};
  ++hood.told;
}

void Refusals::forget_before(Clock::time_point when) {
  std::erase_if(addresses_, [&](const auto& entry) { return entry.second < when; });
  std::erase_if(neighbourhoods_, [&](const auto& entry) { return entry.second.since < when; });
}

}  // namespace qv::relay
