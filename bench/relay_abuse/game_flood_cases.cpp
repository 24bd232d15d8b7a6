// relay_abuse the other way round: the game's own client and match session against a relay that
// floods them.
//
// 15. The other way round: the game against a relay that floods it, with 1 MiB Turns (65,535
//    Stop orders each) and then with Chat lines of 1,000-byte names and texts, as fast as the
//    socket takes them, and with one such Turn every 16 ms, which the client's queue keeps up
//    with. The game's own network client and match session run in a process of their own at 60
//    frames a second under a 3 GiB limit on address space: its peak resident memory beside the
//    budgets, the status the match shows and how the process ended.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/relay_floods.h"
#include "qv_data/data.h"
#include "qv_game/session/net_start.h"
#include "qv_net/net_client.h"

namespace qv::bench {
namespace {

// What the game's process reports of its time under a flood.
struct FloodFigures {
  double resident_before_mib = 0;  // with the match built, before the link opened
  double peak_mib = 0;             // the highest resident size from then on
  double seconds = 0;              // until the match showed the link's end, or the time was up
  std::uint64_t polls = 0, messages = 0, largest_poll = 0, ticks = 0;
  std::uint64_t most_turns_held = 0;  // bytes, as the match counts them
  bool ended = false;
  char status[160] = {};
};

// Hands everything through to the game's link, counting what each poll hands over.
class CountingLink : public qv::Link {
 public:
  CountingLink(std::unique_ptr<qv::Link> inner, FloodFigures& figures)
      : inner_(std::move(inner)), figures_(figures) {}
  void send(qv::ClientMsg msg) override { inner_->send(std::move(msg)); }
  std::vector<qv::RelayMsg> poll() override {
    std::vector<qv::RelayMsg> got = inner_->poll();
    ++figures_.polls;
    figures_.messages += got.size();
    figures_.largest_poll = std::max<std::uint64_t>(figures_.largest_poll, got.size());
    return got;
  }
  qv::LinkStatus status() const override { return inner_->status(); }

