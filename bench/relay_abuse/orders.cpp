// A player's large orders and the fresh hosts that send them (orders.h).
#include "orders.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "players.h"
#include "qv_net/codec.h"

namespace qv::bench {

std::string largest_orders() {
  return orders_frame(qv::codec::kMaxUnits, qv::cmd::Move{}, kMovesInLargestOrders);
}

// Runs on the caller's thread from connecting to the last read. The ages in `sends` must ascend,
// since each is waited for in turn.
HostFate fresh_host(const RelayChild& relay, const std::string& from, const std::string& message,
                    std::size_t moves, const HostSends& sends) {
  HostFate f;
  f.from = from;
  // Taken before the connection is made, so the ages and `closed_after` include the time of
  // connecting.
  const auto connected = Clock::now();
  RawClient host(relay.port(), from.c_str());
  const int one = 1;  // as the game's client sends
  ::setsockopt(host.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // All four go out without waiting for replies; the answers are read later, by read_until.
  host.send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Fresh host"});
  host.send(qv::client_msg::CreateRoom{});
  host.send(qv::client_msg::SetAiSeat{0, 1, 1, 1});
  host.send(qv::client_msg::StartGame{});
  // Reads what comes until `until`, or until `enough` holds.
  const auto read_until = [&](Clock::time_point until, auto enough) {
    while (Clock::now() < until && !host.closed() && !enough()) {
      const auto msg = host.read(20);
      if (!msg) continue;
      f.started = f.started || std::holds_alternative<qv::relay_msg::GameStart>(*msg);
      if (const auto* turn = std::get_if<qv::relay_msg::Turn>(&*msg)) {
        f.moves += static_cast<std::size_t>(
            std::count_if(turn->commands.begin(), turn->commands.end(), [](const qv::Command& c) {
              return std::holds_alternative<qv::cmd::Move>(c.kind);
            }));
      }
    }
  };
  const auto never = [] { return false; };
  // At least one write, so the divisions below never have a zero divisor.
  const std::size_t writes = std::max<std::size_t>(1, sends.writes);
  // Rounded up so that the pieces cover the whole message: 1,000 bytes in 16 writes makes pieces
  // of 63, the last of 55.
  const std::size_t piece = (message.size() + writes - 1) / writes;
  for (const auto age : sends.ages) {
    read_until(connected + age, never);
    if (host.closed()) break;
    // Read once, just before the first send, so the host's own orders are not in the figure.
    if (f.sent_at.empty()) f.counted = relay.figures().incoming_memory;
    const auto sending = Clock::now();
    f.sent_at.push_back(seconds_since(connected));
    for (std::size_t k = 0; k < writes && !host.closed(); ++k) {
      qv::test::send_all(host.fd(), std::string_view(message).substr(k * piece, piece));
      // Each pause ends at a time counted from the start of the send, so delays do not add up: 16
      // writes over 1,000 ms follow at about 62, 125 and 187 ms. When `over` is zero the time has
      // already come and the next write follows at once.
      read_until(sending + sends.over * static_cast<int>(k + 1) / static_cast<int>(writes), never);
    }
  }
  const std::size_t sent = moves * f.sent_at.size();
  read_until(Clock::now() + 3s, [&] { return f.moves >= sent; });
  // Goes on reading after the last Move has come, so that a close arriving just behind it is still
  // seen.
  read_until(Clock::now() + 1s, never);
  // A host whose handshake was never answered with an upgrade counts as closed too.
  f.closed = host.closed() || !host.upgraded();
  // Set for a kept host as well, where it is only the length of the run; it is a closing time only
  // when `closed` is true.
  f.closed_after = seconds_since(connected);
  f.told = host.close_frame() ? fmt::format("{} \"{}\"", host.close_frame()->code,
                                            host.close_frame()->reason)
                              : std::string("no close frame");
  return f;
}

std::string host_fate_text(const HostFate& h, std::size_t moves_sent) {
  std::string when;
  if (h.closed) {
    // The send it was closed at: the last that began before its close was seen.
    const auto at = std::upper_bound(h.sent_at.begin(), h.sent_at.end(), h.closed_after);
    // The distance from the beginning is the number of sends begun by then: with sends at 0.5, 2.0
    // and 3.5 s and a close at 2.4 s, it names send 2 of age 2.00 s.
    when = at == h.sent_at.begin()
               ? std::string(" before its first send")
               : fmt::format(" at its send {} of age {:.2f} s", at - h.sent_at.begin(),
                             *std::prev(at));
  }
  return fmt::format("{} ({:.2f} MiB counted as it first sent): {}, {} of {} Moves{}", h.from,
                     static_cast<double>(h.counted) / (1 << 20),
                     h.closed ? fmt::format("closed {:.2f} s after connecting{}, told {}",
                                            h.closed_after, when, h.told)
                              : std::string("kept"),
                     h.moves, moves_sent, h.started ? "" : ", its match NOT started");
}

std::vector<RelaySetting> pinned_settings(const Flags& flags) {
  const std::vector<int> two = last_cpus(2);
  std::vector<RelaySetting> settings;
  // Zero gives the default limits alone, kBothLimits gives those and then 1,024, and any other
  // number gives that limit alone.
  if (flags.files == Flags::kBothLimits || flags.files == 0) settings.push_back({{}, two});
  if (flags.files == Flags::kBothLimits) settings.push_back({open_files(1024, 1024), two});
  if (flags.files != Flags::kBothLimits && flags.files != 0) {
    settings.push_back({open_files(flags.files, flags.files), two});
  }
  return settings;
}

}  // namespace qv::bench
