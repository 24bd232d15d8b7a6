// relay_abuse's cases on the relay's memory budgets: members that never read, crowds of every
// kind that hold memory, and sockets holding back the end of large messages.
//
// 6. 64 members from one address, each alone in its match, sending commands within their
//    allowance and never reading: the relay's memory at its peak and after they go, and the
//    largest gap between the turns of a room that reads, meanwhile.
// 11. Crowds from 8, 16 and 24 addresses, 64 connections from each: idle greeted sockets, members
//    alone in their matches that send within their allowance and never read or read slowly, and
//    members that sent one message as large as their allowance lets them: the relay's resident
//    memory at its peak and after they go.
// 14. 960 seated sockets (under a 1,024 limit on open files) and 4,096 (at the default limits),
//    each sending all but the last byte of a 1 MiB message: the relay's memory beside its
//    budgets, and what each was told when it was closed; then 48 that fit in the budget, which
//    the deadline closes.
// 16. Crowds of seated sockets holding messages back, reopening whatever the relay closes, with
//    two players waiting in a lobby and a running match of two there first: 2, 5, 8, 16 and 64
//    addresses x 64, each holding all but the last byte of a 1,048,001-byte message and finishing
//    it every 14 s (at the default limits), 64 x 15 of those under a 1,024 limit on open files,
//    and 64 x 15 each sending a text message that never ends in 1-byte frames, 100 a second: the
//    lobby and the match kept, newcomers served (or, beside 15 seats an address, within the
//    household share, refused for a full relay with 1013 and its reason within 2 s), the relay's
//    memory beside its budgets, and what the crowd was told.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basics.h"
#include "cases.h"
#include "common/scratch_dir.h"
#include "crowds.h"
#include "newcomers.h"
#include "players.h"
#include "relay_log.h"
#include "there_first.h"

