// relay_abuse: the relay against hostile peers on loopback, one kind at a time, with the figures
// that show it holds. Each case runs a fresh relay in a child process, so that its memory, its
// standard error and its limit on open files are its own.
//
//   relay_abuse [--case N] [--http-clients N] [--idle N]
//
// 1. HTTP clients that ask for an 8 MB file and never read: the relay's memory while they hang
//    on and after they close, and how many the send deadline cut off.
// 2. 900 slow HTTP downloads of that file from a relay limited to 1,024 open files: accepting
//    never fails, and a newcomer still gets its page.
// 3. Idle WebSocket connections from one address (127.2.0.1), without a Hello: a second address
//    then creates, joins and plays a room; the lines the relay printed meanwhile; how many of the
//    idle ones the Hello deadline closed.
// 4. 64 greeted, idle WebSocket connections from each of 65 addresses, more than the relay has
//    places for: a newcomer from another address still creates a room and plays 20 turns, with
//    the relay's limit on open files raised from 1,024 at start, and again held at 1,024; then
//    the idle rule closes the rest.
// 5. A command flood into a room of one host and one computer seat: when the flooder is closed,
//    and with the sender limits off, how much the room's waiting commands held against their cap.
// 6. 64 members from one address, each alone in its match, sending commands within their
//    allowance and never reading: the relay's memory at its peak and after they go, and the
//    largest gap between the turns of a room that reads, meanwhile.
// 7. A chat flooder in a room of four: it is closed; every other member, one of them reading at
//    only 1 MB a second, stays.
// 8. A crowd of 16 addresses x 64 connections, each starting a solo match against a computer
//    player, against a relay limited to 1,024 open files, with two players waiting in a lobby
//    room and a running match of two there first, each player from an address of its own: the
//    lobby players still hear each other, a newcomer from another address gets in within 5 s,
//    and the largest gap between the match's turns while the crowd comes and stays.
// 9. The same with 64 addresses x 64 at the relay's default limits.
// 10. As 8, with a crowd of greeted connections that ping every second and reopen whatever the
//    relay closes.
// 11. Crowds from 8, 16 and 24 addresses, 64 connections from each: idle greeted sockets, members
//    alone in their matches that send within their allowance and never read or read slowly, and
//    members that sent one message as large as their allowance lets them: the relay's resident
//    memory at its peak and after they go.
// 12. Crowds that fill a relay limited to 1,024 open files and churn, from 16, 32, 64, 128 and 256
//    addresses: greeted connections pinging every second and opening again at once whatever the
//    relay closes, from four processes; with two players waiting in a lobby and a running match
//    there first: newcomers from fresh addresses, one every 3 s, each wanting its Welcome and its
//    room within 5 s, and the largest gap between the match's turns.
// 13. A burst of 1,000 newcomers from as many addresses within 0.2 s at a relay whose 4,096 places
//    a crowd holds: how many had their Welcome, and how many were reset or refused.
// 14. 960 seated sockets (under a 1,024 limit on open files) and 4,096 (at the default limits),
//    each sending all but the last byte of a 1 MiB message: the relay's memory beside its
//    budgets, and what each was told when it was closed; then 48 that fit in the budget, which
//    the deadline closes.
// 15. The other way round: the game against a relay that floods it, with 1 MiB Turns (65,535
//    Stop orders each) and then with Chat lines of 1,000-byte names and texts, as fast as the
//    socket takes them, and with one such Turn every 16 ms, which the client's queue keeps up
//    with. The game's own network client and match session run in a process of their own at 60
//    frames a second under a 3 GiB limit on address space: its peak resident memory beside the
//    budgets, the status the match shows and how the process ended.
// 16. Crowds of seated sockets holding messages back, reopening whatever the relay closes, with
//    two players waiting in a lobby and a running match of two there first: 2, 5, 8, 16 and 64
//    addresses x 64, each holding all but the last byte of a 1,048,001-byte message and finishing
//    it every 14 s (at the default limits), 64 x 15 of those under a 1,024 limit on open files,
//    and 64 x 15 each sending a text message that never ends in 1-byte frames, 100 a second: the
//    lobby and the match kept, newcomers served (or, beside 15 seats an address, within the
//    household share, refused for a full relay with 1013 and its reason within 2 s), the relay's
//    memory beside its budgets, and what the crowd was told.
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
// 18. The incoming budget's thin crowd: 2,100 addresses x 1 seated socket, each holding all but
//    the last byte of a 20,000-byte message (about 66 MiB counted, just past the 64 MiB budget)
//    and reopening whatever the relay closes, with the lobby and the match there first and a
//    match whose host sends the largest message the game's client sends in a frame, two Moves
//    of 4,000 units (64,051 bytes), one a second in one write for 10 s, and two in 128 pieces
//    over 6 s each, to the game's own client. No player may be closed, and every order must
//    reach the guest's turns. Then fresh hosts beside a crowd holding the budget on settled
//    connections (older than 15 s): five addresses (four in two /24s x 15 sockets holding all but
//    the last byte of a 1,048,001-byte message, one x 63 holding 60,000 bytes) and 2,046 thin
//    holders of 20,000 bytes, each just under the 64 MiB budget, each renewing its message every
//    14 s. Ten hosts one after another, each from a fresh address, create a room with a computer
//    seat, start at once and, 0.5 s after connecting, send one Commands message of two 4,000-unit
//    Moves (64,051 bytes) in one write; beside the thin holders also one Move (32,027 bytes, beside
//    2,047 of them: 2,046 leave room for its 32 KiB block), and the two Moves in 16 writes over
//    1 s. No host may be closed and its turns must carry every
//    Move; each row prints what the incoming budget counted just before the hosts sent.
// 19. A crowd inside one /24: 16 of its addresses x 64 connections, idle greeted sockets and
//    then solo matches, reopening at once what the relay closes, under a 1,024 limit on open
//    files, with the lobby and the match (of other /24s) there first; a newcomer from a fresh
//    address of the same /24 every 3 s, then one from another /24. The other /24's newcomer must
//    be served, and so must the crowd's neighbours beside idle sockets; beside solo matches
//    (whose addresses seat no more than the household share, the bound places.h states) a
//    neighbour may instead be refused with its network's 1013 and reason within 2 s. What the
//    crowd's addresses held, and no player elsewhere closed.
//
// Cases 16 to 19 are checks too: each ends with a line "FAILED: ..." and status 1 when an
// honest player lost.
//
// The cases that build crowds print the relay's peak resident memory beside its budgets.
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cli.h"
#include "common/relay_floods.h"
#include "common/scratch_dir.h"
#include "qv_data/data.h"
#include "qv_game/session/net_start.h"
#include "qv_net/codec.h"
#include "qv_net/net_client.h"
#include "qv_relay/goodbye.h"
#include "qv_relay/raw_client.h"
#include "qv_relay/rooms.h"
#include "relay_child.h"
#include "relay_crowd.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using qv::bench::CrowdChild;
using qv::bench::CrowdPlan;
using qv::bench::Holding;
using qv::bench::Opening;
using qv::bench::RelayChild;
using qv::test::RawClient;

