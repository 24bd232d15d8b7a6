// relay_abuse's cases on the relay's places: idle and churning crowds beyond them, crowds of many
// addresses holding one place or a few each, and a crowd inside one network, beside the players
// there first and newcomers.
//
// 3. Idle WebSocket connections from one address (127.2.0.1), without a Hello: a second address
//    then creates, joins and plays a room; the lines the relay printed meanwhile; how many of the
//    idle ones the Hello deadline closed.
// 4. 64 greeted, idle WebSocket connections from each of 65 addresses, more than the relay has
//    places for: a newcomer from another address still creates a room and plays 20 turns, with
//    the relay's limit on open files raised from 1,024 at start, and again held at 1,024; then
//    the idle rule closes the rest.
// 8. A crowd of 16 addresses x 64 connections, each starting a solo match against a computer
//    player, against a relay limited to 1,024 open files, with two players waiting in a lobby
//    room and a running match of two there first, each player from an address of its own: the
//    lobby players still hear each other, a newcomer from another address gets in within 5 s,
//    and the largest gap between the match's turns while the crowd comes and stays.
// 9. The same with 64 addresses x 64 at the relay's default limits.
// 10. As 8, with a crowd of greeted connections that ping every second and reopen whatever the
//    relay closes.
// 12. Crowds that fill a relay limited to 1,024 open files and churn, from 16, 32, 64, 128 and 256
//    addresses: greeted connections pinging every second and opening again at once whatever the
//    relay closes, from four processes; with two players waiting in a lobby and a running match
//    there first: newcomers from fresh addresses, one every 3 s, each wanting its Welcome and its
//    room within 5 s, and the largest gap between the match's turns.
// 17. One connection or two from each of many addresses, each an ordinary player (Hello, a room
//    of its own with a computer seat, started; reading its turns, pinging every 0.5 s, reopening
//    at once whatever the relay closes), with two players waiting in a lobby and a running match
//    of two there first and a newcomer from a fresh address every 3 s: 4,100 addresses at the
//    default limits (a few more than the 4,096 places), 960 under a 1,024 limit on open files,
//    4,100 seated in lobby rooms that never start, 2,050 addresses x 2 in solo matches, and
//    2,050 x 2 greeted sockets without seats; then 960 (under 1,024) and 4,100 (default limits)
//    beside a household of 30 players behind one address (127.0.1.30), there first too, in 15
//    running matches of two, and again waiting two to a lobby room in 15 rooms; then the 4,100
//    and the 960 again with the relay pinned to the machine's last two processors. No player
//    there first may be closed, the household's 30 included (the rows print how many stayed). A
//    newcomer must be served (within 5 s) where the crowd's places may give way (sockets without
//    a seat, two an address); where every place is one nobody may take (one place an address, or
//    seats within the household share) and the relay is full, it may instead be refused with
//    1013 and its reason, before any Welcome, within 2 s. The newcomers' worst times, the match's
//    turn gaps, the relay's memory beside its budgets, what the crowd was told, and what the
//    relay spent per connection it refused for a full relay: its processor time over whole
//    intervals of its log's counts, divided by the refusals counted.
// 19. A crowd inside one /24: 16 of its addresses x 64 connections, idle greeted sockets and
//    then solo matches, reopening at once what the relay closes, under a 1,024 limit on open
//    files, with the lobby and the match (of other /24s) there first; a newcomer from a fresh
//    address of the same /24 every 3 s, then one from another /24. The other /24's newcomer must
//    be served, and so must the crowd's neighbours beside idle sockets; beside solo matches
//    (whose addresses seat no more than the household share, the bound places.h states) a
//    neighbour may instead be refused with its network's 1013 and reason within 2 s. What the
//    crowd's addresses held, and no player elsewhere closed.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "newcomers.h"
#include "players.h"
#include "qv_net/net_client.h"
#include "relay_log.h"
#include "there_first.h"

