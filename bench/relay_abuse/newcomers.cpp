// Newcomers to a relay a crowd holds (newcomers.h).
#include "newcomers.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "qv_net/codec.h"
#include "qv_relay/goodbye.h"

namespace qv::bench {
namespace {

// How a newcomer told `code` and `reason` fared: refused as a full relay or a full network
// refuses, before any Welcome, or lost otherwise.
Arrival::Kind told_kind(std::uint16_t code, std::string_view reason, bool welcomed) {
  // A close after the Welcome is ClosedAfterWelcome whatever it says, so that test comes first.
  // For the two refusals both code and text must match: a code alone, or the right code with other
  // words, falls to ToldOther.
  const auto full = qv::relay::relay_full();
  const auto network = qv::relay::too_many_from_one_network();
  return welcomed                                                ? Arrival::Kind::ClosedAfterWelcome
         : code == full.code && reason == full.text              ? Arrival::Kind::RefusedFull
         : code == network.code && reason == network.text        ? Arrival::Kind::RefusedNetwork
                                                                 : Arrival::Kind::ToldOther;
}

// The relay's first frame after the head, in `frame`, when it is a whole close frame: how the
// newcomer fared.
std::optional<Arrival> told_by_close(std::string_view frame) {
  // 0x88 is a final frame with the close opcode. Any other first frame gives nullopt, which the
  // caller takes as no verdict yet.
  if (frame.size() < 2 || static_cast<std::uint8_t>(frame[0]) != 0x88) return std::nullopt;
  const std::size_t size = static_cast<std::uint8_t>(frame[1]) & 0x7F;  // a control frame's
  // A close frame cut short by a read is also nullopt: probe_arrival appends what comes next and
  // asks again with the longer text.
  if (frame.size() < 2 + size) return std::nullopt;
  Arrival a;
  // A close payload begins with its code, high byte first, and the rest is the reason: bytes 0x03
  // 0xF5 give 3 * 256 + 245 = 1013, and a size of 30 leaves 28 bytes of reason. An empty close
  // carries no code, so it counts as ClosedUntold.
  if (size >= 2) {
    const auto code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(frame[2]) << 8) |
                                                 static_cast<std::uint8_t>(frame[3]));
    const std::string_view reason = frame.substr(4, size - 2);
    a.kind = told_kind(code, reason, false);
    a.told = fmt::format("{} \"{}\"", code, reason);
  } else {
    a.kind = Arrival::Kind::ClosedUntold;
  }
  return a;
}

// A connection to `port` from `from`, given until `end` to be made: -1 when it is not, as when
// the relay's queue of connections it has not accepted is full and the kernel drops the SYN (a
// blocking connect would then try again for two minutes).
int dial_until(std::uint16_t port, const char* from, Clock::time_point end) {
  sockaddr_storage to{};
  socklen_t size = 0;
  // The socket is non-blocking so that connect returns at once and the poll below, not the
  // kernel's retries, bounds the wait.
  const int fd = qv::test::bound_socket(from, port, SOCK_STREAM | SOCK_NONBLOCK, &to, &size);
  if (fd < 0) return -1;
  const bool at_once = ::connect(fd, reinterpret_cast<sockaddr*>(&to), size) == 0;
  pollfd p{fd, POLLOUT, 0};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  int error = 0;
  socklen_t error_size = sizeof error;
  // EINPROGRESS means the handshake is still under way. The socket polls writable when the attempt
  // ends, whether it succeeded or failed, so SO_ERROR has to be read to tell which.
  if (!at_once && (errno != EINPROGRESS || ::poll(&p, 1, static_cast<int>(left.count())) != 1 ||
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_size) != 0 || error)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The descriptor is blocking again here, and it is the caller's to close.
  return fd;
}

}  // namespace