// The loopback address of the `i`-th of a crowd's addresses or of the newcomers', from `first` on
// (127.first.x.y): enough of them for every case, none shared with the players who were there
// first. They are spread over the /24 networks first, each of which the relay counts as one
// neighbourhood with a share of its own: up to 250 addresses each have a network to themselves, as
// a botnet's would, and the 4,100 of the largest crowd share a network 17 at a time.
std::string nth_address(int first, std::size_t i) {
  return fmt::format("127.{}.{}.{}", first, i % 250, 1 + i / 250);
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Waits until `done` holds or the time is up; whether it held.
template <typename F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// Reads and drops what arrives on `fd` until `stop`, at most `bytes_per_second` (0: as fast as
// it comes).
std::thread drain(int fd, const std::atomic<bool>& stop, double bytes_per_second = 0) {
  return std::thread([fd, &stop, bytes_per_second] {
    std::vector<char> buf(bytes_per_second > 0 ? static_cast<std::size_t>(bytes_per_second / 100) : 65536);
    while (!stop) {
      const auto t = Clock::now();
      if (qv::test::readable_within(fd, 10) && ::recv(fd, buf.data(), buf.size(), 0) <= 0) return;
      if (bytes_per_second > 0) std::this_thread::sleep_until(t + 10ms);
    }
  });
}

// What the relay's log says about one kind of trouble: its lines that contain `text`.
std::size_t log_lines_with(const std::filesystem::path& log, std::string_view text) {
  std::ifstream in(log);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

rlimit open_files(rlim_t soft, rlim_t hard) { return rlimit{soft, hard}; }

std::string limit_text(const std::optional<rlimit>& files) {
  return files ? fmt::format("open files limited to {} (hard {})", files->rlim_cur, files->rlim_max)
               : std::string("the bench's limit on open files");
}

// The relay's resident memory at its peak so far and now (`when` says when now is), beside the
// budgets that should bound it, as a line of a case's figures.
std::string memory_line(const RelayChild& relay, const qv::relay::Options& options,
                        std::string_view when) {
  return fmt::format("      memory: peak {:.1f} MiB resident, {:.1f} MiB {}; budgets: waiting {} "
                     "MiB ({} MiB per address), incoming {} MiB ({} MiB per address)\n",
                     relay.mib("VmHWM:"), relay.mib("VmRSS:"), when, options.waiting.total >> 20,
                     options.waiting.per_address >> 20, options.incoming.total >> 20,
                     options.incoming.per_address >> 20);
}

// One Commands message of `orders` orders of `kind`, each for `units` units of its sender's
// slot 0.
std::string orders_frame(std::size_t units, const qv::CommandKind& kind = qv::cmd::Stop{},
                         std::size_t orders = 1) {
  const qv::Command order{std::vector<qv::EntityId>(units, qv::EntityId{1, 1}), kind, 0};
  return qv::test::client_frame(qv::client_msg::Commands{std::vector<qv::Command>(orders, order)});
}

// What a crowd's holders report once every connection has been tried, together: blocks until
// then.
CrowdChild::Counts opened_of(const std::vector<std::unique_ptr<CrowdChild>>& holders) {
  CrowdChild::Counts opened;
  for (const auto& h : holders) opened += h->counts();
  return opened;
}

// What a crowd's holders report now, together.
CrowdChild::Counts latest_of(const std::vector<std::unique_ptr<CrowdChild>>& holders) {
  CrowdChild::Counts now;
  for (const auto& h : holders) now += h->latest();
  return now;
}

// A raw client from `from` that has started a match of its own against one computer player.
std::unique_ptr<RawClient> solo_match(std::uint16_t port, const char* from = "127.0.0.1",
                                      int receive_buffer = 0) {
  auto c = std::make_unique<RawClient>(port, from, receive_buffer);
  c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Solo"});
  c->send(qv::client_msg::CreateRoom{});
  c->send(qv::client_msg::SetAiSeat{0, 1, 1, 1});
  c->send(qv::client_msg::StartGame{});
  c->read_until<qv::relay_msg::GameStart>();
  return c;
}

void http_case(std::size_t clients) {
  qv::test::ScratchDir dir;
  std::filesystem::create_directories(dir / "web");
  constexpr std::size_t kFileBytes = 8 * 1024 * 1024;
  std::ofstream(dir / "web/big.wasm", std::ios::binary) << std::string(kFileBytes, 'w');
  const qv::relay::Options options;
  const RelayChild relay(options, dir / "web", dir / "relay.log");
  const double baseline = relay.mib("VmRSS:");
  // From ten addresses, so that the per-address cap lets them all in.
  std::vector<int> fds;
  for (std::size_t i = 0; i < clients; ++i) {
    const std::string from = nth_address(5, i % 10);
    const int fd = qv::test::dial(relay.port(), from.c_str(), 4096);
    if (fd < 0) continue;
    qv::test::send_all(fd, "GET /big.wasm HTTP/1.1\r\nHost: x\r\n\r\n");
    fds.push_back(fd);
  }
  std::this_thread::sleep_for(2s);
  const double held = relay.mib("VmRSS:");
  const auto t0 = Clock::now();
  const auto deadline = std::chrono::duration_cast<std::chrono::seconds>(options.send_deadline);
  wait_until([&] { return relay.figures().connections == 0; }, deadline + 5s);
  const double cut_after = seconds_since(t0) + 2.0;
  const std::uint64_t left = relay.figures().connections;
  for (const int fd : fds) ::close(fd);
  std::this_thread::sleep_for(1s);
  fmt::print("http: {} clients not reading an {} MB file: relay memory {:.1f} MB before, {:.1f} MB "
             "while they hang on, {:.1f} MB at the peak (limit 100 MB), {:.1f} MB after they "
             "closed\n",
             fds.size(), kFileBytes >> 20, baseline, held, relay.mib("VmHWM:"),
             relay.mib("VmRSS:"));
  fmt::print("      {} of {} cut off by the {} s send deadline, the last after {:.1f} s\n",
             fds.size() - left, fds.size(), deadline.count(), cut_after);
}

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

// One Commands message of as many of the cheapest commands as a message carries.
std::string command_flood_frame(std::uint8_t slot) {
  return qv::test::client_frame(qv::client_msg::Commands{
      std::vector<qv::Command>(qv::codec::kMaxListCommands, qv::Command{{}, qv::cmd::Stop{}, slot})});
}

// Rooms of a raw host and one computer seat, started; each host floods commands for its own slot
// for `seconds` or until closed, reading what comes back as fast as it comes.
void flood_commands(const RelayChild& relay, std::size_t rooms, std::chrono::seconds seconds,
                    const char* label) {
  const double before = relay.mib("VmRSS:");
  std::vector<std::unique_ptr<RawClient>> hosts;
  for (std::size_t i = 0; i < rooms; ++i) hosts.push_back(solo_match(relay.port()));
  const std::string frame = command_flood_frame(0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  std::vector<double> closed_after(rooms, -1);
  std::vector<std::size_t> sent(rooms, 0);
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < rooms; ++i) {
    threads.push_back(drain(hosts[i]->fd(), stop));
    threads.emplace_back([&, i] {
      while (!stop && Clock::now() - t0 < seconds) {
        if (::send(hosts[i]->fd(), frame.data(), frame.size(), MSG_NOSIGNAL) <= 0) {
          closed_after[i] = seconds_since(t0);
          return;
        }
        ++sent[i];
      }
    });
  }
  std::uint64_t most_pending = 0;
  while (Clock::now() - t0 < seconds) {
    most_pending = std::max(most_pending, relay.figures().pending_memory);
    std::this_thread::sleep_for(50ms);
  }
  stop = true;
  for (auto& t : threads) t.join();
  std::size_t closed = 0, messages = 0;
  double last_close = 0;
  for (std::size_t i = 0; i < rooms; ++i) {
    messages += sent[i];
    if (closed_after[i] >= 0) ++closed, last_close = std::max(last_close, closed_after[i]);
  }
  fmt::print("commands, {}: {} room(s) flooded for {} s, {} messages of {} commands sent; {} "
             "flooder(s) closed{}\n",
             label, rooms, seconds.count(), messages, qv::codec::kMaxListCommands, closed,
             closed ? fmt::format(", the last after {:.2f} s", last_close) : "");
  fmt::print("      waiting commands held at most {:.1f} MiB in all (cap {} MiB a room); relay "
             "memory {:.1f} MB before, peak {:.1f} MB\n",
             static_cast<double>(most_pending) / (1 << 20), qv::relay::kPendingMemory >> 20, before,
             relay.mib("VmHWM:"));
}

void commands_case() {
  {
    const RelayChild relay{qv::relay::Options{}};
    flood_commands(relay, 1, 5s, "sender limits on");
  }
  qv::relay::Options unlimited;
  unlimited.senders.enabled = false;
  {
    const RelayChild relay(unlimited);
    flood_commands(relay, 1, 10s, "sender limits off, the room's cap alone");
  }
  {
    const RelayChild relay(unlimited);
    flood_commands(relay, 4, 10s, "sender limits off, the room's cap alone");
  }
}

void chat_case() {
  const RelayChild relay{qv::relay::Options{}};
  const std::string url = fmt::format("ws://127.0.0.1:{}/", relay.port());
  auto host = qv::net::NetClient::connect(url);
  auto member = qv::net::NetClient::connect(url);
  host->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Host"});
  host->send(qv::client_msg::CreateRoom{});
  std::this_thread::sleep_for(200ms);
  member->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Member"});
  member->send(qv::client_msg::JoinRoom{"HOMEZ"});
  RawClient slow(relay.port(), "127.0.0.1", 65536);
  RawClient flooder(relay.port());
  for (RawClient* c : {&slow, &flooder}) {
    c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Raw"});
    c->send(qv::client_msg::JoinRoom{"HOMEZ"});
  }
  std::this_thread::sleep_for(300ms);
  std::atomic<bool> stop{false};
  std::thread slow_reader = drain(slow.fd(), stop, 1'000'000);
  std::thread flooder_reader = drain(flooder.fd(), stop);
  std::string line;
  for (int i = 0; i < 200; ++i) line += "\U0001F680";
  const std::string frame = qv::test::client_frame(qv::client_msg::Chat{line});
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += frame;
  std::size_t sent = 0;
  double closed_after = -1;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < 5s) {
    if (::send(flooder.fd(), burst.data(), burst.size(), MSG_NOSIGNAL) <= 0) {
      closed_after = seconds_since(t0);
      break;
    }
    sent += 64;
  }
  std::this_thread::sleep_for(1s);
  host->send(qv::client_msg::Chat{"still here"});
  std::this_thread::sleep_for(1s);
  stop = true;
  slow_reader.join();
  flooder_reader.join();
  std::size_t host_lines = 0;
  bool member_heard = false;
  for (const auto& m : host->poll()) host_lines += std::holds_alternative<qv::relay_msg::Chat>(m);
  for (const auto& m : member->poll()) {
    if (auto* c = std::get_if<qv::relay_msg::Chat>(&m)) member_heard |= c->text == "still here";
  }
  const bool slow_stays = !slow.closed_within(300);
  const bool linked = host->status().state == qv::LinkStatus::State::Connected &&
                      member->status().state == qv::LinkStatus::State::Connected;
  fmt::print("chat: a flooder sent {} lines of 200 four-byte characters; {}\n", sent,
             closed_after >= 0 ? fmt::format("closed by the relay after {:.2f} s", closed_after)
                               : std::string("NOT closed"));
  fmt::print("      the others: host and member {}, the member heard the host after the flood: "
             "{}, the member reading 1 MB/s {}; the host got {} chat lines in all\n",
             linked ? "still connected" : "NOT connected", member_heard ? "yes" : "NO",
             slow_stays ? "still connected" : "CLOSED", host_lines);
}


void downloads_case(std::size_t clients) {
  qv::test::ScratchDir dir;
  std::filesystem::create_directories(dir / "web");
  constexpr std::size_t kFileBytes = 8 * 1024 * 1024;
  std::ofstream(dir / "web/big.wasm", std::ios::binary) << std::string(kFileBytes, 'w');
  std::ofstream(dir / "web/index.html") << "<html>hi</html>";
  const auto files = open_files(1024, 1024);
  const RelayChild relay(qv::relay::Options{}, dir / "web", dir / "relay.log", files);
  // From 30 addresses, so that the per-address cap is not what holds them back. Each reads 4 KB
  // of its download every 100 ms.
  std::vector<int> fds;
  std::size_t dial_failed = 0;
  for (std::size_t i = 0; i < clients; ++i) {
    const std::string from = nth_address(6, i % 30);
    const int fd = qv::test::dial(relay.port(), from.c_str(), 4096);
    if (fd < 0) {
      ++dial_failed;
      continue;
    }
    qv::test::send_all(fd, "GET /big.wasm HTTP/1.1\r\nHost: x\r\n\r\n");
    fds.push_back(fd);
  }
  std::vector<std::string> heads(fds.size());
  std::vector<bool> ended(fds.size(), false);
  std::size_t most_descriptors = 0;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < 10s) {
    const auto pass = Clock::now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (ended[i] || !qv::test::readable_within(fds[i], 0)) continue;
      char buf[4096];
      const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
      if (n <= 0) {
        ended[i] = true;
      } else if (heads[i].size() < 12) {
        heads[i].append(buf, static_cast<std::size_t>(std::min<ssize_t>(n, 12)));
      }
    }
    most_descriptors = std::max(most_descriptors, relay.descriptors());
    std::this_thread::sleep_until(pass + 100ms);
  }
  std::size_t served = 0, busy = 0, cut = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    served += heads[i].starts_with("HTTP/1.1 200");
    busy += heads[i].starts_with("HTTP/1.1 503");
    cut += ended[i];
  }
  const std::string page = [&] {
    const int fd = qv::test::dial(relay.port(), "127.0.0.1");
    qv::test::send_all(fd, "GET / HTTP/1.1\r\n\r\n");
    std::string answer;
    char buf[4096];
    while (qv::test::readable_within(fd, 5000)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
  }();
  for (const int fd : fds) ::close(fd);
  fmt::print("downloads: {} slow downloads of an {} MB file (4 KB each per 100 ms) for 10 s, relay "
             "{}\n",
             fds.size(), kFileBytes >> 20, limit_text(files));
  fmt::print("      lines of failed accepts in the relay's log: {}; relay descriptors at most "
             "{}; {} got the file's head, {} were told 503, {} were closed before the end, {} "
             "could not connect\n",
             log_lines_with(dir / "relay.log", "accept failed"), most_descriptors, served, busy,
             cut, dial_failed);
  fmt::print("      a newcomer then asked for the page: {}\n",
             page.ends_with("<html>hi</html>") ? "served whole" : "NOT served");
}

// A player in a started match who reads everything: the gaps between the turns it receives.
class TurnWatch {
 public:
  explicit TurnWatch(std::unique_ptr<RawClient> client) : client_(std::move(client)) {
    thread_ = std::thread([this] {
      auto last = Clock::now();
      while (!stop_) {
        if (client_->closed()) {
          closed_at_ = Clock::now();
          closed_ = true;
          break;
        }
        if (!client_->read_until<qv::relay_msg::Turn>(200)) continue;
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        ++turns_;
        double seen = largest_ms_.load();
        while (gap > seen && !largest_ms_.compare_exchange_weak(seen, gap)) {}
      }
    });
  }
  ~TurnWatch() {
    stop_ = true;
    thread_.join();
  }
  // The largest gap since the last call, and the turns received in all.
  double largest_gap_ms() { return largest_ms_.exchange(0); }
  std::size_t turns() const { return turns_; }
  // Whether the relay has closed the connection; the watch has stopped then.
  bool closed() const { return closed_; }
  // When it was seen closed, and the client, whose close frame says why: once closed() holds.
  Clock::time_point closed_at() const { return closed_at_; }
  const RawClient& client() const { return *client_; }
  // Sending is this side's; the watch only reads.
  int fd() const { return client_->fd(); }

 private:
  std::unique_ptr<RawClient> client_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  Clock::time_point closed_at_;  // written before closed_ is set
  std::atomic<double> largest_ms_{0};
  std::atomic<std::size_t> turns_{0};
  std::thread thread_;
};

