// What a relay's log says (relay_log.h).
#include "relay_log.h"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

namespace qv::bench {

// Each call reads the log from its start and counts by plain substring search, so a log that
// cannot be opened counts as zero. places_log_line takes its three figures from logged, which adds
// single lines and the totals of held-back ones.
std::size_t log_lines_with(const std::filesystem::path& log, std::string_view text) {
  std::ifstream in(log);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

std::size_t logged(const std::filesystem::path& log, std::string_view line, std::string_view more) {
  std::ifstream in(log);
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.find(line) != std::string::npos) ++n;
    if (l.starts_with("relay: ") && l.find(more) != std::string::npos) {
      // Parsing starts after the 7 characters of "relay: ": one first line and a later "relay: 12
      // more ..." make 13. Without digits there it adds 0.
      n += std::strtoul(l.c_str() + 7, nullptr, 10);
    }
  }
  return n;
}

std::string places_log_line(const std::filesystem::path& log) {
  return fmt::format("      the relay's log: {} closed to make room, {} refused for a full relay, "
                     "{} for too many from one address\n",
                     logged(log, "made room in a full relay", "connections closed to make room"),
                     logged(log, " connections open", "refused for a full relay"),
                     logged(log, "connections from that address open",
                            "refused for too many from one address"));
}

}  // namespace qv::bench
