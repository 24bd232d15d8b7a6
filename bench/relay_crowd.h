// A crowd of WebSocket connections to a relay from loopback addresses, held by a process of its
// own so that it is not bound by the measuring program's limit on open files (under `prlimit
// --nofile=1024` no one process could hold it, and the honest peers would find no descriptor
// left on this side).
#pragma once

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_net/messages.h"
#include "qv_relay/goodbye.h"
#include "qv_relay/limits.h"
#include "qv_relay/raw_client.h"
#include "relay_child.h"

namespace qv::bench {

// What each of a crowd's connections does once it has upgraded.
enum class Opening : std::uint8_t {
  Silent,     // nothing: the Hello deadline is for it
  Greeted,    // says Hello and then nothing
  SoloMatch,  // says Hello, creates a room, adds a computer player and starts: four messages
  Seated,     // says Hello and creates a room of its own
};

// What each of a crowd's connections keeps sending once it has opened.
enum class Holding : std::uint8_t {
  Nothing,
  // A binary message announcing kHeldMessage bytes, all of them but the last sent at once; the
  // last follows every `held_for` (kHeldFor unless the plan says), and the next such message
  // begins.
  LargeMessage,
  // A text message that never ends: a first frame of one byte, then continuation frames of one
  // byte each, 100 a second.
  Trickle,
};
inline constexpr std::size_t kHeldMessage = 1'048'001;
inline constexpr auto kHeldFor = std::chrono::seconds(14);
inline constexpr auto kTricklePause = std::chrono::milliseconds(10);

struct CrowdPlan {
  Opening opening = Opening::Silent;
  // Pings every connection every `ping_every`, and opens again every one the relay closes.
  bool ping_and_reopen = false;
  // ... opening it again as soon as it is seen closed, not at the next second.
  bool reopen_at_once = false;
  Holding holding = Holding::Nothing;
  std::chrono::milliseconds ping_every{1000};
  // The size of the message a LargeMessage connection holds back the last byte of.
  std::size_t held_message = kHeldMessage;
  // Sends its messages at once, as the game's client does, instead of in Nagle's step with the
  // relay's delayed acknowledgements (about 40 ms a message after the first).
  bool no_delay = false;
  // How long a LargeMessage connection holds its message back before it sends the last byte.
  std::chrono::milliseconds held_for = kHeldFor;
};

// What the relay told the connections it closed, by the reason its close frame gave.
enum Told : std::uint8_t {
  kToldHoldingTooMuch,
  kToldTooSlow,
  kToldTooFast,
  kToldFull,
  kToldOther,
  kToldNothing,  // no close frame was read
  kToldKinds,
};
inline constexpr const char* kToldNames[kToldKinds] = {
    "holding too much of messages still arriving", "a message not whole in time", "sending too fast",
    "made room in a full relay", "another reason", "no close frame read"};

// A process of its own that runs `hold(report)`, which never returns and writes a `Counts` to the
// descriptor `report` now and then: this side reads what it reported. The process keeps no
// descriptor of ours but `report`, and is killed as this ends.
template <typename Counts>
class ReportingChild {
 public:
  template <typename Hold>
  explicit ReportingChild(Hold&& hold) {
    int report[2];
    if (::pipe(report) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      keep_only_descriptors({report[1]});
      hold(report[1]);
      _exit(0);
    }
    ::close(report[1]);
    report_ = report[0];
  }
  ~ReportingChild() {
    ::kill(pid_, SIGKILL);
    ::close(report_);
    ::waitpid(pid_, nullptr, 0);
  }
  ReportingChild(const ReportingChild&) = delete;
  ReportingChild& operator=(const ReportingChild&) = delete;

