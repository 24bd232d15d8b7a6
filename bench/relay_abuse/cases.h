// relay_abuse's cases, each family's in a file of its own: what main dispatches by number.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace qv::bench {

// The command line's choices that cases read.
struct Flags {
  std::uint64_t http_clients = 300;  // case 1's
  std::uint64_t idle = 4096;         // case 3's idle sockets
  std::uint64_t newcomers = 20;      // case 12's, one every 3 s
  rlim_t hard_files = RLIM_INFINITY; // this process's hard limit on open files
  std::uint64_t runs = 3;            // of each row of cases 20 and 21
  std::uint64_t arrive_ms = 0;       // case 20's one step; 0: every step
  // The limit on open files of the rows of cases 20 to 22: kBothLimits for the default limits
  // and 1,024 each, 0 for the default limits alone, else that limit alone.
  std::uint64_t files = kBothLimits;
  static constexpr std::uint64_t kBothLimits = UINT64_MAX;
  // Case 24's crowd and players may run on the relay's processors too, as on a machine that
  // measures a relay beside the crowd it hosts, instead of on the others.
  std::uint64_t share_processors = 0;
};

// Each case prints its rows; the checks among them (16 on) say whether every honest player held,
// the others always hold.
using CaseRun = bool (*)(const Flags&);

// http_cases.cpp
bool http_never_reading(const Flags& flags);      // 1
bool http_slow_downloads(const Flags& flags);     // 2
bool late_heads(const Flags& flags);              // 29
// places_cases.cpp
bool silent_sockets(const Flags& flags);          // 3
bool idle_crowds_past_places(const Flags& flags); // 4
bool solo_crowd_under_1024(const Flags& flags);   // 8
bool solo_crowd_at_defaults(const Flags& flags);  // 9
bool pinging_crowd(const Flags& flags);           // 10
bool churning_crowds(const Flags& flags);         // 12
bool thin_places(const Flags& flags);             // 17
bool crowd_inside_one_network(const Flags& flags); // 19
// flood_cases.cpp
bool command_floods(const Flags& flags);          // 5
bool chat_flood(const Flags& flags);              // 7
// memory_cases.cpp
bool members_never_reading(const Flags& flags);   // 6
bool mixed_memory_crowds(const Flags& flags);     // 11
bool unfinished_messages(const Flags& flags);     // 14
bool holding_crowds(const Flags& flags);          // 16
// orders_cases.cpp
bool thin_budget_holders(const Flags& flags);     // 18
bool fresh_hosts_at_every_age(const Flags& flags); // 21
bool budget_rows_pinned(const Flags& flags);      // 22
bool bunched_orders(const Flags& flags);          // 26
// arriving_crowd_cases.cpp
bool arriving_thin_crowd(const Flags& flags);     // 20
// refusal_cases.cpp
bool newcomer_burst(const Flags& flags);          // 13
bool slow_requests_beside_newcomers(const Flags& flags); // 23
// load_cases.cpp
bool full_load(const Flags& flags);               // 24
// unread_cases.cpp
bool pongs_unread(const Flags& flags);            // 25
bool saturated_processor(const Flags& flags);     // 27
bool arriving_pings(const Flags& flags);          // 30
bool reopening_pings(const Flags& flags);         // 31
// accounting_cases.cpp
bool budgets_count_memory(const Flags& flags);    // 28
// slow_line_cases.cpp
bool slow_player_orders(const Flags& flags);      // 32
// game_flood_cases.cpp
bool game_under_flood(const Flags& flags);        // 15

}  // namespace qv::bench