namespace qv::bench {
namespace {

// Creates a room from 127.0.0.1, joins it, starts and plays a few seconds: whether every turn
// came and carried both players' orders.
bool play_a_room(std::uint16_t port, double* took) {
  const auto t0 = Clock::now();
  const std::string url = fmt::format("ws://127.0.0.1:{}/", port);
  auto host = qv::net::NetClient::connect(url);
  auto guest = qv::net::NetClient::connect(url);
  host->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Host"});
  host->send(qv::client_msg::CreateRoom{});
  std::string code;
  std::vector<qv::RelayMsg> host_got, guest_got;
  const auto pump = [&] {
    for (auto& m : host->poll()) host_got.push_back(std::move(m));
    for (auto& m : guest->poll()) guest_got.push_back(std::move(m));
  };
  const auto count = [](const std::vector<qv::RelayMsg>& got, auto pick) {
    return std::count_if(got.begin(), got.end(), pick);
  };
  wait_until([&] {
    pump();
    for (const auto& m : host_got) {
      if (auto* st = std::get_if<qv::relay_msg::RoomState>(&m)) code = st->code;
    }
    return !code.empty();
  }, 5s);
  guest->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Guest"});
  guest->send(qv::client_msg::JoinRoom{code});
  const auto two_seats = [](const qv::RelayMsg& m) {
    auto* st = std::get_if<qv::relay_msg::RoomState>(&m);
    return st && st->players.size() == 2;
  };
  wait_until([&] { pump(); return count(host_got, two_seats) > 0; }, 5s);
  host->send(qv::client_msg::StartGame{});
  const auto is_start = [](const qv::RelayMsg& m) { return std::holds_alternative<qv::relay_msg::GameStart>(m); };
  wait_until([&] { pump(); return count(guest_got, is_start) > 0; }, 5s);
  for (std::uint32_t i = 0; i < 20; ++i) {
    host->send(qv::client_msg::Commands{{qv::Command{{{i, 1}}, qv::cmd::Stop{}, 0}}});
    guest->send(qv::client_msg::Commands{{qv::Command{{{i, 1}}, qv::cmd::Stop{}, 1}}});
    std::this_thread::sleep_for(100ms);
    pump();
  }
  std::size_t carried = 0, turns = 0;
  wait_until([&] {
    pump();
    carried = turns = 0;
    for (const auto& m : guest_got) {
      if (auto* t = std::get_if<qv::relay_msg::Turn>(&m)) {
        ++turns;
        carried += t->commands.size();
      }
    }
    return carried == 40;
  }, 5s);
  *took = seconds_since(t0);
  return carried == 40 && turns >= 20 && host->status().state == qv::LinkStatus::State::Connected &&
         guest->status().state == qv::LinkStatus::State::Connected;
}

// Idle WebSocket connections, `per_address` from each of `addresses` addresses (nth_address(2,
// ...)), with a Hello or without, against a relay under `files`; then a newcomer from 127.0.0.1
// plays a room, and the idle rule or the Hello deadline closes the rest.
struct IdleCrowd {
  std::size_t addresses = 1, per_address = 4096;
  bool greet = false;
  std::optional<rlimit> files;
};

void idle_case(const IdleCrowd& crowd) {
  qv::test::ScratchDir dir;
  qv::relay::Options options;
  options.idle_timeout = 10s;  // a minute by default; the rule is the same
  const RelayChild relay(options, {}, dir / "relay.log", crowd.files);
  const auto t0 = Clock::now();
  // Well under the usual 1,024 open files each.
  constexpr std::size_t kPerHolder = 640;
  std::vector<std::unique_ptr<CrowdChild>> holders;
  for (std::size_t a = 0; a < crowd.addresses; ++a) {
    const std::string from = nth_address(2, a);
    for (std::size_t i = 0; i < crowd.per_address; i += kPerHolder) {
      holders.push_back(std::make_unique<CrowdChild>(
          relay.port(), from, std::min(kPerHolder, crowd.per_address - i),
          CrowdPlan{crowd.greet ? Opening::Greeted : Opening::Silent}));
    }
  }
  const CrowdChild::Counts opened = opened_of(holders);
  const std::size_t upgraded = opened.upgraded, unopened = opened.unopened;
  const std::size_t tried = crowd.addresses * crowd.per_address;
  const double opening = seconds_since(t0);
  const std::uint64_t held = relay.figures().connections;
  double took = 0;
  const bool played = play_a_room(relay.port(), &took);
  fmt::print("idle: {} address(es) x {} {} connections opened in {:.1f} s, relay {} (soft limit {} "
             "once started): {} upgraded, {} refused, {} not opened on the bench's side, {} held by the "
             "relay (cap {} an address, {} in all)\n",
             crowd.addresses, crowd.per_address, crowd.greet ? "greeted" : "silent", opening,
             limit_text(crowd.files), relay.open_files_limit(), upgraded,
             tried - upgraded - unopened, unopened, held, options.places.per_address,
             options.places.connections);
  fmt::print("      127.0.0.1 then created, joined and played a room (20 turns, both players' "
             "orders): {} in {:.1f} s\n",
             played ? "yes" : "NO", took);
  fmt::print("      relay stderr lines: {}\n", qv::bench::lines_in(dir / "relay.log"));
  const auto rule = crowd.greet ? options.idle_timeout : options.hello_deadline;
  wait_until([&] { return relay.figures().connections == 0; }, rule + 5s);
  fmt::print("      {:.0f} s after the first: {} connections left open by the relay ({} {} s); "
             "relay stderr {} lines in all\n",
             seconds_since(t0), relay.figures().connections,
             crowd.greet ? "idle rule without a seat" : "Hello deadline",
             std::chrono::duration_cast<std::chrono::seconds>(rule).count(),
             qv::bench::lines_in(dir / "relay.log"));
  fmt::print("{}", memory_line(relay, options, "once the relay closed them"));
}

// A crowd from many addresses against players who were there first.
struct Crowd {
  const char* what;
  std::size_t addresses = 16, per_address = 64;
  CrowdPlan plan;
  std::optional<rlimit> files;
  std::chrono::seconds held{10};  // how long the crowd stays once it is in
};

void crowd_case(const Crowd& crowd) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", crowd.files);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  std::vector<std::unique_ptr<CrowdChild>> holders;
  for (std::size_t a = 0; a < crowd.addresses; ++a) {
    holders.push_back(std::make_unique<CrowdChild>(
        relay.port(), nth_address(2, a), crowd.per_address, crowd.plan));
  }
  const CrowdChild::Counts opened = opened_of(holders);
  const double opening = seconds_since(t0);
  std::uint64_t most_held = 0;
  while (Clock::now() - t0 < std::chrono::duration<double>(opening) + crowd.held) {
    most_held = std::max(most_held, relay.figures().connections);
    std::this_thread::sleep_for(250ms);
  }
  const Arrival newcomer = newcomer_arrival(relay.port(), "127.0.1.30", 5s);
  const CrowdChild::Counts now = latest_of(holders);
  const HowTheyFared fared = first.finish();
  const std::string memory = memory_line(relay, options, "with the crowd there");
  holders.clear();

