// Running solo matches for measuring a relay at its full load: child processes, each holding a
// share of the matches on raw sockets, that time every Turn as it arrives and send what the
// game's client sends (a Checksum every check, a ping every few seconds). A process of their own
// keeps the bench's reading off the relay's processors and out of the measuring program's limit
// on open files.
#pragma once

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qv_net/messages.h"
#include "qv_net/turns.h"
#include "qv_relay/raw_client.h"
#include "relay_child.h"

namespace qv::bench {

// Gaps between a match's turns are counted in bins this wide, the last holding every longer one.
inline constexpr int kGapBinMs = 5;
inline constexpr std::size_t kGapBins = 400;

// What a share of the matches saw: while opening, and then within the window the parent set.
struct MatchFigures {
  std::uint64_t opened = 0;   // upgraded
  std::uint64_t started = 0;  // had their GameStart
  std::uint64_t closed = 0;   // ended by the relay since they opened
  std::uint64_t turns = 0;    // Turns read within the window
  // Turns whose number did not follow the one before: a frame lost, doubled or out of order.
  std::uint64_t out_of_order = 0;
  // Matches whose largest gap between turns within the window passed 150 ms, 250 ms.
  std::uint64_t over_150 = 0, over_250 = 0;
  double largest_gap_ms = 0;
  std::array<std::uint64_t, kGapBins> gaps{};

  MatchFigures& operator+=(const MatchFigures& o) {
    opened += o.opened;
    started += o.started;
    closed += o.closed;
    turns += o.turns;
    out_of_order += o.out_of_order;
    over_150 += o.over_150;
    over_250 += o.over_250;
    largest_gap_ms = std::max(largest_gap_ms, o.largest_gap_ms);
    for (std::size_t i = 0; i < kGapBins; ++i) gaps[i] += o.gaps[i];
    return *this;
  }
  // The gap that `share` of all gaps are no longer than, to the bin's upper edge.
  double gap_ms(double share) const {
    std::uint64_t all = 0;
    for (const auto n : gaps) all += n;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kGapBins; ++i) {
      seen += gaps[i];
      if (all > 0 && static_cast<double>(seen) >= share * static_cast<double>(all)) {
        return static_cast<double>((i + 1) * kGapBinMs);
      }
    }
    return largest_gap_ms;
  }
};

