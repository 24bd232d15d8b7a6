// relay_abuse's case on a running match's host whose large orders meet a thin crowd arriving a
// moment after it connected: whatever the crowd holds of the incoming budget, a message no larger
// than a player's fair share must pass.
//
// 20. An honest host (127.0.1.40, alone in a running match against 7 computer seats) sends the
//    largest message the game's client sends in a frame, two Moves of 4,000 units (64,051
//    bytes), in one write every 3 s from its connection (at 3, 6, ... 24 s). A thin crowd arrives
//    0.5 to 8 s after the host connected, in half-second steps: 2,100 addresses x 1 seated
//    socket, each holding all but the last byte of a 20,000-byte message, finishing it and
//    beginning the next every 14 s, and opening again at once whatever the relay closes. Three
//    runs a step (--runs, --arrive MS for one step), at the default limits and under a 1,024
//    limit on open files (--files), the relay on the last two processors. No player may be
//    closed, the host nor the players there first, and every Move must reach the host's turns;
//    each row prints the relay's peak resident memory beside the bound of the fair shares and the
//    budgets, and the case ends with a table of the hosts kept at each step.
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "orders.h"
#include "players.h"
#include "there_first.h"

namespace qv::bench {
namespace {

constexpr std::size_t kComputerSeats = 7;
constexpr std::size_t kSends = 8;
constexpr auto kSendEvery = 3s;

struct ArrivingRow {
  std::chrono::milliseconds arrive;
  std::size_t run = 1, runs = 1;
  RelaySetting setting;
};

// A host alone in a match against kComputerSeats computer seats, started, its turns watched.
TurnWatch host_of_a_full_match(std::uint16_t port) {
  auto host = std::make_unique<RawClient>(port, "127.0.1.40");
  const int one = 1;  // as the game's client sends
  ::setsockopt(host->fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  host->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Host"});
  host->send(qv::client_msg::CreateRoom{});
  for (std::size_t i = 0; i < kComputerSeats; ++i) {
    host->send(qv::client_msg::SetAiSeat{static_cast<std::uint8_t>(i), 1, 1, 1});
  }
  host->send(qv::client_msg::StartGame{});
  host->read_until<qv::relay_msg::GameStart>();
  return TurnWatch(std::move(host));
}

// Whether the host and every player there first stayed, and every Move the host sent came.
bool arriving_crowd_row(const ArrivingRow& row) {
  constexpr std::size_t kAddresses = 2100;
  constexpr std::size_t kHeld = 20'000;
  constexpr std::size_t kProcesses = 8;
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const KeepOff keep_off(row.setting.cpus);
  const RelayChild relay(options, {}, dir / "relay.log", row.setting.files, row.setting.cpus);
  ThereFirst first(relay);
  const auto connected = Clock::now();
  TurnWatch host = host_of_a_full_match(relay.port());
  const std::string message = largest_orders();
  std::uint64_t most_counted = 0;
  const auto wait_sampling = [&](Clock::time_point until) {
    while (Clock::now() < until) {
      most_counted = std::max(most_counted, relay.figures().incoming_memory);
      std::this_thread::sleep_until(std::min<Clock::time_point>(until, Clock::now() + 50ms));
    }
  };
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  const auto open_crowd = [&] {
    crowd = spread_crowd(relay.port(), kAddresses, 1,
                         {.opening = Opening::Seated,
                          .reopen_at_once = true,
                          .holding = Holding::LargeMessage,
                          .held_message = kHeld},
                         kProcesses);
  };
  std::size_t sent = 0;
  for (std::size_t k = 1; k <= kSends && !host.closed(); ++k) {
    const auto due = connected + kSendEvery * static_cast<int>(k);
    if (crowd.empty() && connected + row.arrive <= due) {
      wait_sampling(connected + row.arrive);
      open_crowd();
    }
    wait_sampling(due);
    if (host.closed()) break;
    qv::test::send_all(host.fd(), message);
    ++sent;
  }
  wait_until([&] { return host.moves() >= kMovesInLargestOrders * sent || host.closed(); }, 3s);
  const std::size_t carried = host.moves();
  const CrowdChild::Counts opened = opened_of(crowd);
  const CrowdChild::Counts now = latest_of(crowd);
  HowTheyFared fared = first.finish();
  note_closed(fared.closed, "the host of a full match", host.client(),
              host.closed() ? std::optional(host.closed_at()) : std::nullopt, connected);
  const std::string memory = memory_line(relay, options, "with the crowd there") +
                             bound_line(relay, options, relay_places(options, row.setting.files));
  crowd.clear();

  const double arrive = std::chrono::duration<double>(row.arrive).count();
  fmt::print("arriving crowd, {:g} s after the host connected (run {} of {}), relay {}: {} "
             "addresses x 1 seated socket, each holding all but the last byte of a {}-byte "
             "message (finished every {} s) and reopening at once what the relay closes\n",
             arrive, row.run, row.runs, setting_text(row.setting), kAddresses, kHeld,
             qv::bench::kHeldFor.count());
  fmt::print("      the host (127.0.1.40, a match against {} computer seats) sent {} of {} "
             "Commands messages of {} bytes (two Moves of 4,000 units), one every {} s from its "
             "connection in one write; its turns carried {} of their {} Moves; {}\n",
             kComputerSeats, sent, kSends, message.size() - 8, kSendEvery.count(), carried,
             kMovesInLargestOrders * sent,
             host.closed()
                 ? fmt::format("CLOSED {:.2f} s after connecting",
                               std::chrono::duration<double>(host.closed_at() - connected).count())
                 : std::string("kept"));
  fmt::print("      the crowd: {} of {} upgraded, the relay closed {} of its connections and they "
             "reopened {}; the incoming budget counted at most {:.1f} MiB (budget {} MiB)\n",
             opened.upgraded, kAddresses, now.closed, now.reopened,
             static_cast<double>(most_counted) / (1 << 20), options.incoming.total >> 20);
  fmt::print("{}{}{}{}", told_line(now), honest_closes_line(fared),
             fared_lines(fared, "came and held its messages", options.turn_period), memory);
  const bool held = all_stayed(fared) && sent == kSends &&
                    carried >= kMovesInLargestOrders * kSends;
  if (held) {
    fmt::print("      held: the host and every player there first stayed, and every Move came\n");
  } else {
    fmt::print("      FAILED: {} players closed, the host among them: {}; {} of {} Moves came\n",
               fared.closed.size(), host.closed() ? "yes" : "no", carried,
               kMovesInLargestOrders * kSends);
  }
  return held;
}

}  // namespace

bool arriving_thin_crowd(const Flags& flags) {
  std::vector<std::chrono::milliseconds> steps;
  for (int ms = 500; ms <= 8000; ms += 500) {
    if (flags.arrive_ms == 0 || flags.arrive_ms == static_cast<std::uint64_t>(ms)) {
      steps.emplace_back(ms);
    }
  }
  if (steps.empty()) steps.emplace_back(flags.arrive_ms);
  // Hosts kept, of the runs, by setting and step.
  std::map<std::string, std::map<int, std::pair<std::size_t, std::size_t>>> kept;
  bool all_held = true;
  for (const RelaySetting& setting : pinned_settings(flags)) {
    for (const auto arrive : steps) {
      for (std::size_t run = 1; run <= flags.runs; ++run) {
        const bool held = arriving_crowd_row({arrive, run, flags.runs, setting});
        auto& [held_runs, runs] = kept[setting_text(setting)][static_cast<int>(arrive.count())];
        held_runs += held;
        ++runs;
        all_held &= held;
      }
    }
  }
  for (const auto& [setting, by_step] : kept) {
    std::string steps_text;
    for (const auto& [ms, counts] : by_step) {
      steps_text += fmt::format("{}{:g} s {}/{}", steps_text.empty() ? "" : ", ", ms / 1000.0,
                                counts.first, counts.second);
    }
    fmt::print("arriving crowd, rows held by the crowd's arrival, relay {}: {}\n", setting,
               steps_text);
  }
  if (!all_held) {
    fmt::print("FAILED: a thin crowd arriving after a host cost it or a player there first\n");
  }
  return all_held;
}

}  // namespace qv::bench
