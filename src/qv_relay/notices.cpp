// One standard-error line per kind of relay trouble per interval, written by a thread of its own.
#include "qv_relay/notices.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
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

std::string lost_line(std::size_t lost) {
  return fmt::format("relay: {} lines of the log were lost while standard error was not taking them",
                     lost);
}

sigset_t broken_pipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// In one write, so that another thread's output never falls inside the line (a pipe takes up to
// PIPE_BUF bytes whole). Not through stdio: a FILE keeps its error once a write fails, and no line
// would go out once the reader came back. False when the line did not go out whole: a closed
// descriptor, a pipe with no reader, a description someone made non-blocking that is full.
bool write_line(int fd, const std::string& line) {
  const std::string whole = line + '\n';
  for (std::size_t done = 0; done < whole.size();) {
    const ssize_t n = ::write(fd, whole.data() + done, whole.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno == EPIPE) {
        // The write raised SIGPIPE at this thread, which blocks it: taken here, it stays no
        // longer pending. Standard signals do not queue, so one take clears it.
        const sigset_t set = broken_pipe();
        const timespec at_once{};
        (void)::sigtimedwait(&set, nullptr, &at_once);
      }
      return false;
    }
  }
  return true;
}

}  // namespace

struct NoticeLog::State {
  // A line waiting, after the count of those lost just before it for want of room in the queue.
  struct Waiting {
    std::size_t lost_before = 0;
    std::string line;
  };
  struct Kind {
    Clock::time_point quiet_until{};
    std::size_t held = 0;
  };

  Sink sink;
  int fd = STDERR_FILENO;
  std::mutex mutex;
  std::array<Kind, kNoticeKinds> kinds{};
  std::deque<Waiting> queued;
  // Lost since the last line queued, for want of room: they come after every line queued.
  std::size_t lost = 0;
  // Lost because their write failed, or the count's before them did: they come before the first
  // line queued.
  std::size_t unwritten = 0;
  bool taking = true;   // the last line given to the sink went out
  bool writing = false;  // the sink has a line
  bool stopping = false;
  bool ended = false;  // the writer has returned
  std::condition_variable wake_writer, written;

  // Queues `line` for the writer, or counts it lost when the queue is full. Under the lock.
  void print(std::string line) {
    if (queued.size() >= kMostWaiting) {
      ++lost;
      return;
    }
    // The count goes where the lost lines would have been, before the first line after them that
    // has room.
    queued.push_back({std::exchange(lost, 0), std::move(line)});
    wake_writer.notify_one();
  }

  void print_held(Notice kind, Clock::duration interval, Clock::time_point now) {
    Kind& k = kinds[static_cast<std::size_t>(kind)];
    if (k.held == 0) return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(interval + (now - k.quiet_until));
    print(fmt::format("relay: {} more {} in the last {} s", k.held,
                      kWhat[static_cast<std::size_t>(kind)], seconds.count()));
    k.held = 0;
  }

  bool put(const std::string& line) {
    if (!sink) return write_line(fd, line);
    sink(line);
    return true;
  }

  // With the queue empty, the lines lost are the last; their count goes alone once the sink
  // takes lines, and waits for the next line while it refuses them, so that a sink that fails
  // is not tried over and over with nothing new to say.
  bool count_alone() const { return queued.empty() && lost + unwritten > 0 && taking; }
};

namespace {

// The log's thread. It holds the state itself, so that it may outlive the log.
void write_lines(const std::shared_ptr<NoticeLog::State>& state) {
  // Before its first write: a write to a pipe whose reader has gone raises SIGPIPE at the thread
  // that wrote, and ends the process unless that thread blocks it.
  const sigset_t set = broken_pipe();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  NoticeLog::State& s = *state;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake_writer.wait(lock, [&] { return !s.queued.empty() || s.count_alone() || s.stopping; });
    NoticeLog::State::Waiting next;
    bool alone = false;
    if (!s.queued.empty()) {
      next = std::move(s.queued.front());
      s.queued.pop_front();
      next.lost_before += std::exchange(s.unwritten, 0);
    } else if (s.count_alone()) {
      // The sink has taken every line that waited, and none has come since the last were lost.
      next.lost_before = std::exchange(s.lost, 0) + std::exchange(s.unwritten, 0);
      alone = true;
    } else {
      s.ended = true;  // stopping, with nothing left to write
      s.written.notify_all();
      return;
    }
    s.writing = true;
    lock.unlock();
    const bool counted = next.lost_before == 0 || s.put(lost_line(next.lost_before));
    // A line after a count that failed is not tried: it would come without the count before it.
    const bool out = counted && (alone || s.put(next.line));
    lock.lock();
    s.writing = false;
    s.taking = out;
    if (!counted) s.unwritten += next.lost_before;
    if (!out && !alone) ++s.unwritten;
    if (s.queued.empty() && !s.count_alone()) s.written.notify_all();
  }
}

}  // namespace

NoticeLog::NoticeLog(Clock::duration interval, Sink sink, int fd)
    : interval_(interval), state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
  state_->fd = fd;
  writer_ = std::thread([state = state_] { write_lines(state); });
}

NoticeLog::~NoticeLog() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->wake_writer.notify_one();
  const bool ended = state_->written.wait_for(lock, kLastLinesWait, [&] { return state_->ended; });
  lock.unlock();
  if (ended) {
    writer_.join();
  } else {
    writer_.detach();  // held in the sink; it ends with the process, or once the sink returns
  }
}

void NoticeLog::note(Notice kind, const std::string& line, Clock::time_point now) {
  std::lock_guard lock(state_->mutex);
  State::Kind& k = state_->kinds[static_cast<std::size_t>(kind)];
  if (now < k.quiet_until) {
    ++k.held;
    return;
  }
  state_->print_held(kind, interval_, now);
  state_->print(line);
  k.quiet_until = now + interval_;
}

void NoticeLog::flush(Clock::time_point now) {
  std::lock_guard lock(state_->mutex);
  for (std::size_t i = 0; i < kNoticeKinds; ++i) {
    State::Kind& k = state_->kinds[i];
    if (k.held == 0 || now < k.quiet_until) continue;
    state_->print_held(static_cast<Notice>(i), interval_, now);
    // A flood that goes on is counted again over the next interval, not printed line by line.
    k.quiet_until = now + interval_;
  }
}

void NoticeLog::say(std::string line) {
  std::lock_guard lock(state_->mutex);
  state_->print(std::move(line));
}

void NoticeLog::wait_written() {
  std::unique_lock lock(state_->mutex);
  state_->written.wait(
      lock, [&] { return state_->queued.empty() && !state_->writing && !state_->count_alone(); });
}

}  // namespace qv::relay
