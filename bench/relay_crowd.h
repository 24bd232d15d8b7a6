// A crowd of WebSocket connections to a relay from loopback addresses, held by a process of its
// own so that it is not bound by the measuring program's limit on open files (under `prlimit
// --nofile=1024` no one process could hold it, and the honest peers would find no descriptor
// left on this side).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qv_net/messages.h"
#include "qv_relay/raw_client.h"
#include "relay_child.h"

namespace qv::bench {

// What each of a crowd's connections does once it has upgraded.
enum class Opening : std::uint8_t {
  Silent,     // nothing: the Hello deadline is for it
  Greeted,    // says Hello and then nothing
  SoloMatch,  // says Hello, creates a room, adds a computer player and starts: four messages
};

struct CrowdPlan {
  Opening opening = Opening::Silent;
  // Pings every connection once a second, and opens again every one the relay closes.
  bool ping_and_reopen = false;
  // ... opening it again as soon as it is seen closed, not at the next second.
  bool reopen_at_once = false;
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

    Counts& operator+=(const Counts& other) {
      upgraded += other.upgraded;
      unopened += other.unopened;
      started += other.started;
      closed += other.closed;
      reopened += other.reopened;
      open += other.open;
      return *this;
    }
  };

  // Opens `count` connections to `port` from `from`, each as `plan` says, and keeps them, reading
  // and dropping what the relay sends them.
  CrowdChild(std::uint16_t port, const std::string& from, std::size_t count, CrowdPlan plan)
      : CrowdChild(port, std::vector<std::string>{from}, count, plan) {}
  // The same from several addresses, the connections dealt out among them in turn.
  CrowdChild(std::uint16_t port, const std::vector<std::string>& from, std::size_t count,
             CrowdPlan plan) {
    int report[2];
    if (::pipe(report) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      keep_only_descriptors({report[1]});
      hold(port, from, count, plan, report[1]);
    }
    ::close(report[1]);
    report_ = report[0];
  }
  // Its connections close as it ends.
  ~CrowdChild() {
    ::kill(pid_, SIGKILL);
    ::close(report_);
    ::waitpid(pid_, nullptr, 0);
  }
  CrowdChild(const CrowdChild&) = delete;
  CrowdChild& operator=(const CrowdChild&) = delete;

  // Blocks until every connection has been tried once.
  Counts counts() const {
    if (::read(report_, &last_, sizeof last_) != sizeof last_) last_.unopened = SIZE_MAX;
    return last_;
  }
  // The crowd as it stands (reported once a second), after `counts`.
  Counts latest() const {
    const int flags = ::fcntl(report_, F_GETFL);
    ::fcntl(report_, F_SETFL, flags | O_NONBLOCK);
    for (Counts next; ::read(report_, &next, sizeof next) == sizeof next;) last_ = next;
    ::fcntl(report_, F_SETFL, flags);
    return last_;
  }

 private:
  [[noreturn]] static void hold(std::uint16_t port, const std::vector<std::string>& from,
                                std::size_t count, CrowdPlan plan, int report) {
    using Clock = std::chrono::steady_clock;
    Counts counts;
    const auto open_one = [&](std::size_t i) {
      auto c = std::make_unique<test::RawClient>(port, from[i % from.size()].c_str());
      if (c->fd() < 0) {
        ++counts.unopened;
        return std::unique_ptr<test::RawClient>();
      }
      if (!c->upgraded()) return c;
      ++counts.upgraded;
      if (plan.opening == Opening::Silent) return c;
      c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Crowd"});
      if (plan.opening == Opening::SoloMatch) {
        c->send(client_msg::CreateRoom{});
        c->send(client_msg::SetAiSeat{0, 1, 1, 1});
        c->send(client_msg::StartGame{});
        counts.started += c->read_until<relay_msg::GameStart>().has_value();
      }
      return c;
    };
    std::vector<std::unique_ptr<test::RawClient>> sockets;
    for (std::size_t i = 0; i < count; ++i) sockets.push_back(open_one(i));
    const auto report_counts = [&] {
      counts.open = 0;
      for (const auto& s : sockets) counts.open += s && s->upgraded();
      (void)::write(report, &counts, sizeof counts);
    };
    report_counts();
    const std::string ping("\x89\x80\0\0\0\0", 6);  // an empty masked ping
    std::vector<char> dropped(64 * 1024);
    auto next_second = Clock::now() + std::chrono::seconds(1);
    for (;;) {  // until the parent ends it
      std::vector<pollfd> fds;
      std::vector<std::size_t> which;
      for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (!sockets[i]) continue;
        fds.push_back({sockets[i]->fd(), POLLIN, 0});
        which.push_back(i);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
          next_second - Clock::now());
      ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait.count())));
      for (std::size_t k = 0; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        const ssize_t n = ::recv(fds[k].fd, dropped.data(), dropped.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          sockets[which[k]].reset();
          ++counts.closed;
          if (plan.reopen_at_once) {
            sockets[which[k]] = open_one(which[k]);
            ++counts.reopened;
          }
        }
      }
      if (Clock::now() < next_second) continue;
      next_second += std::chrono::seconds(1);
      if (plan.ping_and_reopen) {
        for (std::size_t i = 0; i < sockets.size(); ++i) {
          if (sockets[i]) {
            test::send_all(sockets[i]->fd(), ping);
          } else {
            sockets[i] = open_one(i);
            ++counts.reopened;
          }
        }
      }
      report_counts();
    }
  }

  pid_t pid_ = -1;
  int report_ = -1;
  mutable Counts last_;
};

}  // namespace qv::bench