class MatchCrowd {
 public:
  // Opens one solo match (Hello, a room, a computer seat, started) to `port` from each of
  // `from`, on the processors `cpus` (all when empty).
  MatchCrowd(std::uint16_t port, std::vector<std::string> from, std::chrono::milliseconds ping_every,
             const std::vector<int>& cpus) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) std::exit(1);
    pid_ = ::fork();
    if (pid_ == 0) {
      keep_only_descriptors({up[1], down[0]});
      if (!cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus) CPU_SET(cpu, &set);
        ::sched_setaffinity(0, sizeof set, &set);
      }
      hold(port, from, ping_every, down[0], up[1]);
    }
    ::close(up[1]);
    ::close(down[0]);
    report_ = up[0];
    control_ = down[1];
  }
  ~MatchCrowd() {
    ::kill(pid_, SIGKILL);
    ::close(report_);
    ::close(control_);
    ::waitpid(pid_, nullptr, 0);
  }
  MatchCrowd(const MatchCrowd&) = delete;
  MatchCrowd& operator=(const MatchCrowd&) = delete;

  // Blocks until every match has been tried once.
  MatchFigures opened() const { return take(); }
  // The window in which turns are timed begins; `end` closes it and says what it saw.
  void begin() const { (void)::write(control_, "b", 1); }
  MatchFigures end() const {
    (void)::write(control_, "e", 1);
    return take();
  }

 private:
  MatchFigures take() const {
    MatchFigures f;
    if (::read(report_, &f, sizeof f) != sizeof f) f.opened = f.started = 0;
    return f;
  }

  using Clock = std::chrono::steady_clock;
  struct Match {
    std::unique_ptr<test::RawClient> client;
    Clock::time_point last_turn{};  // within the window
    std::uint32_t turn = 0;
    double largest_gap_ms = 0;
    Clock::time_point next_ping{};
  };

  [[noreturn]] static void hold(std::uint16_t port, const std::vector<std::string>& from,
                                std::chrono::milliseconds ping_every, int control, int report) {
    MatchFigures f;
    std::vector<Match> matches(from.size());
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < from.size(); ++i) {
      auto c = std::make_unique<test::RawClient>(port, from[i].c_str());
      if (!c->upgraded()) continue;
      ++f.opened;
      c->send(client_msg::Hello{net::PROTOCOL_VERSION, "Solo"});
      c->send(client_msg::CreateRoom{});
      c->send(client_msg::SetAiSeat{0, 1, 1, 1});
      c->send(client_msg::StartGame{});
      if (!c->read_until<relay_msg::GameStart>()) continue;
      ++f.started;
      matches[i].client = std::move(c);
      // Each pings at a moment of its own within the period, as clients that came at different
      // times would.
      matches[i].next_ping = t0 + ping_every * static_cast<long>(i + 1) /
                                      static_cast<long>(from.size());
    }
    (void)::write(report, &f, sizeof f);
    const std::string ping("\x89\x80\0\0\0\0", 6);  // an empty masked ping
    bool timing = false;
    for (;;) {  // until the parent ends it
      std::vector<pollfd> fds{{control, POLLIN, 0}};
      std::vector<std::size_t> which;
      for (std::size_t i = 0; i < matches.size(); ++i) {
        if (!matches[i].client) continue;
        fds.push_back({matches[i].client->fd(), POLLIN, 0});
        which.push_back(i);
      }
      // Looked at every 2 ms rather than waited on: on loopback a reader waiting on its socket is
      // woken by the sender's own system call, which would charge the relay for waking clients
      // that on a network run on machines of their own.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ::poll(fds.data(), fds.size(), 0);
      const auto now = Clock::now();
      if (fds[0].revents & POLLIN) {
        char what = 0;
        if (::read(control, &what, 1) != 1) _exit(0);
        if (what == 'b') {
          timing = true;
          f.turns = f.out_of_order = 0;
          f.gaps = {};
          for (Match& m : matches) {
            m.last_turn = {};
            m.largest_gap_ms = 0;
          }
        } else {
          timing = false;
          f.over_150 = f.over_250 = 0;
          f.largest_gap_ms = 0;
          for (const Match& m : matches) {
            f.over_150 += m.largest_gap_ms > 150;
            f.over_250 += m.largest_gap_ms > 250;
            f.largest_gap_ms = std::max(f.largest_gap_ms, m.largest_gap_ms);
          }
          (void)::write(report, &f, sizeof f);
        }
      }
      for (std::size_t k = 1; k < fds.size(); ++k) {
        Match& m = matches[which[k - 1]];
        if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
          while (auto msg = m.client->read(0)) {
            const auto* turn = std::get_if<relay_msg::Turn>(&*msg);
            if (!turn) continue;
            if (timing) {
              ++f.turns;
              if (m.last_turn != Clock::time_point{}) {
                const double gap =
                    std::chrono::duration<double, std::milli>(now - m.last_turn).count();
                m.largest_gap_ms = std::max(m.largest_gap_ms, gap);
                ++f.gaps[std::min(kGapBins - 1, static_cast<std::size_t>(gap) / kGapBinMs)];
                f.out_of_order += turn->turn != m.turn + 1;
              }
              m.last_turn = now;
            }
            m.turn = turn->turn;
            // The state after this turn's last tick, as the game reports it.
            const std::uint64_t ticks = std::uint64_t{turn->turn + 1} * net::kTicksPerTurn;
            if (ticks % net::kTicksPerCheck == 0) {
              m.client->send(client_msg::Checksum{
                  static_cast<std::uint32_t>(ticks / net::kTicksPerCheck), 0});
            }
          }
          if (m.client->closed()) {
            ++f.closed;
            m.client.reset();
            continue;
          }
        }
        if (now >= m.next_ping) {
          m.client->send_raw(ping);
          m.next_ping += ping_every;
        }
      }
    }
  }

  pid_t pid_ = -1;
  int report_ = -1, control_ = -1;
};

}  // namespace qv::bench
