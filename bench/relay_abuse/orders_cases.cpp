// relay_abuse's cases on a player's large orders beside crowds holding the incoming budget: a
// running match's host sending a frame's largest message, and fresh hosts sending it at once.
//
// 18. The incoming budget's thin crowd: 2,100 addresses x 1 seated socket, each holding all but
//    the last byte of a 20,000-byte message (about 66 MiB counted, just past the 64 MiB budget)
//    and reopening whatever the relay closes, with the lobby and the match there first and a
//    match whose host sends the largest message the game's client sends in a frame, two Moves
//    of 4,000 units (64,051 bytes), one a second in one write for 10 s, and two in 128 pieces
//    over 6 s each, to the game's own client. No player may be closed, and every order must
//    reach the guest's turns. Then fresh hosts beside a crowd holding the budget on settled
//    connections (older than 15 s): five addresses (four in two /24s x 15 sockets holding all but
//    the last byte of a 1,048,001-byte message, one x 63 holding 60,000 bytes) and 2,046 thin
//    holders of 20,000 bytes, each just under the 64 MiB budget, each renewing its message every
//    14 s. Ten hosts one after another, each from a fresh address, create a room with a computer
//    seat, start at once and, 0.5 s after connecting, send one Commands message of two 4,000-unit
//    Moves (64,051 bytes) in one write; beside the thin holders also one Move (32,027 bytes, beside
//    2,047 of them: 2,046 leave room for its 32 KiB block), and the two Moves in 16 writes over
//    1 s. No host may be closed and its turns must carry every
//    Move; each row prints what the incoming budget counted just before the hosts sent.
// 26. A host's orders held back and bunched: 4,000 addresses x 1 seated socket, each holding
//    85,535 bytes of an 85,536-byte message (past its fair share) and never the last, and
//    reopening at once whatever the relay closes (the deadline closes them all at 15 s), beside the lobby and the match there first and a match whose host sends six
//    4,000-unit Moves in one Commands message (192,147 bytes) in one write every 4 s, 48 KB a
//    second, within its allowance's 64 KiB a second, for 40 s; the relay on one processor of its
//    own in a private network (private_network.h). The host may never be closed, and every order
//    must reach the guest's turns.
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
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
#include "players.h"
#include "qv_net/codec.h"
#include "qv_net/net_client.h"
#include "qv_relay/goodbye.h"
#include "orders.h"
#include "private_network.h"
#include "there_first.h"

