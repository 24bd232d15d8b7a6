// Relay load and abuse on loopback: many rooms at the real turn rate, then idle, non-reading,
// oversized and flooding clients. The relay runs in a child process so its own peak memory can be
// read; everything here prints figures and checks that the relay is still up at the end.
// relay_abuse measures the hostile peers one by one.
//
//   relay_load [--seconds S] [--rooms R]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cli.h"
#include "qv_net/net_client.h"
#include "qv_relay/raw_client.h"
#include "relay_child.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seconds_flag = 60;
  std::uint64_t rooms_flag = 50;
  const qv::cli::NumberFlag flags[] = {{"--seconds", 86400, &seconds_flag},
                                       {"--rooms", 500, &rooms_flag}};
  if (!qv::cli::parse_flags(argc, argv, flags) || seconds_flag == 0 || rooms_flag == 0) {
    std::fputs("usage: relay_load [--seconds S (1..86400, default 60)] [--rooms R (1..500, default 50)]\n",
               stderr);
    return 2;
  }
  const int seconds = static_cast<int>(seconds_flag);
  const int room_count = static_cast<int>(rooms_flag);
  std::signal(SIGPIPE, SIG_IGN);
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