  const std::size_t tried = crowd.addresses * crowd.per_address;
  fmt::print("crowd, {}: {} addresses x {} connections, relay {} (soft limit {} once started)\n",
             crowd.what, crowd.addresses, crowd.per_address, limit_text(crowd.files),
             relay.open_files_limit());
  fmt::print("      in {:.1f} s {} of {} upgraded{}, {} not opened on the bench's side; over the "
             "next {} s the relay held at most {} connections (cap {}), and the crowd {} at the "
             "end; the relay closed {} of the crowd's, {} reopened\n",
             opening, opened.upgraded, tried,
             crowd.plan.opening == Opening::SoloMatch
                 ? fmt::format(" and {} started solo matches", opened.started)
                 : std::string(),
             opened.unopened, crowd.held.count(), most_held, options.places.connections, now.open,
             now.closed, now.reopened);
  fmt::print("      a newcomer (127.0.1.30): {}\n",
             newcomer.kind == Arrival::Kind::Served
                 ? fmt::format("Welcome and its room's RoomState after {:.2f} s", newcomer.seconds)
                 : std::string("NO Welcome and RoomState within 5 s"));
  fmt::print("{}{}{}",
             fared_lines(fared, "came and stayed", options.turn_period),
             places_log_line(dir / "relay.log"), memory);
}

// A crowd that fills a relay under a 1,024 limit on open files and churns: `addresses` addresses x
// `per_address` greeted connections (more than the relay has places for), pinging every second
// and opening again at once every one the relay closes, from kChurners processes that reopen as
// fast as each can; two players waiting in a lobby and a running match of two there first. Then a
// newcomer from a fresh address every 3 s, each wanting Welcome and, having said Hello and created
// a room, its RoomState within 5 s.
void churn_case(std::size_t addresses, std::size_t per_address, std::size_t newcomers) {
  constexpr std::size_t kChurners = 8;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const auto files = open_files(1024, 1024);
  const RelayChild relay(options, {}, dir / "relay.log", files);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  std::uint64_t most_held = 0;
  const CrowdStay stay = stay_with_newcomers(
      relay, options, first, t0,
      spread_crowd(relay.port(), addresses, per_address, CrowdPlan{Opening::Greeted, true, true},
                   kChurners),
      newcomers, [&] { most_held = std::max(most_held, relay.figures().connections); });

  const std::size_t reopened = stay.now.reopened - stay.before.reopened;
  fmt::print("churn: {} addresses x {} greeted connections from {} processes, pinging every second "
             "and reopening at once what the relay closes; relay {} (soft limit {} once started)\n",
             addresses, per_address, kChurners, limit_text(files), relay.open_files_limit());
  fmt::print("      in {:.1f} s {} of {} upgraded; over the next {:.0f} s the relay closed {} of "
             "the crowd's and they reopened {} ({:.0f} a second); the relay held at most {} "
             "connections\n",
             stay.opening, stay.opened.upgraded, addresses * per_address, stay.stayed,
             stay.now.closed - stay.before.closed, reopened,
             static_cast<double>(reopened) / stay.stayed, most_held);
  fmt::print("{}{}{}{}", newcomers_line(stay.arrivals),
             fared_lines(stay.fared, "churned", options.turn_period),
             places_log_line(dir / "relay.log"), stay.memory);
}

// Many addresses, one connection or two from each, each an ordinary player: Hello, a room of its
// own with a computer seat, started (or only seated in a lobby room, or greeted without a seat),
// reading what comes, pinging every 0.5 s and opening again at once whatever the relay closes.
// Beside the players there first, a household of 30 behind one address may be there first too.
struct ThinPlaces {
  const char* what;
  std::size_t addresses, per_address;
  Opening opening = Opening::SoloMatch;
  std::optional<rlimit> files{};
  Household household = Household::None;
  std::vector<int> cpus{};  // the relay's processors; all when empty
};

// Whether the players there first all stayed and every newcomer was handled. Where every place
// the crowd holds is one nobody may take (one place an address, or seats within the household
// share) and the relay is full (it turned some of the crowd away too), a newcomer refused with
// 1013 and its reason within 2 s, before any Welcome, is handled: refusing it is sounder than
// ending a match or a lobby's wait. Where the crowd's places may give way (sockets without a
// seat beside a newcomer's address holding fewer), or the relay had room, a newcomer must be
// served. One that hangs, is reset, is closed without its reason, is told too late or loses its
// place after its Welcome is lost in every row.
bool thin_places_case(const ThinPlaces& crowd) {
  constexpr std::size_t kNewcomers = 8;
  constexpr std::size_t kProcesses = 16;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", crowd.files, crowd.cpus);
  ThereFirst first(relay);
  HouseholdPlayers household(relay.port(), crowd.household);
  RefusalCost cost(relay, dir / "relay.log");
  const auto t0 = Clock::now();
  std::uint64_t most_held = 0;
  const CrowdStay stay = stay_with_newcomers(
      relay, options, first, t0,
      spread_crowd(relay.port(), crowd.addresses, crowd.per_address,
                   {.opening = crowd.opening,
                    .ping_and_reopen = true,
                    .reopen_at_once = true,
                    .ping_every = 500ms,
                    .no_delay = true},
                   kProcesses),
      kNewcomers, [&] {
        most_held = std::max(most_held, relay.figures().connections);
        cost.sample();
      });
  const HouseholdPlayers::Fared home = household.finish(t0);

  const bool takes_nothing = crowd.per_address == 1 ||
                             (crowd.opening != Opening::Greeted &&
                              crowd.per_address <= household_share(options.places));
  const bool may_refuse = takes_nothing && stay.now.closed > 0;
  const std::size_t served = count_of(stay.arrivals, Arrival::Kind::Served);
  const std::size_t refused = count_of(stay.arrivals, Arrival::Kind::RefusedFull);
  const std::size_t told_in_time = refused_in_time(stay.arrivals, Arrival::Kind::RefusedFull);
  const std::size_t lost = stay.arrivals.size() - served - (may_refuse ? told_in_time : 0);
  const char* each = crowd.opening == Opening::Seated     ? "alone in a lobby room"
                     : crowd.opening == Opening::Greeted ? "greeted, without a seat"
                                                          : "in a solo match against a computer player";
  fmt::print("places, {}: {} addresses x {} connection(s), each {}, reading what comes, pinging "
             "every 0.5 s and reopening at once what the relay closes, from {} processes; relay {} "
             "(soft limit {} once started){}\n",
             crowd.what, crowd.addresses, crowd.per_address, each, kProcesses,
             limit_text(crowd.files), relay.open_files_limit(),
             crowd.cpus.empty() ? std::string() : ", " + cpus_text(crowd.cpus));
  fmt::print("      in {:.1f} s {} of {} upgraded{}, {} not opened on the bench's side; over the "
             "next {:.0f} s the relay held at most {} connections ({}), closed {} of the "
             "crowd's and they reopened {}\n",
             stay.opening, stay.opened.upgraded, crowd.addresses * crowd.per_address,
             crowd.opening == Opening::SoloMatch
                 ? fmt::format(" and {} started solo matches", stay.opened.started)
                 : std::string(),
             stay.opened.unopened, stay.stayed, most_held,
             crowd.files ? std::string("as many as its open files leave")
                         : fmt::format("cap {}", options.places.connections),
             stay.now.closed, stay.now.reopened);
  HowTheyFared fared = stay.fared;
  if (household.players() > 0) {
    fmt::print("      a household of {} behind {}, there first, {}: {} of {} stayed (must be all), "
               "{} of {} rooms whole{}\n",
               household.players(), kHouseholdFrom,
               crowd.household == Household::Matches
                   ? fmt::format("in {} running matches of two", kHouseholdRooms)
                   : fmt::format("waiting two to a lobby room in {} rooms", kHouseholdRooms),
               household.players() - home.closed.size(), household.players(), home.rooms_whole,
               kHouseholdRooms,
               crowd.household == Household::Matches
                   ? fmt::format("; largest gap between their turns {:.0f} ms", home.largest_gap_ms)
                   : std::string());
    fared.closed.insert(fared.closed.end(), home.closed.begin(), home.closed.end());
  }
  fmt::print("{}{}{}{}{}{}{}", told_line(stay.now), newcomers_line(stay.arrivals),
             honest_closes_line(fared),
             fared_lines(stay.fared, "came and stayed", options.turn_period),
             places_log_line(dir / "relay.log"), cost.line(), stay.memory);
  const bool held =
      all_stayed(fared) && home.rooms_whole == household.players() / 2 && lost == 0;
  if (held) {
    fmt::print("      held: the players there first stayed; {} newcomer(s) served{}\n", served,
               refused ? fmt::format(", {} refused for a full relay of places nobody may take",
                                     refused)
                       : std::string());
  } else {
    fmt::print("      FAILED: {} of the players there first closed{}; {} of {} newcomers {}\n",
               fared.closed.size(),
               fared.closed.empty() && !(stay.fared.playing && stay.fared.lobby_stays &&
                                         home.rooms_whole == household.players() / 2)
                   ? " but a lobby did not hear each other"
                   : "",
               lost, stay.arrivals.size(),
               may_refuse ? "neither served nor refused with 1013 and its reason within 2 s"
                          : "not served (a refusal counts only in a full relay whose places "
                            "nobody may take)");
  }
  return held;
}

// A crowd inside one /24 (127.8.0.0/24), 16 of its addresses x 64 connections, greeted and idle
// or each in a solo match, opening again at once whatever the relay closes, against a relay under
// a 1,024 limit on open files, with the players there first (of other /24s). The network's share
// (256 places) is all the crowd holds. Then a newcomer from a fresh address of the same /24 every
// 3 s, and one from another /24. Whether every player there first stayed, the other /24's
// newcomer was served and every newcomer of the crowd's /24 was served, or, where the crowd
// holds nothing but seats within the household share, refused with its network's reason within
// 2 s.
bool neighbourhood_case(Opening opening) {
  constexpr std::size_t kAddresses = 16, kPerAddress = 64, kNewcomers = 8;
  constexpr auto kSettle = 5s;  // the crowd's own churn within its network
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const auto files = open_files(1024, 1024);
  const RelayChild relay(options, {}, dir / "relay.log", files);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  for (std::size_t a = 0; a < kAddresses; ++a) {
    crowd.push_back(std::make_unique<CrowdChild>(
        relay.port(), fmt::format("127.8.0.{}", 1 + a), kPerAddress,
        CrowdPlan{.opening = opening, .reopen_at_once = true, .no_delay = true}));
  }
  const CrowdChild::Counts opened = opened_of(crowd);
  const double opening_took = seconds_since(t0);
  std::uint64_t most_held = 0;
  const auto settled = Clock::now() + kSettle;
  while (Clock::now() < settled) {
    most_held = std::max(most_held, relay.figures().connections);
    std::this_thread::sleep_for(250ms);
  }
  const std::string held_before = holdings_text(crowd);
  const CrowdChild::Counts before = latest_of(crowd);
  const std::vector<Arrival> arrivals = newcomers_every_3s(
      relay.port(), kNewcomers,
      [&] { most_held = std::max(most_held, relay.figures().connections); },
      [](std::size_t i) { return fmt::format("127.8.0.{}", 100 + i); });
  const std::string held_after = holdings_text(crowd);
  const Arrival elsewhere = newcomer_arrival(relay.port(), nth_address(3, 0).c_str(), 5s);
  const CrowdChild::Counts now = latest_of(crowd);
  const HowTheyFared fared = first.finish();
  const std::string memory = memory_line(relay, options, "with the crowd there");
  crowd.clear();

  const bool idle = opening == Opening::Greeted;
  const std::size_t served = count_of(arrivals, Arrival::Kind::Served);
  const std::size_t told = refused_in_time(arrivals, Arrival::Kind::RefusedNetwork);
  const std::size_t lost = arrivals.size() - served - (idle ? 0 : told);
  fmt::print("network, {}: {} addresses of 127.8.0.0/24 x {} connections, reopening at once what "
             "the relay closes, one process an address; relay {} (soft limit {} once started)\n",
             idle ? "idle greeted sockets" : "solo matches", kAddresses, kPerAddress,
             limit_text(files), relay.open_files_limit());
  fmt::print("      in {:.1f} s {} of {} upgraded{}; the crowd's addresses held (connections let in and open) "
             "{} {:.0f} s later, {} as the newcomers ended; the relay held at most {} connections "
             "(the network's share {}), closed {} of the crowd's and they reopened {} ({} and {} "
             "while the newcomers came)\n",
             opening_took, opened.upgraded, kAddresses * kPerAddress,
             idle ? std::string() : fmt::format(" and {} started solo matches", opened.started),
             held_before, std::chrono::duration<double>(kSettle).count(), held_after, most_held,
             options.places.per_neighbourhood, now.closed, now.reopened,
             now.closed - before.closed, now.reopened - before.reopened);
  fmt::print("{}      (those newcomers from fresh addresses of the crowd's /24, 127.8.0.100 on)\n",
             newcomers_line(arrivals));
  fmt::print("      a newcomer from another /24 ({}) after them: {}\n", nth_address(3, 0),
             arrival_text(elsewhere));
  fmt::print("{}{}{}{}{}", told_line(now), honest_closes_line(fared),
             fared_lines(fared, "came and stayed", options.turn_period),
             places_log_line(dir / "relay.log"), memory);
  const bool held = all_stayed(fared) && lost == 0 && elsewhere.kind == Arrival::Kind::Served;
  if (held) {
    fmt::print("      held: the players elsewhere stayed; of the crowd's network {} newcomer(s) "
               "served, {} refused with its reason within 2 s; the other network's served\n",
               served, told);
  } else {
    fmt::print("      FAILED: {} of the players elsewhere closed; {} of {} newcomers of the crowd's "
               "network {}; the other network's {}\n",
               fared.closed.size(), lost, arrivals.size(),
               idle ? "not served" : "neither served nor refused with their reason within 2 s",
               elsewhere.kind == Arrival::Kind::Served ? "served" : "NOT served");
  }
  return held;
}

}  // namespace