void backlog_case(std::size_t members, std::chrono::seconds attack) {
  const qv::relay::Options options;
  qv::test::ScratchDir dir;
  const RelayChild relay(options, {}, dir / "relay.log");
  const double baseline = relay.mib("VmRSS:");
  std::optional<TurnWatch> canary(std::in_place, solo_match(relay.port()));
  std::vector<std::unique_ptr<RawClient>> lone;
  for (std::size_t i = 0; i < members; ++i) {
    lone.push_back(solo_match(relay.port(), "127.0.0.2", 4096));
  }
  // Each spends its burst allowance at once, then sends 5.8 KB of orders every 100 ms: within
  // the 64 KB a second it may send.
  const std::string burst = orders_frame(3900), step = orders_frame(720);
  // The machine's own noise first: the canary alone, the members idle.
  canary->largest_gap_ms();
  std::this_thread::sleep_for(3s);
  const double gap_before = canary->largest_gap_ms();
  const double cpu_before = relay.cpu_seconds();
  const auto t0 = Clock::now();
  std::vector<bool> open(members, true);
  for (std::size_t i = 0; i < members; ++i) {
    for (int k = 0; k < 7; ++k) qv::test::send_all(lone[i]->fd(), burst);
  }
  double peak_waiting = 0;
  while (Clock::now() - t0 < attack) {
    const auto pass = Clock::now();
    for (std::size_t i = 0; i < members; ++i) {
      if (open[i] && ::send(lone[i]->fd(), step.data(), step.size(), MSG_NOSIGNAL) <= 0) {
        open[i] = false;
      }
    }
    peak_waiting = std::max(peak_waiting, static_cast<double>(relay.figures().waiting_memory));
    std::this_thread::sleep_until(pass + 100ms);
  }
  const double peak = relay.mib("VmHWM:");
  const double during = relay.mib("VmRSS:");
  const double gap_during = canary->largest_gap_ms();
  const double cpu_share = (relay.cpu_seconds() - cpu_before) / seconds_since(t0);
  const float late_during = relay.figures().late_max_ms;
  std::size_t closed = 0;
  for (std::size_t i = 0; i < members; ++i) closed += !open[i] || lone[i]->closed_within(20);
  const auto released = Clock::now();
  lone.clear();
  std::this_thread::sleep_for(2s);
  const double after = relay.mib("VmRSS:");
  const double gap_after = canary->largest_gap_ms();
  const std::size_t turns = canary->turns();
  const float late_after = relay.figures().late_max_ms;
  canary.reset();
  fmt::print("backlog: {} members from 127.0.0.2, each alone in its match, sending within their "
             "allowance for {} s and never reading\n",
             members, attack.count());
  fmt::print("      waiting frames at most {:.1f} MiB (share of an address {} MiB, relay {} MiB); "
             "{} of them closed for falling behind\n",
             peak_waiting / (1 << 20), options.waiting.per_address >> 20,
             options.waiting.total >> 20, closed);
  fmt::print("      relay memory {:.1f} MiB before, {:.1f} MiB at the peak, {:.1f} MiB at the end "
             "of the attack, {:.1f} MiB {:.0f} s after they closed\n",
             baseline, peak, during, after, seconds_since(released));
  fmt::print("      a room that reads, {} turns: largest gap between two {:.0f} ms in 3 s before "
             "the attack, {:.0f} ms during it, {:.0f} ms when they closed (period {} ms); the "
             "relay's turn clock woke at most {:.0f} ms late, {:.0f} ms by the end; the relay used "
             "{:.0f}% of one core during the attack\n",
             turns, gap_before, gap_during, gap_after, options.turn_period.count(), late_during,
             late_after, 100 * cpu_share);
  fmt::print("{}", memory_line(relay, options,
                               fmt::format("{:.0f} s after they closed", seconds_since(released))));
}

// A crowd from `addresses` addresses (nth_address(2, ...)), 64 connections from each, a quarter
// of each kind: greeted sockets that stay idle; members alone in their matches that send orders
// within their allowance and never read; the same reading 4 KB every 100 ms, slower than their
// turns come; members that sent one message that does not decode, as large as their allowance
// lets them, and then stay quiet.
void memory_crowd_case(std::size_t addresses, std::chrono::seconds attack) {
  constexpr std::size_t kPerKind = 16;
  const std::size_t each = kPerKind * addresses;
  const qv::relay::Options options;
  qv::test::ScratchDir dir;
  const RelayChild relay(options, {}, dir / "relay.log");
  std::optional<TurnWatch> canary(std::in_place, solo_match(relay.port()));
  std::vector<std::unique_ptr<RawClient>> idle, deaf, slow, large;
  for (std::size_t a = 0; a < addresses; ++a) {
    const std::string from = nth_address(2, a);
    for (std::size_t i = 0; i < kPerKind; ++i) {
      idle.push_back(std::make_unique<RawClient>(relay.port(), from.c_str()));
      idle.back()->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Idle"});
      deaf.push_back(solo_match(relay.port(), from.c_str(), 4096));
      slow.push_back(solo_match(relay.port(), from.c_str(), 4096));
      large.push_back(solo_match(relay.port(), from.c_str(), 4096));
    }
  }
  const double opened = relay.mib("VmRSS:");
  canary->largest_gap_ms();
  const auto allowed = static_cast<std::size_t>(options.senders.traffic_bytes);
  const std::string junk =
      qv::test::client_frame(std::vector<std::uint8_t>(allowed - 1024, 0xFF));
  for (const auto& c : large) qv::test::send_all(c->fd(), junk);
  const std::string burst = orders_frame(3900), step = orders_frame(720);
  std::vector<RawClient*> senders;
  for (auto* kind : {&deaf, &slow}) {
    for (const auto& c : *kind) {
      senders.push_back(c.get());
      for (int k = 0; k < 7; ++k) qv::test::send_all(c->fd(), burst);
    }
  }
  std::vector<bool> open(senders.size(), true);
  double peak_waiting = 0;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < attack) {
    const auto pass = Clock::now();
    for (std::size_t i = 0; i < senders.size(); ++i) {
      if (open[i] && ::send(senders[i]->fd(), step.data(), step.size(), MSG_NOSIGNAL) <= 0) {
        open[i] = false;
      }
    }
    for (const auto& c : slow) {
      char buf[4096];
      if (qv::test::readable_within(c->fd(), 0)) (void)::recv(c->fd(), buf, sizeof buf, 0);
    }
    peak_waiting = std::max(peak_waiting, static_cast<double>(relay.figures().waiting_memory));
    std::this_thread::sleep_until(pass + 100ms);
  }
  const double gap = canary->largest_gap_ms();
  const std::uint64_t held = relay.figures().connections;
  std::size_t closed = 0;
  for (std::size_t i = 0; i < senders.size(); ++i) {
    closed += !open[i] || senders[i]->closed_within(0);
  }
  canary.reset();
  idle.clear(), deaf.clear(), slow.clear(), large.clear();
  const auto released = Clock::now();
  std::this_thread::sleep_for(3s);
  fmt::print("mixed crowd: {} addresses x {} for {} s: {} idle greeted, {} members never "
             "reading, {} reading 4 KB per 100 ms, {} that sent one {} KB message, each alone in "
             "its match\n",
             addresses, 4 * kPerKind, attack.count(), each, each, each, each, junk.size() >> 10);
  fmt::print("      waiting frames at most {:.1f} MiB; {} of the {} sending closed for falling "
             "behind, {} connections open at the end; relay memory {:.1f} MiB once they were "
             "open; a room that reads: largest turn gap {:.0f} ms\n",
             peak_waiting / (1 << 20), closed, senders.size(), held, opened, gap);
  fmt::print("{}", memory_line(relay, options, fmt::format("{:.0f} s after the crowd closed",
                                                          seconds_since(released))));
}

// How many times the relay's log tells of one kind of trouble: its first line of a kind counts
// once, and each held-back count ("relay: N more ...") N times. What the last interval held back
// is not in the log yet.
std::size_t logged(const std::filesystem::path& log, std::string_view line, std::string_view more) {
  std::ifstream in(log);
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.find(line) != std::string::npos) ++n;
    if (l.starts_with("relay: ") && l.find(more) != std::string::npos) {
      n += std::strtoul(l.c_str() + 7, nullptr, 10);
    }
  }
  return n;
}

// A raw client from `from` that has said Hello and is in a room: a new one, or the one of `code`.
std::unique_ptr<RawClient> in_a_room(std::uint16_t port, const char* from, const char* name,
                                     std::string* code) {
  auto c = std::make_unique<RawClient>(port, from);
  c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, name});
  if (code->empty()) {
    c->send(qv::client_msg::CreateRoom{});
  } else {
    c->send(qv::client_msg::JoinRoom{*code});
  }
  if (const auto state = c->read_until<qv::relay_msg::RoomState>()) *code = state->code;
  return c;
}

// An honest player the relay closed: who, how long after the crowd came it was seen closed, and
// what it was told.
struct HonestClose {
  std::string who;
  double after = 0;
  std::string told;
};

// Adds `who` to `closed` when the relay has closed `client`, which was seen closed at `at` (or,
// without it, only now), counted from `since`.
void note_closed(std::vector<HonestClose>& closed, std::string who, const RawClient& client,
                 std::optional<Clock::time_point> at, Clock::time_point since) {
  if (!client.closed()) return;
  const auto& frame = client.close_frame();
  closed.push_back({std::move(who),
                    std::chrono::duration<double>(at.value_or(Clock::now()) - since).count(),
                    frame ? fmt::format("{} \"{}\"", frame->code, frame->reason)
                          : std::string("no close frame")});
}

// Two players in a started match, each from an address of its own, both reading every turn.
class RunningMatch {
 public:
  RunningMatch(std::uint16_t port, const char* host_from, const char* guest_from) {
    std::string code;
    auto host = in_a_room(port, host_from, "Host", &code);
    auto guest = in_a_room(port, guest_from, "Guest", &code);
    host->read_until<qv::relay_msg::RoomState>();  // the guest's arrival
    host->send(qv::client_msg::StartGame{});
    host->read_until<qv::relay_msg::GameStart>();
    guest->read_until<qv::relay_msg::GameStart>();
    host_.emplace(std::move(host));
    guest_.emplace(std::move(guest));
  }
  // The largest gap between two turns either player received since the last call.
  double largest_gap_ms() { return std::max(host_->largest_gap_ms(), guest_->largest_gap_ms()); }
  bool playing() const { return !host_->closed() && !guest_->closed(); }
  // Adds the players the relay has closed to `closed`, their times counted from `since`.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) const {
    for (const auto& [who, watch] : {std::pair("the match's host", &*host_),
                                     std::pair("the match's guest", &*guest_)}) {
      note_closed(closed, who, watch->client(),
                  watch->closed() ? std::optional(watch->closed_at()) : std::nullopt, since);
    }
  }

 private:
  std::optional<TurnWatch> host_, guest_;
};

// Two players waiting in one lobby room, each from an address of its own, pinging every 5 s as
// the game's client does.
class WaitingLobby {
 public:
  WaitingLobby(std::uint16_t port, const char* host_from, const char* guest_from) {
    std::string code;
    host_ = in_a_room(port, host_from, "Waiting host", &code);
    guest_ = in_a_room(port, guest_from, "Waiting guest", &code);
    thread_ = std::thread([this] {
      const std::string ping("\x89\x80\0\0\0\0", 6);
      auto next_ping = Clock::now();
      while (!stop_) {
        if (Clock::now() >= next_ping) {
          for (RawClient* c : {host_.get(), guest_.get()}) c->send_raw(ping);
          next_ping += 5s;
        }
        bool open = false;
        for (std::size_t k = 0; k < 2; ++k) {
          RawClient& c = k == 0 ? *host_ : *guest_;
          if (!c.closed()) c.read(50);
          if (c.closed() && !closed_at_[k]) closed_at_[k] = Clock::now();
          open = open || !c.closed();
        }
        if (!open) std::this_thread::sleep_for(50ms);
      }
    });
  }
  ~WaitingLobby() { stop(); }