 private:
  std::unique_ptr<qv::Link> inner_;
  FloodFigures& figures_;
};

long own_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// The game's side, in the forked process: a two-player match of the game's own session whose
// link is the game's own client, run at 60 frames a second until the match shows the link's end
// or `limit` has passed.
FloodFigures play_under_flood(std::uint16_t port, std::chrono::seconds limit) {
  FloodFigures f;
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  std::vector<qv::LobbyPlayer> players(2);
  for (std::uint8_t i = 0; i < 2; ++i) {
    players[i].slot = i;
    players[i].name = fmt::format("P{}", i);
    players[i].client_id = i + 1;
    players[i].team = i;
  }
  // Not the host (no client has id 0): no neural player, no brain file.
  std::optional<qv::Session> session =
      qv::multiplayer_session(defs, players, qv::GameSettings{}, nullptr, 0, 0, {}, {});
  if (!session) return f;
  // The peak from here on: writing 5 to clear_refs resets the high-water mark.
  std::ofstream("/proc/self/clear_refs") << "5";
  f.resident_before_mib = static_cast<double>(own_kib("VmRSS:")) / 1024.0;
  qv::NetPlay& net = *session->net;
  net.link = std::make_unique<CountingLink>(
      qv::net::NetClient::connect(fmt::format("ws://127.0.0.1:{}/", port)), f);
  const auto t0 = Clock::now();
  auto next_frame = t0;
  while (Clock::now() - t0 < limit) {
    session->update(1.0f / 60.0f);
    session->drop_sound_requests();
    f.most_turns_held = std::max<std::uint64_t>(f.most_turns_held, net.turns_held);
    if (net.link_error) {
      f.ended = true;
      std::snprintf(f.status, sizeof f.status, "%s", net.link_error->c_str());
      break;
    }
    next_frame += std::chrono::microseconds(16'667);
    std::this_thread::sleep_until(next_frame);
  }
  f.seconds = seconds_since(t0);
  f.ticks = session->world.tick;
  f.peak_mib = static_cast<double>(own_kib("VmHWM:")) / 1024.0;
  session.reset();  // drops the link
  wait_until([] { return qv::net::network_threads_running() == 0; }, 3s);
  return f;
}

// One flood: a fake relay here sends `frames` again and again, `pause` apart; the game plays in a
// child.
void client_flood_row(const char* what, const std::string& frames,
                      std::chrono::milliseconds pause = 0ms, std::chrono::seconds limit = 30s) {
  constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
  int port_pipe[2], figures_pipe[2];
  if (::pipe(port_pipe) != 0 || ::pipe(figures_pipe) != 0) std::exit(1);
  // Forked before this side starts its relay's thread.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(port_pipe[1]);
    ::close(figures_pipe[0]);
    std::uint16_t port = 0;
    if (::read(port_pipe[0], &port, sizeof port) != sizeof port) _exit(1);
    const rlimit cap{kAddressSpace, kAddressSpace};
    ::setrlimit(RLIMIT_AS, &cap);
    const FloodFigures f = play_under_flood(port, limit);
    (void)::write(figures_pipe[1], &f, sizeof f);
    _exit(0);
  }
  ::close(port_pipe[0]);
  ::close(figures_pipe[1]);
  std::atomic<std::uint64_t> sent{0};
  {
    qv::test::SilentRelay relay(qv::test::SilentRelay::Upgrade::Completed,
                                [&](qv::test::SilentRelay& r, int fd) {
                                  while (r.send(fd, frames)) {
                                    sent += frames.size();
                                    std::this_thread::sleep_for(pause);
                                  }
                                });
    const std::uint16_t port = relay.port();
    (void)::write(port_pipe[1], &port, sizeof port);
    ::close(port_pipe[1]);
    // Watched from here too, so that a process that dies still shows how far it grew.
    const auto t0 = Clock::now();
    double most_seen_mib = 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      std::ifstream in(fmt::format("/proc/{}/status", child));
      for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmRSS:")) {
          most_seen_mib = std::max(most_seen_mib, std::strtod(line.c_str() + 6, nullptr) / 1024.0);
        }
      }
      std::this_thread::sleep_for(5ms);
    }
    const double lived = seconds_since(t0);
    FloodFigures f;
    const bool reported = ::read(figures_pipe[0], &f, sizeof f) == sizeof f;
    const std::string exit = WIFEXITED(status) && WEXITSTATUS(status) == 0
                                 ? "ended normally"
                             : WIFSIGNALED(status) ? fmt::format("was KILLED by signal {}", WTERMSIG(status))
                                                   : fmt::format("EXITED with {}", WEXITSTATUS(status));
    fmt::print("client flood: {} (the relay sent {:.0f} MiB before the game hung up)\n", what,
               static_cast<double>(sent.load()) / (1 << 20));
    if (!reported) {
      fmt::print("      the game's process {} after {:.2f} s, resident at most {:.0f} MiB as sampled, "
                 "under a {} GiB address-space limit\n",
                 exit, lived, most_seen_mib, kAddressSpace >> 30);
    } else {
      fmt::print("      {} after {:.2f} s{}; the process {} under a {} GiB address-space limit\n",
                 f.ended ? "the match showed the link's end" : "still linked", f.seconds,
                 f.ended ? fmt::format(": \"{}\"", f.status) : "", exit, kAddressSpace >> 30);
      fmt::print("      memory: {:.1f} MiB resident with the match built, peak {:.1f} MiB; budgets: "
                 "{} MiB waiting, {} MiB a poll, {} MiB of turns (the match held at most {:.1f} MiB "
                 "at a frame's end)\n",
                 f.resident_before_mib, f.peak_mib, qv::net::NetClient::kIncomingBudget >> 20,
                 qv::net::NetClient::kPollBudget >> 20, qv::NetPlay::kTurnMemory >> 20,
                 static_cast<double>(f.most_turns_held) / (1 << 20));
      fmt::print("      polls: {}, handing over {} messages, at most {} in one; ticks stepped: {}\n",
                 f.polls, f.messages, f.largest_poll, f.ticks);
    }
  }
  ::close(figures_pipe[0]);
}

void small_turns_flood_row() {
  qv::relay_msg::Turn turn{1, {}};
  turn.commands.assign(1000, qv::Command{{}, qv::cmd::Stop{}, 0});
  const std::string one = qv::test::relay_frame(turn);
  std::string frames;
  while (frames.size() + one.size() <= (std::size_t{1} << 20)) frames += one;
  client_flood_row("1 MiB of 1,000-order turns every 16 ms", frames, 16ms, 10s);
}

void client_flood_case() {
  const std::string turn = qv::test::turn_flood_frame();
  client_flood_row("1 MiB turns of 65,535 Stop orders", turn);
  client_flood_row("chat lines with 1,000-byte names and texts", qv::test::chat_flood_frames(256));
  // Slow enough for the client's queue to keep up with: the match steps each turn as it comes.
  client_flood_row("1 MiB turns, one every 16 ms", turn, 16ms, 10s);
  // The same bytes in turns of 1,000 orders, 256 to a poll: more ticks than a match steps in a
  // frame, so they pile up in the match.
  small_turns_flood_row();
}

}  // namespace

bool game_under_flood(const Flags&) {
  client_flood_case();
  return true;
}

}  // namespace qv::bench