// Looks at the first frame after the head only, and answers false both for another frame and for
// one not yet whole. It keeps no state, so it can be asked again from the start of `got` after
// each read.
bool welcomed(std::string_view got) {
  if (!got.starts_with("HTTP/1.1 101")) return false;
  const auto head = got.find("\r\n\r\n");
  if (head == std::string_view::npos) return false;
  const std::string_view frame = got.substr(head + 4);
  // 0x82 is a final frame with the binary opcode.
  if (frame.size() < 2 || static_cast<std::uint8_t>(frame[0]) != 0x82) return false;
  const std::size_t size = static_cast<std::uint8_t>(frame[1]) & 0x7F;  // a Welcome is short
  // Lengths 126 and 127 announce a longer length field, which is not parsed here: such a frame is
  // taken as no Welcome.
  if (size >= 126 || frame.size() < 2 + size) return false;
  const auto msg = qv::codec::decode_relay_msg(std::span(
      reinterpret_cast<const std::uint8_t*>(frame.data() + 2), size));
  return msg && std::holds_alternative<qv::relay_msg::Welcome>(*msg);
}

// One deadline, `end`, covers the connection and every read, so a slow connect leaves less time
// for the Welcome. Each pass of the loop appends what came and judges the whole text so far, since
// the head and the first frame may arrive together or in pieces.
Arrival probe_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
  const auto t0 = Clock::now();
  const auto end = t0 + limit;
  Arrival a;
  const int fd = dial_until(port, from, end);
  if (fd < 0) {
    a.seconds = seconds_since(t0);  // no answer: not even the connection
    return a;
  }
  qv::test::send_all(fd, kUpgradeRequest);
  std::string got;
  for (char buf[4096];;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // Out of time: the kind stays NoAnswer, though `upgraded` may already be set. That is a
    // newcomer given its 101 and then nothing.
    if (left.count() <= 0 || !qv::test::readable_within(fd, static_cast<int>(left.count()))) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    const auto head = got.find("\r\n\r\n");
    // `upgraded` is still negative only until the head is first seen whole, so its time is taken
    // once and later reads do not move it.
    if (head != std::string::npos && a.upgraded < 0) {
      // An answer other than 101 ends the probe, with the status line as what it was told.
      if (!got.starts_with("HTTP/1.1 101")) {
        a.kind = Arrival::Kind::ToldOther;
        a.told = got.substr(0, got.find("\r\n"));
        break;
      }
      a.upgraded = seconds_since(t0);
    }
    if (welcomed(got)) {
      a.kind = Arrival::Kind::Served;
      break;
    }
    if (head != std::string::npos) {
      if (auto told = told_by_close(std::string_view(got).substr(head + 4))) {
        // told_by_close makes a fresh Arrival whose `upgraded` is -1, so the time already measured
        // is carried over before it replaces `a`.
        told->upgraded = a.upgraded;
        a = *told;
        break;
      }
    }
    // A recv of 0 is the relay's orderly end and a negative one an error, of which only ECONNRESET
    // counts as a reset.
    if (n <= 0) {
      a.kind = n < 0 && errno == ECONNRESET ? Arrival::Kind::Reset : Arrival::Kind::ClosedUntold;
      break;
    }
  }
  // Set after the loop, so it holds for every way out of it, including the Arrival copied from a
  // close frame.
  a.seconds = seconds_since(t0);
  ::close(fd);
  return a;
}

// The sender thread starts one thread for each newcomer, so one that waits out its whole limit
// does not delay those after it.
NewcomerStream::NewcomerStream(std::uint16_t port, std::chrono::milliseconds gap, Arrive arrive,
                               const NewcomerFrom& address, std::size_t count)
    : count_(count), arrive_(std::move(arrive)) {
  sender_ = std::thread([this, port, gap, address] {
    // Each newcomer is due at a multiple of `gap` from this moment, not from the one before, so
    // delays do not add up: with a gap of 3 s, `i` = 3 is due at 9 s.
    const auto from = Clock::now();
    for (std::size_t i = 0; i < count_; ++i) {
      while (!stop_ && Clock::now() < from + i * gap) std::this_thread::sleep_for(10ms);
      if (stop_) return;
      const std::string newcomer = address ? address(i) : nth_address(3, i);
      // A deque's emplace_back leaves references to its other elements valid, which the running
      // threads rely on to write their slots. A vector would move the slots as it grew.
      Arrival& slot = arrivals_.emplace_back();
      // The address is captured by copy, because the thread uses its c_str() after this pass of
      // the loop has ended.
      waiting_.emplace_back([this, &slot, port, newcomer] {
        slot = arrive_(port, newcomer.c_str());
      });
      // Counted once its thread has started, so all_sent() says that the last is on its way, not
      // that it is done.
      ++sent_;
    }
  });
}