  // Adds the players the relay has closed to `closed`, their times counted from `since`; once
  // the waiting has ended.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) const {
    note_closed(closed, "the lobby's host", *host_, closed_at_[0], since);
    note_closed(closed, "the lobby's guest", *guest_, closed_at_[1], since);
  }

  // Ends the waiting; then each says a line: whether each heard the other's.
  bool hear_each_other() {
    stop();
    host_->send(qv::client_msg::Chat{"still here, host"});
    guest_->send(qv::client_msg::Chat{"still here, guest"});
    const auto heard = [](RawClient& c, std::string_view text) {
      while (const auto chat = c.read_until<qv::relay_msg::Chat>()) {
        if (chat->text == text) return true;
      }
      return false;
    };
    const bool guest_heard = heard(*guest_, "still here, host");
    return heard(*host_, "still here, guest") && guest_heard;
  }

 private:
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::unique_ptr<RawClient> host_, guest_;
  std::optional<Clock::time_point> closed_at_[2];  // the waiting thread's, until it has ended
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How a newcomer fared: served (its Welcome and, having created a room, its RoomState in time),
// refused as a full relay or a full network refuses (1013 and its reason, before any Welcome), or
// lost some other way. Told the relay is full after its Welcome, it was let in and then lost its
// place.
struct Arrival {
  enum class Kind : std::uint8_t {
    Served,
    RefusedFull,
    RefusedNetwork,
    ClosedAfterWelcome,
    ToldOther,
    ClosedUntold,
    Reset,
    NoAnswer,
  };
  Kind kind = Kind::NoAnswer;
  double seconds = 0;  // until it was served or turned away
  std::string told;    // its close frame's code and reason, when not served
};

// How a newcomer from `from`, wanting its Welcome and its room within `limit`, fared.
Arrival newcomer_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
  const auto t0 = Clock::now();
  const auto left = [&] {
    return static_cast<int>(
        std::max<std::int64_t>(0, (limit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - t0)).count()));
  };
  RawClient c(port, from);
  // Not served: what the relay said, or how the connection ended without a word.
  const auto turned_away = [&](bool welcomed) {
    Arrival a{Arrival::Kind::NoAnswer, seconds_since(t0), {}};
    if (const auto& frame = c.close_frame()) {
      const auto full = qv::relay::relay_full();
      const auto network = qv::relay::too_many_from_one_network();
      a.kind = welcomed ? Arrival::Kind::ClosedAfterWelcome
               : frame->code == full.code && frame->reason == full.text
                   ? Arrival::Kind::RefusedFull
               : frame->code == network.code && frame->reason == network.text
                   ? Arrival::Kind::RefusedNetwork
                   : Arrival::Kind::ToldOther;
      a.told = fmt::format("{} \"{}\"", frame->code, frame->reason);
      return a;
    }
    // Without a close frame the socket's state tells an orderly end from a reset.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (c.fd() < 0 || ::getsockopt(c.fd(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        info.tcpi_state == TCP_CLOSE) {
      a.kind = Arrival::Kind::Reset;
    } else if (info.tcpi_state != TCP_ESTABLISHED) {
      a.kind = Arrival::Kind::ClosedUntold;
    }
    return a;
  };
  if (!c.upgraded() || !c.read_until<qv::relay_msg::Welcome>(left())) return turned_away(false);
  c.send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Newcomer"});
  c.send(qv::client_msg::CreateRoom{});
  if (!c.read_until<qv::relay_msg::RoomState>(left())) return turned_away(true);
  return {Arrival::Kind::Served, seconds_since(t0), {}};
}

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
                        std::chrono::milliseconds period) {
  return fmt::format(
      "      two players waiting in a lobby (127.0.1.20, .21): {}\n"
      "      a running match of two (127.0.1.10, .11): largest gap between turns {:.0f} ms in 3 s "
      "before the crowd, {:.0f} ms while it {} (period {} ms, goal under 200 ms); both players "
      "{}; the relay's turn clock woke at most {:.0f} ms late; the relay used {:.0f}% of one core "
      "meanwhile\n",
      f.lobby_stays ? "both still there, and each heard the other's chat"
                    : "NOT both there to hear each other",
      f.gap_before, f.gap_during, while_, period.count(),
      f.playing ? "still in it" : "NOT both in it", f.late_max_ms, 100 * f.cpu_share);
}

// What the relay's log says of its places: closed to make room, and refused.
std::string places_log_line(const std::filesystem::path& log) {
  return fmt::format("      the relay's log: {} closed to make room, {} refused for a full relay, "
                     "{} for too many from one address\n",
                     logged(log, "made room in a full relay", "connections closed to make room"),
                     logged(log, " connections open", "refused for a full relay"),
                     logged(log, "connections from that address open",
                            "refused for too many from one address"));
}

// What the relay told the crowd's connections it closed, as a line of figures.
std::string told_line(const CrowdChild::Counts& counts) {
  std::string told;
  for (std::size_t k = 0; k < counts.told.size(); ++k) {
    if (counts.told[k] == 0) continue;
    told += fmt::format("{}{} {}", told.empty() ? "" : ", ", counts.told[k], qv::bench::kToldNames[k]);
  }
  return fmt::format("      the crowd was told: {}\n", told.empty() ? std::string("nothing") : told);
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


// A crowd from `addresses` addresses (nth_address(2, ...)), `per_address` connections from each,
// as `plan` says, dealt out among `processes` processes so that each opens its share at once.
std::vector<std::unique_ptr<CrowdChild>> spread_crowd(std::uint16_t port, std::size_t addresses,
                                                      std::size_t per_address, const CrowdPlan& plan,
                                                      std::size_t processes) {
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  for (std::size_t p = 0; p < processes && p < addresses; ++p) {
    std::vector<std::string> from;
    for (std::size_t a = p; a < addresses; a += processes) from.push_back(nth_address(2, a));
    crowd.push_back(std::make_unique<CrowdChild>(port, from, from.size() * per_address, plan));
  }
  return crowd;
}

// The address of the `i`-th newcomer: by default each of a /24 of its own (nth_address(3, i)).
using NewcomerFrom = std::function<std::string(std::size_t)>;

// How each of `count` newcomers from fresh addresses fared, one every 3 s from now, each given
// 5 s; while they come, `meanwhile` runs every 250 ms.
template <typename F>
std::vector<Arrival> newcomers_every_3s(std::uint16_t port, std::size_t count, F meanwhile,
                                        const NewcomerFrom& address = {}) {
  std::vector<Arrival> arrivals(count);
  std::vector<std::thread> waiting;
  const auto from = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    while (Clock::now() < from + i * 3s) {
      meanwhile();
      std::this_thread::sleep_for(250ms);
    }
    const std::string newcomer = address ? address(i) : nth_address(3, i);
    waiting.emplace_back(
        [&, i, newcomer] { arrivals[i] = newcomer_arrival(port, newcomer.c_str(), 5s); });
  }
  for (auto& t : waiting) t.join();
  return arrivals;
}

std::size_t count_of(const std::vector<Arrival>& arrivals, Arrival::Kind kind) {
  return static_cast<std::size_t>(std::count_if(
      arrivals.begin(), arrivals.end(), [&](const Arrival& a) { return a.kind == kind; }));
}

// How many newcomers were served in time, and the slowest of them, as a line of figures; and how
// the others were turned away, the slowest of those refused with their reason.
std::string newcomers_line(const std::vector<Arrival>& arrivals) {
  const std::size_t in_time = count_of(arrivals, Arrival::Kind::Served);
  double slowest = 0;
  std::string others;
  for (const Arrival& a : arrivals) {
    if (a.kind == Arrival::Kind::Served) slowest = std::max(slowest, a.seconds);
  }
  const std::pair<Arrival::Kind, const char*> ways[] = {
      {Arrival::Kind::RefusedFull, "refused, full"},
      {Arrival::Kind::RefusedNetwork, "refused, their network full"},
      {Arrival::Kind::ClosedAfterWelcome, "closed after their Welcome"},
      {Arrival::Kind::ToldOther, "closed for another reason"},
      {Arrival::Kind::ClosedUntold, "closed without a reason"},
      {Arrival::Kind::Reset, "reset without a reason"},
      {Arrival::Kind::NoAnswer, "no answer within 5 s"}};
  for (const auto& [kind, what] : ways) {
    const std::size_t n = count_of(arrivals, kind);
    if (n == 0) continue;
    std::string told;
    double slowest_told = 0;
    for (const Arrival& a : arrivals) {
      if (a.kind != kind) continue;
      slowest_told = std::max(slowest_told, a.seconds);
      if (!a.told.empty() && told.find(a.told) == std::string::npos) {
        told += fmt::format("{}{}", told.empty() ? "" : ", ", a.told);
      }
    }
    const bool refused = kind == Arrival::Kind::RefusedFull || kind == Arrival::Kind::RefusedNetwork;
    others += fmt::format("{}{}: {}{}", others.empty() ? "" : ", ", what, n,
                          refused ? fmt::format(" (told within {:.2f} s)", slowest_told)
                          : told.empty() ? std::string()
                                         : fmt::format(" (told {})", told));
  }
  return fmt::format("      newcomers from fresh addresses, one every 3 s: {} of {} had Welcome "
                     "and their room's RoomState within 5 s{}{}\n",
                     in_time, arrivals.size(),
                     in_time ? fmt::format(", the slowest after {:.2f} s", slowest) : std::string(),
                     others.empty() ? std::string() : "; the others: " + others);
}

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

// Whether `got`, what a newcomer has read, holds the handshake's answer and then a Welcome.
bool welcomed(std::string_view got) {
  if (!got.starts_with("HTTP/1.1 101")) return false;
  const auto head = got.find("\r\n\r\n");
  if (head == std::string_view::npos) return false;
  const std::string_view frame = got.substr(head + 4);
  if (frame.size() < 2 || static_cast<std::uint8_t>(frame[0]) != 0x82) return false;
  const std::size_t size = static_cast<std::uint8_t>(frame[1]) & 0x7F;  // a Welcome is short
  if (size >= 126 || frame.size() < 2 + size) return false;
  const auto msg = qv::codec::decode_relay_msg(std::span(
      reinterpret_cast<const std::uint8_t*>(frame.data() + 2), size));
  return msg && std::holds_alternative<qv::relay_msg::Welcome>(*msg);
}