namespace qv::bench {
namespace {

// Who holds the incoming budget beside fresh hosts: five addresses (four in two /24s x 15 sockets
// holding all but the last byte of a 1,048,001-byte message, one x 63 holding 60,000 bytes, just
// under the 64 MiB budget in all), or thin holders of 20,000 bytes each, one an address (their
// 32 KiB blocks just under it too); each finishing its message every `held_for` and beginning the
// next, and opening again at once whatever the relay closes.
enum class BudgetHolders : std::uint8_t { FiveAddresses, Thin };

struct FreshHosts {
  BudgetHolders crowd;
  std::size_t moves = 2;  // of 4,000 units, in the host's one Commands message
  HostSends sends{};      // 0.5 s after connecting, in one write
  // Thin holders: 2,046 leave the budget less than a two-Move message's 64 KiB block, 2,047
  // less than one Move's 32 KiB.
  std::size_t thin = 2046;
  std::chrono::milliseconds held_for = kHeldFor;
  // Whether the hosts wait until every connection of the crowd has settled: is older than a
  // relay that tells new connections from old counts a new one.
  bool settle = true;
  std::size_t hosts = 10;
  RelaySetting setting{};
};

// How long a crowd's connections take to settle, as a relay that tells new connections from old
// counts it; a relay without that distinction is waited out as long, for the same shape.
template <typename Options>
std::chrono::milliseconds settling(const Options& options) {
  if constexpr (requires { options.new_connection; }) {
    return options.new_connection;
  } else {
    return options.incoming.deadline;
  }
}

// When and how a fresh host sends, in words: "0.5 s after connecting, ... in one write".
std::string seconds_text(std::chrono::milliseconds t) {
  return fmt::format("{:g}", std::chrono::duration<double>(t).count());
}
std::string ages_text(const HostSends& sends) {
  std::string ages;
  for (std::size_t i = 0; i < sends.ages.size(); ++i) {
    ages += fmt::format("{}{}", i == 0 ? "" : i + 1 == sends.ages.size() ? " and " : ", ",
                        seconds_text(sends.ages[i]));
  }
  return fmt::format("{}{} s after connecting", sends.ages.size() > 1 ? "at " : "", ages);
}
std::string writes_text(const HostSends& sends) {
  if (sends.writes <= 1) return "in one write";
  if (sends.over.count() == 0) return fmt::format("in {} writes back to back", sends.writes);
  return fmt::format("in {} writes over {} s", sends.writes, seconds_text(sends.over));
}

// Fresh hosts one after another beside a crowd holding the incoming budget: each from a fresh
// address, a room with a computer seat started at once and a frame's large orders sent as
// `row.sends` says. Whether every player there first and every host stayed, and every host's
// orders reached its turns.
bool fresh_hosts_case(const FreshHosts& row) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const KeepOff keep_off(row.setting.cpus);
  const RelayChild relay(options, {}, dir / "relay.log", row.setting.files, row.setting.cpus);
  ThereFirst first(relay);
  const auto t0 = Clock::now();
  const CrowdPlan holding{.opening = Opening::Seated,
                          .reopen_at_once = true,
                          .holding = Holding::LargeMessage,
                          .held_for = row.held_for};
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  const bool five = row.crowd == BudgetHolders::FiveAddresses;
  if (five) {
    for (const char* from : {"127.7.1.1", "127.7.1.2", "127.7.2.1", "127.7.2.2"}) {
      crowd.push_back(std::make_unique<CrowdChild>(relay.port(), from, 15, holding));
    }
    CrowdPlan smaller = holding;
    smaller.held_message = 60'000;
    crowd.push_back(std::make_unique<CrowdChild>(relay.port(), "127.7.3.1", 63, smaller));
  } else {
    CrowdPlan thin = holding;
    thin.held_message = 20'000;
    crowd = spread_crowd(relay.port(), row.thin, 1, thin, 8);
  }
  const CrowdChild::Counts opened = opened_of(crowd);
  const double opening = seconds_since(t0);
  std::uint64_t most_counted = 0;
  const auto counted = [&] {
    const std::uint64_t now = relay.figures().incoming_memory;
    most_counted = std::max(most_counted, now);
    return now;
  };
  const auto settled = Clock::now() + (row.settle ? settling(options) + 1s : 0s);
  while (Clock::now() < settled) {
    counted();
    std::this_thread::sleep_for(100ms);
  }
  const std::uint64_t counted_settled = counted();

  const std::string message = orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, row.moves);
  const std::size_t moves_each = row.moves * row.sends.ages.size();
  std::vector<HostFate> hosts;
  for (std::size_t i = 0; i < row.hosts; ++i) {
    // The crowd holds the budget as each host comes (it dips as its messages are finished).
    wait_until([&] { return counted() + (1u << 20) >= options.incoming.total; }, 5s);
    hosts.push_back(fresh_host(relay, nth_address(3, i), message, row.moves, row.sends));
  }
  const CrowdChild::Counts now = latest_of(crowd);
  const HowTheyFared fared = first.finish();
  const std::string memory = memory_line(relay, options, "with the crowd there") +
                             bound_line(relay, options, relay_places(options, row.setting.files));
  crowd.clear();