std::vector<Arrival> NewcomerStream::finish() {
  // The order matters: the sender appends to `waiting_`, so it must be joined before that vector
  // is walked, and the slots are read only after every newcomer's thread has ended. Stopping does
  // not cut short a newcomer already sent. A second call, as from the destructor, finds nothing to
  // join and returns the same arrivals.
  stop_ = true;
  if (sender_.joinable()) sender_.join();
  for (auto& t : waiting_) t.join();
  waiting_.clear();
  return {arrivals_.begin(), arrivals_.end()};
}

Arrival newcomer_arrival(std::uint16_t port, const char* from, std::chrono::milliseconds limit) {
  const auto t0 = Clock::now();
  // What is left of `limit`, never below zero. The two reads share it: a Welcome after 3 s of 5
  // leaves 2 s for the RoomState.
  const auto left = [&] {
    return static_cast<int>(
        std::max<std::int64_t>(0, (limit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - t0)).count()));
  };
  RawClient c(port, from);
  const double upgraded = c.upgraded() ? seconds_since(t0) : -1;
  // Not served: what the relay said, or how the connection ended without a word.
  const auto turned_away = [&](bool welcomed) {
    // NoAnswer stands when there is no close frame and the connection is still established: the
    // relay has simply not replied in time.
    Arrival a{Arrival::Kind::NoAnswer, seconds_since(t0), upgraded, {}};
    if (const auto& frame = c.close_frame()) {
      a.kind = told_kind(frame->code, frame->reason, welcomed);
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
      // Neither closed nor established, as in CLOSE_WAIT after the relay's FIN: an orderly end
      // without a reason.
      a.kind = Arrival::Kind::ClosedUntold;
    }
    return a;
  };
  // The flag passed to turned_away records how far the newcomer got: the same full-relay close is
  // RefusedFull here and ClosedAfterWelcome once the Welcome has been read.
  if (!c.upgraded() || !c.read_until<qv::relay_msg::Welcome>(left())) return turned_away(false);
  c.send(qv::client_msg::Hello{qv::net::PROTOCOL_VERSION, "Newcomer"});
  c.send(qv::client_msg::CreateRoom{});
  if (!c.read_until<qv::relay_msg::RoomState>(left())) return turned_away(true);
  return {Arrival::Kind::Served, seconds_since(t0), upgraded, {}};
}

std::size_t count_of(const std::vector<Arrival>& arrivals, Arrival::Kind kind) {
  return static_cast<std::size_t>(std::count_if(
      arrivals.begin(), arrivals.end(), [&](const Arrival& a) { return a.kind == kind; }));
}

