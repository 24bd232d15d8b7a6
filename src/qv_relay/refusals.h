// Which newcomers the relay has no place for are told why, and which are let go without a word.
//
// A newcomer whose request has come whole when the relay accepts it is told there and then
// (server.cpp): that costs a few sends and no place of any kind, so no crowd can keep it from
// being told. An honest client sends its request as soon as it is connected, a moment after the
// acknowledgement that completed the connection, so a relay that is busy, as it is when a crowd
// comes, nearly always finds the request there; an idle one often looks a moment too soon, and
// the newcomer waits for its request in the spare, where then nobody else needs the place.
//
// Only a newcomer whose request is still coming waits for it, and waiting holds a descriptor, from
// a small spare of its own (kMostWaiting places). A crowd opening sockets that send nothing, or a
// byte at a time, would keep a spare it has filled, so a newcomer that finds the spare full takes
// the place of one already waiting: of the network that would hold the most places with it, the
// one that has waited longest. A crowd of one network then only ever takes its own places, and a
// crowd of many networks must bring kMostWaiting further sockets, each from a network holding no
// more than the newcomer's, before a newcomer that has just taken its place loses it. The one
// that gives way is closed on its own strand; until it is, it still counts as holding its
// descriptor (kMostClosing of them at most, and past that a newcomer finding the spare full goes
// without a word), so the spare's descriptors never run past kMostAtOnce. Waiting a shorter time
// while the spare is busy was weighed and dropped: giving way to newcomers already makes a waiting
// socket's time as short as the crowd makes it, and a fixed short wait would also cut off a player
// on a slow link when nobody else needs the place.
//
// A crowd refused thousands of times a second would still cost a telling each time, so an address
// is told once in a while, and what it opens again meanwhile goes at once: a repeat. A repeat is
// still told now and then (kRepeatEvery): a player the relay turned away a minute ago, trying
// again, hears why once more. Telling at once has a turn of its own for repeats, so that the
// repeats of a crowd of silent sockets never take a player's, and waiting repeats take no more
// than half the spare, so that the newcomers not yet told find room without anyone giving way.
// A neighbourhood counts too (origin.h): once kFreshPerNeighbourhood of its addresses have been
// told, a new one of it waits only on that network's own turn, one every kRepeatEvery, so that a
// crowd spread over a network's thousands of addresses takes the spare no more often than a few of
// them would. Telling at once needs no such turn: what a network's fresh addresses cost then is a
// telling each, once in kToldFor, and a player next door to a crowd who asks at once is told too.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_relay/origin.h"

namespace qv::relay {

class Refusals {
 public:
  using Clock = std::chrono::steady_clock;
  // A newcomer waiting for its request, while it holds a place in the spare.
  using Ticket = std::uint64_t;
  // Lets a waiting newcomer go, from any thread; done() of its ticket follows once it is closed.
  using Close = std::function<void()>;

  // Newcomers waiting for their request at most at once, and of those asked to give way, those
  // not yet closed.
  static constexpr std::size_t kMostWaiting = 12;
  static constexpr std::size_t kMostClosing = 3;
  // The descriptors all that holds at most, with the newcomer just accepted: the one told at
  // once, or about to wait.
  static constexpr std::size_t kMostAtOnce = kMostWaiting + kMostClosing + 1;
  // How long an address, and a neighbourhood of kFreshPerNeighbourhood of them, counts as told.
  static constexpr auto kToldFor = std::chrono::minutes(5);
  static constexpr std::size_t kFreshPerNeighbourhood = 16;
  // How often a repeat may be told, and a new address of a network told often may wait.
  static constexpr auto kRepeatEvery = std::chrono::milliseconds(50);
  // Addresses remembered at most; past that, those told longest ago are forgotten.
  static constexpr std::size_t kMostRemembered = 1 << 16;
  // How long a newcomer waits in the spare for its request at most; past that, it is let go
  // without a word.
  static constexpr auto kRefusalWait = std::chrono::seconds(2);

  // Whether a newcomer from `origin`, refused now with its request whole, is told why.
  bool tell_at_once(const Origin& origin, Clock::time_point now = Clock::now());

  // A place in the spare for a newcomer from `origin` whose request is still coming, which
  // `close` lets go: its ticket, 0 when it goes without a word. When it takes the place of one
  // waiting, `make_room` is that one's close, for the caller to run.
  struct Waiting {
    Ticket ticket = 0;
    Close make_room;
  };
  Waiting wait_for_request(const Origin& origin, Close close,
                           Clock::time_point now = Clock::now());
  // The waiting is over: told, let go, or closed when asked. Once for a ticket; again is nothing.
  void done(Ticket ticket);
  // Places held in the spare, those of the newcomers asked to give way included.
  std::size_t holding() const;
  // The newcomers told at once and those given a place in the spare to wait, so far.
  struct Counts {
    std::size_t told_at_once = 0;
    std::size_t waited = 0;
  };
  Counts counts() const;

 private:
  struct Neighbourhood {
    Clock::time_point since;  // when the first address of this count was told
    std::size_t told = 0;
    Clock::time_point next_new;  // once told often: when a new address of it may wait
  };
  struct Waiter {
    Ticket ticket;
    std::string neighbourhood;
    Clock::time_point since;
    Close close;
    bool closing = false;
  };
  bool told_lately(const Origin& origin, Clock::time_point now) const;
  // The newcomer's neighbourhood, when it has been told kFreshPerNeighbourhood times lately.
  Neighbourhood* told_often(const Origin& origin, Clock::time_point now);
  // The one waiting that gives way to a newcomer of `neighbourhood`.
  Waiter& giving_way(const std::string& neighbourhood);
  void remember(const Origin& origin, Clock::time_point now);
  void forget_before(Clock::time_point when);

  mutable std::mutex mutex_;
  std::vector<Waiter> waiters_;  // in the order they came
  std::size_t closing_ = 0;
  Ticket last_ticket_ = 0;  // also how many have waited
  std::size_t told_at_once_ = 0;
  Clock::time_point next_repeat_at_once_{};
  Clock::time_point next_repeat_waiting_{};
  std::unordered_map<std::string, Clock::time_point> addresses_;  // when each was told
  std::unordered_map<std::string, Neighbourhood> neighbourhoods_;
};

}  // namespace qv::relay