namespace qv::bench {
namespace {

// What a member has sent that its socket has not taken yet, sent on as far as the socket takes it
// without waiting: a relay that stops reading a member that does not read holds the bench up in
// nothing, and the member's messages stay whole.
struct Owed {
  std::string bytes;
  // Queues `message` unless something is still owed (then the member is held back, and the message
  // is not sent), and sends what the socket takes. False once the connection has failed.
  bool send(int fd, std::string_view message) {
    if (bytes.empty()) bytes.assign(message);
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) bytes.erase(0, static_cast<std::size_t>(n));
    return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
  }
  bool held_back() const { return !bytes.empty(); }
};

void backlog_case(std::size_t members, std::chrono::seconds attack) {
  const qv::relay::Options options;
  qv::test::ScratchDir dir;
  const RelayChild relay(options, {}, dir / "relay.log");
  const double baseline = relay.mib("VmRSS:");
  std::optional<TurnWatch> canary(std::in_place, solo_match(relay.port()));
  std::vector<std::unique_ptr<RawClient>> lone;
  for (std::size_t i = 0; i < members; ++i) {
    lone.push_back(solo_match(relay.port(), "127.0.0.2", 4096));
  }
  // Each spends its burst allowance at once, then sends 5.8 KB of orders every 100 ms: within
  // the 64 KB a second it may send.
  const std::string burst = orders_frame(3900), step = orders_frame(720);
  // The machine's own noise first: the canary alone, the members idle.
  canary->largest_gap_ms();
  std::this_thread::sleep_for(3s);
  const double gap_before = canary->largest_gap_ms();
  const double cpu_before = relay.cpu_seconds();
  const auto t0 = Clock::now();
  std::vector<bool> open(members, true);
  std::vector<Owed> owed(members);
  std::string bursts;
  for (int k = 0; k < 7; ++k) bursts += burst;
  for (std::size_t i = 0; i < members; ++i) open[i] = owed[i].send(lone[i]->fd(), bursts);
  double peak_waiting = 0;
  while (Clock::now() - t0 < attack) {
    const auto pass = Clock::now();
    for (std::size_t i = 0; i < members; ++i) {
      if (open[i] && !owed[i].send(lone[i]->fd(), step)) open[i] = false;
    }
    peak_waiting = std::max(peak_waiting, static_cast<double>(relay.figures().waiting_memory));
    std::this_thread::sleep_until(pass + 100ms);
  }
  const double peak = relay.mib("VmHWM:");
  const double during = relay.mib("VmRSS:");
  const double gap_during = canary->largest_gap_ms();
  const double cpu_share = (relay.cpu_seconds() - cpu_before) / seconds_since(t0);
  const float late_during = relay.figures().late_max_ms;
  std::size_t closed = 0, held_back = 0;
  for (std::size_t i = 0; i < members; ++i) {
    const bool gone = !open[i] || lone[i]->closed_within(20);
    closed += gone;
    held_back += !gone && owed[i].held_back();
  }
  const auto released = Clock::now();
  lone.clear();
  std::this_thread::sleep_for(2s);
  const double after = relay.mib("VmRSS:");
  const double gap_after = canary->largest_gap_ms();
  const std::size_t turns = canary->turns();
  const float late_after = relay.figures().late_max_ms;
  canary.reset();
  fmt::print("backlog: {} members from 127.0.0.2, each alone in its match, sending within their "
             "allowance for {} s and never reading\n",
             members, attack.count());
  fmt::print("      waiting frames at most {:.1f} MiB (share of an address {} MiB, relay {} MiB); "
             "{} of them closed for falling behind, {} held back (the relay read no more of what "
             "they sent)\n",
             peak_waiting / (1 << 20), options.waiting.per_address >> 20,
             options.waiting.total >> 20, closed, held_back);
  fmt::print("      relay memory {:.1f} MiB before, {:.1f} MiB at the peak, {:.1f} MiB at the end "
             "of the attack, {:.1f} MiB {:.0f} s after they closed\n",
             baseline, peak, during, after, seconds_since(released));
  fmt::print("      a room that reads, {} turns: largest gap between two {:.0f} ms in 3 s before "
             "the attack, {:.0f} ms during it, {:.0f} ms when they closed (period {} ms); the "
             "relay's turn clock woke at most {:.0f} ms late, {:.0f} ms by the end; the relay used "
             "{:.0f}% of one core during the attack\n",
             turns, gap_before, gap_during, gap_after, options.turn_period.count(), late_during,
             late_after, 100 * cpu_share);
  fmt::print("{}", memory_line(relay, options,
                               fmt::format("{:.0f} s after they closed", seconds_since(released))));
}

// A crowd from `addresses` addresses (nth_address(2, ...)), 64 connections from each, a quarter
// of each kind: greeted sockets that stay idle; members alone in their matches that send orders
// within their allowance and never read; the same reading 4 KB every 100 ms, slower than their
// turns come; members that sent one message that does not decode, as large as their allowance
// lets them, and then stay quiet.
void memory_crowd_case(std::size_t addresses, std::chrono::seconds attack) {
  constexpr std::size_t kPerKind = 16;
  const std::size_t each = kPerKind * addresses;
  const qv::relay::Options options;
  qv::test::ScratchDir dir;
  const RelayChild relay(options, {}, dir / "relay.log");
  std::optional<TurnWatch> canary(std::in_place, solo_match(relay.port()));
  std::vector<std::unique_ptr<RawClient>> idle, deaf, slow, large;
  for (std::size_t a = 0; a < addresses; ++a) {
    const std::string from = nth_address(2, a);
    for (std::size_t i = 0; i < kPerKind; ++i) {
      idle.push_back(std::make_unique<RawClient>(relay.port(), from.c_str()));
      idle.back()->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Idle"});
      deaf.push_back(solo_match(relay.port(), from.c_str(), 4096));
      slow.push_back(solo_match(relay.port(), from.c_str(), 4096));
      large.push_back(solo_match(relay.port(), from.c_str(), 4096));
    }
  }
  const double opened = relay.mib("VmRSS:");
  canary->largest_gap_ms();
  const auto allowed = static_cast<std::size_t>(options.senders.traffic_bytes);
  const std::string junk =
      qv::test::client_frame(std::vector<std::uint8_t>(allowed - 1024, 0xFF));
  for (const auto& c : large) qv::test::send_all(c->fd(), junk);
  const std::string burst = orders_frame(3900), step = orders_frame(720);
  std::vector<RawClient*> senders;
  std::string bursts;
  for (int k = 0; k < 7; ++k) bursts += burst;
  for (auto* kind : {&deaf, &slow}) {
    for (const auto& c : *kind) senders.push_back(c.get());
  }
  std::vector<bool> open(senders.size(), true);
  std::vector<Owed> owed(senders.size());
  for (std::size_t i = 0; i < senders.size(); ++i) open[i] = owed[i].send(senders[i]->fd(), bursts);
  double peak_waiting = 0;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < attack) {
    const auto pass = Clock::now();
    for (std::size_t i = 0; i < senders.size(); ++i) {
      if (open[i] && !owed[i].send(senders[i]->fd(), step)) open[i] = false;
    }
    for (const auto& c : slow) {
      char buf[4096];
      if (qv::test::readable_within(c->fd(), 0)) (void)::recv(c->fd(), buf, sizeof buf, 0);
    }
    peak_waiting = std::max(peak_waiting, static_cast<double>(relay.figures().waiting_memory));
    std::this_thread::sleep_until(pass + 100ms);
  }
  const double gap = canary->largest_gap_ms();
  const std::uint64_t held = relay.figures().connections;
  std::size_t closed = 0;
  for (std::size_t i = 0; i < senders.size(); ++i) {
    closed += !open[i] || senders[i]->closed_within(0);
  }
  canary.reset();
  idle.clear(), deaf.clear(), slow.clear(), large.clear();
  const auto released = Clock::now();
  std::this_thread::sleep_for(3s);
  fmt::print("mixed crowd: {} addresses x {} for {} s: {} idle greeted, {} members never "
             "reading, {} reading 4 KB per 100 ms, {} that sent one {} KB message, each alone in "
             "its match\n",
             addresses, 4 * kPerKind, attack.count(), each, each, each, each, junk.size() >> 10);
  fmt::print("      waiting frames at most {:.1f} MiB; {} of the {} sending closed for falling "
             "behind, {} connections open at the end; relay memory {:.1f} MiB once they were "
             "open; a room that reads: largest turn gap {:.0f} ms\n",
             peak_waiting / (1 << 20), closed, senders.size(), held, opened, gap);
  fmt::print("{}", memory_line(relay, options, fmt::format("{:.0f} s after the crowd closed",
                                                          seconds_since(released))));
}

