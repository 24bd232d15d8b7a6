// Admission, the descriptor budget and making room: the address holding the most gives way.
#include "qv_relay/places.h"

#include <algorithm>

namespace qv::relay {

std::string address_key(const boost::asio::ip::address& address) {
  namespace ip = boost::asio::ip;
  if (address.is_v4()) return address.to_string();
  const ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
  ip::address_v6::bytes_type bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return ip::address_v6(bytes).to_string() + "/64";
}

Place::Place(std::shared_ptr<Places> places, std::string address, Post post, Clock::time_point now)
    : places_(std::move(places)), address_(std::move(address)), post_(std::move(post)),
      last_active_(now.time_since_epoch().count()) {}

Place::~Place() { places_->leave(*this); }

void Place::touch(Clock::time_point now) {
  last_active_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
}

Place::Clock::time_point Place::last_active() const {
  return Clock::time_point(Clock::duration(last_active_.load(std::memory_order_relaxed)));
}

void Place::set_standing(Standing standing) { standing_.store(standing); }
Standing Place::standing() const { return standing_.load(); }

bool Place::take_file() { return places_->take_file(*this); }
void Place::give_file() { places_->give_file(); }

void Place::evict() {
  post_([weak = weak_from_this()] {
    if (const auto self = weak.lock(); self && self->closer) self->closer();
  });
}

std::variant<std::shared_ptr<Place>, Places::Refusal> Places::admit(std::string address,
                                                                   Place::Post post,
                                                                   Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto held = per_address_.find(address);
  if (held != per_address_.end() && held->second.places >= limits_.per_address) {
    return Refusal::AddressFull;
  }
  if (!make_room(true, address, nullptr)) return Refusal::RelayFull;
  AddressHeld& counts = per_address_[address];
  ++counts.places;
  ++counts.staying;
  std::shared_ptr<Place> place(
      new Place(shared_from_this(), std::move(address), std::move(post), now));
  place->held_ = &counts;
  place->index_ = places_.size();
  places_.push_back(place.get());
  return place;
}

bool Places::make_room(bool connection, const std::string& address, const Place* asking) {
  const auto fits = [&] {
    const std::size_t staying = places_.size() - leaving_;
    return (!connection || staying < limits_.connections) &&
           staying + files_ < limits_.descriptors;
  };
  if (fits()) return true;
  Place* going = give_way(address, asking);
  if (!going) return false;
  going->evicted_ = true;
  --going->held_->staying;
  ++leaving_;
  going->evict();
  // The spare for goodbyes is spent: this one goes without waiting for its writer.
  if (leaving_ > kMostLeaving) going->evict();
  return fits();
}

Place* Places::give_way(const std::string& address, const Place* asking) const {
  std::size_t most = 0;
  for (const auto& [_, held] : per_address_) most = std::max(most, held.staying);
  const auto found = per_address_.find(address);
  const AddressHeld* own = found != per_address_.end() && found->second.staying == most
                               ? &found->second
                               : nullptr;
  // Seated ones last, the quietest first.
  const auto goes_before = [](const Place* a, const Place* b) {
    if (a->standing() != b->standing()) return a->standing() < b->standing();
    return a->last_active_.load(std::memory_order_relaxed) <
           b->last_active_.load(std::memory_order_relaxed);
  };
  Place* own_first = nullptr;
  Place* any_first = nullptr;
  for (Place* p : places_) {
    if (p->evicted_ || p == asking || p->held_->staying != most) continue;
    if (!any_first || goes_before(p, any_first)) any_first = p;
    if (p->held_ == own && (!own_first || goes_before(p, own_first))) {
      own_first = p;
    }
  }
  return own_first ? own_first : any_first;
}

bool Places::take_file(const Place& asking) {
  std::lock_guard lock(mutex_);
  if (!make_room(false, asking.address_, &asking)) return false;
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
    --place.held_->staying;
  }
  if (--place.held_->places == 0) per_address_.erase(place.address_);
}

std::size_t Places::connections() const {
  std::lock_guard lock(mutex_);
  return places_.size();
}

}  // namespace qv::relay
