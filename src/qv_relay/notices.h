// The relay's lines on standard error, held to one per kind of trouble per interval.
//
// Refusals, failed handshakes and stalled clients come by the thousand when someone floods the
// relay; a line for each would bury the log and cost more than the connection. The first line of
// a kind is printed at once, the rest of its interval only counted, and the count is printed as
// one line when the interval ends.
//
// No thread of the relay ever waits for standard error: a pipe nobody reads, or a terminal held
// by Ctrl-S, would stall whoever wrote to it, the turn clock among them. Lines are queued and
// written by a thread of the log's own; while the sink does not take them, a few dozen wait and
// the rest are counted, and once it takes lines again one line says how many were lost, where
// they would have been. Setting standard error non-blocking was weighed and dropped: the flag
// belongs to the file description, which the game hosting a relay shares with the whole process
// and with whatever started it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

  // Lines waiting for the sink at the most, a few kilobytes: half a minute of the most the
  // intervals let through (two lines a kind an interval), far longer of an ordinary log.
  static constexpr std::size_t kMostWaiting = 64;

  // Lines go to `sink` (standard error when empty), called from the log's own thread.
  explicit NoticeLog(Clock::duration interval = std::chrono::seconds(10), Sink sink = {});
  // Waits for the lines queued to be written, so a sink that never returns holds it up.
  ~NoticeLog();
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;

  // Prints `line` when no line of its kind went out in the current interval, else counts it.
  void note(Notice kind, const std::string& line, Clock::time_point now = Clock::now());
  // Prints one count for every kind whose interval has ended with lines held back.
  void flush(Clock::time_point now = Clock::now());
  // Waits until the sink has returned from every line noted so far, and from the count of those
  // lost (tests).
  void wait_written();

 private:
  struct Kind {
    Clock::time_point quiet_until{};
    std::size_t held = 0;
  };
  void print_held(Notice kind, Clock::time_point now);
  // Queues `line` for the writer, or counts it lost when the queue is full. Under the lock.
  void print(std::string line);
  void write_lines();

  Clock::duration interval_;
  Sink sink_;
  std::mutex mutex_;
  std::array<Kind, kNoticeKinds> kinds_{};
  std::deque<std::string> queued_;
  std::size_t lost_ = 0;      // since the last line that said how many were
  bool writing_ = false;      // the sink has a line
  bool stopping_ = false;
  std::condition_variable wake_writer_, written_;
  std::thread writer_;  // last, so that it starts once everything it reads is there
};

}  // namespace qv::relay