// A relay at its default limits, its 4,096 places filled by 64 addresses x 64 greeted
// connections; then 1,000 newcomers from 1,000 fresh addresses within 0.2 s: how many had their
// Welcome, and how many were reset, closed or left without an answer.
void burst_case() {
  constexpr std::size_t kNewcomers = 1000;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log");
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  for (std::size_t a = 0; a < 64; ++a) {
    crowd.push_back(std::make_unique<CrowdChild>(relay.port(), nth_address(2, a), 64,
                                                 CrowdPlan{Opening::Greeted}));
  }
  const CrowdChild::Counts opened = opened_of(crowd);
  wait_until([&] { return relay.figures().connections >= options.places.connections; }, 5s);
  const std::uint64_t full = relay.figures().connections;

  const std::string_view request =
      "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  const auto t0 = Clock::now();
  std::vector<int> fds;
  std::size_t undialled = 0;
  for (std::size_t i = 0; i < kNewcomers; ++i) {
    const int fd = qv::test::dial(relay.port(), nth_address(4, i).c_str());
    if (fd < 0) {
      ++undialled;
      continue;
    }
    qv::test::send_all(fd, request);
    fds.push_back(fd);
  }
  const double dialled_in = seconds_since(t0);
  enum class Outcome { Waiting, Welcomed, Reset, Closed };
  std::vector<Outcome> outcome(fds.size(), Outcome::Waiting);
  std::vector<std::string> got(fds.size());
  double last_welcome = 0;
  std::size_t waiting = fds.size();
  while (waiting > 0 && Clock::now() - t0 < 10s) {
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (outcome[i] != Outcome::Waiting) continue;
      polled.push_back({fds[i], POLLIN, 0});
      which.push_back(i);
    }
    ::poll(polled.data(), polled.size(), 50);
    for (std::size_t k = 0; k < polled.size(); ++k) {
      if (polled[k].revents == 0) continue;
      const std::size_t i = which[k];
      char buf[4096];
      const ssize_t n = ::recv(fds[i], buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) got[i].append(buf, static_cast<std::size_t>(n));
      if (welcomed(got[i])) {
        outcome[i] = Outcome::Welcomed;
        last_welcome = seconds_since(t0);
      } else if (n == 0) {
        outcome[i] = Outcome::Closed;
      } else if (n < 0 && errno == ECONNRESET) {
        outcome[i] = Outcome::Reset;
      } else {
        continue;
      }
      --waiting;
    }
  }
  for (const int fd : fds) ::close(fd);
  std::this_thread::sleep_for(1500ms);  // the crowd reports once a second
  const CrowdChild::Counts now = latest_of(crowd);
  const auto count = [&](Outcome o) { return std::count(outcome.begin(), outcome.end(), o); };
  fmt::print("burst: a relay at its default limits held {} connections of a crowd of 64 addresses "
             "x 64 greeted ({} upgraded); {} newcomers from as many fresh addresses dialled in "
             "{:.3f} s\n",
             full, opened.upgraded, fds.size(), dialled_in);
  fmt::print("      {} had their Welcome (the last {:.2f} s after the first dial), {} were reset, "
             "{} closed, {} had no answer within 10 s, {} could not be dialled\n",
             count(Outcome::Welcomed), last_welcome, count(Outcome::Reset),
             count(Outcome::Closed), count(Outcome::Waiting), undialled);
  fmt::print("      the relay closed {} of the crowd's connections, {} of them still open; its "
             "log: {} refused for a full relay\n",
             now.closed, now.open, logged(dir / "relay.log", " connections open", "refused for a full relay"));
  fmt::print("{}", memory_line(relay, options, "at the end"));
}

// `addresses` x `per_address` seated sockets, each in a lobby room of its own, each sending all
// but the last byte of a message as large as a client may send, against a relay under `files`:
// the relay's resident memory at its peak beside its budgets, what its incoming budget counted at
// most, and what each sender was told when it was closed.
void unfinished_case(std::size_t addresses, std::size_t per_address,
                     const std::optional<rlimit>& files) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", files);
  std::vector<std::unique_ptr<RawClient>> seated;
  for (std::size_t a = 0; a < addresses; ++a) {
    const std::string from = nth_address(2, a);
    for (std::size_t i = 0; i < per_address; ++i) {
      auto c = std::make_unique<RawClient>(relay.port(), from.c_str());
      c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Holding"});
      c->send(qv::client_msg::CreateRoom{});
      seated.push_back(std::move(c));
    }
  }
  std::size_t in_rooms = 0;
  for (const auto& c : seated) in_rooms += c->read_until<qv::relay_msg::RoomState>(5000).has_value();
  const double opened = relay.mib("VmRSS:");

  const std::size_t message = options.incoming.per_connection;
  const std::string head = qv::test::client_frame(std::span<const std::uint8_t>(), message);
  const std::string body(message - 1, '\xFF');
  std::vector<std::size_t> sent(seated.size(), 0);  // of head and body together
  std::vector<bool> refused(seated.size(), false);  // the relay stopped taking them
  const std::size_t whole = head.size() + body.size();
  std::uint64_t most_counted = 0;
  const auto sample = [&] {
    most_counted = std::max(most_counted, relay.figures().incoming_memory);
  };
  const auto t0 = Clock::now();
  auto next_sample = t0;
  for (std::size_t left = seated.size(); left > 0 && Clock::now() - t0 < 30s;) {
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < seated.size(); ++i) {
      if (refused[i] || sent[i] == whole) continue;
      polled.push_back({seated[i]->fd(), POLLOUT, 0});
      which.push_back(i);
    }
    left = polled.size();
    ::poll(polled.data(), polled.size(), 20);
    for (std::size_t k = 0; k < polled.size(); ++k) {
      if (polled[k].revents == 0) continue;
      const std::size_t i = which[k];
      const std::string_view rest = sent[i] < head.size()
                                        ? std::string_view(head).substr(sent[i])
                                        : std::string_view(body).substr(sent[i] - head.size());
      const ssize_t n = ::send(polled[k].fd, rest.data(), std::min<std::size_t>(rest.size(), 256 << 10),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent[i] += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        refused[i] = true;
      }
    }
    if (Clock::now() >= next_sample) {
      sample();
      next_sample += 50ms;
    }
  }
  const double sending = seconds_since(t0);
  const double peak_sending = relay.mib("VmHWM:");
  // Those still holding are closed by the deadline.
  while (Clock::now() - t0 < options.incoming.deadline + 3s) {
    sample();
    std::this_thread::sleep_for(100ms);
  }
  std::size_t all_but_one = 0, refused_count = 0;
  for (std::size_t i = 0; i < seated.size(); ++i) {
    all_but_one += sent[i] == whole;
    refused_count += refused[i];
  }
  std::map<std::string, std::size_t> told;
  std::size_t open = 0;
  for (const auto& c : seated) {
    if (!c->closed_within(1)) {
      ++open;
      continue;
    }
    ++told[c->close_frame() ? c->close_frame()->reason : std::string("(no close frame)")];
  }
  const std::uint64_t left_counted = relay.figures().incoming_memory;
  seated.clear();
  std::this_thread::sleep_for(2s);
  fmt::print("unfinished: {} addresses x {} sockets, {} of them seated in rooms of their own, "
             "relay {} (soft limit {} once started); each sends all but the last byte of a {} KiB "
             "message\n",
             addresses, per_address, in_rooms, limit_text(files), relay.open_files_limit(),
             message >> 10);
  fmt::print("      in {:.1f} s {} sent all but the last byte, the relay stopped taking {} "
             "midway; the incoming budget counted at most {:.1f} MiB, {:.1f} MiB {:.0f} s after "
             "the start\n",
             sending, all_but_one, refused_count, static_cast<double>(most_counted) / (1 << 20),
             static_cast<double>(left_counted) / (1 << 20),
             std::chrono::duration<double>(options.incoming.deadline + 3s).count());
  for (const auto& [reason, n] : told) fmt::print("      {} closed, told \"{}\"\n", n, reason);
  fmt::print("      {} still open; relay memory {:.1f} MiB once they were seated, peak {:.1f} MiB "
             "when the sending ended\n",
             open, opened, peak_sending);
  fmt::print("{}", memory_line(relay, options, "2 s after they closed"));
}

// The seats of one address that never give way to a newcomer (places.h). A relay built before
// that share had none; it is measured against the same expectation.
template <typename Limits>
std::size_t household_share(const Limits& limits) {
  if constexpr (requires { limits.household; }) {
    return limits.household;
  } else {
    return 32;
  }
}

// A refused newcomer must be told within this.
constexpr auto kToldWithin = 2s;

std::size_t refused_in_time(const std::vector<Arrival>& arrivals, Arrival::Kind kind) {
  return static_cast<std::size_t>(std::count_if(arrivals.begin(), arrivals.end(), [&](const Arrival& a) {
    return a.kind == kind && a.seconds <= std::chrono::duration<double>(kToldWithin).count();
  }));
}

// A crowd of seated sockets, each holding a message back as `holding` says and opening again
// whatever the relay closes, against players there first.
struct HoldingCrowd {
  std::size_t addresses, per_address;
  Holding holding;
  std::optional<rlimit> files;
};

// Whether the players stayed and every newcomer was handled: served, or, where the crowd's
// addresses seat no more than the household share (seats nobody may take), refused for a full
// relay with 1013 and its reason within 2 s.
bool holding_case(const HoldingCrowd& crowd) {
  constexpr std::size_t kNewcomers = 7;  // over the 20 s the crowd stays
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", crowd.files);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  const CrowdPlan plan{Opening::Seated, false, true, crowd.holding};
  std::vector<std::unique_ptr<CrowdChild>> holders;
  for (std::size_t a = 0; a < crowd.addresses; ++a) {
    holders.push_back(std::make_unique<CrowdChild>(relay.port(), nth_address(2, a),
                                                   crowd.per_address, plan));
  }
  std::uint64_t most_counted = 0;
  const CrowdStay stay =
      stay_with_newcomers(relay, options, first, t0, std::move(holders), kNewcomers, [&] {
        most_counted = std::max(most_counted, relay.figures().incoming_memory);
      });

  fmt::print("holding, {}: {} addresses x {} seated sockets, reopening what the relay closes; "
             "relay {} (soft limit {} once started)\n",
             crowd.holding == Holding::LargeMessage
                 ? "all but the last byte of a 1,048,001-byte message, finished every 14 s"
                 : "a text message that never ends, in 1-byte frames 100 a second",
             crowd.addresses, crowd.per_address, limit_text(crowd.files), relay.open_files_limit());
  fmt::print("      in {:.1f} s {} of {} upgraded; over the next {:.0f} s the relay closed {} of "
             "the crowd's and they reopened {}; the incoming budget counted at most {:.1f} MiB\n",
             stay.opening, stay.opened.upgraded, crowd.addresses * crowd.per_address, stay.stayed,
             stay.now.closed, stay.now.reopened, static_cast<double>(most_counted) / (1 << 20));
  fmt::print("{}{}{}{}{}", told_line(stay.now), newcomers_line(stay.arrivals),
             fared_lines(stay.fared, "held its messages", options.turn_period),
             places_log_line(dir / "relay.log"), stay.memory);
  const bool may_refuse = crowd.per_address <= household_share(options.places);
  return stay.fared.playing && stay.fared.lobby_stays &&
         count_of(stay.arrivals, Arrival::Kind::Served) +
                 (may_refuse ? refused_in_time(stay.arrivals, Arrival::Kind::RefusedFull) : 0) ==
             stay.arrivals.size();
}

// The honest players whom the relay closed, as a line of figures.
std::string honest_closes_line(const HowTheyFared& fared) {
  std::string who;
  for (const HonestClose& c : fared.closed) {
    who += fmt::format("{} {} after {:.2f} s, told {}", who.empty() ? ":" : ";", c.who, c.after,
                       c.told);
  }
  return fmt::format("      honest players closed: {} (must be 0){}\n", fared.closed.size(), who);
}

// Whether all four players there first stayed and the lobby's pair still heard each other.
bool all_stayed(const HowTheyFared& fared) {
  return fared.closed.empty() && fared.playing && fared.lobby_stays;
}

// Players behind one address (a café, a LAN party, a carrier-grade NAT) who were there before a
// crowd: two to a room in running matches, or waiting two to a lobby room.
enum class Household : std::uint8_t { None, Matches, Lobbies };
constexpr const char* kHouseholdFrom = "127.0.1.30";
constexpr std::size_t kHouseholdRooms = 15;

class HouseholdPlayers {
 public:
  HouseholdPlayers(std::uint16_t port, Household kind) {
    for (std::size_t i = 0; i < kHouseholdRooms && kind != Household::None; ++i) {
      if (kind == Household::Matches) {
        matches_.push_back(std::make_unique<RunningMatch>(port, kHouseholdFrom, kHouseholdFrom));
      } else {
        lobbies_.push_back(std::make_unique<WaitingLobby>(port, kHouseholdFrom, kHouseholdFrom));
      }
    }
    for (auto& m : matches_) m->largest_gap_ms();
  }
  std::size_t players() const { return 2 * (matches_.size() + lobbies_.size()); }