  // Blocks until the next report; nothing when the process has gone.
  std::optional<Counts> next() const {
    if (::read(report_, &last_, sizeof last_) != sizeof last_) return std::nullopt;
    return last_;
  }
  // The latest report, without waiting for another.
  Counts latest() const {
    const int flags = ::fcntl(report_, F_GETFL);
    ::fcntl(report_, F_SETFL, flags | O_NONBLOCK);
    for (Counts next; ::read(report_, &next, sizeof next) == sizeof next;) last_ = next;
    ::fcntl(report_, F_SETFL, flags);
    return last_;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  mutable Counts last_{};
};

class CrowdChild {
 public:
  struct Counts {
    std::size_t upgraded = 0;  // connections that upgraded, reopened ones too
    std::size_t unopened = 0;  // connections this side could not open
    std::size_t started = 0;   // solo matches that started
    std::size_t closed = 0;    // connections the relay closed since
    std::size_t reopened = 0;  // connections opened again after the relay closed them
    std::size_t open = 0;      // upgraded connections the relay has not closed
    // Of those, the ones the relay let in: it sent them a message. A newcomer it refuses with
    // its reason is upgraded too, and hears only its close.
    std::size_t admitted = 0;
    std::array<std::size_t, kToldKinds> told{};  // of those closed
    std::uint64_t messages = 0;  // that the relay sent the connections after they opened

    Counts& operator+=(const Counts& other) {
      upgraded += other.upgraded;
      unopened += other.unopened;
      started += other.started;
      closed += other.closed;
      reopened += other.reopened;
      open += other.open;
      admitted += other.admitted;
      for (std::size_t k = 0; k < told.size(); ++k) told[k] += other.told[k];
      messages += other.messages;
      return *this;
    }
  };

  // Opens `count` connections to `port` from `from`, each as `plan` says, and keeps them, reading
  // and dropping what the relay sends them.
  CrowdChild(std::uint16_t port, const std::string& from, std::size_t count, CrowdPlan plan)
      : CrowdChild(port, std::vector<std::string>{from}, count, plan) {}
  // The same from several addresses, the connections dealt out among them in turn.
  CrowdChild(std::uint16_t port, const std::vector<std::string>& from, std::size_t count,
             CrowdPlan plan)
      : child_([&](int report) { hold(port, from, count, plan, report); }) {}

  // Blocks until every connection has been tried once.
  Counts counts() const {
    if (const auto first = child_.next()) return *first;
    Counts gone;
    gone.unopened = SIZE_MAX;
    return gone;
  }
  // The crowd as it stands (reported once a second), after `counts`.
  Counts latest() const { return child_.latest(); }

 private:
  static Told told_of(const test::RawClient& c) {
    if (!c.close_frame()) return kToldNothing;
    const std::string& reason = c.close_frame()->reason;
    const double deadline = std::chrono::duration<double>(relay::IncomingLimits{}.deadline).count();
    if (reason == relay::holding_too_much_incoming().text) return kToldHoldingTooMuch;
    if (reason == relay::message_too_slow(deadline).text) return kToldTooSlow;
    if (reason == relay::sent_too_fast().text) return kToldTooFast;
    if (reason == relay::relay_full().text) return kToldFull;
    return kToldOther;
  }

