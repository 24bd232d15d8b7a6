// Relay load and abuse on loopback: many rooms at the real turn rate, then idle, non-reading,
// oversized and flooding clients. The relay runs in a child process so its own peak memory can be
// read; everything here prints figures and checks that the relay is still up at the end.
// relay_abuse measures the hostile peers one by one.
//
//   relay_load [--seconds S] [--rooms R]
//   relay_load --matches N [--processors P] [--first-processor F] [--seconds S] [--ping-ms MS]
//              [--places C]
//
// With --matches, the relay at its full load instead: N solo matches against a computer player at
// the default limits, 32 an address and 8 addresses a /24 (4,096 fill every place), held by child
// processes that time each match's turns and send a Checksum a second and a ping every MS
// (default 5,000, as the game does). The relay has C places for connections (default its own,
// 4,096) and runs pinned to P processors (default 1) from F on (default the last P), the matches
// on the others this program may use. Over S seconds (default 20): the relay's processor time per
// Turn delivered, read from its /proc stat, the gaps between each match's turns, and a newcomer
// from a fresh address every 250 ms, each of which must be answered, served or told why not,
// within 2 s. Status 1 when a turn came more than 250 ms after the last on one processor (150 ms
// on more), a newcomer was not answered in time, or a match lost a turn or its connection.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli.h"
#include "common/scratch_dir.h"
#include "qv_net/net_client.h"
#include "qv_relay/raw_client.h"
#include "relay_child.h"
#include "relay_matches.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using qv::test::dial;

// A raw WebSocket connection past its handshake, or -1; the caller owns the descriptor.
int websocket(std::uint16_t port) {
  qv::test::RawClient c(port);
  if (!c.upgraded()) return -1;
  return ::dup(c.fd());
}

std::string frame(const std::vector<std::uint8_t>& payload, std::uint64_t claimed_size) {
  return qv::test::client_frame(payload, claimed_size);
}

