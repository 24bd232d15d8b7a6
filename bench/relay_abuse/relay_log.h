// What a relay's log says: how often it told of one kind of trouble, and what it spent per
// newcomer it refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "basics.h"
#include "relay_child.h"

namespace qv::bench {

// What the relay's log says about one kind of trouble: its lines that contain `text`.
std::size_t log_lines_with(const std::filesystem::path& log, std::string_view text);

// How many times the relay's log tells of one kind of trouble: its first line of a kind counts
// once, and each held-back count ("relay: N more ...") N times. What the last interval held back
// is not in the log yet.
std::size_t logged(const std::filesystem::path& log, std::string_view line, std::string_view more);

// What the relay's log says of its places: closed to make room, and refused.
std::string places_log_line(const std::filesystem::path& log);

// What the relay spends per connection it refuses for a full relay: its processor time beside
// the refusals its log counts, sampled while a crowd stays. The log gives the count once an
// interval, for the interval before, so the time is taken between the first and the last sample
// that saw the count grow.
class RefusalCost {
 public:
  RefusalCost(const RelayChild& relay, std::filesystem::path log)
      : relay_(relay), log_(std::move(log)) {}
  void sample() {
    const std::size_t n = logged(log_, " connections open", "refused for a full relay");
    if (seen_ && n == last_count_) return;
    const Point p{relay_.cpu_seconds(), n, Clock::now()};
    if (!seen_) {
      seen_ = true;  // what the log held before the first sample is no interval of ours
    } else if (!first_) {
      first_ = p;
    } else {
      last_ = p;
    }
    last_count_ = n;
  }
  std::string line() const {
    if (!first_ || !last_ || last_->refused == first_->refused) {
      return "      the relay's cost per refused connection: its log counted no whole interval of "
             "refusals while the newcomers came\n";
    }
    const double cpu = last_->cpu - first_->cpu;
    const auto refused = static_cast<double>(last_->refused - first_->refused);
    const double over = std::chrono::duration<double>(last_->at - first_->at).count();
    return fmt::format(
        "      the relay's cost per refused connection: {:.1f} us of processor time ({:.2f} s, "
        "{:.0f}% of one core, over {:.1f} s in which its log counted {:.0f} refused for a full "
        "relay, {:.0f} a second; everything else it did meanwhile counted in)\n",
        1e6 * cpu / refused, cpu, 100 * cpu / over, over, refused, refused / over);
  }

 private:
  struct Point {
    double cpu = 0;
    std::size_t refused = 0;
    Clock::time_point at;
  };
  const RelayChild& relay_;
  const std::filesystem::path log_;
  bool seen_ = false;
  std::size_t last_count_ = 0;
  std::optional<Point> first_, last_;
};

}  // namespace qv::bench