  struct Fared {
    std::vector<HonestClose> closed;
    std::size_t rooms_whole = 0;  // matches both still play, lobbies whose pair heard each other
    double largest_gap_ms = 0;    // between two turns of any of its matches
  };
  // Ends the watch; each lobby's pair then says a line each. Times count from `since`.
  Fared finish(Clock::time_point since) {
    Fared f;
    for (auto& m : matches_) {
      f.largest_gap_ms = std::max(f.largest_gap_ms, m->largest_gap_ms());
      f.rooms_whole += m->playing();
      m->closed_since(since, f.closed);
    }
    for (auto& l : lobbies_) {
      f.rooms_whole += l->hear_each_other();
      l->closed_since(since, f.closed);
    }
    for (HonestClose& c : f.closed) c.who = "a household " + c.who.substr(4);  // "the match's..."
    return f;
  }

 private:
  std::vector<std::unique_ptr<RunningMatch>> matches_;
  std::vector<std::unique_ptr<WaitingLobby>> lobbies_;
};

// What the relay spends per connection it refuses for a full relay: its processor time beside
// the refusals its log counts, sampled while a crowd stays. The log gives the count once an
// interval, for the interval before, so the time is taken between the first and the last sample
// that saw the count grow.
class RefusalCost {
 public:
  RefusalCost(const RelayChild& relay, std::filesystem::path log)
      : relay_(relay), log_(std::move(log)) {}
  void sample() {
    const std::size_t n = logged(log_, " connections open", "refused for a full relay");
    if (seen_ && n == last_count_) return;
    const Point p{relay_.cpu_seconds(), n, Clock::now()};
    if (!seen_) {
      seen_ = true;  // what the log held before the first sample is no interval of ours
    } else if (!first_) {
      first_ = p;
    } else {
      last_ = p;
    }
    last_count_ = n;
  }
  std::string line() const {
    if (!first_ || !last_ || last_->refused == first_->refused) {
      return "      the relay's cost per refused connection: its log counted no whole interval of "
             "refusals while the newcomers came\n";
    }
    const double cpu = last_->cpu - first_->cpu;
    const auto refused = static_cast<double>(last_->refused - first_->refused);
    const double over = std::chrono::duration<double>(last_->at - first_->at).count();
    return fmt::format(
        "      the relay's cost per refused connection: {:.1f} us of processor time ({:.2f} s, "
        "{:.0f}% of one core, over {:.1f} s in which its log counted {:.0f} refused for a full "
        "relay, {:.0f} a second; everything else it did meanwhile counted in)\n",
        1e6 * cpu / refused, cpu, 100 * cpu / over, over, refused, refused / over);
  }

 private:
  struct Point {
    double cpu = 0;
    std::size_t refused = 0;
    Clock::time_point at;
  };
  const RelayChild& relay_;
  const std::filesystem::path log_;
  bool seen_ = false;
  std::size_t last_count_ = 0;
  std::optional<Point> first_, last_;
};

// The last `n` processors this process may run on (fewer when it has fewer).
std::vector<int> last_cpus(std::size_t n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < n; --cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.insert(cpus.begin(), cpu);
  }
  return cpus;
}

