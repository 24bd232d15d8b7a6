// Telling refused newcomers why: at once when they have asked, fresh addresses first, and a spare
// for those still asking in which the newest newcomer always finds a place.
#include "qv_relay/refusals.h"

#include <algorithm>

namespace qv::relay {

bool Refusals::tell_at_once(const Origin& origin, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (told_lately(origin, now)) {
    if (now < next_repeat_at_once_) return false;
    next_repeat_at_once_ = now + kRepeatEvery;
  } else {
    remember(origin, now);
  }
  ++told_at_once_;
  return true;
}

Refusals::Waiting Refusals::wait_for_request(const Origin& origin, Close close,
                                             Clock::time_point now) {
  Waiting waiting;
  std::lock_guard lock(mutex_);
  const std::size_t waiters = waiters_.size() - closing_;
  const bool full = waiters >= kMostWaiting;
  if (full && closing_ >= kMostClosing) return waiting;
  if (told_lately(origin, now)) {
    // Repeats never make anyone give way, and leave half the spare to newcomers not yet told.
    if (waiters >= kMostWaiting / 2 || now < next_repeat_waiting_) return waiting;
    next_repeat_waiting_ = now + kRepeatEvery;
  } else if (Neighbourhood* hood = told_often(origin, now)) {
    // A new address of a network told many times: on a turn of that network's own, which the
    // repeats of the addresses told already cannot take.
    if (now < hood->next_new) return waiting;
    hood->next_new = now + kRepeatEvery;
    remember(origin, now);
  } else {
    remember(origin, now);
  }
  if (full) {
    Waiter& going = giving_way(origin.neighbourhood);
    going.closing = true;
    ++closing_;
    waiting.make_room = std::move(going.close);
  }
  waiting.ticket = ++last_ticket_;
  waiters_.push_back({waiting.ticket, origin.neighbourhood, now, std::move(close)});
  return waiting;
}

void Refusals::done(Ticket ticket) {
  std::lock_guard lock(mutex_);
  const auto at = std::find_if(waiters_.begin(), waiters_.end(),
                               [&](const Waiter& w) { return w.ticket == ticket; });
  if (at == waiters_.end()) return;
  closing_ -= at->closing;
  waiters_.erase(at);
}

std::size_t Refusals::holding() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

Refusals::Counts Refusals::counts() const {
  std::lock_guard lock(mutex_);
  return {told_at_once_, static_cast<std::size_t>(last_ticket_)};
}

Refusals::Waiter& Refusals::giving_way(const std::string& neighbourhood) {
  // A dozen waiters at most: counting each one's neighbourhood again costs less than keeping
  // counts up to date.
  const auto held = [&](const std::string& hood) {
    std::size_t n = hood == neighbourhood;  // the newcomer, once it holds its place
    for (const Waiter& w : waiters_) n += !w.closing && w.neighbourhood == hood;
    return n;
  };
  Waiter* going = nullptr;
  std::size_t most = 0;
  for (Waiter& w : waiters_) {  // oldest first, so that the first of the most held goes
    if (w.closing) continue;
    if (const std::size_t n = held(w.neighbourhood); n > most) {
      most = n;
      going = &w;
    }
  }
  return *going;
}

bool Refusals::told_lately(const Origin& origin, Clock::time_point now) const {
  const auto at = addresses_.find(origin.address);
  return at != addresses_.end() && now - at->second < kToldFor;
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
