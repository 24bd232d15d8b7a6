// Relay load and abuse on loopback: many rooms at the real turn rate, then idle, non-reading,
// oversized and flooding clients. The relay runs in a child process so its own peak memory can be
// read; everything here prints figures and checks that the relay is still up at the end.
//
//   relay_load [seconds=60] [rooms=50]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "qv_net/net_client.h"
#include "qv_relay/relay.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long kib_of(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

int dial(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

const char* kUpgrade =
    "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A raw WebSocket connection past its handshake, or -1.
int websocket(std::uint16_t port) {
  const int fd = dial(port);
  if (fd < 0) return -1;
  (void)::send(fd, kUpgrade, std::strlen(kUpgrade), MSG_NOSIGNAL);
  char buf[1024];
  std::string got;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  while (got.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  if (!got.starts_with("HTTP/1.1 101")) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One masked binary frame from a client.
std::string frame(const std::vector<std::uint8_t>& payload, std::uint64_t claimed_size) {
  std::string f;
  f.push_back(static_cast<char>(0x82));
  if (claimed_size < 126) {
    f.push_back(static_cast<char>(0x80 | claimed_size));
  } else if (claimed_size <= 0xFFFF) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(claimed_size >> 8));
    f.push_back(static_cast<char>(claimed_size));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>(claimed_size >> (8 * i)));
  }
  f.append("\0\0\0\0", 4);  // mask key of zeros: the payload goes as it is
  f.append(payload.begin(), payload.end());
  return f;
}

bool closed_within(int fd, std::chrono::milliseconds limit) {
  timeval tv{0, 100000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const auto end = Clock::now() + limit;
  char buf[65536];
  while (Clock::now() < end) {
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
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int room_count = argc > 2 ? std::atoi(argv[2]) : 50;
  std::signal(SIGPIPE, SIG_IGN);
  int ports[2], asks[2], answers[2];
  if (::pipe(ports) != 0 || ::pipe(asks) != 0 || ::pipe(answers) != 0) return 1;
  const pid_t child = ::fork();
  if (child == 0) {
    qv::relay::Options o;
    o.port = 0;
    o.address = "127.0.0.1";
    o.max_connections = 8192;
    auto started = qv::relay::Server::start(o);
    if (!std::holds_alternative<std::unique_ptr<qv::relay::Server>>(started)) _exit(1);
    const std::uint16_t port = std::get<std::unique_ptr<qv::relay::Server>>(started)->port();
    (void)::write(ports[1], &port, sizeof port);
    // Each byte asked for is answered with the ticker's lateness figures so far.
    char ask = 0;
    while (::read(asks[0], &ask, 1) == 1) {
      auto late = std::get<std::unique_ptr<qv::relay::Server>>(started)->ticker_lateness_ms();
      std::sort(late.begin(), late.end());
      float figures[3] = {0, 0, 0};
      if (!late.empty()) {
        figures[0] = late[late.size() / 2];
        figures[1] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        figures[2] = late.back();
      }
      (void)::write(answers[1], figures, sizeof figures);
    }
    for (;;) ::pause();
  }
  std::uint16_t port = 0;
  if (::read(ports[0], &port, sizeof port) != sizeof port) return 1;
  const std::string url = fmt::format("ws://127.0.0.1:{}/", port);
  fmt::print("relay pid {} on port {}; {} rooms x 8 seats for {} s\n", child, port, room_count, seconds);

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
  fmt::print("  relay memory: now {} KiB, peak {} KiB\n", kib_of(child, "VmRSS:"), kib_of(child, "VmHWM:"));
  float figures[3] = {0, 0, 0};
  if (::write(asks[1], "?", 1) == 1 && ::read(answers[0], figures, sizeof figures) == sizeof figures) {
    fmt::print("  relay ticker wake-up lateness: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
               figures[0], figures[1], figures[2]);
  }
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
             ws_ok, answered, kib_of(child, "VmRSS:"));
  for (int fd : idle) if (fd >= 0) ::close(fd);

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
             kib_of(child, "VmRSS:"), kib_of(child, "VmHWM:"));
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
             flood_closed, kib_of(child, "VmRSS:"), kib_of(child, "VmHWM:"));

  // Still up: a fresh client gets its Welcome.
  auto probe = qv::net::NetClient::connect(url);
  bool welcomed = false;
  for (auto end = Clock::now() + 5s; !welcomed && Clock::now() < end;) {
    for (auto& m : probe->poll()) welcomed |= std::holds_alternative<qv::relay_msg::Welcome>(m);
    std::this_thread::sleep_for(5ms);
  }
  fmt::print("relay {} after the abuse\n", welcomed ? "still serving" : "NOT answering");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return welcomed ? 0 : 1;
}
