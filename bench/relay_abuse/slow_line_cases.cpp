// relay_abuse's case on a player behind a slow downlink, whose own orders must still reach the
// others in good time while the relay's frames for it wait on its line.
//
// 32. A match of three: the host (127.0.1.50), a player on loopback's speed (127.0.1.51) and one
//    whose downlink goes at 256 kbit/s (127.0.1.52, slow_line.h), all with TCP_NODELAY as the
//    game's client. The host sends six 4,000-unit Moves in one Commands message (192,147 bytes)
//    in one write every 10 s, six times, which takes the slow line 6 s; each player sends a Move
//    marked with its number every 0.5 s for 60 s. The relay runs on one processor of its own in a
//    private network (private_network.h), with send buffers capped at 64 KiB and with the
//    system's own. Each row says how long each player's marked orders took to come back to the
//    others in a Turn (the slow player's until both others had them; the fast players' to each
//    other, and to the slow player, whose line they wait on), the largest gaps between turns, and
//    whether the relay closed anyone. With the buffers capped the slow player's orders must come
//    within p95 1.4 s and at most 2.5 s; in both rows no player may be closed and every marked
//    order must come.
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "players.h"
#include "private_network.h"
#include "qv_net/codec.h"
#include "slow_line.h"
#include "there_first.h"
#include "timings.h"

