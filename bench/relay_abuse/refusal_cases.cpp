// relay_abuse's cases on newcomers a full relay refuses: how many are told why, and how soon.
//
// 13. A burst of 1,000 newcomers from as many addresses within 0.2 s at a relay whose 4,096 places
//    a crowd holds: how many had their Welcome, and how many were reset or refused.
// 23. A relay full of 960 one-place solo matches under a 1,024 limit on open files, listening on
//    "::", and a crowd sending its HTTP request one byte every 10 s, reopening at once whatever the
//    relay ends, each socket from an address of its own: 4,000 addresses over 250 /24s (16 a
//    /24), 400 over 25, 64 over 4, and 4,000 /64s of one IPv6 /48 (fd51:7a2e:9c00::/48, which
//    must be routed to loopback: `ip -6 route add local fd51:7a2e:9c00::/48 dev lo`; the row says
//    so and is left out when it is not); first the full relay alone. 20 newcomers from fresh
//    addresses, one every 0.5 s, each sending its whole request at once, must each be told 1013
//    and the reason within 2 s (or be served): the row prints how many were told, reset or
//    served, and the worst time.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "newcomers.h"
#include "slow_requests.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "relay_log.h"

namespace qv::bench {
namespace {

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

  const auto t0 = Clock::now();
  std::vector<int> fds;
  std::size_t undialled = 0;
  for (std::size_t i = 0; i < kNewcomers; ++i) {
    const int fd = qv::test::dial(relay.port(), nth_address(4, i).c_str());
    if (fd < 0) {
      ++undialled;
      continue;
    }
    qv::test::send_all(fd, kUpgradeRequest);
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

// Who sends a request a byte at a time beside a full relay: none, for the full relay alone.
struct SlowCrowd {
  const char* what;
  std::vector<std::string> addresses;
};

// `count` addresses 16 to a /24, from 127.4.0.1 on.
std::vector<std::string> sixteen_a_slash24(std::size_t count) {
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < count; ++i) {
    addresses.push_back(fmt::format("127.4.{}.{}", i / 16, 1 + i % 16));
  }
  return addresses;
}

constexpr const char* kSlash48 = "fd51:7a2e:9c00";

// `count` /64s of one /48, an address of each.
std::vector<std::string> slash64s_of_one_slash48(std::size_t count) {
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < count; ++i) addresses.push_back(fmt::format("{}:{:x}::1", kSlash48, i + 1));
  return addresses;
}

// Whether the relay on `port` can be reached from an address of `address`'s prefix.
bool reachable_from(std::uint16_t port, const std::string& address) {
  const int fd = qv::test::dial(port, address.c_str());
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Whether every newcomer was told 1013 and the relay's reason within 2 s, or served, while the
// slow crowd sent its requests.
bool slow_crowd_row(const SlowCrowd& row) {
  constexpr std::size_t kFill = 960;
  constexpr std::size_t kNewcomers = 20;
  constexpr auto kNewcomerEvery = 500ms;
  constexpr std::size_t kProcesses = 8;
  constexpr auto kWarmUp = 5s;
  constexpr auto kByteEvery = 10s;
  qv::test::ScratchDir dir;
  qv::relay::Options options;
  options.address = "::";
  const auto files = open_files(1024, 1024);
  const RelayChild relay(options, {}, dir / "relay.log", files);
  const bool ipv6 = !row.addresses.empty() && row.addresses.front().find(':') != std::string::npos;
  if (ipv6 && !reachable_from(relay.port(), row.addresses.back())) {
    fmt::print("slow requests, {}: LEFT OUT, no address of {}::/48 reaches the relay on loopback "
               "(route it: `ip -6 route add local {}::/48 dev lo`)\n",
               row.what, kSlash48, kSlash48);
    return true;
  }
  const auto fill = spread_crowd(relay.port(), kFill, 1,
                                 {.opening = Opening::SoloMatch, .no_delay = true}, kProcesses);
  const CrowdChild::Counts filled = opened_of(fill);
  const std::uint64_t full = relay.figures().connections;
  std::vector<std::unique_ptr<SlowRequesters>> slow;
  for (std::size_t p = 0; p < kProcesses && p < row.addresses.size(); ++p) {
    std::vector<std::string> from;
    for (std::size_t a = p; a < row.addresses.size(); a += kProcesses) from.push_back(row.addresses[a]);
    slow.push_back(std::make_unique<SlowRequesters>(relay.port(), from, kByteEvery));
  }
  const auto slow_counts = [&] {
    SlowRequesters::Counts sum;
    for (const auto& s : slow) sum += s->latest();
    return sum;
  };
  std::uint64_t most_held = 0;
  const auto sample = [&] { most_held = std::max(most_held, relay.figures().connections); };
  const auto warm = Clock::now() + kWarmUp;
  while (Clock::now() < warm) {
    sample();
    std::this_thread::sleep_for(100ms);
  }
  const SlowRequesters::Counts before = slow_counts();
  const auto from = Clock::now();
  const std::vector<Arrival> arrivals =
      newcomers_every(relay.port(), kNewcomers, kNewcomerEvery, sample);
  const double over = seconds_since(from);
  const SlowRequesters::Counts after = slow_counts();
  const CrowdChild::Counts fill_now = latest_of(fill);
  const std::string memory = memory_line(relay, options, "at the end");

  const std::size_t told = refused_in_time(arrivals, Arrival::Kind::RefusedFull) +
                           refused_in_time(arrivals, Arrival::Kind::RefusedNetwork);
  const std::size_t served = count_of(arrivals, Arrival::Kind::Served);
  const std::size_t reset = count_of(arrivals, Arrival::Kind::Reset);
  double worst = 0;
  for (const Arrival& a : arrivals) worst = std::max(worst, a.seconds);
  fmt::print("slow requests, {}: a relay listening on \"::\", {}, full of {} connections of {} "
             "one-place solo matches ({} started){}\n",
             row.what, limit_text(files), full, kFill, filled.started,
             row.addresses.empty()
                 ? std::string()
                 : fmt::format("; {} addresses, each sending its request one byte every {} s and "
                               "reopening at once what the relay ends",
                               row.addresses.size(), kByteEvery.count()));
  if (!row.addresses.empty()) {
    const auto reopened = (after.ended + after.reset + after.unopened) -
                          (before.ended + before.reset + before.unopened);
    fmt::print("      the slow crowd: {} connections accepted, {} ended by the relay, {} reset, {} "
               "not opened, {} answered, {} open at the end; {:.0f} ended, reset or failed a "
               "second while the newcomers came\n",
               after.opened, after.ended, after.reset, after.unopened, after.answered, after.open,
               static_cast<double>(reopened) / over);
  }
  fmt::print("{}      the newcomers: {} of {} told 1013 and the reason within 2 s, {} served, {} "
             "reset, {} otherwise lost; the worst after {:.2f} s; the relay held at most {} "
             "connections, the solo matches {} still open\n",
             newcomers_line(arrivals, "one every 0.5 s"), told, arrivals.size(), served, reset,
             arrivals.size() - told - served - reset, worst, most_held, fill_now.open);
  fmt::print("{}{}", places_log_line(dir / "relay.log"), memory);
  const bool held = told + served == arrivals.size();
  if (held) {
    fmt::print("      held: every newcomer was told why within 2 s, or served\n");
  } else {
    fmt::print("      FAILED: {} of {} newcomers were neither told 1013 and the reason within 2 s "
               "nor served\n",
               arrivals.size() - told - served, arrivals.size());
  }
  return held;
}

}  // namespace

bool newcomer_burst(const Flags&) {
  burst_case();
  return true;
}

// Whatever slow or fresh-address crowds do, a newcomer that asks at once is told why.
bool slow_requests_beside_newcomers(const Flags&) {
  const SlowCrowd rows[] = {
      {"the full relay alone", {}},
      {"4,000 addresses over 250 /24s", sixteen_a_slash24(4000)},
      {"400 addresses over 25 /24s", sixteen_a_slash24(400)},
      {"64 addresses over 4 /24s", sixteen_a_slash24(64)},
      {"4,000 /64s of one /48", slash64s_of_one_slash48(4000)},
  };
  bool told = true;
  for (const SlowCrowd& row : rows) told &= slow_crowd_row(row);
  if (!told) fmt::print("FAILED: a crowd sending its requests slowly kept a newcomer from being told\n");
  return told;
}

}  // namespace qv::bench
