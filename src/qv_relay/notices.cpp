// One standard-error line per kind of relay trouble per interval.
#include "qv_relay/notices.h"

#include <cstdio>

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

}  // namespace

NoticeLog::NoticeLog(Clock::duration interval, Sink sink)
    : interval_(interval), sink_(std::move(sink)) {
  if (!sink_) sink_ = [](const std::string& line) { fmt::print(stderr, "{}\n", line); };
}

void NoticeLog::note(Notice kind, const std::string& line, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Kind& k = kinds_[static_cast<std::size_t>(kind)];
  if (now < k.quiet_until) {
    ++k.held;
    return;
  }
  print_held(kind, now);
  sink_(line);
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

void NoticeLog::print_held(Notice kind, Clock::time_point now) {
  Kind& k = kinds_[static_cast<std::size_t>(kind)];
  if (k.held == 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      interval_ + (now - k.quiet_until));
  sink_(fmt::format("relay: {} more {} in the last {} s", k.held, kWhat[static_cast<std::size_t>(kind)],
                    seconds.count()));
  k.held = 0;
}

}  // namespace qv::relay