bool closed_within(int fd, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  char buf[65536];
  while (Clock::now() < end) {
    if (!qv::test::readable_within(fd, 100)) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
  }
  return false;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Room {
  std::vector<std::unique_ptr<qv::net::NetClient>> seats;
  std::vector<Clock::time_point> arrivals;  // the host's turns
};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The `i`-th solo match's address: 32 an address (the household share, which no newcomer may take)
// and 8 addresses a /24, which fills a neighbourhood's share.
std::string match_address(std::size_t i) {
  const std::size_t address = i / 32;
  return fmt::format("127.9.{}.{}", address / 8, 1 + address % 8);
}

// How a newcomer fared: served (its Welcome), told why not (a close frame with a reason), or
// neither within the 5 s it waits; and when.
struct Answer {
  enum class Kind : std::uint8_t { Served, Told, Lost } kind = Kind::Lost;
  double seconds = 0;
};

Answer newcomer(std::uint16_t port, const std::string& from) {
  const auto t0 = Clock::now();
  qv::test::RawClient c(port, from.c_str());
  if (c.upgraded()) {
    for (auto msg = c.read(5000); msg; msg = c.read(5000)) {
      if (std::holds_alternative<qv::relay_msg::Welcome>(*msg)) {
        return {Answer::Kind::Served, seconds_since(t0)};
      }
    }
    if (c.close_frame() && !c.close_frame()->reason.empty()) {
      return {Answer::Kind::Told, seconds_since(t0)};
    }
  }
  return {Answer::Kind::Lost, seconds_since(t0)};
}

// The relay at its full load of running solo matches (see the top of the file).
int matches_mode(std::size_t match_count, std::size_t places, int processors, int first_processor,
                 int seconds, std::chrono::milliseconds ping_every) {
  constexpr std::size_t kProcesses = 16;
  constexpr auto kNewcomerEvery = 250ms;
  constexpr double kAnswerWithin = 2.0;
  const int online = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  if (first_processor < 0) first_processor = online - processors;
  // The matches run on the processors this program may use, but the relay's: under `taskset`,
  // two runs side by side keep off each other's relay.
  cpu_set_t ours;
  CPU_ZERO(&ours);
  ::sched_getaffinity(0, sizeof ours, &ours);
  std::vector<int> relay_cpus, other_cpus;
  for (int cpu = 0; cpu < online; ++cpu) {
    const bool relays = cpu >= first_processor && cpu < first_processor + processors;
    if (relays) {
      relay_cpus.push_back(cpu);
    } else if (CPU_ISSET(cpu, &ours)) {
      other_cpus.push_back(cpu);
    }
  }
  const qv::test::ScratchDir dir;
  qv::relay::Options options;
  if (places > 0) options.places.connections = places;
  const qv::bench::RelayChild relay(options, {}, dir / "relay.log", std::nullopt, relay_cpus);
  fmt::print("relay pid {} on port {}, pinned to processor(s) {}, {} places; {} solo matches, "
             "pings every {} ms\n",
             relay.pid(), relay.port(), fmt::join(relay_cpus, ", "), options.places.connections,
             match_count, ping_every.count());
  const auto t0 = Clock::now();
  std::vector<std::unique_ptr<qv::bench::MatchCrowd>> crowd;
  for (std::size_t p = 0; p < kProcesses; ++p) {
    std::vector<std::string> from;
    for (std::size_t i = p; i < match_count; i += kProcesses) from.push_back(match_address(i));
    crowd.push_back(std::make_unique<qv::bench::MatchCrowd>(relay.port(), std::move(from),
                                                            ping_every, other_cpus));
  }
  qv::bench::MatchFigures opened;
  for (const auto& c : crowd) opened += c->opened();
  fmt::print("opened: {} upgraded, {} started, in {:.1f} s\n", opened.opened, opened.started,
             seconds_since(t0));
  std::this_thread::sleep_for(2s);

  const double cpu_before = relay.cpu_seconds();
  const auto window_start = Clock::now();
  for (const auto& c : crowd) c->begin();
  std::vector<std::thread> newcomers;
  std::vector<Answer> answers(static_cast<std::size_t>(seconds * 1000 / kNewcomerEvery.count()));
  for (std::size_t k = 0; k < answers.size(); ++k) {
    std::this_thread::sleep_until(window_start + kNewcomerEvery * static_cast<long>(k));
    newcomers.emplace_back([&, k] {
      answers[k] = newcomer(relay.port(), fmt::format("127.10.{}.{}", k / 250, 1 + k % 250));
    });
  }
  std::this_thread::sleep_until(window_start + std::chrono::seconds(seconds));
  qv::bench::MatchFigures seen;
  for (const auto& c : crowd) seen += c->end();
  const double window = seconds_since(window_start);
  const double cpu = relay.cpu_seconds() - cpu_before;
  for (auto& t : newcomers) t.join();
  const qv::bench::RelayFigures figures = relay.figures();

  std::size_t served = 0, told = 0, late = 0;
  double worst = 0;
  for (const Answer& a : answers) {
    served += a.kind == Answer::Kind::Served;
    told += a.kind == Answer::Kind::Told;
    worst = std::max(worst, a.seconds);
    late += a.kind == Answer::Kind::Lost || a.seconds > kAnswerWithin;
  }
  fmt::print("over {:.1f} s: {} turns delivered ({:.0f} a second), {} out of order, {} matches "
             "closed by the relay\n",
             window, seen.turns, static_cast<double>(seen.turns) / window, seen.out_of_order,
             seen.closed);
  fmt::print("  relay processor time {:.2f} s, {:.0f} % of its {} processor(s); {:.2f} us per turn "
             "delivered\n",
             cpu, 100.0 * cpu / window / processors, processors,
             seen.turns ? 1e6 * cpu / static_cast<double>(seen.turns) : 0.0);
  fmt::print("  gaps between a match's turns: p50 {:.0f} ms, p99 {:.0f} ms, p99.9 {:.0f} ms, largest "
             "{:.0f} ms; matches with a gap over 150 ms: {}, over 250 ms: {}\n",
             seen.gap_ms(0.5), seen.gap_ms(0.99), seen.gap_ms(0.999), seen.largest_gap_ms,
             seen.over_150, seen.over_250);
  fmt::print("  turn clock wake-up lateness: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
             figures.late_p50_ms, figures.late_p99_ms, figures.late_max_ms);
  fmt::print("  newcomers: {} of {} served, {} told why not, {} unanswered; the slowest answer "
             "{:.2f} s, {} later than {:.0f} s\n",
             served, answers.size(), told, answers.size() - served - told, worst, late,
             kAnswerWithin);
  fmt::print("  relay memory: now {} KiB, peak {} KiB\n", relay.kib("VmRSS:"), relay.kib("VmHWM:"));
  const double target_ms = processors == 1 ? 250 : 150;
  std::vector<std::string> failed;
  if (seen.largest_gap_ms > target_ms) failed.push_back(fmt::format("turns within {:.0f} ms", target_ms));
  if (late > 0) failed.push_back("newcomers answered within 2 s");
  if (seen.out_of_order > 0 || seen.closed > 0) failed.push_back("turns whole and in order");
  if (!failed.empty()) fmt::print("FAILED: {}\n", fmt::join(failed, ", "));
  return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seconds_flag = UINT64_MAX;  // each mode's default
  std::uint64_t rooms_flag = 50;
  std::uint64_t matches_flag = 0;
  std::uint64_t processors_flag = 1;
  std::uint64_t first_processor_flag = UINT64_MAX;
  std::uint64_t ping_flag = 5000;
  std::uint64_t places_flag = 0;  // the relay's own
  const qv::cli::NumberFlag flags[] = {{"--seconds", 86400, &seconds_flag},
                                       {"--rooms", 500, &rooms_flag},
                                       {"--matches", 8192, &matches_flag},
                                       {"--processors", 64, &processors_flag},
                                       {"--first-processor", 1023, &first_processor_flag},
                                       {"--ping-ms", 60000, &ping_flag},
                                       {"--places", 65536, &places_flag}};
  if (!qv::cli::parse_flags(argc, argv, flags) || seconds_flag == 0 || rooms_flag == 0 ||
      processors_flag == 0 || ping_flag == 0) {
    std::fputs("usage: relay_load [--seconds S (1..86400, default 60)] [--rooms R (1..500, default 50)]\n"
               "       relay_load --matches N (1..8192) [--processors P (default 1)] "
               "[--first-processor F (default the last P)] [--seconds S (default 20)] "
               "[--ping-ms MS (default 5000)] [--places C (default 4096)]\n",
               stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  if (matches_flag > 0) {
    return matches_mode(matches_flag, places_flag, static_cast<int>(processors_flag),
                        first_processor_flag == UINT64_MAX ? -1
                                                           : static_cast<int>(first_processor_flag),
                        seconds_flag == UINT64_MAX ? 20 : static_cast<int>(seconds_flag),
                        std::chrono::milliseconds(ping_flag));
  }
  if (seconds_flag == UINT64_MAX) seconds_flag = 60;
  const int seconds = static_cast<int>(seconds_flag);
  const int room_count = static_cast<int>(rooms_flag);
  qv::relay::Options o;
  o.places.connections = 8192;
  // Every client here comes from the one address, in the one network.
  o.places.per_address = o.places.connections;
  o.places.per_neighbourhood = o.places.connections;
  const qv::bench::RelayChild relay(o);
  const std::uint16_t port = relay.port();
  const std::string url = fmt::format("ws://127.0.0.1:{}/", port);
  fmt::print("relay pid {} on port {}; {} rooms x 8 seats for {} s\n", relay.pid(), port, room_count,
             seconds);

  // Rooms: 8 clients each, the host makes the room and starts once all have joined.
  std::vector<Room> rooms(static_cast<std::size_t>(room_count));
  for (auto& r : rooms) {
    for (int s = 0; s < 8; ++s) r.seats.push_back(qv::net::NetClient::connect(url));
  }
  auto all_connected = [&] {
    for (auto& r : rooms)
      for (auto& s : r.seats)
        if (s->status().state != qv::LinkStatus::State::Connected) return false;
    return true;
  };
  for (auto end = Clock::now() + 30s; !all_connected() && Clock::now() < end;) std::this_thread::sleep_for(10ms);
  std::vector<std::string> codes(rooms.size());
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    for (auto& s : rooms[i].seats) s->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Load"});
    rooms[i].seats[0]->send(qv::client_msg::CreateRoom{});
  }
  for (auto end = Clock::now() + 10s; Clock::now() < end;) {
    bool all = true;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      if (!codes[i].empty()) continue;
      for (auto& m : rooms[i].seats[0]->poll()) {
        if (auto* st = std::get_if<qv::relay_msg::RoomState>(&m)) codes[i] = st->code;
      }
      if (codes[i].empty()) all = false;
      else for (int s = 1; s < 8; ++s) rooms[i].seats[s]->send(qv::client_msg::JoinRoom{codes[i]});
    }
    if (all) break;
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(500ms);
  for (auto& r : rooms) {
    r.seats[0]->send(qv::client_msg::StartGame{});
    for (auto& s : r.seats) (void)s->poll();
  }

  // Play: every seat sends one command a turn; the host's client times its room's turns.
  const auto play_end = Clock::now() + std::chrono::seconds(seconds);
  std::uint32_t sent_round = 0;
  auto next_send = Clock::now();
  while (Clock::now() < play_end) {
    const auto now = Clock::now();
    for (auto& r : rooms) {
      for (auto& m : r.seats[0]->poll()) {
        if (std::holds_alternative<qv::relay_msg::Turn>(m)) r.arrivals.push_back(now);
      }
    }
    if (now >= next_send) {
      for (auto& r : rooms) {
        for (std::size_t s = 0; s < r.seats.size(); ++s) {
          r.seats[s]->send(qv::client_msg::Commands{{qv::Command{{{sent_round, 1}}, qv::cmd::Stop{}, static_cast<std::uint8_t>(s)}}});
          if (s > 0) (void)r.seats[s]->poll();
        }
      }
      ++sent_round;
      next_send += 100ms;
    }
    std::this_thread::sleep_for(200us);
  }
  std::vector<double> intervals, lateness;
  std::size_t turns = 0;
  for (auto& r : rooms) {
    turns += r.arrivals.size();
    for (std::size_t i = 1; i < r.arrivals.size(); ++i) {
      const double gap = std::chrono::duration<double, std::milli>(r.arrivals[i] - r.arrivals[i - 1]).count();
      intervals.push_back(gap);
      const double late = std::chrono::duration<double, std::milli>(r.arrivals[i] - r.arrivals[0]).count() - 100.0 * static_cast<double>(i);
      lateness.push_back(late);
    }
  }
  fmt::print("rooms: {} turns received ({:.2f} per room per second)\n", turns,
             static_cast<double>(turns) / room_count / seconds);
  fmt::print("  interval between turns as the hosts' clients see them: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
             percentile(intervals, 0.5), percentile(intervals, 0.99), percentile(intervals, 1.0));
  fmt::print("  lateness against the 100 ms schedule: p99 {:.2f} ms, max {:.2f} ms\n",
             percentile(lateness, 0.99) - percentile(lateness, 0.0), percentile(lateness, 1.0) - percentile(lateness, 0.0));
  fmt::print("  relay memory: now {} KiB, peak {} KiB\n", relay.kib("VmRSS:"), relay.kib("VmHWM:"));
  const qv::bench::RelayFigures figures = relay.figures();
  fmt::print("  relay ticker wake-up lateness: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
             figures.late_p50_ms, figures.late_p99_ms, figures.late_max_ms);
  rooms.clear();
  std::this_thread::sleep_for(500ms);

  // 1,000 idle connections: plain TCP that never speaks, and WebSocket clients that stay silent.
  std::vector<int> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(websocket(port));
  const auto ws_ok = std::count_if(idle.begin(), idle.end(), [](int fd) { return fd >= 0; });
  std::vector<int> silent;
  for (int i = 0; i < 1000; ++i) silent.push_back(dial(port));
  std::this_thread::sleep_for(1500ms);
  std::size_t answered = 0;
  for (int fd : silent) {
    if (fd >= 0 && closed_within(fd, 10ms)) ++answered;
    if (fd >= 0) ::close(fd);
  }
  fmt::print("idle: {} of 1000 WebSocket clients held; {} of 1000 silent TCP peers answered and closed "
             "after the sniff deadline; relay memory now {} KiB\n",
             ws_ok, answered, relay.kib("VmRSS:"));
  for (int fd : idle) if (fd >= 0) ::close(fd);

  // The checks that did not hold, by name; any makes the run fail. The rooms must have had
  // nine in ten of their turns.
  std::vector<std::string> failed;
  const auto scheduled = static_cast<std::size_t>(room_count) * static_cast<std::size_t>(seconds) * 10;
  if (turns * 10 < scheduled * 9) failed.push_back("rooms");

  // Clients that never read: each spams chat into its own room and reads nothing back.
  std::vector<int> deaf;
  const auto hello = [] {
    std::vector<std::uint8_t> b = {0x00, 12, 0, 0, 0, 1, 0, 'D'};
    return b;
  }();
  for (int i = 0; i < 20; ++i) {
    const int fd = websocket(port);
    if (fd < 0) continue;
    const std::string h = frame(hello, hello.size()) + frame({0x01}, 1);
    (void)::send(fd, h.data(), h.size(), MSG_NOSIGNAL);
    deaf.push_back(fd);
  }
  std::vector<std::uint8_t> chat = {0x09, 200, 0};
  chat.resize(3 + 200, 'x');
  const std::string spam = frame(chat, chat.size());
  const auto deaf_t0 = Clock::now();
  std::size_t deaf_closed = 0;
  std::vector<bool> done(deaf.size(), false);
  while (Clock::now() - deaf_t0 < 60s && deaf_closed < deaf.size()) {
    for (std::size_t i = 0; i < deaf.size(); ++i) {
      if (done[i]) continue;
      std::string burst;
      for (int k = 0; k < 64; ++k) burst += spam;
      if (::send(deaf[i], burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          errno != EAGAIN && errno != EWOULDBLOCK) {
        done[i] = true;
        ++deaf_closed;
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  fmt::print("non-reading: {} of {} closed by the relay after {:.1f} s; relay memory now {} KiB, peak {} KiB\n",
             deaf_closed, deaf.size(), std::chrono::duration<double>(Clock::now() - deaf_t0).count(),
             relay.kib("VmRSS:"), relay.kib("VmHWM:"));
  if (deaf_closed < deaf.size()) failed.push_back("non-reading");
  for (int fd : deaf) ::close(fd);

  // Oversized frames: a message claiming 2 MiB, and one of 1 MiB + 1 sent whole.
  int oversized_closed = 0;
  for (std::uint64_t size : {std::uint64_t{2} << 20, (std::uint64_t{1} << 20) + 1}) {
    const int fd = websocket(port);
    if (fd < 0) continue;
    std::vector<std::uint8_t> payload(size == (std::uint64_t{1} << 20) + 1 ? size : 1024, 0x09);
    const std::string f = frame(payload, size);
    (void)::send(fd, f.data(), f.size(), MSG_NOSIGNAL);
    if (closed_within(fd, 3s)) ++oversized_closed;
    ::close(fd);
  }
  fmt::print("oversized: {} of 2 connections closed\n", oversized_closed);
  if (oversized_closed < 2) failed.push_back("oversized");

  // Header flood: an upgrade request whose head never ends, and a plain one of megabytes.
  int flood_closed = 0;
  for (bool upgrade : {true, false}) {
    const int fd = dial(port);
    if (fd < 0) continue;
    std::string head = upgrade ? "GET / HTTP/1.1\r\nUpgrade: websocket\r\n" : "GET / HTTP/1.1\r\n";
    (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string junk = "X-Flood: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    std::string block;
    for (int k = 0; k < 1000; ++k) block += junk;
    for (int k = 0; k < 64; ++k) {
      if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
    }
    if (closed_within(fd, 10s)) ++flood_closed;
    ::close(fd);
  }
  fmt::print("header flood: {} of 2 connections closed; relay memory now {} KiB, peak {} KiB\n",
             flood_closed, relay.kib("VmRSS:"), relay.kib("VmHWM:"));
  if (flood_closed < 2) failed.push_back("header flood");

  // Still up: a fresh client gets its Welcome.
  auto probe = qv::net::NetClient::connect(url);
  bool welcomed = false;
  for (auto end = Clock::now() + 5s; !welcomed && Clock::now() < end;) {
    for (auto& m : probe->poll()) welcomed |= std::holds_alternative<qv::relay_msg::Welcome>(m);
    std::this_thread::sleep_for(5ms);
  }
  fmt::print("relay {} after the abuse\n", welcomed ? "still serving" : "NOT answering");
  if (!welcomed) failed.push_back("still serving");
  if (!failed.empty()) fmt::print("FAILED: {}\n", fmt::join(failed, ", "));
  return failed.empty() ? 0 : 1;
}