// `addresses` x `per_address` seated sockets, each in a lobby room of its own, each sending all
// but the last byte of a message as large as a client may send, against a relay under `files`:
// the relay's resident memory at its peak beside its budgets, what its incoming budget counted at
// most, and what each sender was told when it was closed.
void unfinished_case(std::size_t addresses, std::size_t per_address,
                     const std::optional<rlimit>& files) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", files);
  std::vector<std::unique_ptr<RawClient>> seated;
  for (std::size_t a = 0; a < addresses; ++a) {
    const std::string from = nth_address(2, a);
    for (std::size_t i = 0; i < per_address; ++i) {
      auto c = std::make_unique<RawClient>(relay.port(), from.c_str());
      c->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Holding"});
      c->send(qv::client_msg::CreateRoom{});
      seated.push_back(std::move(c));
    }
  }
  std::size_t in_rooms = 0;
  for (const auto& c : seated) in_rooms += c->read_until<qv::relay_msg::RoomState>(5000).has_value();
  const double opened = relay.mib("VmRSS:");

  const std::size_t message = options.incoming.per_connection;
  const std::string head = qv::test::client_frame(std::span<const std::uint8_t>(), message);
  const std::string body(message - 1, '\xFF');
  std::vector<std::size_t> sent(seated.size(), 0);  // of head and body together
  std::vector<bool> refused(seated.size(), false);  // the relay stopped taking them
  const std::size_t whole = head.size() + body.size();
  std::uint64_t most_counted = 0;
  const auto sample = [&] {
    most_counted = std::max(most_counted, relay.figures().incoming_memory);
  };
  const auto t0 = Clock::now();
  auto next_sample = t0;
  for (std::size_t left = seated.size(); left > 0 && Clock::now() - t0 < 30s;) {
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < seated.size(); ++i) {
      if (refused[i] || sent[i] == whole) continue;
      polled.push_back({seated[i]->fd(), POLLOUT, 0});
      which.push_back(i);
    }
    left = polled.size();
    ::poll(polled.data(), polled.size(), 20);
    for (std::size_t k = 0; k < polled.size(); ++k) {
      if (polled[k].revents == 0) continue;
      const std::size_t i = which[k];
      const std::string_view rest = sent[i] < head.size()
                                        ? std::string_view(head).substr(sent[i])
                                        : std::string_view(body).substr(sent[i] - head.size());
      const ssize_t n = ::send(polled[k].fd, rest.data(), std::min<std::size_t>(rest.size(), 256 << 10),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent[i] += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        refused[i] = true;
      }
    }
    if (Clock::now() >= next_sample) {
      sample();
      next_sample += 50ms;
    }
  }
  const double sending = seconds_since(t0);
  const double peak_sending = relay.mib("VmHWM:");
  // Those still holding are closed by the deadline.
  while (Clock::now() - t0 < options.incoming.deadline + 3s) {
    sample();
    std::this_thread::sleep_for(100ms);
  }
  std::size_t all_but_one = 0, refused_count = 0;
  for (std::size_t i = 0; i < seated.size(); ++i) {
    all_but_one += sent[i] == whole;
    refused_count += refused[i];
  }
  std::map<std::string, std::size_t> told;
  std::size_t open = 0;
  for (const auto& c : seated) {
    if (!c->closed_within(1)) {
      ++open;
      continue;
    }
    ++told[c->close_frame() ? c->close_frame()->reason : std::string("(no close frame)")];
  }
  const std::uint64_t left_counted = relay.figures().incoming_memory;
  seated.clear();
  std::this_thread::sleep_for(2s);
  fmt::print("unfinished: {} addresses x {} sockets, {} of them seated in rooms of their own, "
             "relay {} (soft limit {} once started); each sends all but the last byte of a {} KiB "
             "message\n",
             addresses, per_address, in_rooms, limit_text(files), relay.open_files_limit(),
             message >> 10);
  fmt::print("      in {:.1f} s {} sent all but the last byte, the relay stopped taking {} "
             "midway; the incoming budget counted at most {:.1f} MiB, {:.1f} MiB {:.0f} s after "
             "the start\n",
             sending, all_but_one, refused_count, static_cast<double>(most_counted) / (1 << 20),
             static_cast<double>(left_counted) / (1 << 20),
             std::chrono::duration<double>(options.incoming.deadline + 3s).count());
  for (const auto& [reason, n] : told) fmt::print("      {} closed, told \"{}\"\n", n, reason);
  fmt::print("      {} still open; relay memory {:.1f} MiB once they were seated, peak {:.1f} MiB "
             "when the sending ended\n",
             open, opened, peak_sending);
  fmt::print("{}", memory_line(relay, options, "2 s after they closed"));
}

