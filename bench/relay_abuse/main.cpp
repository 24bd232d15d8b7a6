// relay_abuse: the relay against hostile peers on loopback, one kind at a time, with the figures
// that show it holds. Each case runs a fresh relay in a child process, so that its memory, its
// standard error and its limit on open files are its own.
//
//   relay_abuse [--case N] [--http-clients N] [--idle N] [--newcomers N] [--runs N] [--arrive MS]
//               [--files N] [--share-processors 0|1]
//
// The cases by family, each family's file saying what its cases do:
//   http_cases.cpp        1 HTTP clients that never read, 2 slow downloads under 1,024 files,
//                         29 request heads that stop before their end
//   places_cases.cpp      3 silent sockets, 4 idle crowds past the places, 8-10 crowds of solo
//                         matches or pinging sockets, 12 churning crowds, 17 one place or two an
//                         address, 19 a crowd inside one network
//   flood_cases.cpp       5 a command flood, 7 a chat flood
//   memory_cases.cpp      6 members that never read, 11 mixed crowds, 14 unfinished messages,
//                         16 crowds holding messages back
//   orders_cases.cpp      18 a player's large orders beside a crowd holding the incoming budget,
//                         21 fresh hosts sending them at every age of their first seconds, 22
//                         case 18's rows under both limits on two processors, 26 a host's
//                         large orders every 4 s beside 4,000 holders past their share
//   arriving_crowd_cases.cpp  20 a host's large orders as a thin crowd arrives
//   refusal_cases.cpp     13 a burst of newcomers at a full relay, 23 crowds sending their
//                         requests a byte at a time beside newcomers who must be told why
//   load_cases.cpp        24 a relay at its full load on one processor or two
//   unread_cases.cpp      25 pongs to clients that never read, 27 a processor saturated by
//                         honest-looking traffic, 30 pings past their allowance from an arriving
//                         crowd, 31 the same crowd opening again after them, all beside canaries
//   accounting_cases.cpp  28 the relay's resident memory against what its budgets count
//   game_flood_cases.cpp  15 the game's own client against a relay that floods it
//   slow_line_cases.cpp   32 a player behind a slow downlink beside a host's large orders
// Beside them: what the relay's log says (relay_log.h), the honest players (players.h,
// there_first.h), newcomers (newcomers.h), a crowd's processes together (crowds.h), a crowd
// sending its requests slowly (slow_requests.h), a player's large orders (orders.h), crowds that
// never read (deaf_crowd.h), a network of a case's own (private_network.h), a slow line in it
// (slow_line.h) and what every case shares (basics.h); the relay and the crowds run in child
// processes (../relay_child.h, ../relay_crowd.h).
//
// Cases 16 on are checks too: each ends with a line "FAILED: ..." and status 1 when an honest
// player or a canary lost (or, in 24, 25, 27, 30 and 31, a turn came later than its target, in
// 25, 27, 28, 30 and 31 the relay's memory, or what the kernel holds for its sockets, went past
// its bound, in 30 and 31 a probe waited past 2 s, in 32 a slow player's orders came later than
// their target).
//
// The cases that build crowds print the relay's peak resident memory beside its budgets.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "cases.h"
#include "cli.h"

namespace {

struct Case {
  std::uint64_t number;
  qv::bench::CaseRun run;
};

constexpr Case kCases[] = {
    {1, qv::bench::http_never_reading},      {2, qv::bench::http_slow_downloads},
    {3, qv::bench::silent_sockets},          {4, qv::bench::idle_crowds_past_places},
    {5, qv::bench::command_floods},          {6, qv::bench::members_never_reading},
    {7, qv::bench::chat_flood},              {8, qv::bench::solo_crowd_under_1024},
    {9, qv::bench::solo_crowd_at_defaults},  {10, qv::bench::pinging_crowd},
    {11, qv::bench::mixed_memory_crowds},    {12, qv::bench::churning_crowds},
    {13, qv::bench::newcomer_burst},         {14, qv::bench::unfinished_messages},
    {15, qv::bench::game_under_flood},       {16, qv::bench::holding_crowds},
    {17, qv::bench::thin_places},            {18, qv::bench::thin_budget_holders},
    {19, qv::bench::crowd_inside_one_network}, {20, qv::bench::arriving_thin_crowd},
    {21, qv::bench::fresh_hosts_at_every_age}, {22, qv::bench::budget_rows_pinned},
    {23, qv::bench::slow_requests_beside_newcomers}, {24, qv::bench::full_load},
    {25, qv::bench::pongs_unread},           {26, qv::bench::bunched_orders},
    {27, qv::bench::saturated_processor},    {28, qv::bench::budgets_count_memory},
    {29, qv::bench::late_heads},
    {30, qv::bench::arriving_pings},         {31, qv::bench::reopening_pings},
    {32, qv::bench::slow_player_orders},
};
constexpr std::uint64_t kLastCase = 32;

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t chosen = 0;
  qv::bench::Flags flags;
  const qv::cli::NumberFlag number_flags[] = {{"--case", kLastCase, &chosen},
                                              {"--http-clients", 1000, &flags.http_clients},
                                              {"--idle", 16000, &flags.idle},
                                              {"--newcomers", 100, &flags.newcomers},
                                              {"--runs", 100, &flags.runs},
                                              {"--arrive", 60'000, &flags.arrive_ms},
                                              {"--files", 65'536, &flags.files},
                                              {"--share-processors", 1, &flags.share_processors}};
  if (!qv::cli::parse_flags(argc, argv, number_flags)) {
    std::fputs("usage: relay_abuse [--case N (1..32, default 0: all)] [--http-clients N (0..1000, "
               "default 300)] [--idle N (0..16000, default 4096)] [--newcomers N (0..100, "
               "default 20: case 12's, one every 3 s)] [--runs N (0..100, default 3: of each "
               "row of cases 20 and 21)] [--arrive MS (0..60000, default 0: every step of case "
               "20)] [--files N (0..65536: the limit on open files of cases 20 to 22's rows, 0 "
               "for the default limits; both the default and 1,024 when not given)] [--share-processors 0|1 "
               "(case 24's crowd on the relay's processors too; default 0)]\n",
               stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Thousands of sockets on this side: as many descriptors as the system lets us have. The relay
  // children inherit the limit unless a case sets theirs.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  flags.hard_files = files.rlim_max;
  bool held = true;
  for (const Case& c : kCases) {
    if (chosen == 0 || chosen == c.number) held &= c.run(flags);
  }
  return held ? 0 : 1;
}
