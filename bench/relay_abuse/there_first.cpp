// The players there before a crowd (there_first.h).
#include "there_first.h"

#include <fmt/format.h>

namespace qv::bench {

// Turns the figures on the players there first into report text and a verdict. The numbers come
// ready-made in HowTheyFared; cpu_share is a fraction, so 0.25 prints as 25%.
std::string fared_lines(const HowTheyFared& f, std::string_view while_,
                        std::chrono::milliseconds period) {
  return fmt::format(
      "      two players waiting in a lobby (127.0.1.20, .21): {}\n"
      "      a running match of two (127.0.1.10, .11): largest gap between turns {:.0f} ms in 3 s "
      "before the crowd, {:.0f} ms while it {} (period {} ms, goal under 200 ms); both players "
      "{}; the relay's turn clock woke at most {:.0f} ms late; the relay used {:.0f}% of one core "
      "meanwhile\n",
      f.lobby_stays ? "both still there, and each heard the other's chat"
                    : "NOT both there to hear each other",
      f.gap_before, f.gap_during, while_, period.count(),
      f.playing ? "still in it" : "NOT both in it", f.late_max_ms, 100 * f.cpu_share);
}

std::string honest_closes_line(const HowTheyFared& fared) {
  std::string who;
  for (const HonestClose& c : fared.closed) {
    // The first player follows a colon and later ones a semicolon; with nobody closed, the line
    // ends after the count.
    who += fmt::format("{} {} after {:.2f} s, told {}", who.empty() ? ":" : ";", c.who, c.after,
                       c.told);
  }
  return fmt::format("      honest players closed: {} (must be 0){}\n", fared.closed.size(), who);
}

// Turn gaps are not judged here, so a caller with a limit on them must check gap_during itself.
bool all_stayed(const HowTheyFared& fared) {
  return fared.closed.empty() && fared.playing && fared.lobby_stays;
}

}  // namespace qv::bench