// A crowd of seated sockets, each holding a message back as `holding` says and opening again
// whatever the relay closes, against players there first.
struct HoldingCrowd {
  std::size_t addresses, per_address;
  Holding holding;
  std::optional<rlimit> files;
};

// Whether the players stayed and every newcomer was handled: served, or, where the crowd's
// addresses seat no more than the household share (seats nobody may take), refused for a full
// relay with 1013 and its reason within 2 s.
bool holding_case(const HoldingCrowd& crowd) {
  constexpr std::size_t kNewcomers = 7;  // over the 20 s the crowd stays
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelayChild relay(options, {}, dir / "relay.log", crowd.files);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  const CrowdPlan plan{Opening::Seated, false, true, crowd.holding};
  std::vector<std::unique_ptr<CrowdChild>> holders;
  for (std::size_t a = 0; a < crowd.addresses; ++a) {
    holders.push_back(std::make_unique<CrowdChild>(relay.port(), nth_address(2, a),
                                                   crowd.per_address, plan));
  }
  std::uint64_t most_counted = 0;
  const CrowdStay stay =
      stay_with_newcomers(relay, options, first, t0, std::move(holders), kNewcomers, [&] {
        most_counted = std::max(most_counted, relay.figures().incoming_memory);
      });

  fmt::print("holding, {}: {} addresses x {} seated sockets, reopening what the relay closes; "
             "relay {} (soft limit {} once started)\n",
             crowd.holding == Holding::LargeMessage
                 ? "all but the last byte of a 1,048,001-byte message, finished every 14 s"
                 : "a text message that never ends, in 1-byte frames 100 a second",
             crowd.addresses, crowd.per_address, limit_text(crowd.files), relay.open_files_limit());
  fmt::print("      in {:.1f} s {} of {} upgraded; over the next {:.0f} s the relay closed {} of "
             "the crowd's and they reopened {}; the incoming budget counted at most {:.1f} MiB\n",
             stay.opening, stay.opened.upgraded, crowd.addresses * crowd.per_address, stay.stayed,
             stay.now.closed, stay.now.reopened, static_cast<double>(most_counted) / (1 << 20));
  fmt::print("{}{}{}{}{}", told_line(stay.now), newcomers_line(stay.arrivals),
             fared_lines(stay.fared, "held its messages", options.turn_period),
             places_log_line(dir / "relay.log"), stay.memory);
  const bool may_refuse = crowd.per_address <= household_share(options.places);
  return stay.fared.playing && stay.fared.lobby_stays &&
         count_of(stay.arrivals, Arrival::Kind::Served) +
                 (may_refuse ? refused_in_time(stay.arrivals, Arrival::Kind::RefusedFull) : 0) ==
             stay.arrivals.size();
}

}  // namespace

bool members_never_reading(const Flags&) {
  backlog_case(64, 20s);
  return true;
}

bool mixed_memory_crowds(const Flags&) {
  for (const std::size_t addresses : {8, 16, 24}) memory_crowd_case(addresses, 20s);
  return true;
}

bool unfinished_messages(const Flags&) {
  unfinished_case(15, 64, open_files(1024, 1024));
  unfinished_case(64, 64, {});
  unfinished_case(4, 12, {});  // within the budget: the deadline closes them
  return true;
}

// A crowd holding messages back must never cost the players their places, nor keep a newcomer out.
bool holding_crowds(const Flags&) {
  bool players_kept = true;
  for (const std::size_t addresses : {2, 5, 8, 16, 64}) {
    players_kept &= holding_case({addresses, 64, Holding::LargeMessage, {}});
  }
  players_kept &= holding_case({64, 15, Holding::LargeMessage, open_files(1024, 1024)});
  players_kept &= holding_case({64, 15, Holding::Trickle, open_files(1024, 1024)});
  if (!players_kept) fmt::print("FAILED: a crowd holding messages back cost the players\n");
  return players_kept;
}

}  // namespace qv::bench
