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
  if (standing_.exchange(standing) != standing) {
    standing_since_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  }
}

Standing Place::standing() const { return standing_.load(); }

bool Place::take_file() { return places_->take_file(*this); }
void Place::give_file() { places_->give_file(); }

void Place::evict() {
  post_([weak = weak_from_this()] {
    if (const auto self = weak.lock(); self && self->closer) self->closer();
  });
}

std::variant<std::shared_ptr<Place>, Places::Refusal> Places::admit(Origin origin,
                                                                   Place::Post post,
                                                                   Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto holds = [](const auto& in, const std::string& key) {
    const auto it = in.find(key);
    return it == in.end() ? std::size_t{0} : it->second.places;
  };
  if (holds(per_address_, origin.address) >= limits_.per_address) return Refusal::AddressFull;
  if (holds(per_neighbourhood_, origin.neighbourhood) >= limits_.per_neighbourhood) {
    return Refusal::NeighbourhoodFull;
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
  return place;
}

bool Places::make_room(bool connection, const Origin& origin, const Place* asking) {
  const auto fits = [&] {
    const std::size_t staying = places_.size() - leaving_;
    return (!connection || staying < limits_.connections) &&
           staying + files_ < limits_.descriptors;
  };
  if (fits()) return true;
  Place* going = give_way(origin, asking);
  if (!going) return false;
  going->evicted_ = true;
  --going->address_held_->staying;
  --going->neighbourhood_held_->staying;
  ++leaving_;
  going->evict();
  // The spare for goodbyes is spent: this one goes without waiting for its writer.
  if (leaving_ > kMostLeaving) going->evict();
  return fits();
}

Place* Places::give_way(const Origin& origin, const Place* asking) const {
  // What the newcomer's address would hold with it, places still leaving counted: a socket
  // reopened for one that was asked to go holds what that one held. A file is served to a
  // connection that holds its place already. Its own address never holds more than that.
  const auto with_newcomer = [asking](const auto& in, const std::string& key) {
    const auto it = in.find(key);
    return (it == in.end() ? std::size_t{0} : it->second.places) + (asking ? 0 : 1);
  };
  const std::size_t address = with_newcomer(per_address_, origin.address);
  const auto may_go = [&](const Place& p) {
    return !p.evicted_ && &p != asking && p.address_held_->staying > address;
  };
  // The first to go: the most held at its address, the lowest standing, the latest to come to
  // it, the last admitted.
  const auto key = [](const Place& p) {
    return std::make_tuple(p.address_held_->staying, -static_cast<int>(p.standing()),
                           p.standing_since_.load(std::memory_order_relaxed), p.serial_);
  };
  Place* first = nullptr;
  for (Place* p : places_) {
    if (may_go(*p) && (!first || key(*p) > key(*first))) first = p;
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
  }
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
