// The relay's places for connections, and the open files its HTTP answers hold beside them.
//
// Every connection holds a place from accept to close. Places are bounded four ways: the
// connections the relay is told it may hold, the descriptors the process's limit on open files
// leaves it (a socket each, and one more for a file being served), and a share for one
// neighbourhood and, within it, for one address (limits.h, origin.h).
//
// When the relay is full, a newcomer may take the place of a connection only where that is fairer
// than refusing it: the connection's address must hold more places than the newcomer's would with
// it, and a connection seated in a lobby or a match gives way only while its address holds more
// seats than the household share (limits.h): within that share, no seat is ever ended to admit
// anyone. Of those that may give way, the address holding the most goes first, then a socket
// without a seat before a lobby member before a player in a started match, and the one that came
// to where it stands most recently first: a crowd reopening what it lost and sitting down at once
// goes before players seated for a while. Nothing else decides. When its sockets last spoke is
// what a crowd controls (pinging every second, it would be kept over players waiting quietly in a
// lobby); how many places an address holds, how long a connection has held its seat and the
// neighbourhood's share are what it cannot buy cheaply. A neighbourhood that has reached its share
// (`per_neighbourhood` places) makes room within itself by the same rule, so that a few machines
// holding a /24's share do not shut the rest of that network out: the newcomer takes a place of
// its neighbourhood or is refused, and players elsewhere keep theirs.
//
// So a crowd holding one place an address, however many addresses it brings, takes no one's
// place: a newcomer is refused instead, with a reason, and a relay full of one-place addresses is
// full. Refusing a newcomer is sounder than ending a match in progress. A socket whose place was
// just taken and that reopens from the same address counts the place still leaving, so it takes
// nobody's either. What the rule guarantees, in the terms of PlaceLimits (limits.h), where the
// relay's places are `connections`, or fewer under the process's limit on open files
// (`descriptors`):
// - A household of up to `household` players seated behind one address (a café, a LAN party, a
//   carrier-grade NAT) never loses a seat, whatever crowd comes; its sockets without a seat give
//   way like any other. Neighbourhoods take no part in who gives way (players of one campus share
//   a /24 as a crowd's addresses would), so a campus of one place an address keeps every one.
// - An address seating more than `household` gives way down to `household` seats, beyond its
//   sockets without seats: a crowd of addresses each seating `per_address` admits
//   `per_address - household` newcomers for each of them.
// - To keep newcomers out, a crowd must fill the relay with places nobody may take: as many
//   addresses of one place as the relay has places, or places / `household` addresses of
//   `household` seats spread over at least places / `per_neighbourhood` neighbourhoods (one holds
//   `per_neighbourhood / household` such addresses). To shut one neighbourhood, all its
//   `per_neighbourhood` places. Newcomers are then refused and told, never let in by ending a
//   seat.
// A file to be served takes its descriptor the same way, from an address holding more places than
// the one it is served to, never from the connection serving it or its address.
//
// Nothing here does I/O: a connection that must give way is asked to close through the function
// it was admitted with, and counts as gone from then on. It says why before it closes, which
// takes no time when its writer is between frames and at most a frame and a moment when it is in
// the middle of one; meanwhile its descriptor comes from a spare the relay keeps for those
// leaving (kMostLeaving of them). Past that, the next ones are asked twice at once, which means
// at once: however fast a crowd churns, the spare holds, and no newcomer waits for one that is
// slow to go. Refusing newcomers while too many were leaving, and waiting for each client leaving
// to answer its close, were tried and dropped: a crowd that reopens what it loses then kept the
// spare spent with its own goodbyes, and everyone else out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "qv_relay/limits.h"
#include "qv_relay/origin.h"

namespace qv::relay {

// Where a connection stands in the rooms, which decides whether it may be closed for idling or
// to make room.
enum class Standing : std::uint8_t {
  Outside,  // no seat in any room
  Lobby,    // a seat in a room that has not started
  Match,    // a seat in a started match
};

class Places;

// What one address or one neighbourhood holds: every place until it is gone, those not asked to
// give way, and of those the ones seated in a lobby or a match. `refused_at` is the places' count
// of changes when a newcomer holding `refused_with` places with it last found no one to give way
// within this neighbourhood: until something changes, one holding as many finds no one either.
struct Held {
  std::size_t places = 0;
  std::size_t staying = 0;
  std::size_t seated = 0;
  std::uint64_t refused_at = 0;
  std::size_t refused_with = 0;
};

// One connection's place. Its count is given back when the last holder lets go of it.
class Place : public std::enable_shared_from_this<Place> {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs a function on the connection's strand, wherever the connection is when it runs.
  using Post = std::function<void(std::function<void()>)>;