  // Under a limit on open files a thin crowd of one place an address fills every place (944
  // under 1,024) and none of them may give way: a fresh host refused with 1013 and the full
  // relay's reason before it sent is refused as a full relay must, and its orders are not owed.
  const auto full = qv::relay::relay_full();
  const bool may_refuse = !five && row.setting.files.has_value();
  const auto refused = [&](const HostFate& h) {
    return may_refuse && h.closed && h.sent_at.empty() && h.closed_after <= 2.0 &&
           h.told == fmt::format("{} \"{}\"", full.code, full.text);
  };
  std::size_t kept = 0, turned_away = 0, carried = 0;
  std::uint64_t least = UINT64_MAX, most = 0;
  std::string lost;
  for (const HostFate& h : hosts) {
    if (refused(h)) {
      ++turned_away;
      continue;
    }
    const bool whole = h.started && !h.closed && h.moves >= moves_each;
    kept += !h.closed;
    carried += std::min(h.moves, moves_each);
    least = std::min(least, h.counted);
    most = std::max(most, h.counted);
    if (!whole) lost += fmt::format("{} {}", lost.empty() ? ":" : ";", host_fate_text(h, moves_each));
  }
  least = std::min(least, most);  // none let in: nothing was counted for them
  const std::size_t payload = message.size() - 8;  // a 16-bit size and a mask key
  fmt::print("fresh hosts, {} {}: {}; relay {}\n", row.moves == 2 ? "two Moves" : "one Move",
             writes_text(row.sends),
             five ? "beside five addresses holding the incoming budget (4 in two /24s x 15 sockets "
                    "holding all but the last byte of a 1,048,001-byte message, 1 x 63 holding "
                    "60,000 bytes)"
                  : fmt::format("beside {} addresses x 1 seated socket, each holding all but the "
                                "last byte of a 20,000-byte message",
                                row.thin),
             setting_text(row.setting));
  fmt::print("      in {:.1f} s {} of {} upgraded; {}the incoming budget counted {:.2f} MiB, at "
             "most {:.2f} MiB over the row (budget {} MiB, {} MiB an address); each finishes its "
             "message every {} s; the relay closed {} of the crowd's and they reopened {}\n",
             opening, opened.upgraded, five ? 4 * 15 + 63 : row.thin,
             row.settle ? fmt::format("{:.0f} s later, all settled, ",
                                      std::chrono::duration<double>(settling(options) + 1s).count())
                        : std::string("as the hosts began, "),
             static_cast<double>(counted_settled) / (1 << 20),
             static_cast<double>(most_counted) / (1 << 20), options.incoming.total >> 20,
             options.incoming.per_address >> 20, seconds_text(row.held_for), now.closed,
             now.reopened);
  fmt::print("{}", told_line(now));
  fmt::print("      {} fresh hosts, one after another from fresh addresses, each a room with a "
             "computer seat started at once and, {}, one Commands message of {} bytes ({} Move{} "
             "of {} units) {}: {} of {} kept{}, their turns carried {} of {} Moves; the incoming "
             "budget counted {:.2f} to {:.2f} MiB just before they sent{}\n",
             hosts.size(), ages_text(row.sends), payload, row.moves, row.moves == 1 ? "" : "s",
             qv::codec::kMaxUnits, writes_text(row.sends), kept, hosts.size(),
             turned_away ? fmt::format(", {} refused for a full relay before they sent (told {} "
                                       "\"{}\" within 2 s)",
                                       turned_away, full.code, full.text)
                         : std::string(),
             carried, moves_each * (hosts.size() - turned_away),
             static_cast<double>(least) / (1 << 20), static_cast<double>(most) / (1 << 20), lost);
  fmt::print("{}{}{}", honest_closes_line(fared),
             fared_lines(fared, "held its messages", options.turn_period), memory);
  const std::size_t owed = moves_each * (hosts.size() - turned_away);
  const bool held = all_stayed(fared) && kept + turned_away == hosts.size() && carried == owed;
  if (held) {
    fmt::print("      held: every player and every fresh host {}stayed, and every order came\n",
               turned_away ? "let in " : "");
  } else {
    fmt::print("      FAILED: {} of the players there first and {} of {} fresh hosts closed, {} "
               "of {} Moves came\n",
               fared.closed.size(), hosts.size() - kept - turned_away, hosts.size(), carried, owed);
  }
  return held;
}

// A match of two for a player sending large orders. The host is a raw client, whose writes the
// case chooses; a watch reads its turns. The guest is the game's own network client, which reads
// turns as the game does: its turns say which of the host's orders came.
class OrdersMatch {
 public:
  OrdersMatch(std::uint16_t port, const char* host_from) {
    std::string code;
    auto host = in_a_room(port, host_from, "Orders host", &code);
    guest_ = qv::net::NetClient::connect(fmt::format("ws://127.0.0.1:{}/", port));
    guest_->send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Orders guest"});
    guest_->send(qv::client_msg::JoinRoom{code});
    host->read_until<qv::relay_msg::RoomState>();  // the guest's arrival
    host->send(qv::client_msg::StartGame{});
    host->read_until<qv::relay_msg::GameStart>();
    wait_until([&] {
      moves();
      return started_;
    }, 5s);
    host_.emplace(std::move(host));
  }
  TurnWatch& host() { return *host_; }
  // The Move orders the guest's turns have carried so far. Called often: the guest's close is
  // seen when this reads.
  std::size_t moves() {
    for (const auto& msg : guest_->poll()) {
      started_ = started_ || std::holds_alternative<qv::relay_msg::GameStart>(msg);
      if (const auto* turn = std::get_if<qv::relay_msg::Turn>(&msg)) {
        moves_ += static_cast<std::size_t>(
            std::count_if(turn->commands.begin(), turn->commands.end(), [](const qv::Command& c) {
              return std::holds_alternative<qv::cmd::Move>(c.kind);
            }));
      }
    }
    if (!guest_closed_at_ && guest_->status().failed()) guest_closed_at_ = Clock::now();
    return moves_;
  }
  // Adds the players the relay has closed to `closed`, their times counted from `since`.
  void closed_since(Clock::time_point since, std::vector<HonestClose>& closed) {
    note_closed(closed, "the orders match's host", host_->client(),
                host_->closed() ? std::optional(host_->closed_at()) : std::nullopt, since);
    moves();
    if (guest_closed_at_) {
      closed.push_back({"the orders match's guest",
                        std::chrono::duration<double>(*guest_closed_at_ - since).count(),
                        guest_->status().error});
    }
  }