namespace qv::bench {
namespace {

// The host, the fast player and the slow one, each from an address of its own.
constexpr std::size_t kPlayers = 3;
constexpr const char* kFrom[kPlayers] = {"127.0.1.50", "127.0.1.51", "127.0.1.52"};
constexpr const char* kWho[kPlayers] = {"the host", "the fast player", "the slow player"};
constexpr std::size_t kHost = 0, kFast = 1, kSlow = 2;
constexpr int kSlowKbit = 256;

constexpr auto kMarkEvery = 500ms;
constexpr std::size_t kMarks = 120;  // each player's, over 60 s
constexpr auto kLargeEvery = 10s;
constexpr std::size_t kLargeSends = 6;
constexpr std::size_t kLargeMoves = 6;  // of 4,000 units, in each of the host's large messages
// What the slow player's orders may take to reach the others with the send buffers capped.
constexpr double kP95WithinS = 1.4, kMaxWithinS = 2.5;

// One of the match's players: its slot, when it sent each of its marked orders, and when each
// player's came in its turns (by the sender's place in kFrom, then its mark; the watch's until it
// has stopped).
struct Player {
  std::uint8_t slot = 0;
  std::vector<Clock::time_point> sent;
  std::array<std::vector<std::optional<Clock::time_point>>, kPlayers> came;
  std::atomic<std::size_t> marks_came{0};
  std::optional<TurnWatch> watch;
};
using Players = std::array<Player, kPlayers>;

// Notes the marked orders of `turn` as come to `players[to]`; on its watch's thread.
void note_marks(Players& players, std::size_t to, const qv::relay_msg::Turn& turn) {
  const auto now = Clock::now();
  for (const qv::Command& c : turn.commands) {
    const auto* move = std::get_if<qv::cmd::Move>(&c.kind);
    if (!move || c.units.size() != 1 || move->system >= kMarks) continue;  // the host's large ones
    for (std::size_t from = 0; from < kPlayers; ++from) {
      if (players[from].slot != c.player) continue;
      auto& at = players[to].came[from][move->system];
      if (!at) {
        at = now;
        ++players[to].marks_came;
      }
    }
  }
}

// How long the marked orders of each of `from` took to come to every other one of `to`, in
// milliseconds, of those that came; `missing` counts the others.
std::vector<double> delays_ms(const Players& players, std::initializer_list<std::size_t> from,
                              std::initializer_list<std::size_t> to, std::size_t& missing) {
  std::vector<double> ms;
  for (const std::size_t s : from) {
    for (std::size_t k = 0; k < players[s].sent.size(); ++k) {
      std::optional<Clock::time_point> last = Clock::time_point::min();
      for (const std::size_t r : to) {
        if (r == s) continue;
        const auto& at = players[r].came[s][k];
        if (!at) {
          last.reset();
          break;
        }
        last = std::max(*last, *at);
      }
      if (!last) {
        ++missing;
        continue;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(*last - players[s].sent[k]).count());
    }
  }
  return ms;
}

struct Delays {
  double p50 = 0, p95 = 0, max = 0;  // seconds
  std::size_t came = 0;
};
Delays summary(const std::vector<double>& ms) {
  const Timings t = summarise(ms);
  return {t.median / 1000, t.p95 / 1000,
          ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()) / 1000, ms.size()};
}
std::string delays_text(const Delays& d) {
  return fmt::format("p50 {:.2f} s, p95 {:.2f} s, max {:.2f} s", d.p50, d.p95, d.max);
}

// One row, in a private network whose send buffers are capped at kPrivateSendBuffer when
// `capped`: the slow line made and measured, then the match. Whether every marked order came and
// nobody was closed and, with the buffers capped, the slow player's orders came in time.
bool slow_line_row(bool capped) {
  const std::string buffers = capped ? fmt::format("capped at {} KiB", kPrivateSendBuffer >> 10)
                                     : std::string("the system's own");
  const std::string shaped = slow_line_to(kFrom[kSlow], kSlowKbit);
  if (!shaped.empty()) {
    fmt::print("slow line, send buffers {}: FAILED: the line could not be made: {}\n", buffers,
               shaped);
    return false;
  }
  const double slow_kbit = download_rate(kFrom[kSlow], 1s, 3s) * 8 / 1000;
  const double fast_gbit = download_rate(kFrom[kFast], 100ms, 400ms) * 8 / 1e9;
  // A line's packets carry 1,448 bytes of data in 1,500 and their answers take a little.
  const bool line_holds = slow_kbit >= 0.85 * kSlowKbit && slow_kbit <= 1.02 * kSlowKbit;

  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const std::vector<int> cpus = last_cpus(1);
  const KeepOff keep_off(cpus);
  const RelayChild relay(options, {}, dir / "relay.log", {}, cpus);
  Players players;
  {
    std::string code;
    std::unique_ptr<RawClient> clients[kPlayers];
    for (std::size_t p = 0; p < kPlayers; ++p) {
      clients[p] = in_a_room(relay.port(), kFrom[p], kWho[p], &code);
      const int one = 1;  // as the game's client sends
      ::setsockopt(clients[p]->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    clients[kHost]->send(qv::client_msg::StartGame{});
    for (std::size_t p = 0; p < kPlayers; ++p) {
      if (const auto start = clients[p]->read_until<qv::relay_msg::GameStart>()) {
        players[p].slot = start->slot;
      }
      for (auto& came : players[p].came) came.assign(kMarks, std::nullopt);
    }
    for (std::size_t p = 0; p < kPlayers; ++p) {
      players[p].watch.emplace(std::move(clients[p]), [&players, p](const qv::relay_msg::Turn& t) {
        note_marks(players, p, t);
      });
    }
  }

  // Every player's marks 0.5 s apart, each at another moment of the turn clock's period than the
  // last, so that the time to the next turn is not the same for all; the host's large messages
  // from 1 s on.
  const std::string large = orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, kLargeMoves,
                                         players[kHost].slot);
  struct Send {
    Clock::duration at;
    std::size_t by;
    std::optional<std::size_t> mark;  // none: the host's large message
  };
  std::vector<Send> sends;
  for (std::size_t k = 0; k < kMarks; ++k) {
    for (std::size_t p = 0; p < kPlayers; ++p) {
      const auto moment = std::chrono::milliseconds((37 * k + 53 * p) % 100);
      sends.push_back({kMarkEvery * static_cast<int>(k) + moment, p, k});
    }
  }
  for (std::size_t r = 0; r < kLargeSends; ++r) {
    sends.push_back({1s + kLargeEvery * static_cast<int>(r), kHost, std::nullopt});
  }
  std::sort(sends.begin(), sends.end(), [](const Send& a, const Send& b) { return a.at < b.at; });
  fmt::print("slow line, send buffers {}: a match of three ({} the host, {} fast, {} behind {} "
             "kbit/s), the host sending {} Moves of {} units in one Commands message ({} bytes) "
             "every {} s, {} times, each player a marked Move every {} s for {} s; relay {}\n",
             buffers, kFrom[kHost], kFrom[kFast], kFrom[kSlow], kSlowKbit, kLargeMoves,
             qv::codec::kMaxUnits, large.size() - 14,
             std::chrono::duration<double>(kLargeEvery).count(), kLargeSends,
             std::chrono::duration<double>(kMarkEvery).count(),
             std::chrono::duration<double>(kMarkEvery * static_cast<int>(kMarks)).count(),
             cpus_text(cpus));
  fmt::print("      the line: a download to {} took {:.0f} kbit/s over 3 s (shaped at {}), one to "
             "{} {:.1f} Gbit/s\n",
             kFrom[kSlow], slow_kbit, kSlowKbit, kFrom[kFast], fast_gbit);
  std::fflush(stdout);
  const auto t0 = Clock::now();
  for (const Send& s : sends) {
    std::this_thread::sleep_until(t0 + s.at);
    Player& p = players[s.by];
    if (p.watch->closed()) continue;
    if (!s.mark) {
      qv::test::send_all(p.watch->fd(), large);
      continue;
    }
    qv::cmd::Move marked;
    marked.system = static_cast<std::uint16_t>(*s.mark);
    const std::string mark = orders_frame(1, marked, 1, p.slot);
    p.sent.push_back(Clock::now());
    qv::test::send_all(p.watch->fd(), mark);
  }
  // The last marks, and the slow line's backlog.
  wait_until([&] {
    std::size_t sent = 0;
    for (const Player& p : players) sent += p.sent.size();
    return std::all_of(players.begin(), players.end(), [&](const Player& p) {
      return p.watch->closed() || p.marks_came >= sent - p.sent.size();
    });
  }, 10s);
  HowTheyFared fared;
  double fast_gap = 0, slow_gap = 0;
  for (std::size_t p = 0; p < kPlayers; ++p) {
    TurnWatch& w = *players[p].watch;
    note_closed(fared.closed, kWho[p], w.client(),
                w.closed() ? std::optional(w.closed_at()) : std::nullopt, t0);
    double& gap = p == kSlow ? slow_gap : fast_gap;
    gap = std::max(gap, w.largest_gap_ms());
  }
  for (Player& p : players) p.watch.reset();  // its marks are this thread's now

  std::size_t missing = 0;
  const Delays slow = summary(delays_ms(players, {kSlow}, {kHost, kFast}, missing));
  const Delays fast = summary(delays_ms(players, {kHost, kFast}, {kHost, kFast}, missing));
  const Delays to_slow = summary(delays_ms(players, {kHost, kFast}, {kSlow}, missing));

  fmt::print("      the slow player's {} marked orders came back to both others in {} (target "
             "{}p95 {:.1f} s, max {:.1f} s); the fast players' {} to each other in {}, to the "
             "slow player in {}; {} never came\n",
             slow.came, delays_text(slow), capped ? "" : "with the buffers capped: ", kP95WithinS,
             kMaxWithinS, fast.came, delays_text(fast), delays_text(to_slow), missing);
  fmt::print("      largest gap between turns: {:.0f} ms at the fast players, {:.0f} ms at the "
             "slow player\n",
             fast_gap, slow_gap);
  fmt::print("{}", honest_closes_line(fared));
  std::string failed;
  const auto fail = [&failed](const std::string& why) {
    failed += (failed.empty() ? " " : "; ") + why;
  };
  if (!line_holds) {
    fail(fmt::format("the line took {:.0f} kbit/s, not about {}", slow_kbit, kSlowKbit));
  }
  if (capped && (slow.p95 > kP95WithinS || slow.max > kMaxWithinS)) {
    fail(fmt::format("the slow player's orders came in p95 {:.2f} s, max {:.2f} s", slow.p95,
                     slow.max));
  }
  if (missing > 0) fail(fmt::format("{} marked orders never came", missing));
  if (!fared.closed.empty()) fail(fmt::format("{} players closed", fared.closed.size()));
  const bool held = failed.empty();
  if (held) {
    fmt::print("      held: every order came{}, and nobody was closed\n",
               capped ? ", the slow player's within their target" : "");
  } else {
    fmt::print("      FAILED:{}\n", failed);
  }
  return held;
}

}  // namespace

bool slow_player_orders(const Flags&) {
  bool held = in_private_network([] { return slow_line_row(true); });
  held &= in_private_network([] { return slow_line_row(false); }, std::nullopt);
  if (!held) {
    fmt::print("FAILED: a player behind a slow downlink had its orders reach the others late, or "
               "lost them, or was closed\n");
  }
  return held;
}

}  // namespace qv::bench
