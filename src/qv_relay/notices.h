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
//
// A standard error whose reader has gone (`qv --serve 2>&1 | tee` once tee has ended) refuses
// the line, and that line is lost and counted the same way; the log's thread alone blocks the
// signal such a write raises, so that it never ends the process, and the rest of the game keeps
// the default. Ignoring the signal process-wide was weighed and dropped: the game's own writes to
// a closed pipe would then fail where they end the game today, each in a way of its own.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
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
  // How long the log's end waits for its thread to write the lines still waiting. A standard
  // error that takes lines at all takes those few kilobytes in far less; one that takes none (a
  // pipe nobody reads) would otherwise hold up the relay's shutdown and the exit of the process
  // for ever, and a person or a supervisor stopping it should not notice the wait. Past it the
  // thread is left to itself, with nothing of the log's but what it owns.
  static constexpr std::chrono::seconds kLastLinesWait{2};

  // Lines go to `sink` when one is given, called from the log's own thread, else to the
  // descriptor `fd` (tests give one of theirs).
  explicit NoticeLog(Clock::duration interval = std::chrono::seconds(10), Sink sink = {},
                     int fd = STDERR_FILENO);
  // Waits for the lines queued to be written, kLastLinesWait at the most.
  ~NoticeLog();
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;

  // Prints `line` when no line of its kind went out in the current interval, else counts it.
  void note(Notice kind, const std::string& line, Clock::time_point now = Clock::now());
  // Prints one count for every kind whose interval has ended with lines held back.
  void flush(Clock::time_point now = Clock::now());
  // Prints `line` whatever the intervals: a line that comes once, as why a relay stopped.
  void say(std::string line);
  // Waits until the sink has returned from every line noted so far, and from the count of those
  // lost, unless its last line failed: the count then waits for the next line (tests).
  void wait_written();

  struct State;  // the queue, shared with the log's thread, which may outlive the log

 private:
  Clock::duration interval_;
  std::shared_ptr<State> state_;
  std::thread writer_;  // last, so that it starts once everything it reads is there
};

}  // namespace qv::relay