std::string newcomers_line(const std::vector<Arrival>& arrivals, std::string_view pace,
                           const ServedAs& served) {
  const std::size_t in_time = count_of(arrivals, Arrival::Kind::Served);
  double slowest = 0;
  std::string others;
  for (const Arrival& a : arrivals) {
    if (a.kind == Arrival::Kind::Served) slowest = std::max(slowest, a.seconds);
  }
  // Kept in a named string because `ways` holds only a pointer to its text.
  const std::string no_answer = fmt::format("no answer within {} s", served.within_s);
  // Every kind but Served is listed, so the counts add up to the number of arrivals. A new kind
  // needs an entry here, or its newcomers go unmentioned.
  const std::pair<Arrival::Kind, const char*> ways[] = {
      {Arrival::Kind::RefusedFull, "refused, full"},
      {Arrival::Kind::RefusedNetwork, "refused, their network full"},
      {Arrival::Kind::ClosedAfterWelcome, "closed after their Welcome"},
      {Arrival::Kind::ToldOther, "closed for another reason"},
      {Arrival::Kind::ClosedUntold, "closed without a reason"},
      {Arrival::Kind::Reset, "reset without a reason"},
      {Arrival::Kind::NoAnswer, no_answer.c_str()}};
  for (const auto& [kind, what] : ways) {
    const std::size_t n = count_of(arrivals, kind);
    if (n == 0) continue;
    std::string told;
    double slowest_told = 0;
    for (const Arrival& a : arrivals) {
      if (a.kind != kind) continue;
      slowest_told = std::max(slowest_told, a.seconds);
      // Each different text is listed once, however many newcomers were told it.
      if (!a.told.empty() && told.find(a.told) == std::string::npos) {
        told += fmt::format("{}{}", told.empty() ? "" : ", ", a.told);
      }
    }
    // A refusal's wording already gives the reason, so its slowest time is printed instead of what
    // was told.
    const bool refused = kind == Arrival::Kind::RefusedFull || kind == Arrival::Kind::RefusedNetwork;
    others += fmt::format("{}{}: {}{}", others.empty() ? "" : ", ", what, n,
                          refused ? fmt::format(" (told within {:.2f} s)", slowest_told)
                          : told.empty() ? std::string()
                                         : fmt::format(" (told {})", told));
  }
  // With 8 of 10 served and two refused, it reads "8 of 10 had ... within 5 s, the slowest after
  // 1.20 s; the others: refused, full: 2 (told within 0.31 s)".
  return fmt::format("      newcomers from fresh addresses, {}: {} of {} had {} within {} s{}{}\n",
                     pace, in_time, arrivals.size(), served.what, served.within_s,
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
    // A close for another reason, a reset or silence is no answer here, however soon it came.
    const bool answered = a.kind == Arrival::Kind::Served || a.kind == Arrival::Kind::RefusedFull ||
                          a.kind == Arrival::Kind::RefusedNetwork;
    return answered && a.seconds <= std::chrono::duration<double>(limit).count();
  }));
}

std::size_t upgraded_within(const std::vector<Arrival>& arrivals, std::chrono::milliseconds limit) {
  return static_cast<std::size_t>(std::count_if(arrivals.begin(), arrivals.end(), [&](const Arrival& a) {
    // The first test is needed because -1, for no 101 at all, would pass the second.
    return a.upgraded >= 0 && a.upgraded <= std::chrono::duration<double>(limit).count();
  }));
}

std::string upgrades_line(const std::vector<Arrival>& arrivals, std::string_view who) {
  double slowest = 0;
  // Starting from 0 keeps the -1 of those without a 101 out of the figure; they are counted apart
  // below.
  for (const Arrival& a : arrivals) slowest = std::max(slowest, a.upgraded);
  const std::size_t none = static_cast<std::size_t>(std::count_if(
      arrivals.begin(), arrivals.end(), [](const Arrival& a) { return a.upgraded < 0; }));
  // The "2 s" is written out in the text while the count uses kToldWithin, so the two must be
  // changed together.
  return fmt::format("      {}: {} of {} had their 101 within 2 s, the slowest after {:.2f} s{}\n",
                     who, upgraded_within(arrivals, kToldWithin), arrivals.size(), slowest,
                     none ? fmt::format(", {} none at all", none) : std::string());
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
    // The remaining kinds: ClosedAfterWelcome and ToldOther carry what they were told,
    // ClosedUntold and Reset have nothing to quote.
    default:
      return fmt::format("NOT served: lost after {:.2f} s{}", a.seconds,
                         a.told.empty() ? std::string(" without a word") : ", told " + a.told);
  }
}

}  // namespace qv::bench