 private:
  std::optional<TurnWatch> host_;
  std::unique_ptr<qv::net::NetClient> guest_;
  bool started_ = false;
  std::size_t moves_ = 0;
  std::optional<Clock::time_point> guest_closed_at_;
};

// A thin crowd holding the incoming budget beside a match whose host sends large orders on a
// schedule of its own.
struct ThinHolders {
  std::size_t addresses = 2100;
  std::size_t held = 20'000;  // the payload of the message each holds all but the last byte of
  // Finished then and begun again; past the relay's deadline, never: the relay closes it.
  std::chrono::milliseconds held_for = kHeldFor;
  std::size_t moves = kMovesInLargestOrders;  // of 4,000 units, in each of the host's messages
  std::size_t messages = 10;
  std::chrono::milliseconds every{1000};
  std::size_t pieces = 1;  // spread over `pieces_over`
  std::chrono::milliseconds pieces_over{0};
  RelaySetting setting{};
  std::size_t processes = 8;  // that hold the crowd, each opening its share one after another
};

// The incoming budget's thin crowd: `row.addresses` addresses, one seated socket each, each
// holding all but the last byte of a message (2,100 of 20,000 bytes, their read buffers 32 KiB
// blocks: about 66 MiB counted, just past the 64 MiB budget), finishing it every 14 s and opening
// again at once whatever the relay closes. Beside them the players there first and a match whose
// host sends large orders as the game's client sends them as it plays: a frame's pending commands
// go as one message, here selections of as many units as an order may name ordered to move (two:
// 64,051 bytes), one every `row.every` in one write, or in pieces spread out. Whether every player
// stayed and every order the host sent reached the guest's turns.
bool thin_holders_case(const ThinHolders& row) {
  qv::test::ScratchDir dir;
  const qv::relay::Options options;
  const RelaySetting& setting = row.setting;
  const KeepOff keep_off(setting.cpus);
  const RelayChild relay(options, {}, dir / "relay.log", setting.files, setting.cpus);
  ThereFirst first(relay);
  OrdersMatch orders(relay.port(), "127.0.1.40");
  const auto t0 = Clock::now();
  auto crowds = spread_crowd(relay.port(), row.addresses, 1,
                             {.opening = Opening::Seated,
                              .reopen_at_once = true,
                              .holding = Holding::LargeMessage,
                              .held_message = row.held,
                              .held_for = row.held_for},
                             row.processes);
  const CrowdChild::Counts opened = opened_of(crowds);
  const double opening = seconds_since(t0);
  std::uint64_t most_counted = 0;
  std::vector<Clock::time_point> written;  // when each message's last byte was written
  std::size_t seen = 0;  // of those, the messages whose orders the guest's turns carried
  double most_held = 0;  // seconds from the writing until then
  // Also reads the guest's turns, as the game reads every frame.
  const auto counted = [&] {
    for (const std::size_t carried = orders.moves() / row.moves;
         seen < std::min(carried, written.size()); ++seen) {
      most_held = std::max(most_held, seconds_since(written[seen]));
    }
    const std::uint64_t now = relay.figures().incoming_memory;
    most_counted = std::max(most_counted, now);
    return now;
  };
  // The crowd sends what it holds once all its sockets are open: the host begins when most of it
  // is in.
  wait_until([&] { return counted() >= options.incoming.total * 9 / 10; }, 5s);
  const std::uint64_t counted_before = most_counted;

  const std::string message = orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, row.moves);
  const std::size_t payload = message.size() - (message.size() > 0xFFFF + 8 ? 14 : 8);
  TurnWatch& host = orders.host();
  const bool in_pieces = row.pieces > 1;
  if (in_pieces) {
    const int one = 1;  // each piece goes as it is written
    ::setsockopt(host.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  // On a schedule of its own, which the crowd sees out whenever the host is closed.
  std::size_t sent = 0;  // whose last byte went while the host was still open
  const auto first_sent = Clock::now();
  const std::size_t piece = (message.size() + row.pieces - 1) / row.pieces;
  const std::chrono::microseconds piece_every =
      in_pieces ? std::chrono::microseconds(row.pieces_over) / static_cast<int>(row.pieces)
                : std::chrono::microseconds(row.every);
  for (std::size_t k = 0; k < row.messages * row.pieces; ++k) {
    if (!host.closed()) {
      qv::test::send_all(host.fd(),
                         std::string_view(message).substr(k % row.pieces * piece, piece));
      if (k % row.pieces == row.pieces - 1 && !host.closed()) {
        ++sent;
        written.push_back(Clock::now());
      }
    }
    const Clock::time_point due = first_sent + piece_every * static_cast<int>(k + 1);
    do {
      counted();
      std::this_thread::sleep_until(std::min<Clock::time_point>(due, Clock::now() + 50ms));
    } while (Clock::now() < due);
  }
  // The last orders come in the turns that follow.
  wait_until([&] {
    counted();
    return orders.moves() >= row.moves * sent || host.closed();
  }, 3s);
  const std::size_t carried = orders.moves();
  const double stayed = seconds_since(t0) - opening;
  const CrowdChild::Counts now = latest_of(crowds);
  HowTheyFared fared = first.finish();
  orders.closed_since(t0, fared.closed);
  const std::string memory = memory_line(relay, options, "with the crowd there") +
                             bound_line(relay, options, relay_places(options, setting.files));
  crowds.clear();

  const std::string how =
      in_pieces
          ? fmt::format("each in {} pieces over {} s", row.pieces, seconds_text(row.pieces_over))
          : fmt::format("one every {} s, each in one write", seconds_text(row.every));
  fmt::print("thin holders, the host's messages {}: {} addresses x 1 seated socket, each holding "
             "all but the last byte of a {}-byte message ({}) and reopening at once what the "
             "relay closes; relay {}\n",
             how, row.addresses, row.held,
             row.held_for < options.incoming.deadline
                 ? fmt::format("finished every {} s", seconds_text(row.held_for))
                 : std::string("never finished"),
             setting_text(setting));
  fmt::print("      in {:.1f} s {} of {} upgraded; the incoming budget counted at most {:.1f} MiB "
             "before the host began, {:.1f} MiB over {:.0f} s (budget {} MiB, {} MiB an "
             "address); the relay closed {} of the crowd's and they reopened {}\n",
             opening, opened.upgraded, row.addresses,
             static_cast<double>(counted_before) / (1 << 20),
             static_cast<double>(most_counted) / (1 << 20), stayed, options.incoming.total >> 20,
             options.incoming.per_address >> 20, now.closed, now.reopened);
  fmt::print("{}", told_line(now));
  fmt::print("      a match of two (127.0.1.40 raw, the game's client from 127.0.0.1): its host sent "
             "{} of {} Commands messages of {} bytes ({} Moves of {} units), {}{}; the guest's "
             "turns carried {} of their {} orders, each message's at most {:.2f} s after its last "
             "byte was written\n",
             sent, row.messages, payload, row.moves, qv::codec::kMaxUnits, how,
             host.closed() ? fmt::format(", and was closed {:.2f} s after the first began, told {}",
                                         std::chrono::duration<double>(host.closed_at() -
                                                                       first_sent).count(),
                                         host.client().close_frame()
                                             ? fmt::format("{} \"{}\"",
                                                           host.client().close_frame()->code,
                                                           host.client().close_frame()->reason)
                                             : std::string("no close frame"))
                           : std::string(),
             carried, row.moves * sent, most_held);
  fmt::print("{}{}{}", honest_closes_line(fared),
             fared_lines(fared, "held its messages", options.turn_period), memory);
  const std::size_t owed = row.moves * row.messages;
  const bool held = all_stayed(fared) && sent == row.messages && carried >= owed;
  if (held) {
    fmt::print("      held: every player stayed, and every order came\n");
  } else {
    fmt::print("      FAILED: {} of the players closed, {} of {} orders came\n",
               fared.closed.size(), carried, owed);
  }
  return held;
}

}  // namespace

