// A crowd's processes taken together: what they report, how they were opened, what the relay told
// them, and a crowd's stay beside the players there first while newcomers try their luck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basics.h"
#include "newcomers.h"
#include "relay_child.h"
#include "relay_crowd.h"
#include "there_first.h"

namespace qv::bench {

// What a crowd's processes (CrowdChild, DeafCrowd) report once every connection has been tried,
// together: blocks until then.
template <typename Crowd>
typename Crowd::Counts opened_of(const std::vector<std::unique_ptr<Crowd>>& crowd) {
  typename Crowd::Counts all;
  for (const auto& c : crowd) all += c->counts();
  return all;
}

// What a crowd's processes report now, together.
template <typename Crowd>
typename Crowd::Counts latest_of(const std::vector<std::unique_ptr<Crowd>>& crowd) {
  typename Crowd::Counts all;
  for (const auto& c : crowd) all += c->latest();
  return all;
}

// A crowd from `addresses` addresses (nth_address(2, ...)), `per_address` connections from each,
// as `plan` says, dealt out among `processes` processes so that each opens its share at once.
std::vector<std::unique_ptr<CrowdChild>> spread_crowd(std::uint16_t port, std::size_t addresses,
                                                      std::size_t per_address, const CrowdPlan& plan,
                                                      std::size_t processes);

// What the relay told the crowd's connections it closed, as a line of figures.
std::string told_line(const CrowdChild::Counts& counts);

// What each of a crowd's processes, one an address, holds now of the places the relay let it in
// to: how many addresses hold how many, the most first ("4 x 64, 12 x 0").
std::string holdings_text(const std::vector<std::unique_ptr<CrowdChild>>& crowd);

// What a crowd against the players there first came to: from its opening until `newcomers`
// newcomers, one every 3 s, have tried their luck (`meanwhile` running every 250 ms while they
// come), and then how the players fared. The crowd is closed once all is counted.
struct CrowdStay {
  CrowdChild::Counts opened;  // once every connection had been tried
  CrowdChild::Counts before;  // as the newcomers began
  CrowdChild::Counts now;     // as they ended
  double opening = 0, stayed = 0;  // seconds, the crowd's opening and the newcomers'
  std::vector<Arrival> arrivals;
  HowTheyFared fared;
  std::string memory;
};

template <typename F>
CrowdStay stay_with_newcomers(const RelayChild& relay, const qv::relay::Options& options,
                              ThereFirst& first, Clock::time_point t0,
                              std::vector<std::unique_ptr<CrowdChild>> crowd,
                              std::size_t newcomers, F meanwhile) {
  CrowdStay s;
  s.opened = opened_of(crowd);
  s.opening = seconds_since(t0);
  s.before = latest_of(crowd);
  const auto from = Clock::now();
  s.arrivals = newcomers_every_3s(relay.port(), newcomers, meanwhile);
  s.stayed = seconds_since(from);
  s.now = latest_of(crowd);
  s.fared = first.finish();
  s.memory = memory_line(relay, options, "with the crowd there");
  return s;
}

}  // namespace qv::bench