  ~Place();
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  // The peer sent something.
  void touch(Clock::time_point now = Clock::now());
  Clock::time_point last_active() const;
  // Where it stands now; a change starts its time there anew.
  void set_standing(Standing standing, Clock::time_point now = Clock::now());
  Standing standing() const;
  const Origin& origin() const { return origin_; }

  // A descriptor for a file this connection serves: false when the budget has none, even after
  // another connection was asked to give way. Each one taken is given back once.
  bool take_file();
  void give_file();

  // What ends the connection when it must give way, set and run on its strand only, by whichever
  // task holds the socket at the time (none while no task does, as while the connection moves
  // from the door to the connection threads). Run a second time, it must close the connection at
  // once. An ask to give way that finds no closer is carried out by the next one set, at once.
  void set_closer(std::function<void()> closer);

 private:
  friend class Places;
  Place(std::shared_ptr<Places> places, Origin origin, Post post, Clock::time_point now,
        std::uint64_t serial);
  // Asks the connection to close, from any thread.
  void evict();

  std::shared_ptr<Places> places_;
  const Origin origin_;
  Post post_;
  const std::uint64_t serial_;  // the order of admission
  std::atomic<Clock::rep> last_active_;
  std::atomic<Clock::rep> standing_since_;
  std::atomic<Standing> standing_{Standing::Outside};
  // Guarded by the places' mutex.
  Held* address_held_ = nullptr;        // its address's entry, there as long as the place
  Held* neighbourhood_held_ = nullptr;  // and its neighbourhood's
  std::size_t index_ = 0;
  bool evicted_ = false;  // asked to give way
  // On the connection's strand.
  std::function<void()> closer_;
  int unanswered_asks_ = 0;  // asks to give way that found no closer
};

class Places : public std::enable_shared_from_this<Places> {
 public:
  using Clock = Place::Clock;
  enum class Refusal { AddressFull, NeighbourhoodFull, RelayFull };
  // Connections asked to give way and still saying goodbye, at most: the descriptors they hold
  // are the only ones beyond the budget, and the relay keeps a spare for them below the process's
  // limit on open files.
  static constexpr std::size_t kMostLeaving = 32;

  explicit Places(PlaceLimits limits) : limits_(limits) {}

  // A place for a connection from `origin`, which `post` reaches; or why there is none.
  std::variant<std::shared_ptr<Place>, Refusal> admit(Origin origin, Place::Post post,
                                                      Clock::time_point now = Clock::now());
  std::size_t connections() const;
  const PlaceLimits& limits() const { return limits_; }

 private:
  friend class Place;
  // Whether one more connection (or a file `asking` serves) from `origin` fits, once a place
  // has been asked to give way if need be. Called with the mutex held.
  bool make_room(bool connection, const Origin& origin, const Place* asking);
  // The place to give way to a newcomer from `origin` (of the neighbourhood `within`, when not
  // null), never `asking`; null when none may.
  Place* give_way(const Origin& origin, const Place* asking, Held* within);
  bool may_go(const Place& place, std::size_t newcomer_holds, const Place* asking,
              const Held* within) const;
  void ask_to_go(Place& going);
  void changed() { ++changes_; }
  bool take_file(const Place& asking);
  void give_file();
  void leave(Place& place);

  const PlaceLimits limits_;
  mutable std::mutex mutex_;
  std::vector<Place*> places_;
  std::unordered_map<std::string, Held> per_address_;
  std::unordered_map<std::string, Held> per_neighbourhood_;
  std::size_t files_ = 0;
  std::size_t leaving_ = 0;
  std::uint64_t admitted_ = 0;
  // Every change that can let a place give way counts here: a crowd refused again and again is
  // refused without a look at every place, until something changes (`Held::refused_at`).
  std::uint64_t changes_ = 1;
  Held nowhere_;  // the same for the relay as a whole
};

}  // namespace qv::relay
