// Crowds that stop reading what the relay sends them (deaf_crowd.h).
#include "deaf_crowd.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "qv_net/messages.h"
#include "newcomers.h"
#include "qv_relay/raw_client.h"

namespace qv::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReopenedASecond = 16;
constexpr int kAnswerWithinMs = 1000;

std::string pings(std::size_t n) {
  std::string ping("\x89\x80\0\0\0\0", 6);  // a zero mask key: the payload goes as it is
  ping[1] = static_cast<char>(0x80 | kPingPayload);
  ping.append(kPingPayload, 'p');
  std::string all;
  for (std::size_t i = 0; i < n; ++i) all += ping;
  return all;
}

// A socket of our own, closed with it.
struct OwnedSocket {
  int fd = -1;
  OwnedSocket() = default;
  explicit OwnedSocket(int f) : fd(f) {}
  OwnedSocket(OwnedSocket&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  OwnedSocket& operator=(OwnedSocket&& o) noexcept {
    if (this != &o) {
      if (fd >= 0) ::close(fd);
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  ~OwnedSocket() {
    if (fd >= 0) ::close(fd);
  }
};

// One of the crowd's connections and what it still has to send.
struct Deaf {
  std::unique_ptr<test::RawClient> client;
  OwnedSocket unheard;  // instead, opened without waiting for an answer
  std::string out;                 // bytes of whole frames not yet taken by the socket
  std::size_t pings_left = 0;      // not yet put in `out`
  std::size_t sending = 0;         // frames in `out`, counted once taken whole
  Clock::time_point read_until{};  // reads what comes until then
  bool reading = false;
  Clock::time_point ended{};       // when its pings ended: all sent, or cut short

  bool open() const { return client || unheard.fd >= 0; }
  int fd() const { return client ? client->fd() : unheard.fd; }
};

[[noreturn]] void hold(std::uint16_t port, const std::vector<std::string>& from, std::size_t count,
                       const DeafPlan& plan, int report) {
  DeafCrowd::Counts counts;
  const bool pinging = plan.kind == DeafPlan::Kind::Pinging;
  const std::size_t ping_size = 6 + kPingPayload;
  const std::string first_pings = pings(plan.read_pings);
  const std::string more_pings = pings(64);  // refilled as the socket takes them
  const std::string opening = std::string(kUpgradeRequest) +
                              test::client_frame(client_msg::Hello{net::PROTOCOL_VERSION, "Deaf"}) +
                              test::client_frame(client_msg::CreateRoom{});
  const auto open_one = [&](std::size_t i) {
    Deaf d;
    d.ended = Clock::now();  // an opening that fails is due again as a closed connection is
    if (plan.without_waiting) {
      d.unheard = OwnedSocket(test::dial(port, from[i % from.size()].c_str(), plan.receive_buffer));
      if (d.unheard.fd < 0) {
        ++counts.unopened;
        return d;
      }
      ++counts.opened;
      d.out = opening + first_pings;
      d.sending = plan.read_pings;
      d.pings_left = plan.pings - std::min(plan.pings, plan.read_pings);
      d.ended = {};
      return d;
    }
    auto c = std::make_unique<test::RawClient>(port, from[i % from.size()].c_str(),
                                               plan.receive_buffer);
    if (c->fd() < 0 || !c->upgraded()) {
      ++counts.unopened;
      return d;
    }
    if (plan.send_buffer > 0) {
      ::setsockopt(c->fd(), SOL_SOCKET, SO_SNDBUF, &plan.send_buffer, sizeof plan.send_buffer);
    }
    c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Deaf"});
    c->send(client_msg::CreateRoom{});
    bool answered = false;
    if (pinging) {
      answered = c->read_until<relay_msg::RoomState>(kAnswerWithinMs).has_value();
    } else {
      c->send(client_msg::SetAiSeat{0, 1, 1, 1});
      c->send(client_msg::StartGame{});
      answered = c->read_until<relay_msg::GameStart>(kAnswerWithinMs).has_value();
    }
    if (!answered) {
      ++counts.unopened;
      return d;
    }
    ++counts.opened;
    d.client = std::move(c);
    if (pinging) {
      d.out = first_pings;
      d.sending = plan.read_pings;
      d.pings_left = plan.pings - std::min(plan.pings, plan.read_pings);
      d.reading = plan.read_pings > 0;
    }
    d.ended = {};
    return d;
  };
  std::vector<Deaf> crowd;
  for (std::size_t i = 0; i < count; ++i) crowd.push_back(open_one(i));
  const auto report_counts = [&] {
    counts.open = static_cast<std::size_t>(std::count_if(
        crowd.begin(), crowd.end(), [](const Deaf& d) { return d.open(); }));
    (void)::write(report, &counts, sizeof counts);
  };
  report_counts();
  auto next_second = Clock::now() + std::chrono::seconds(1);
  auto next_orders = Clock::now();
  char drop[65536];
  for (;;) {  // until the parent ends it
    const auto now = Clock::now();
    if (!pinging && now >= next_orders) {
      next_orders += plan.every;
      // A connection whose last orders have not all gone skips a beat: the relay is behind.
      for (Deaf& d : crowd) {
        if (d.open() && d.out.empty()) {
          d.out = plan.orders;
          d.sending = 1;
        }
      }
    }
    std::vector<pollfd> fds;
    std::vector<Deaf*> which;
    for (Deaf& d : crowd) {
      if (!d.open()) continue;
      if (d.reading && d.out.empty() && d.read_until == Clock::time_point{}) {
        d.read_until = now + std::chrono::seconds(1);  // after the first pings went
      }
      if (d.reading && d.read_until != Clock::time_point{} && now >= d.read_until) {
        d.reading = false;
      }
      if (d.out.empty() && !d.reading && d.pings_left > 0) {
        const std::size_t n = std::min<std::size_t>(d.pings_left, 64);
        d.out.assign(more_pings, 0, n * ping_size);
        d.sending = n;
        d.pings_left -= n;
      }
      short events = POLLRDHUP;
      if (!d.out.empty()) events |= POLLOUT;
      if (d.reading) events |= POLLIN;
      fds.push_back({d.fd(), events, 0});
      which.push_back(&d);
    }
    ::poll(fds.data(), fds.size(), 10);
    for (std::size_t k = 0; k < fds.size(); ++k) {
      Deaf& d = *which[k];
      bool lost = (fds[k].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
      if (!lost && (fds[k].revents & POLLIN)) {
        const ssize_t n = ::recv(fds[k].fd, drop, sizeof drop, MSG_DONTWAIT);
        lost = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      }
      if (!lost && (fds[k].revents & POLLOUT)) {
        const ssize_t n =
            ::send(fds[k].fd, d.out.data(), d.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
          d.out.erase(0, static_cast<std::size_t>(n));
          if (d.out.empty()) (pinging ? counts.pings : counts.orders) += d.sending;
          if (pinging && d.out.empty() && d.pings_left == 0) d.ended = Clock::now();
        }
        lost = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      }
      if (lost) {
        ++counts.closed;
        d = Deaf{};
        d.ended = Clock::now();
      }
    }
    if (Clock::now() < next_second) continue;
    next_second += std::chrono::seconds(1);
    // A few at a time when each opening waits for its answer, and the others' sending with it;
    // all that are due when none waits.
    std::size_t reopened = 0;
    for (std::size_t i = 0;
         i < crowd.size() && (reopened < kReopenedASecond || plan.without_waiting); ++i) {
      const Deaf& d = crowd[i];
      const bool due = plan.again_after
                           ? d.ended != Clock::time_point{} && now >= d.ended + *plan.again_after
                           : plan.reopen && !d.open();
      if (!due) continue;
      if (d.open()) {
        // Reset, so that the pings the relay has not read yet are dropped with the socket: left to
        // the kernel to deliver, thousands of closed sockets would hold them in the TCP memory
        // that the whole machine shares.
        const linger reset{1, 0};
        ::setsockopt(d.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      crowd[i] = Deaf{};
      crowd[i] = open_one(i);
      ++reopened;
    }
    report_counts();
  }
}

}  // namespace

DeafCrowd::Counts& DeafCrowd::Counts::operator+=(const Counts& other) {
  opened += other.opened;
  unopened += other.unopened;
  closed += other.closed;
  open += other.open;
  pings += other.pings;
  orders += other.orders;
  return *this;
}

DeafCrowd::DeafCrowd(std::uint16_t port, const std::vector<std::string>& from, std::size_t count,
                     const DeafPlan& plan)
    : child_([&](int report) { hold(port, from, count, plan, report); }) {}

DeafCrowd::Counts DeafCrowd::counts() const {
  if (const auto first = child_.next()) return *first;
  Counts gone;
  gone.unopened = SIZE_MAX;
  return gone;
}

std::vector<std::unique_ptr<DeafCrowd>> spread_deaf(std::uint16_t port,
                                                    const std::vector<std::string>& addresses,
                                                    std::size_t per_address, const DeafPlan& plan,
                                                    std::size_t processes) {
  std::vector<std::unique_ptr<DeafCrowd>> crowd;
  for (std::size_t p = 0; p < processes && p < addresses.size(); ++p) {
    std::vector<std::string> from;
    for (std::size_t a = p; a < addresses.size(); a += processes) from.push_back(addresses[a]);
    crowd.push_back(std::make_unique<DeafCrowd>(port, from, from.size() * per_address, plan));
  }
  return crowd;
}

}  // namespace qv::bench
