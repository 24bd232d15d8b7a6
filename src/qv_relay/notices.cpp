// One standard-error line per kind of relay trouble per interval, written by a thread of its own.
#include "qv_relay/notices.h"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace qv::relay {

namespace {

constexpr const char* kWhat[kNoticeKinds] = {
    "client connections failed",
    "connections refused for too many from one address",
    "connections refused for a full relay",
    "accept failures",
    "clients closed for sending no Hello",
    "clients closed for sending too fast",
    "HTTP replies closed for not being taken",
    "clients closed for idling without a seat",
    "connections closed to make room for newcomers",
    "clients closed for falling too far behind",
    "clients closed for messages too large, too slow or past the incoming budget",
};

// In one write, so that another thread's output never falls inside the line. A line standard
// error refuses (a closed descriptor, a pipe with no reader) is lost, where fmt::print would throw
// on the log's thread.
void to_standard_error(const std::string& line) {
  const std::string whole = line + '\n';
  (void)std::fwrite(whole.data(), 1, whole.size(), stderr);
}

std::string lost_line(std::size_t lost) {
  return fmt::format("relay: {} lines of the log were lost while standard error was not taking them",
                     lost);
}

}  // namespace

NoticeLog::NoticeLog(Clock::duration interval, Sink sink)
    : interval_(interval),
      sink_(sink ? std::move(sink) : Sink(to_standard_error)),
      writer_([this] { write_lines(); }) {}

NoticeLog::~NoticeLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
  writer_.join();
}

void NoticeLog::note(Notice kind, const std::string& line, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Kind& k = kinds_[static_cast<std::size_t>(kind)];
  if (now < k.quiet_until) {
    ++k.held;
    return;
  }
  print_held(kind, now);
  print(line);
  k.quiet_until = now + interval_;
}

void NoticeLog::flush(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < kNoticeKinds; ++i) {
    Kind& k = kinds_[i];
    if (k.held == 0 || now < k.quiet_until) continue;
    print_held(static_cast<Notice>(i), now);
    // A flood that goes on is counted again over the next interval, not printed line by line.
    k.quiet_until = now + interval_;
  }
}

void NoticeLog::wait_written() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return queued_.empty() && lost_ == 0 && !writing_; });
}

void NoticeLog::print_held(Notice kind, Clock::time_point now) {
  Kind& k = kinds_[static_cast<std::size_t>(kind)];
  if (k.held == 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      interval_ + (now - k.quiet_until));
  print(fmt::format("relay: {} more {} in the last {} s", k.held, kWhat[static_cast<std::size_t>(kind)],
                    seconds.count()));
  k.held = 0;
}

void NoticeLog::print(std::string line) {
  if (queued_.size() >= kMostWaiting) {
    ++lost_;
    return;
  }
  // The count goes where the lost lines would have been, beside the first line after them that
  // has room; so one past kMostWaiting may wait.
  if (lost_ > 0) queued_.push_back(lost_line(std::exchange(lost_, 0)));
  queued_.push_back(std::move(line));
  wake_writer_.notify_one();
}

void NoticeLog::write_lines() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_writer_.wait(lock, [&] { return !queued_.empty() || lost_ > 0 || stopping_; });
    std::string line;
    if (!queued_.empty()) {
      line = std::move(queued_.front());
      queued_.pop_front();
    } else if (lost_ > 0) {
      // The sink has taken every line that waited, and none has come since the last were lost.
      line = lost_line(std::exchange(lost_, 0));
    } else {
      return;  // stopping, with nothing left to write
    }
    writing_ = true;
    lock.unlock();
    sink_(line);
    lock.lock();
    writing_ = false;
    if (queued_.empty() && lost_ == 0) written_.notify_all();
  }
}

}  // namespace qv::relay
