// relay_abuse's HTTP cases: clients of the relay's file server that never read, or read slowly.
//
// 1. HTTP clients that ask for an 8 MB file and never read: the relay's memory while they hang
//    on and after they close, and how many the send deadline cut off.
// 2. 900 slow HTTP downloads of that file from a relay limited to 1,024 open files: accepting
//    never fails, and a newcomer still gets its page.
// 29. 200 WebSocket request heads that stop before their end, half after their first bytes and
//    half before any, for 3 s: the relay's processor time while it waits for the rest, which
//    would be whole processors if it spun on the bytes waiting unread, and how many upgrade once
//    the rest comes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "relay_log.h"

namespace qv::bench {
namespace {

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

void late_heads_case() {
  constexpr std::size_t kClients = 200;
  constexpr auto kWait = 3s;  // well within the head's deadline, the Hello's
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log");
  const std::string first = "GET / HTTP/1.1\r\nHost: x\r\nUpgr";
  const std::string rest =
      "ade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n\r\n";
  // From ten addresses, so that the per-address cap lets them all in.
  std::vector<int> fds;
  for (std::size_t i = 0; i < kClients; ++i) {
    const std::string from = nth_address(7, i % 10);
    const int fd = qv::test::dial(relay.port(), from.c_str());
    if (fd < 0) continue;
    if (i % 2) qv::test::send_all(fd, first);
    fds.push_back(fd);
  }
  wait_until([&] { return relay.figures().connections == fds.size(); }, 5s);
  const double cpu_before = relay.cpu_seconds();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kWait);
  const double cpu = relay.cpu_seconds() - cpu_before;
  const double waited = seconds_since(t0);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    qv::test::send_all(fds[i], i % 2 ? rest : first + rest);
  }
  std::size_t upgraded = 0;
  for (const int fd : fds) {
    std::string answer(12, '\0');
    if (qv::test::readable_within(fd, 5000)) {
      answer.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::recv(fd, answer.data(), 12, 0))));
      upgraded += answer == "HTTP/1.1 101";
    }
    ::close(fd);
  }
  fmt::print("late heads: {} WebSocket request heads held back for {:.1f} s, half after their "
             "first bytes: the relay's processor time meanwhile {:.3f} s ({:.1f}% of one)\n",
             fds.size(), waited, cpu, 100 * cpu / waited);
  fmt::print("      {} of {} upgraded once the rest came\n", upgraded, fds.size());
}

}  // namespace

bool http_never_reading(const Flags& flags) {
  http_case(flags.http_clients);
  return true;
}

bool http_slow_downloads(const Flags&) {
  downloads_case(900);
  return true;
}

bool late_heads(const Flags&) {
  late_heads_case();
  return true;
}

}  // namespace qv::bench
