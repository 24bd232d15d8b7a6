// Newcomers to a relay a crowd holds (newcomers.h).
#include "newcomers.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include <fmt/format.h>

#include "qv_relay/goodbye.h"

namespace qv::bench {

Arrival newcomer_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
  const auto t0 = Clock::now();
  const auto left = [&] {
    return static_cast<int>(
        std::max<std::int64_t>(0, (limit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - t0)).count()));
  };
  RawClient c(port, from);
  // Not served: what the relay said, or how the connection ended without a word.
  const auto turned_away = [&](bool welcomed) {
    Arrival a{Arrival::Kind::NoAnswer, seconds_since(t0), {}};
    if (const auto& frame = c.close_frame()) {
      const auto full = qv::relay::relay_full();
      const auto network = qv::relay::too_many_from_one_network();
      a.kind = welcomed ? Arrival::Kind::ClosedAfterWelcome
               : frame->code == full.code && frame->reason == full.text
                   ? Arrival::Kind::RefusedFull
               : frame->code == network.code && frame->reason == network.text
                   ? Arrival::Kind::RefusedNetwork
                   : Arrival::Kind::ToldOther;
      a.told = fmt::format("{} \"{}\"", frame->code, frame->reason);
      return a;
    }
    // Without a close frame the socket's state tells an orderly end from a reset.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (c.fd() < 0 || ::getsockopt(c.fd(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        info.tcpi_state == TCP_CLOSE) {
      a.kind = Arrival::Kind::Reset;
    } else if (info.tcpi_state != TCP_ESTABLISHED) {
      a.kind = Arrival::Kind::ClosedUntold;
    }
    return a;
  };
  if (!c.upgraded() || !c.read_until<qv::relay_msg::Welcome>(left())) return turned_away(false);
  c.send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Newcomer"});
  c.send(qv::client_msg::CreateRoom{});
  if (!c.read_until<qv::relay_msg::RoomState>(left())) return turned_away(true);
  return {Arrival::Kind::Served, seconds_since(t0), {}};
}

std::size_t count_of(const std::vector<Arrival>& arrivals, Arrival::Kind kind) {
  return static_cast<std::size_t>(std::count_if(
      arrivals.begin(), arrivals.end(), [&](const Arrival& a) { return a.kind == kind; }));
}

std::string newcomers_line(const std::vector<Arrival>& arrivals, std::string_view pace) {
  const std::size_t in_time = count_of(arrivals, Arrival::Kind::Served);
  double slowest = 0;
  std::string others;
  for (const Arrival& a : arrivals) {
    if (a.kind == Arrival::Kind::Served) slowest = std::max(slowest, a.seconds);
  }
  const std::pair<Arrival::Kind, const char*> ways[] = {
      {Arrival::Kind::RefusedFull, "refused, full"},
      {Arrival::Kind::RefusedNetwork, "refused, their network full"},
      {Arrival::Kind::ClosedAfterWelcome, "closed after their Welcome"},
      {Arrival::Kind::ToldOther, "closed for another reason"},
      {Arrival::Kind::ClosedUntold, "closed without a reason"},
      {Arrival::Kind::Reset, "reset without a reason"},
      {Arrival::Kind::NoAnswer, "no answer within 5 s"}};
  for (const auto& [kind, what] : ways) {
    const std::size_t n = count_of(arrivals, kind);
    if (n == 0) continue;
    std::string told;
    double slowest_told = 0;
    for (const Arrival& a : arrivals) {
      if (a.kind != kind) continue;
      slowest_told = std::max(slowest_told, a.seconds);
      if (!a.told.empty() && told.find(a.told) == std::string::npos) {
        told += fmt::format("{}{}", told.empty() ? "" : ", ", a.told);
      }
    }
    const bool refused = kind == Arrival::Kind::RefusedFull || kind == Arrival::Kind::RefusedNetwork;
    others += fmt::format("{}{}: {}{}", others.empty() ? "" : ", ", what, n,
                          refused ? fmt::format(" (told within {:.2f} s)", slowest_told)
                          : told.empty() ? std::string()
                                         : fmt::format(" (told {})", told));
  }
  return fmt::format("      newcomers from fresh addresses, {}: {} of {} had Welcome and their "
                     "room's RoomState within 5 s{}{}\n",
                     pace, in_time, arrivals.size(),
                     in_time ? fmt::format(", the slowest after {:.2f} s", slowest) : std::string(),
                     others.empty() ? std::string() : "; the others: " + others);
}

std::size_t refused_in_time(const std::vector<Arrival>& arrivals, Arrival::Kind kind) {
  return static_cast<std::size_t>(std::count_if(arrivals.begin(), arrivals.end(), [&](const Arrival& a) {
    return a.kind == kind && a.seconds <= std::chrono::duration<double>(kToldWithin).count();
  }));
}

std::size_t answered_within(const std::vector<Arrival>& arrivals, std::chrono::milliseconds limit) {
  return static_cast<std::size_t>(std::count_if(arrivals.begin(), arrivals.end(), [&](const Arrival& a) {
    const bool answered = a.kind == Arrival::Kind::Served || a.kind == Arrival::Kind::RefusedFull ||
                          a.kind == Arrival::Kind::RefusedNetwork;
    return answered && a.seconds <= std::chrono::duration<double>(limit).count();
  }));
}

double slowest_of(const std::vector<Arrival>& arrivals) {
  double slowest = 0;
  for (const Arrival& a : arrivals) slowest = std::max(slowest, a.seconds);
  return slowest;
}

std::string arrival_text(const Arrival& a) {
  switch (a.kind) {
    case Arrival::Kind::Served:
      return fmt::format("Welcome and its room's RoomState after {:.2f} s", a.seconds);
    case Arrival::Kind::RefusedFull:
    case Arrival::Kind::RefusedNetwork:
      return fmt::format("refused after {:.2f} s, told {}", a.seconds, a.told);
    case Arrival::Kind::NoAnswer:
      return "NO answer within 5 s";
    default:
      return fmt::format("NOT served: lost after {:.2f} s{}", a.seconds,
                         a.told.empty() ? std::string(" without a word") : ", told " + a.told);
  }
}

}  // namespace qv::bench
