// relay_abuse's cases on newcomers a full relay refuses: how many are told why, and how soon.
//
// 13. A burst of 1,000 newcomers from as many addresses within 0.2 s at a relay whose 4,096 places
//    a crowd holds: how many had their Welcome, and how many were reset or refused.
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
#include "common/scratch_dir.h"
#include "crowds.h"
#include "qv_net/codec.h"
#include "relay_log.h"

namespace qv::bench {
namespace {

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

}  // namespace

bool newcomer_burst(const Flags&) {
  burst_case();
  return true;
}

}  // namespace qv::bench
