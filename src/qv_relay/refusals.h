// Which newcomers the relay has no place for are told why, and which are let go without a word.
//
// Telling takes a descriptor from a small spare of its own for as long as the newcomer's request
// and handshake take (server.cpp), and a crowd refused thousands of times a second would keep
// that spare spent with its own refusals. So an address is told once in a while, and what it
// opens again meanwhile goes at once: the spare serves addresses not yet told. A neighbourhood
// counts too (origin.h): once sixteen of its addresses have been told, a new one of it is told
// only on that network's own turn, one every kRepeatEvery, so that a crowd spread over a
// network's thousands of addresses is told no more often than a few of them would be, while a
// player next door to a crowd still hears why within a moment: the crowd's repeats never take
// that turn.
//
// A repeat is still told now and then while the spare is mostly free: a player the relay turned
// away a minute ago, trying again while nobody floods it, hears why once more.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "qv_relay/origin.h"

namespace qv::relay {

class Refusals {
 public:
  using Clock = std::chrono::steady_clock;
  // Newcomers being told at most at once.
  static constexpr std::size_t kMostAtOnce = 16;
  // How long an address, and a neighbourhood of kFreshPerNeighbourhood of them, counts as told.
  static constexpr auto kToldFor = std::chrono::minutes(5);
  static constexpr std::size_t kFreshPerNeighbourhood = 16;
  // How often a repeat may be told, while no more than half the spare is taken; and a new
  // address of a network told often.
  static constexpr auto kRepeatEvery = std::chrono::milliseconds(50);
  // Addresses remembered at most; past that, those told longest ago are forgotten.
  static constexpr std::size_t kMostRemembered = 1 << 16;

  // Whether a newcomer from `origin`, refused now, is told why. True takes a place in the spare,
  // which done() gives back once the telling is over.
  bool tell(const Origin& origin, Clock::time_point now = Clock::now());
  void done();
  std::size_t telling() const;

 private:
  struct Neighbourhood {
    Clock::time_point since;  // when the first address of this count was told
    std::size_t told = 0;
    Clock::time_point next_new;  // once told often: when a new address of it may be told
  };
  // The newcomer's neighbourhood, when it has been told kFreshPerNeighbourhood times lately.
  Neighbourhood* told_often(const Origin& origin, Clock::time_point now);
  void remember(const Origin& origin, Clock::time_point now);
  void forget_before(Clock::time_point when);

  mutable std::mutex mutex_;
  std::size_t telling_ = 0;
  Clock::time_point next_repeat_{};
  std::unordered_map<std::string, Clock::time_point> addresses_;  // when each was told
  std::unordered_map<std::string, Neighbourhood> neighbourhoods_;
};

}  // namespace qv::relay