std::string cpus_text(const std::vector<int>& cpus) {
  if (cpus.empty()) return "unpinned";
  std::string text;
  for (const int cpu : cpus) text += fmt::format("{}{}", text.empty() ? "" : ", ", cpu);
  return fmt::format("pinned to processor{} {}", cpus.size() == 1 ? "" : "s", text);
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

// How one newcomer fared, in words.
std::string arrival_text(const Arrival& a) {
  switch (a.kind) {
    case Arrival::Kind::Served:
      return fmt::format("Welcome and its room's RoomState after {:.2f} s", a.seconds);
    case Arrival::Kind::RefusedFull:
    case Arrival::Kind::RefusedNetwork:
      return fmt::format("refused after {:.2f} s, told {}", a.seconds, a.told);
    case Arrival::Kind::NoAnswer:
      return "NO answer within 5 s";
    default:
      return fmt::format("NOT served: lost after {:.2f} s{}", a.seconds,
                         a.told.empty() ? std::string(" without a word") : ", told " + a.told);
  }
}

// What each of a crowd's processes, one an address, holds now of the places the relay let it in
// to: how many addresses hold how many, the most first ("4 x 64, 12 x 0").
std::string holdings_text(const std::vector<std::unique_ptr<CrowdChild>>& crowd) {
  std::map<std::size_t, std::size_t, std::greater<>> addresses_holding;
  for (const auto& c : crowd) ++addresses_holding[c->latest().admitted];
  std::string text;
  for (const auto& [open, addresses] : addresses_holding) {
    text += fmt::format("{}{} x {}", text.empty() ? "" : ", ", addresses, open);
  }
  return text;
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

// What became of one fresh host: what the incoming budget counted just before it sent, whether
// its match started, the Moves its turns carried, and whether the relay closed it, when and why.
struct HostFate {
  std::string from;
  std::uint64_t counted = 0;
  bool started = false;
  std::size_t moves = 0;
  bool closed = false;
  double closed_after = 0;  // seconds from its connecting
  std::string told;
};

// A fresh host from `from`: connects, creates a room with a computer seat, starts at once and,
// 0.5 s after connecting, sends `message` (carrying `moves` Moves) in `writes` writes over 1 s;
// then reads its turns until they have carried the Moves (3 s at most) and 1 s more.
HostFate fresh_host(const RelayChild& relay, const std::string& from, const std::string& message,
                    std::size_t moves, std::size_t writes) {
  HostFate f;
  f.from = from;
  const auto connected = Clock::now();
  RawClient host(relay.port(), from.c_str());
  const int one = 1;  // as the game's client sends
  ::setsockopt(host.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  host.send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Fresh host"});
  host.send(qv::client_msg::CreateRoom{});
  host.send(qv::client_msg::SetAiSeat{0, 1, 1, 1});
  host.send(qv::client_msg::StartGame{});
  // Reads what comes until `until`, or until `enough` holds.
  const auto read_until = [&](Clock::time_point until, auto enough) {
    while (Clock::now() < until && !host.closed() && !enough()) {
      const auto msg = host.read(20);
      if (!msg) continue;
      f.started = f.started || std::holds_alternative<qv::relay_msg::GameStart>(*msg);
      if (const auto* turn = std::get_if<qv::relay_msg::Turn>(&*msg)) {
        f.moves += static_cast<std::size_t>(
            std::count_if(turn->commands.begin(), turn->commands.end(), [](const qv::Command& c) {
              return std::holds_alternative<qv::cmd::Move>(c.kind);
            }));
      }
    }
  };
  const auto never = [] { return false; };
  read_until(connected + 500ms, never);
  f.counted = relay.figures().incoming_memory;
  const auto sending = Clock::now();
  const std::size_t piece = (message.size() + writes - 1) / writes;
  for (std::size_t k = 0; k < writes && !host.closed(); ++k) {
    qv::test::send_all(host.fd(), std::string_view(message).substr(k * piece, piece));
    read_until(sending + 1000ms * static_cast<int>(k + 1) / static_cast<int>(writes), never);
  }
  read_until(Clock::now() + 3s, [&] { return f.moves >= moves; });
  read_until(Clock::now() + 1s, never);
  f.closed = host.closed() || !host.upgraded();
  f.closed_after = seconds_since(connected);
  f.told = host.close_frame() ? fmt::format("{} \"{}\"", host.close_frame()->code,
                                            host.close_frame()->reason)
                              : std::string("no close frame");
  return f;
}

// Who holds the incoming budget beside fresh hosts: five addresses on settled connections (four
// in two /24s x 15 sockets holding all but the last byte of a 1,048,001-byte message, one x 63
// holding 60,000 bytes, just under the 64 MiB budget in all), or thin holders of 20,000 bytes
// each, one an address (their 32 KiB blocks just under it too); each finishing its message every
// 14 s and beginning the next, and opening again at once whatever the relay closes.
enum class BudgetHolders : std::uint8_t { FiveAddresses, Thin };

struct FreshHosts {
  BudgetHolders crowd;
  std::size_t moves = 2;   // of 4,000 units, in the host's one Commands message
  std::size_t writes = 1;  // over 1 s when more than one
  // Thin holders: 2,046 leave the budget less than a two-Move message's 64 KiB block, 2,047
  // less than one Move's 32 KiB.
  std::size_t thin = 2046;
};

// Fresh hosts one after another beside a crowd holding the incoming budget on connections older
// than a new one: each from a fresh address, a room with a computer seat started at once and,
// 0.5 s after connecting, a frame's large orders. Whether every player there first and every
// host stayed, and every host's orders reached its turns.
bool fresh_hosts_case(const FreshHosts& row) {
  constexpr std::size_t kHosts = 10;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log");
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  const CrowdPlan holding{.opening = Opening::Seated,
                          .reopen_at_once = true,
                          .holding = Holding::LargeMessage};
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  const bool five = row.crowd == BudgetHolders::FiveAddresses;
  if (five) {
    for (const char* from : {"127.7.1.1", "127.7.1.2", "127.7.2.1", "127.7.2.2"}) {
      crowd.push_back(std::make_unique<CrowdChild>(relay.port(), from, 15, holding));
    }
    CrowdPlan smaller = holding;
    smaller.held_message = 60'000;
    crowd.push_back(std::make_unique<CrowdChild>(relay.port(), "127.7.3.1", 63, smaller));
  } else {
    CrowdPlan thin = holding;
    thin.held_message = 20'000;
    crowd = spread_crowd(relay.port(), row.thin, 1, thin, 8);
  }
  const CrowdChild::Counts opened = opened_of(crowd);
  const double opening = seconds_since(t0);
  std::uint64_t most_counted = 0;
  const auto counted = [&] {
    const std::uint64_t now = relay.figures().incoming_memory;
    most_counted = std::max(most_counted, now);
    return now;
  };
  // Every connection of the crowd settled: older than the 15 s a message may take.
  const auto settled_after = options.incoming.deadline + 1s;
  const auto settled = Clock::now() + settled_after;
  while (Clock::now() < settled) {
    counted();
    std::this_thread::sleep_for(100ms);
  }
  const std::uint64_t counted_settled = counted();

  const std::string message = orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, row.moves);
  std::vector<HostFate> hosts;
  for (std::size_t i = 0; i < kHosts; ++i) {
    // The crowd holds the budget as each host comes (it dips as its messages are finished).
    wait_until([&] { return counted() + (1u << 20) >= options.incoming.total; }, 5s);
    hosts.push_back(fresh_host(relay, nth_address(3, i), message, row.moves, row.writes));
  }
  const CrowdChild::Counts now = latest_of(crowd);
  const HowTheyFared fared = first.finish();
  const std::string memory = memory_line(relay, options, "with the crowd there");
  crowd.clear();

  std::size_t kept = 0, carried = 0;
  std::uint64_t least = UINT64_MAX, most = 0;
  std::string lost;
  for (const HostFate& h : hosts) {
    const bool whole = h.started && !h.closed && h.moves >= row.moves;
    kept += !h.closed;
    carried += std::min(h.moves, row.moves);
    least = std::min(least, h.counted);
    most = std::max(most, h.counted);
    if (!whole) {
      lost += fmt::format("{} {} ({:.2f} MiB counted as it sent): {}, {} of {} Moves{}",
                          lost.empty() ? ":" : ";", h.from,
                          static_cast<double>(h.counted) / (1 << 20),
                          h.closed ? fmt::format("closed {:.2f} s after connecting, told {}",
                                                 h.closed_after, h.told)
                                   : std::string("kept"),
                          h.moves, row.moves, h.started ? "" : ", its match NOT started");
    }
  }
  const std::size_t payload = message.size() - 8;  // a 16-bit size and a mask key
  fmt::print("fresh hosts, {} {}: {}; relay at its default limits\n",
             row.moves == 2 ? "two Moves" : "one Move",
             row.writes == 1 ? "in one write" : fmt::format("in {} writes over 1 s", row.writes),
             five ? "beside five addresses holding the incoming budget (4 in two /24s x 15 sockets "
                    "holding all but the last byte of a 1,048,001-byte message, 1 x 63 holding "
                    "60,000 bytes)"
                  : fmt::format("beside {} addresses x 1 seated socket, each holding all but the "
                                "last byte of a 20,000-byte message",
                                row.thin));
  fmt::print("      in {:.1f} s {} of {} upgraded; {:.0f} s later, all settled, the incoming budget "
             "counted {:.2f} MiB, at most {:.2f} MiB over the row (budget {} MiB, {} MiB an "
             "address); each finishes its message every {} s; the relay closed {} of the crowd's "
             "and they reopened {}\n",
             opening, opened.upgraded, five ? 4 * 15 + 63 : row.thin,
             std::chrono::duration<double>(options.incoming.deadline + 1s).count(),
             static_cast<double>(counted_settled) / (1 << 20),
             static_cast<double>(most_counted) / (1 << 20), options.incoming.total >> 20,
             options.incoming.per_address >> 20, qv::bench::kHeldFor.count(), now.closed,
             now.reopened);
  fmt::print("{}", told_line(now));
  fmt::print("      {} fresh hosts, one after another from fresh addresses, each a room with a "
             "computer seat started at once and, 0.5 s after connecting, one Commands message of "
             "{} bytes ({} Move{} of {} units) {}: {} of {} kept, their turns carried {} of {} "
             "Moves; the incoming budget counted {:.2f} to {:.2f} MiB just before they sent{}\n",
             hosts.size(), payload, row.moves, row.moves == 1 ? "" : "s", qv::codec::kMaxUnits,
             row.writes == 1 ? "in one write" : fmt::format("in {} writes over 1 s", row.writes),
             kept, hosts.size(), carried, row.moves * hosts.size(),
             static_cast<double>(least) / (1 << 20), static_cast<double>(most) / (1 << 20), lost);
  fmt::print("{}{}{}", honest_closes_line(fared),
             fared_lines(fared, "held its messages", options.turn_period), memory);
  const bool held = all_stayed(fared) && kept == hosts.size() && carried == row.moves * hosts.size();
  if (held) {
    fmt::print("      held: every player and every fresh host stayed, and every order came\n");
  } else {
    fmt::print("      FAILED: {} of the players there first and {} of {} fresh hosts closed, {} "
               "of {} Moves came\n",
               fared.closed.size(), hosts.size() - kept, hosts.size(), carried,
               row.moves * hosts.size());
  }
  return held;
}

// A match of two for a player sending large orders. The host is a raw client, whose writes the
// case chooses; a watch reads its turns. The guest is the game's own network client, which reads
// turns as the game does: its turns say which of the host's orders came.
class OrdersMatch {
 public:
  OrdersMatch(std::uint16_t port, const char* host_from) {
    std::string code;
    auto host = in_a_room(port, host_from, "Orders host", &code);
    guest_ = qv::net::NetClient::connect(fmt::format("ws://127.0.0.1:{}/", port));
    guest_->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Orders guest"});
    guest_->send(qv::client_msg::JoinRoom{code});
    host->read_until<qv::relay_msg::RoomState>();  // the guest's arrival
    host->send(qv::client_msg::StartGame{});
    host->read_until<qv::relay_msg::GameStart>();
    wait_until([&] {
      moves();
      return started_;
    }, 5s);
    host_.emplace(std::move(host));
  }
  TurnWatch& host() { return *host_; }
  // The Move orders the guest's turns have carried so far. Called often: the guest's close is
  // seen when this reads.
  std::size_t moves() {
    for (const auto& msg : guest_->poll()) {
      started_ = started_ || std::holds_alternative<qv::relay_msg::GameStart>(msg);
      if (const auto* turn = std::get_if<qv::relay_msg::Turn>(&msg)) {
        moves_ += static_cast<std::size_t>(
            std::count_if(turn->commands.begin(), turn->commands.end(), [](const qv::Command& c) {
              return std::holds_alternative<qv::cmd::Move>(c.kind);
            }));
      }
    }
    if (!guest_closed_at_ && guest_->status().failed()) guest_closed_at_ = Clock::now();
    return moves_;
  }
  // Adds the players the relay has closed to `closed`, their times counted from `since`.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) {
    note_closed(closed, "the orders match's host", host_->client(),
                host_->closed() ? std::optional(host_->closed_at()) : std::nullopt, since);
    moves();
    if (guest_closed_at_) {
      closed.push_back({"the orders match's guest",
                        std::chrono::duration<double>(*guest_closed_at_ - since).count(),
                        guest_->status().error});
    }
  }

 private:
  std::optional<TurnWatch> host_;
  std::unique_ptr<qv::net::NetClient> guest_;
  bool started_ = false;
  std::size_t moves_ = 0;
  std::optional<Clock::time_point> guest_closed_at_;
};

// The incoming budget's thin crowd: 2,100 addresses, one seated socket each, each holding all but
// the last byte of a 20,000-byte message (its read buffer a 32 KiB block: about 66 MiB counted,
// just past the 64 MiB budget), finishing it every 14 s and opening again at once whatever the
// relay closes. Beside them the players there first and a match whose host sends the largest
// message the game's client sends as it plays: a frame's pending commands go as one message, here
// two selections of as many units as an order may name ordered to move (64,051 bytes). One a
// second in one write each for 10 s, or, `in_pieces`, two of them in 128 pieces over 6 s each.
// Whether every player stayed and every order the host sent reached the guest's turns.
bool thin_holders_case(bool in_pieces) {
  constexpr std::size_t kAddresses = 2100;
  constexpr std::size_t kHeld = 20'000;
  constexpr std::size_t kProcesses = 8;
  constexpr std::size_t kPieces = 128;
  constexpr auto kPiecesOver = 6000ms;
  const std::size_t messages = in_pieces ? 2 : 10;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log");
  ThereFirst first(relay);
  OrdersMatch orders(relay.port(), "127.0.1.40");
  const auto t0 = Clock::now();
  auto crowds = spread_crowd(relay.port(), kAddresses, 1,
                             {.opening = Opening::Seated,
                              .reopen_at_once = true,
                              .holding = Holding::LargeMessage,
                              .held_message = kHeld},
                             kProcesses);
  const CrowdChild::Counts opened = opened_of(crowds);
  const double opening = seconds_since(t0);
  std::uint64_t most_counted = 0;
  // Also reads the guest's turns, as the game reads every frame.
  const auto counted = [&] {
    orders.moves();
    const std::uint64_t now = relay.figures().incoming_memory;
    most_counted = std::max(most_counted, now);
    return now;
  };
  // The crowd sends what it holds once all its sockets are open: the host begins when most of it
  // is in.
  wait_until([&] { return counted() >= options.incoming.total * 9 / 10; }, 5s);
  const std::uint64_t counted_before = most_counted;

  const std::string message = orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, 2);
  const std::size_t payload = message.size() - 8;  // a 16-bit size and a mask key
  TurnWatch& host = orders.host();
  if (in_pieces) {
    const int one = 1;  // each piece goes as it is written
    ::setsockopt(host.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  // On a schedule of its own, which the crowd sees out whenever the host is closed.
  std::size_t sent = 0;  // whose last byte went while the host was still open
  const auto first_sent = Clock::now();
  const std::size_t pieces = in_pieces ? kPieces : 1;
  const std::size_t piece = (message.size() + pieces - 1) / pieces;
  const std::chrono::microseconds piece_every =
      in_pieces ? std::chrono::microseconds(kPiecesOver) / static_cast<int>(kPieces) : 1'000'000us;
  for (std::size_t k = 0; k < messages * pieces; ++k) {
    if (!host.closed()) {
      qv::test::send_all(host.fd(), std::string_view(message).substr(k % pieces * piece, piece));
      sent += k % pieces == pieces - 1 && !host.closed();
    }
    const Clock::time_point due = first_sent + piece_every * static_cast<int>(k + 1);
    do {
      counted();
      std::this_thread::sleep_until(std::min<Clock::time_point>(due, Clock::now() + 50ms));
    } while (Clock::now() < due);
  }
  // The last orders come in the turns that follow.
  wait_until([&] {
    counted();
    return orders.moves() >= 2 * sent || host.closed();
  }, 3s);
  const std::size_t carried = orders.moves();
  const double stayed = seconds_since(t0) - opening;
  const CrowdChild::Counts now = latest_of(crowds);
  HowTheyFared fared = first.finish();
  orders.closed_since(t0, fared.closed);
  const std::string memory = memory_line(relay, options, "with the crowd there");
  crowds.clear();

  fmt::print("thin holders, {}: {} addresses x 1 seated socket, each holding all but the last byte "
             "of a {}-byte message (finished every {} s) and reopening at once what the relay "
             "closes; relay at its default limits\n",
             in_pieces ? "the host's message in 128 pieces over 6 s"
                       : "the host's message in one write",
             kAddresses, kHeld, qv::bench::kHeldFor.count());
  fmt::print("      in {:.1f} s {} of {} upgraded; the incoming budget counted at most {:.1f} MiB "
             "before the host began, {:.1f} MiB over {:.0f} s (budget {} MiB, {} MiB an "
             "address); the relay closed {} of the crowd's and they reopened {}\n",
             opening, opened.upgraded, kAddresses, static_cast<double>(counted_before) / (1 << 20),
             static_cast<double>(most_counted) / (1 << 20), stayed, options.incoming.total >> 20,
             options.incoming.per_address >> 20, now.closed, now.reopened);
  fmt::print("{}", told_line(now));
  fmt::print("      a match of two (127.0.1.40 raw, the game's client from 127.0.0.1): its host sent "
             "{} of {} Commands messages of {} bytes (two Moves of {} units), {}{}; the guest's "
             "turns carried {} of their {} orders\n",
             sent, messages, payload, qv::codec::kMaxUnits,
             in_pieces ? "each in 128 pieces over 6 s" : "one a second, each in one write",
             host.closed() ? fmt::format(", and was closed {:.2f} s after the first began",
                                         std::chrono::duration<double>(host.closed_at() -
                                                                       first_sent).count())
                           : std::string(),
             carried, 2 * sent);
  fmt::print("{}{}{}", honest_closes_line(fared),
             fared_lines(fared, "held its messages", options.turn_period), memory);
  const bool held = all_stayed(fared) && sent == messages && carried >= 2 * messages;
  if (held) {
    fmt::print("      held: every player stayed, and every order came\n");
  } else {
    fmt::print("      FAILED: {} of the players closed, {} of {} orders came\n",
               fared.closed.size(), carried, 2 * messages);
  }
  return held;
}

// --- the game under a relay's flood ---------------------------------------------------------------

// What the game's process reports of its time under a flood.
struct FloodFigures {
  double resident_before_mib = 0;  // with the match built, before the link opened
  double peak_mib = 0;             // the highest resident size from then on
  double seconds = 0;              // until the match showed the link's end, or the time was up
  std::uint64_t polls = 0, messages = 0, largest_poll = 0, ticks = 0;
  std::uint64_t most_turns_held = 0;  // bytes, as the match counts them
  bool ended = false;
  char status[160] = {};
};

// Hands everything through to the game's link, counting what each poll hands over.
class CountingLink : public qv::Link {
 public:
  CountingLink(std::unique_ptr<qv::Link> inner, FloodFigures& figures)
      : inner_(std::move(inner)), figures_(figures) {}
  void send(qv::ClientMsg msg) override { inner_->send(std::move(msg)); }
  std::vector<qv::RelayMsg> poll() override {
    std::vector<qv::RelayMsg> got = inner_->poll();
    ++figures_.polls;
    figures_.messages += got.size();
    figures_.largest_poll = std::max<std::uint64_t>(figures_.largest_poll, got.size());
    return got;
  }
  qv::LinkStatus status() const override { return inner_->status(); }

 private:
  std::unique_ptr<qv::Link> inner_;
  FloodFigures& figures_;
};

long own_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// The game's side, in the forked process: a two-player match of the game's own session whose
// link is the game's own client, run at 60 frames a second until the match shows the link's end
// or `limit` has passed.
FloodFigures play_under_flood(std::uint16_t port, std::chrono::seconds limit) {
  FloodFigures f;
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::LobbyPlayer> players(2);
  for (std::uint8_t i = 0; i < 2; ++i) {
    players[i].slot = i;
    players[i].name = fmt::format("P{}", i);
    players[i].client_id = i + 1;
    players[i].team = i;
  }
  // Not the host (no client has id 0): no neural player, no brain file.
  std::optional<qv::Session> session =
      qv::multiplayer_session(defs, players, qv::GameSettings{}, nullptr, 0, 0, {}, {});
  if (!session) return f;
  // The peak from here on: writing 5 to clear_refs resets the high-water mark.
  std::ofstream("/proc/self/clear_refs") << "5";
  f.resident_before_mib = static_cast<double>(own_kib("VmRSS:")) / 1024.0;
  qv::NetPlay& net = *session->net;
  net.link = std::make_unique<CountingLink>(
      qv::net::NetClient::connect(fmt::format("ws://127.0.0.1:{}/", port)), f);
  const auto t0 = Clock::now();
  auto next_frame = t0;
  while (Clock::now() - t0 < limit) {
    session->update(1.0f / 60.0f);
    session->drop_sound_requests();
    f.most_turns_held = std::max<std::uint64_t>(f.most_turns_held, net.turns_held);
    if (net.link_error) {
      f.ended = true;
      std::snprintf(f.status, sizeof f.status, "%s", net.link_error->c_str());
      break;
    }
    next_frame += std::chrono::microseconds(16'667);
    std::this_thread::sleep_until(next_frame);
  }
  f.seconds = seconds_since(t0);
  f.ticks = session->world.tick;
  f.peak_mib = static_cast<double>(own_kib("VmHWM:")) / 1024.0;
  session.reset();  // drops the link
  wait_until([] { return qv::net::network_threads_running() == 0; }, 3s);
  return f;
}

// One flood: a fake relay here sends `frames` again and again, `pause` apart; the game plays in a
// child.
void client_flood_row(const char* what, const std::string& frames,
                      std::chrono::milliseconds pause = 0ms, std::chrono::seconds limit = 30s) {
  constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
  int port_pipe[2], figures_pipe[2];
  if (::pipe(port_pipe) != 0 || ::pipe(figures_pipe) != 0) std::exit(1);
  // Forked before this side starts its relay's thread.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(port_pipe[1]);
    ::close(figures_pipe[0]);
    std::uint16_t port = 0;
    if (::read(port_pipe[0], &port, sizeof port) != sizeof port) _exit(1);
    const rlimit cap{kAddressSpace, kAddressSpace};
    ::setrlimit(RLIMIT_AS, &cap);
    const FloodFigures f = play_under_flood(port, limit);
    (void)::write(figures_pipe[1], &f, sizeof f);
    _exit(0);
  }
  ::close(port_pipe[0]);
  ::close(figures_pipe[1]);
  std::atomic<std::uint64_t> sent{0};
  {
    qv::test::SilentRelay relay(qv::test::SilentRelay::Upgrade::Completed,
                                [&](qv::test::SilentRelay& r, int fd) {
                                  while (r.send(fd, frames)) {
                                    sent += frames.size();
                                    std::this_thread::sleep_for(pause);
                                  }
                                });
    const std::uint16_t port = relay.port();
    (void)::write(port_pipe[1], &port, sizeof port);
    ::close(port_pipe[1]);
    // Watched from here too, so that a process that dies still shows how far it grew.
    const auto t0 = Clock::now();
    double most_seen_mib = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      std::ifstream in(fmt::format("/proc/{}/status", child));
      for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmRSS:")) {
          most_seen_mib = std::max(most_seen_mib, std::strtod(line.c_str() + 6, nullptr) / 1024.0);
        }
      }
      std::this_thread::sleep_for(5ms);
    }
    const double lived = seconds_since(t0);
    FloodFigures f;
    const bool reported = ::read(figures_pipe[0], &f, sizeof f) == sizeof f;
    const std::string exit = WIFEXITED(status) && WEXITSTATUS(status) == 0
                                 ? "ended normally"
                             : WIFSIGNALED(status) ? fmt::format("was KILLED by signal {}", WTERMSIG(status))
                                                   : fmt::format("EXITED with {}", WEXITSTATUS(status));
    fmt::print("client flood: {} (the relay sent {:.0f} MiB before the game hung up)\n", what,
               static_cast<double>(sent.load()) / (1 << 20));
    if (!reported) {
      fmt::print("      the game's process {} after {:.2f} s, resident at most {:.0f} MiB as sampled, "
                 "under a {} GiB address-space limit\n",
                 exit, lived, most_seen_mib, kAddressSpace >> 30);
    } else {
      fmt::print("      {} after {:.2f} s{}; the process {} under a {} GiB address-space limit\n",
                 f.ended ? "the match showed the link's end" : "still linked", f.seconds,
                 f.ended ? fmt::format(": \"{}\"", f.status) : "", exit, kAddressSpace >> 30);
      fmt::print("      memory: {:.1f} MiB resident with the match built, peak {:.1f} MiB; budgets: "
                 "{} MiB waiting, {} MiB a poll, {} MiB of turns (the match held at most {:.1f} MiB "
                 "at a frame's end)\n",
                 f.resident_before_mib, f.peak_mib, qv::net::NetClient::kIncomingBudget >> 20,
                 qv::net::NetClient::kPollBudget >> 20, qv::NetPlay::kTurnMemory >> 20,
                 static_cast<double>(f.most_turns_held) / (1 << 20));
      fmt::print("      polls: {}, handing over {} messages, at most {} in one; ticks stepped: {}\n",
                 f.polls, f.messages, f.largest_poll, f.ticks);
    }
  }
  ::close(figures_pipe[0]);
}

