// The relay's places for connections, and the open files its HTTP answers hold beside them.
//
// Every connection holds a place from accept to close. Places are bounded three ways: the
// connections the relay is told it may hold, the descriptors the process's limit on open files
// leaves it (a socket each, and one more for a file being served), and a share for one address
// (limits.h).
//
// When the relay is full, the connection that has been quiet longest gives way to the newcomer,
// unless it plays in a started match. Idle sockets can thus hold a newcomer up by a moment but
// never lock it out, and matches already running are never touched. Nothing here does I/O: a
// connection that must give way is asked to close through the function it was admitted with.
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

  // What ends the connection, set and run on its strand only, by whichever task holds the socket
  // at the time (empty while none does).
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
  std::size_t index_ = 0;
  bool evicted_ = false;
};

class Places : public std::enable_shared_from_this<Places> {
 public:
  using Clock = Place::Clock;
  enum class Refusal { AddressFull, RelayFull };
  // Connections asked to give way and not gone yet, at most: the descriptors they still hold are
  // the only ones beyond the budget, and the spare kept below the process's limit covers them.
  static constexpr std::size_t kMostLeaving = 32;

  explicit Places(PlaceLimits limits) : limits_(limits) {}

  // A place for a connection from `address`, which `post` reaches; or why there is none.
  std::variant<std::shared_ptr<Place>, Refusal> admit(std::string address, Place::Post post,
                                                      Clock::time_point now = Clock::now());
  std::size_t connections() const;
  // Sockets and open files held now.
  std::size_t descriptors() const;
  const PlaceLimits& limits() const { return limits_; }

 private:
  friend class Place;
  // Whether one more connection (or file) fits, once the quietest place outside a started match
  // has been asked to go if need be. Called with the mutex held.
  bool make_room(bool connection);
  bool take_file();
  void give_file();
  void leave(Place& place);

  const PlaceLimits limits_;
  mutable std::mutex mutex_;
  std::vector<Place*> places_;
  std::unordered_map<std::string, std::size_t> per_address_;
  std::size_t files_ = 0;
  std::size_t leaving_ = 0;
};

}  // namespace qv::relay