bool thin_budget_holders(const Flags&) {
  bool budget_kept = true;
  budget_kept &= thin_holders_case({});
  budget_kept &= thin_holders_case({.messages = 2, .pieces = 128, .pieces_over = 6000ms});
  budget_kept &= fresh_hosts_case({BudgetHolders::FiveAddresses});
  budget_kept &= fresh_hosts_case({BudgetHolders::Thin});
  budget_kept &= fresh_hosts_case({.crowd = BudgetHolders::Thin, .moves = 1, .thin = 2047});
  budget_kept &= fresh_hosts_case({.crowd = BudgetHolders::Thin, .sends = {.writes = 16}});
  if (!budget_kept) {
    fmt::print("FAILED: a thin crowd holding messages back cost a player sending a frame's "
               "orders\n");
  }
  return budget_kept;
}

// Fresh hosts beside five addresses renewing what they hold twice a second, so that every socket
// of theirs is closed and opened again about as often: each host sends at every age its first
// seconds take, in one write or in pieces spread out.
bool fresh_hosts_at_every_age(const Flags& flags) {
  const HostSends every_age{.ages = {500ms, 2000ms, 3500ms, 5000ms, 8000ms, 11000ms, 14000ms,
                                     17000ms}};
  const std::pair<std::size_t, std::chrono::milliseconds> writes[] = {
      {1, 0ms},    {8, 0ms},    {8, 500ms},  {8, 1000ms}, {8, 3000ms},
      {64, 0ms},   {64, 500ms}, {64, 1000ms}, {64, 3000ms}};
  bool hosts_kept = true;
  for (const RelaySetting& setting : pinned_settings(flags)) {
    for (const auto& [count, over] : writes) {
      HostSends sends = every_age;
      sends.writes = count;
      sends.over = over;
      hosts_kept &= fresh_hosts_case({.crowd = BudgetHolders::FiveAddresses,
                                      .sends = sends,
                                      .held_for = 500ms,
                                      .settle = false,
                                      .hosts = flags.runs,
                                      .setting = setting});
    }
  }
  if (!hosts_kept) {
    fmt::print("FAILED: a crowd renewing what it holds cost a fresh host its orders\n");
  }
  return hosts_kept;
}