bool silent_sockets(const Flags& flags) {
  idle_case({1, flags.idle, false, {}});
  return true;
}

bool idle_crowds_past_places(const Flags& flags) {
  idle_case({65, 64, true, open_files(1024, flags.hard_files)});
  idle_case({65, 64, true, open_files(1024, 1024)});
  return true;
}

bool solo_crowd_under_1024(const Flags&) {
  crowd_case({"solo matches", 16, 64, CrowdPlan{Opening::SoloMatch}, open_files(1024, 1024)});
  return true;
}

bool solo_crowd_at_defaults(const Flags&) {
  crowd_case({"solo matches", 64, 64, CrowdPlan{Opening::SoloMatch}, {}});
  return true;
}

bool pinging_crowd(const Flags&) {
  crowd_case({"pinging every second and reopening what is closed", 16, 64,
              {Opening::Greeted, true}, open_files(1024, 1024), 20s});
  return true;
}

bool churning_crowds(const Flags& flags) {
  const std::pair<std::size_t, std::size_t> crowds[] = {
      {16, 64}, {32, 45}, {64, 23}, {128, 12}, {256, 6}};
  for (const auto& [addresses, per_address] : crowds) {
    churn_case(addresses, per_address, flags.newcomers);
  }
  return true;
}

bool thin_places(const Flags&) {
  bool places_kept = true;
  const auto under_1024 = open_files(1024, 1024);
  places_kept &= thin_places_case({"solo matches, a few more addresses than places", 4100, 1});
  places_kept &= thin_places_case({"solo matches", 960, 1, Opening::SoloMatch, under_1024});
  places_kept &= thin_places_case({"lobby rooms only", 4100, 1, Opening::Seated});
  places_kept &= thin_places_case({"solo matches, two connections an address", 2050, 2});
  places_kept &= thin_places_case(
      {"greeted sockets without seats, two connections an address", 2050, 2, Opening::Greeted});
  for (const Household household : {Household::Matches, Household::Lobbies}) {
    const char* what = household == Household::Matches ? "solo matches beside a household's matches"
                                                       : "solo matches beside a household's lobbies";
    places_kept &= thin_places_case({what, 960, 1, Opening::SoloMatch, under_1024, household});
    places_kept &= thin_places_case({what, 4100, 1, Opening::SoloMatch, {}, household});
  }
  // The relay on two processors of its own, as a small host would run it.
  const std::vector<int> two = last_cpus(2);
  places_kept &= thin_places_case(
      {"solo matches, the relay on two processors", 4100, 1, Opening::SoloMatch, {}, {}, two});
  places_kept &= thin_places_case({"solo matches, the relay on two processors", 960, 1,
                                   Opening::SoloMatch, under_1024, {}, two});
  if (!places_kept) {
    fmt::print("FAILED: a crowd of a few connections an address cost the players their places "
               "or kept a newcomer out\n");
  }
  return places_kept;
}

// A crowd inside one network must leave the rest of that network a way in, or refuse it with its
// reason, and cost nobody elsewhere.
bool crowd_inside_one_network(const Flags&) {
  bool network_kept = true;
  network_kept &= neighbourhood_case(Opening::Greeted);
  network_kept &= neighbourhood_case(Opening::SoloMatch);
  if (!network_kept) {
    fmt::print("FAILED: a crowd inside one network shut its neighbours out without a word or "
               "cost a player elsewhere\n");
  }
  return network_kept;
}

}  // namespace qv::bench