void small_turns_flood_row() {
  qv::relay_msg::Turn turn{1, {}};
  turn.commands.assign(1000, qv::Command{{}, qv::cmd::Stop{}, 0});
  const std::string one = qv::test::relay_frame(turn);
  std::string frames;
  while (frames.size() + one.size() <= (std::size_t{1} << 20)) frames += one;
  client_flood_row("1 MiB of 1,000-order turns every 16 ms", frames, 16ms, 10s);
}

void client_flood_case() {
  const std::string turn = qv::test::turn_flood_frame();
  client_flood_row("1 MiB turns of 65,535 Stop orders", turn);
  client_flood_row("chat lines with 1,000-byte names and texts", qv::test::chat_flood_frames(256));
  // Slow enough for the client's queue to keep up with: the match steps each turn as it comes.
  client_flood_row("1 MiB turns, one every 16 ms", turn, 16ms, 10s);
  // The same bytes in turns of 1,000 orders, 256 to a poll: more ticks than a match steps in a
  // frame, so they pile up in the match.
  small_turns_flood_row();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t chosen = 0;
  std::uint64_t http_clients = 300;
  std::uint64_t idle = 4096;
  std::uint64_t newcomers = 20;
  const qv::cli::NumberFlag flags[] = {{"--case", 19, &chosen},
                                       {"--http-clients", 1000, &http_clients},
                                       {"--idle", 16000, &idle},
                                       {"--newcomers", 100, &newcomers}};
  if (!qv::cli::parse_flags(argc, argv, flags)) {
    std::fputs("usage: relay_abuse [--case N (1..19, default 0: all)] [--http-clients N (0..1000, "
               "default 300)] [--idle N (0..16000, default 4096)] [--newcomers N (0..100, "
               "default 20: case 12's, one every 3 s)]\n",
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
  const auto run = [&](std::uint64_t n) { return chosen == 0 || chosen == n; };
  if (run(1)) http_case(http_clients);
  if (run(2)) downloads_case(900);
  if (run(3)) idle_case({1, idle, false, {}});
  if (run(4)) {
    idle_case({65, 64, true, open_files(1024, files.rlim_max)});
    idle_case({65, 64, true, open_files(1024, 1024)});
  }
  if (run(5)) commands_case();
  if (run(6)) backlog_case(64, 20s);
  if (run(7)) chat_case();
  const CrowdPlan solo_matches{Opening::SoloMatch};
  if (run(8)) crowd_case({"solo matches", 16, 64, solo_matches, open_files(1024, 1024)});
  if (run(9)) crowd_case({"solo matches", 64, 64, solo_matches, {}});
  if (run(10)) {
    crowd_case({"pinging every second and reopening what is closed", 16, 64,
                {Opening::Greeted, true}, open_files(1024, 1024), 20s});
  }
  if (run(11)) {
    for (const std::size_t addresses : {8, 16, 24}) memory_crowd_case(addresses, 20s);
  }
  if (run(12)) {
    const std::pair<std::size_t, std::size_t> crowds[] = {
        {16, 64}, {32, 45}, {64, 23}, {128, 12}, {256, 6}};
    for (const auto& [addresses, per_address] : crowds) {
      churn_case(addresses, per_address, newcomers);
    }
  }
  if (run(13)) burst_case();
  if (run(14)) {
    unfinished_case(15, 64, open_files(1024, 1024));
    unfinished_case(64, 64, {});
    unfinished_case(4, 12, {});  // within the budget: the deadline closes them
  }
  if (run(15)) client_flood_case();
  // Case 16 is also a check: a crowd holding messages back must never cost the players their
  // places, nor keep a newcomer out.
  bool players_kept = true;
  if (run(16)) {
    for (const std::size_t addresses : {2, 5, 8, 16, 64}) {
      players_kept &= holding_case({addresses, 64, Holding::LargeMessage, {}});
    }
    players_kept &= holding_case({64, 15, Holding::LargeMessage, open_files(1024, 1024)});
    players_kept &= holding_case({64, 15, Holding::Trickle, open_files(1024, 1024)});
    if (!players_kept) fmt::print("FAILED: a crowd holding messages back cost the players\n");
  }
  bool places_kept = true;
  if (run(17)) {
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
      places_kept &= thin_places_case(
          {what, 960, 1, Opening::SoloMatch, under_1024, household});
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
  }
  bool budget_kept = true;
  if (run(18)) {
    budget_kept &= thin_holders_case(false);
    budget_kept &= thin_holders_case(true);
    budget_kept &= fresh_hosts_case({BudgetHolders::FiveAddresses});
    budget_kept &= fresh_hosts_case({BudgetHolders::Thin});
    budget_kept &= fresh_hosts_case({BudgetHolders::Thin, 1, 1, 2047});
    budget_kept &= fresh_hosts_case({BudgetHolders::Thin, 2, 16});
    if (!budget_kept) {
      fmt::print("FAILED: a thin crowd holding messages back cost a player sending a frame's "
                 "orders\n");
    }
  }
  // Case 19 is a check too: a crowd inside one network must leave the rest of that network a way
  // in, or refuse it with its reason, and cost nobody elsewhere.
  bool network_kept = true;
  if (run(19)) {
    network_kept &= neighbourhood_case(Opening::Greeted);
    network_kept &= neighbourhood_case(Opening::SoloMatch);
    if (!network_kept) {
      fmt::print("FAILED: a crowd inside one network shut its neighbours out without a word or "
                 "cost a player elsewhere\n");
    }
  }
  return players_kept && places_kept && budget_kept && network_kept ? 0 : 1;
}