// Case 18's rows again, under both limits and on two processors.
bool budget_rows_pinned(const Flags& flags) {
  bool budget_kept = true;
  for (const RelaySetting& setting : pinned_settings(flags)) {
    budget_kept &= thin_holders_case({.setting = setting});
    budget_kept &= thin_holders_case(
        {.messages = 2, .pieces = 128, .pieces_over = 6000ms, .setting = setting});
    budget_kept &= fresh_hosts_case({.crowd = BudgetHolders::FiveAddresses, .setting = setting});
    budget_kept &= fresh_hosts_case({.crowd = BudgetHolders::Thin, .setting = setting});
    budget_kept &= fresh_hosts_case(
        {.crowd = BudgetHolders::Thin, .moves = 1, .thin = 2047, .setting = setting});
    budget_kept &= fresh_hosts_case(
        {.crowd = BudgetHolders::Thin, .sends = {.writes = 16}, .setting = setting});
  }
  if (!budget_kept) {
    fmt::print("FAILED: a crowd holding messages back cost a player sending a frame's orders\n");
  }
  return budget_kept;
}

// A host sending more than the fair share at once, often but within its allowance's refill, beside
// a thin crowd past its share: never held back so long that its messages bunch and are charged
// together.
bool bunched_orders(const Flags&) {
  const bool kept = in_private_network([] {
    return thin_holders_case({.addresses = 4000,
                              .held = 85'522,
                              .held_for = 60s,
                              .moves = 6,
                              .messages = 10,
                              .every = 4000ms,
                              .setting = {.files = {}, .cpus = last_cpus(1)},
                              .processes = 16});
  });
  if (!kept) {
    fmt::print("FAILED: a host sending within its allowance beside a thin crowd was closed or "
               "lost orders\n");
  }
  return kept;
}

}  // namespace qv::bench
