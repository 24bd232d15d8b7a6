// The relay's lines on standard error, held to one per kind of trouble per interval.
//
// Refusals, failed handshakes and stalled clients come by the thousand when someone floods the
// relay; a line for each would bury the log and cost more than the connection. The first line of
// a kind is printed at once, the rest of its interval only counted, and the count is printed as
// one line when the interval ends.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace qv::relay {

enum class Notice {
  ClientError,  // a peek or WebSocket handshake failed
  AddressFull,  // refused: too many connections from one address
  RelayFull,    // refused: the relay holds as many connections as it may
  AcceptRetry,  // accepting failed for a moment (out of descriptors or buffers)
  NoHello,      // a WebSocket client sent no Hello in time
  TooFast,      // a client sent faster than its allowance
  HttpStalled,  // an HTTP client took no part of its reply in time
  Idle,         // a client without a seat sent nothing for the idle time
  MadeRoom,     // a connection was closed to make room for a newcomer
  Behind,       // a client that does not read had too many frames waiting
  Incoming,     // a client's message was too large, too slow, or held past the incoming budget
};
inline constexpr std::size_t kNoticeKinds = 11;

class NoticeLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Sink = std::function<void(const std::string&)>;

  // Lines go to `sink` (standard error when empty).
  explicit NoticeLog(Clock::duration interval = std::chrono::seconds(10), Sink sink = {});

  // Prints `line` when no line of its kind went out in the current interval, else counts it.
  void note(Notice kind, const std::string& line, Clock::time_point now = Clock::now());
  // Prints one count for every kind whose interval has ended with lines held back.
  void flush(Clock::time_point now = Clock::now());

 private:
  struct Kind {
    Clock::time_point quiet_until{};
    std::size_t held = 0;
  };
  void print_held(Notice kind, Clock::time_point now);

  Clock::duration interval_;
  Sink sink_;
  std::mutex mutex_;
  std::array<Kind, kNoticeKinds> kinds_{};
};

}  // namespace qv::relay
