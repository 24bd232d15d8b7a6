// The players there before a crowd, each from an address of its own (two waiting in a lobby room
// and a running match of two), and the lines that say how they fared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basics.h"
#include "players.h"
#include "relay_child.h"

namespace qv::bench {

// How the players there before a crowd fared: the running match's largest turn gap before it
// and while it was there, and whether all four are still there.
struct HowTheyFared {
  double gap_before = 0, gap_during = 0;
  bool playing = false, lobby_stays = false;
  float late_max_ms = 0;  // the relay's turn clock at its latest
  double cpu_share = 0;   // of one core the relay used meanwhile
  std::vector<HonestClose> closed{};  // those the relay closed
};

// The players there before a crowd, each from an address of its own: two waiting in a lobby room
// and a running match of two, whose turns are watched for 3 s before the crowd comes.
class ThereFirst {
 public:
  explicit ThereFirst(const RelayChild& relay)
      : relay_(relay), match_(relay.port(), "127.0.1.10", "127.0.1.11"),
        lobby_(relay.port(), "127.0.1.20", "127.0.1.21") {
    match_.largest_gap_ms();
    std::this_thread::sleep_for(3s);
    gap_before_ = match_.largest_gap_ms();
    cpu_before_ = relay.cpu_seconds();
    since_ = Clock::now();
  }
  // Ends the watch; the lobby players then say a line each.
  HowTheyFared finish() {
    HowTheyFared f{gap_before_, match_.largest_gap_ms(), match_.playing(), false};
    f.cpu_share = (relay_.cpu_seconds() - cpu_before_) / seconds_since(since_);
    f.late_max_ms = relay_.figures().late_max_ms;
    f.lobby_stays = lobby_.hear_each_other();
    match_.closed_since(since_, f.closed);
    lobby_.closed_since(since_, f.closed);
    return f;
  }

 private:
  const RelayChild& relay_;
  RunningMatch match_;
  WaitingLobby lobby_;
  double gap_before_ = 0;
  double cpu_before_ = 0;
  Clock::time_point since_;
};

// The lines of a case's figures on the players there first, `while` the crowd did what it did.
std::string fared_lines(const HowTheyFared& f, std::string_view while_,
                        std::chrono::milliseconds period);

// The honest players whom the relay closed, as a line of figures.
std::string honest_closes_line(const HowTheyFared& fared);

// Whether all four players there first stayed and the lobby's pair still heard each other.
bool all_stayed(const HowTheyFared& fared);

}  // namespace qv::bench