  [[noreturn]] static void hold(std::uint16_t port, const std::vector<std::string>& from,
                                std::size_t count, CrowdPlan plan, int report) {
    using Clock = std::chrono::steady_clock;
    Counts counts;
    // What a connection holding a large message sends before it holds back the last byte.
    const std::string held =
        plan.holding == Holding::LargeMessage
            ? test::client_frame(std::span<const std::uint8_t>(), plan.held_message) +
                  std::string(plan.held_message - 1, '\xFF')
            : std::string();
    const std::string_view first_piece("\x01\x81\0\0\0\0x", 7);  // text, more to come
    const std::string_view next_piece("\x00\x81\0\0\0\0x", 7);   // continuation, more to come
    std::vector<std::size_t> sent(count, 0);  // of `held`
    std::vector<bool> heard(count, false);    // the relay has sent it a message
    std::vector<Clock::time_point> began(count);
    const auto open_one = [&](std::size_t i) {
      auto c = std::make_unique<test::RawClient>(port, from[i % from.size()].c_str());
      if (c->fd() < 0) {
        ++counts.unopened;
        return std::unique_ptr<test::RawClient>();
      }
      heard[i] = false;
      if (!c->upgraded()) return c;
      ++counts.upgraded;
      if (plan.no_delay) {
        const int one = 1;
        ::setsockopt(c->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
      if (plan.opening == Opening::Silent) return c;
      c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Crowd"});
      if (plan.opening == Opening::SoloMatch) {
        c->send(client_msg::CreateRoom{});
        c->send(client_msg::SetAiSeat{0, 1, 1, 1});
        c->send(client_msg::StartGame{});
        const bool started = c->read_until<relay_msg::GameStart>().has_value();
        counts.started += started;
        heard[i] = started;
      } else if (plan.opening == Opening::Seated) {
        c->send(client_msg::CreateRoom{});
      }
      sent[i] = 0;
      began[i] = Clock::now();
      if (plan.holding == Holding::Trickle) c->send_raw(first_piece);
      return c;
    };
    std::vector<std::unique_ptr<test::RawClient>> sockets;
    for (std::size_t i = 0; i < count; ++i) sockets.push_back(open_one(i));
    const auto report_counts = [&] {
      counts.open = counts.admitted = 0;
      for (std::size_t i = 0; i < sockets.size(); ++i) {
        const bool open = sockets[i] && sockets[i]->upgraded();
        counts.open += open;
        counts.admitted += open && heard[i];
      }
      (void)::write(report, &counts, sizeof counts);
    };
    report_counts();
    // The relay closed it, or it could not be sent to: counted with what it was told, and opened
    // again at once if the plan says so.
    const auto gone = [&](std::size_t i) {
      ++counts.closed;
      ++counts.told[told_of(*sockets[i])];
      sockets[i].reset();
      if (plan.reopen_at_once) {
        sockets[i] = open_one(i);
        ++counts.reopened;
      }
    };
    const std::string ping("\x89\x80\0\0\0\0", 6);  // an empty masked ping
    const auto started = Clock::now();
    auto next_second = started + std::chrono::seconds(1);
    auto next_ping = started + plan.ping_every;
    auto next_trickle = Clock::now() + kTricklePause;
    for (;;) {  // until the parent ends it
      std::vector<pollfd> fds;
      std::vector<std::size_t> which;
      for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (!sockets[i]) continue;
        const bool sending = sent[i] < held.size();
        fds.push_back({sockets[i]->fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0});
        which.push_back(i);
      }
      auto wake = next_second;
      if (plan.ping_and_reopen) wake = std::min(wake, next_ping);
      if (plan.holding == Holding::Trickle) wake = std::min(wake, next_trickle);
      if (plan.holding == Holding::LargeMessage) {
        wake = std::min(wake, Clock::now() + std::chrono::milliseconds(10));
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
      ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait.count())));
      const auto now = Clock::now();
      for (std::size_t k = 0; k < fds.size(); ++k) {
        const std::size_t i = which[k];
        bool lost = false;
        if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
          while (sockets[i]->read(0)) {
            heard[i] = true;
            ++counts.messages;
          }
          lost = sockets[i]->closed();
        }
        if (!lost && (fds[k].revents & POLLOUT)) {
          const std::string_view rest = std::string_view(held).substr(sent[i]);
          const ssize_t n = ::send(fds[k].fd, rest.data(),
                                   std::min<std::size_t>(rest.size(), 256 << 10),
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
          if (n > 0) sent[i] += static_cast<std::size_t>(n);
          lost = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        }
        if (!lost && !held.empty() && sent[i] == held.size() && now - began[i] >= plan.held_for) {
          test::send_all(fds[k].fd, "\xFF");  // the last byte: the message is whole
          sent[i] = 0;
          began[i] = now;
        }
        if (lost) gone(i);
      }
      if (plan.holding == Holding::Trickle && now >= next_trickle) {
        next_trickle += kTricklePause;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
          if (sockets[i] &&
              ::send(sockets[i]->fd(), next_piece.data(), next_piece.size(),
                     MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
              errno != EAGAIN && errno != EWOULDBLOCK) {
            gone(i);
          }
        }
      }
      if (plan.ping_and_reopen && now >= next_ping) {
        next_ping += plan.ping_every;
        for (const auto& s : sockets) {
          if (s) test::send_all(s->fd(), ping);
        }
      }
      if (now < next_second) continue;
      next_second += std::chrono::seconds(1);
      // A ping may not cut into a frame, so a crowd holding messages only reopens, each second,
      // what it could not open again at once.
      if (plan.ping_and_reopen || plan.reopen_at_once) {
        for (std::size_t i = 0; i < sockets.size(); ++i) {
          if (sockets[i]) continue;
          sockets[i] = open_one(i);
          ++counts.reopened;
        }
      }
      report_counts();
    }
  }

  ReportingChild<Counts> child_;  // its connections close as it ends
};

}  // namespace qv::bench
