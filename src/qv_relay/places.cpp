// Admission, the descriptor budget and making room where it is fairer than refusing.
#include "qv_relay/places.h"

#include <tuple>

namespace qv::relay {

Place::Place(std::shared_ptr<Places> places, Origin origin, Post post, Clock::time_point now,
             std::uint64_t serial)
    : places_(std::move(places)), origin_(std::move(origin)), post_(std::move(post)),
      serial_(serial), last_active_(now.time_since_epoch().count()),
      standing_since_(now.time_since_epoch().count()) {}

Place::~Place() { places_->leave(*this); }

void Place::touch(Clock::time_point now) {
  last_active_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
}

Place::Clock::time_point Place::last_active() const {
  return Clock::time_point(Clock::duration(last_active_.load(std::memory_order_relaxed)));
}

void Place::set_standing(Standing standing, Clock::time_point now) {
  if (standing_.load() == standing) return;  // as after most messages: no lock taken
  std::lock_guard lock(places_->mutex_);
  const Standing was = standing_.exchange(standing);
  if (was == standing) return;
  standing_since_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  places_->changed();
  if (evicted_ || (was == Standing::Outside) == (standing == Standing::Outside)) return;
  if (standing == Standing::Outside) {
    --address_held_->seated;
  } else {
    ++address_held_->seated;
  }
}

Standing Place::standing() const { return standing_.load(); }

bool Place::take_file() { return places_->take_file(*this); }
void Place::give_file() { places_->give_file(); }

void Place::evict() {
  post_([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    if (self->closer_) {
      self->closer_();
    } else {
      ++self->unanswered_asks_;
    }
  });
}

void Place::set_closer(std::function<void()> closer) {
  closer_ = std::move(closer);
  for (; closer_ && unanswered_asks_ > 0; --unanswered_asks_) closer_();
}

std::variant<std::shared_ptr<Place>, Places::Refusal> Places::admit(Origin origin,
                                                                   Place::Post post,
                                                                   Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto at = per_address_.find(origin.address);
  if (at != per_address_.end() && at->second.places >= limits_.per_address) {
    return Refusal::AddressFull;
  }
  // A neighbourhood at its share makes room within itself, or the newcomer is refused.
  if (const auto hood = per_neighbourhood_.find(origin.neighbourhood);
      hood != per_neighbourhood_.end() && hood->second.staying >= limits_.per_neighbourhood) {
    Place* going = give_way(origin, nullptr, &hood->second);
    if (!going) return Refusal::NeighbourhoodFull;
    ask_to_go(*going);
  }
  if (!make_room(true, origin, nullptr)) return Refusal::RelayFull;
  Held& address = per_address_[origin.address];
  Held& neighbourhood = per_neighbourhood_[origin.neighbourhood];
  for (Held* held : {&address, &neighbourhood}) {
    ++held->places;
    ++held->staying;
  }
  std::shared_ptr<Place> place(
      new Place(shared_from_this(), std::move(origin), std::move(post), now, ++admitted_));
  place->address_held_ = &address;
  place->neighbourhood_held_ = &neighbourhood;
  place->index_ = places_.size();
  places_.push_back(place.get());
  changed();
  return place;
}

bool Places::make_room(bool connection, const Origin& origin, const Place* asking) {
  const auto fits = [&] {
    const std::size_t staying = places_.size() - leaving_;
    return (!connection || staying < limits_.connections) &&
           staying + files_ < limits_.descriptors;
  };
  if (fits()) return true;
  Place* going = give_way(origin, asking, nullptr);
  if (!going) return false;
  ask_to_go(*going);
  return fits();
}

void Places::ask_to_go(Place& going) {
  going.evicted_ = true;
  --going.address_held_->staying;
  --going.neighbourhood_held_->staying;
  if (going.standing() != Standing::Outside) --going.address_held_->seated;
  ++leaving_;
  changed();
  going.evict();
  // The spare for goodbyes is spent: this one goes without waiting for its writer.
  if (leaving_ > kMostLeaving) going.evict();
}

bool Places::may_go(const Place& p, std::size_t newcomer_holds, const Place* asking,
                    const Held* within) const {
  if (p.evicted_ || &p == asking || p.address_held_->staying <= newcomer_holds) return false;
  if (within && p.neighbourhood_held_ != within) return false;
  // A seat within its address's household share is never ended to admit anyone.
  return p.standing() == Standing::Outside || p.address_held_->seated > limits_.household;
}

Place* Places::give_way(const Origin& origin, const Place* asking, Held* within) {
  // What the newcomer's address would hold with it, places still leaving counted: a socket
  // reopened for one that was asked to go holds what that one held. A file is served to a
  // connection that holds its place already. Its own address never holds more than that.
  const auto at = per_address_.find(origin.address);
  const std::size_t holds =
      (at == per_address_.end() ? std::size_t{0} : at->second.places) + (asking ? 0 : 1);
  // Nothing has changed since a newcomer holding as few found no one.
  Held& looked = within ? *within : nowhere_;
  if (!asking && looked.refused_at == changes_ && holds >= looked.refused_with) return nullptr;
  // The first to go: the most held at its address, the lowest standing, the latest to come to
  // it, the last admitted.
  const auto key = [](const Place& p) {
    return std::make_tuple(p.address_held_->staying, -static_cast<int>(p.standing()),
                           p.standing_since_.load(std::memory_order_relaxed), p.serial_);
  };
  Place* first = nullptr;
  for (Place* p : places_) {
    if (may_go(*p, holds, asking, within) && (!first || key(*p) > key(*first))) first = p;
  }
  if (!first && !asking) {
    looked.refused_at = changes_;
    looked.refused_with = holds;
  }
  return first;
}

bool Places::take_file(const Place& asking) {
  std::lock_guard lock(mutex_);
  if (!make_room(false, asking.origin_, &asking)) return false;
  ++files_;
  return true;
}

void Places::give_file() {
  std::lock_guard lock(mutex_);
  if (files_ > 0) --files_;
}

void Places::leave(Place& place) {
  std::lock_guard lock(mutex_);
  Place* last = places_.back();
  places_[place.index_] = last;
  last->index_ = place.index_;
  places_.pop_back();
  if (place.evicted_) {
    --leaving_;
  } else {
    --place.address_held_->staying;
    --place.neighbourhood_held_->staying;
    if (place.standing() != Standing::Outside) --place.address_held_->seated;
  }
  changed();
  if (--place.address_held_->places == 0) per_address_.erase(place.origin_.address);
  if (--place.neighbourhood_held_->places == 0) {
    per_neighbourhood_.erase(place.origin_.neighbourhood);
  }
}

std::size_t Places::connections() const {
  std::lock_guard lock(mutex_);
  return places_.size();
}

}  // namespace qv::relay
