// The relay's places for connections, and the open files its HTTP answers hold beside them.
//
// Every connection holds a place from accept to close. Places are bounded three ways: the
// connections the relay is told it may hold, the descriptors the process's limit on open files
// leaves it (a socket each, and one more for a file being served), and a share for one address
// (limits.h).
//
// When the relay is full, a newcomer takes a place of the address holding the most. Within that
// address a socket without a seat goes first, then a lobby member, then a player in a started
// match, the quietest first each time; on a tie for the most, the newcomer's own address gives
// way, so that a crowd reopening what it lost only churns its own places. So a newcomer is never
// refused for want of room, only for its address holding its whole share. What decides who goes
// is how many places an address holds, not when its sockets last spoke, which a crowd controls
// (fresh and pinging sockets would push out players waiting in a lobby). A household of k players
// behind one address keeps its places until a crowd brings more than places / k addresses, each
// holding more than k: with 4,096 places and 4 players, over 1,000 addresses. A file to be served
// takes its descriptor the same way, never from the connection serving it.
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

#include <boost/asio/ip/address.hpp>

#include "qv_relay/limits.h"

namespace qv::relay {

// Where a connection stands in the rooms, which decides whether it may be closed for idling or
// to make room.
enum class Standing : std::uint8_t {
  Outside,  // no seat in any room
  Lobby,    // a seat in a room that has not started
  Match,    // a seat in a started match
};

// The address a peer is counted under: its IPv4 address (also when mapped into IPv6), or the /64
// network of its IPv6 address.
std::string address_key(const boost::asio::ip::address& address);

class Places;

// What one address holds: every place until it is gone, and those not asked to give way.
struct AddressHeld {
  std::size_t places = 0;
  std::size_t staying = 0;
};

// One connection's place. Its count is given back when the last holder lets go of it.
class Place : public std::enable_shared_from_this<Place> {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs a function on the connection's strand.
  using Post = std::function<void(std::function<void()>)>;

  ~Place();
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  // The peer sent something.
  void touch(Clock::time_point now = Clock::now());
  Clock::time_point last_active() const;
  void set_standing(Standing standing);
  Standing standing() const;
  const std::string& address() const { return address_; }

  // A descriptor for a file this connection serves: false when the budget has none, even after
  // another connection was asked to give way. Each one taken is given back once.
  bool take_file();
  void give_file();

  // What ends the connection when it must give way, set and run on its strand only, by whichever
  // task holds the socket at the time (empty while none does). Run a second time, it must close
  // the connection at once.
  std::function<void()> closer;

 private:
  friend class Places;
  Place(std::shared_ptr<Places> places, std::string address, Post post, Clock::time_point now);
  // Asks the connection to close, from any thread.
  void evict();

  std::shared_ptr<Places> places_;
  std::string address_;
  Post post_;
  std::atomic<Clock::rep> last_active_;
  std::atomic<Standing> standing_{Standing::Outside};
  // Guarded by the places' mutex.
  AddressHeld* held_ = nullptr;  // its address's entry, there as long as the place
  std::size_t index_ = 0;
  bool evicted_ = false;  // asked to give way
};

class Places : public std::enable_shared_from_this<Places> {
 public:
  using Clock = Place::Clock;
  enum class Refusal { AddressFull, RelayFull };
  // Connections asked to give way and still saying goodbye, at most: the descriptors they hold
  // are the only ones beyond the budget, and the relay keeps a spare for them below the process's
  // limit on open files.
  static constexpr std::size_t kMostLeaving = 32;

  explicit Places(PlaceLimits limits) : limits_(limits) {}

  // A place for a connection from `address`, which `post` reaches; or why there is none.
  std::variant<std::shared_ptr<Place>, Refusal> admit(std::string address, Place::Post post,
                                                      Clock::time_point now = Clock::now());
  std::size_t connections() const;
  const PlaceLimits& limits() const { return limits_; }

 private:
  friend class Place;
  // Whether one more connection (or a file `asking` serves) from `address` fits, once a place
  // has been asked to give way if need be. Called with the mutex held.
  bool make_room(bool connection, const std::string& address, const Place* asking);
  // The place to give way to a newcomer from `address`, never `asking`; null when none may.
  Place* give_way(const std::string& address, const Place* asking) const;
  bool take_file(const Place& asking);
  void give_file();
  void leave(Place& place);

  const PlaceLimits limits_;
  mutable std::mutex mutex_;
  std::vector<Place*> places_;
  std::unordered_map<std::string, AddressHeld> per_address_;
  std::size_t files_ = 0;
  std::size_t leaving_ = 0;
};

}  // namespace qv::relay
