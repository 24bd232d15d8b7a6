// A crowd's processes taken together (crowds.h).
#include "crowds.h"

#include <functional>
#include <map>

#include <fmt/format.h>

namespace qv::bench {

// Addresses are dealt in strides: 10 among 4 processes gives the first 0, 4 and 8, and the last 3
// and 7. No process is started without an address, so fewer addresses than processes means fewer
// processes.
std::vector<std::unique_ptr<CrowdChild>> spread_crowd(std::uint16_t port, std::size_t addresses,
                                                      std::size_t per_address, const CrowdPlan& plan,
                                                      std::size_t processes) {
  std::vector<std::unique_ptr<CrowdChild>> crowd;
  for (std::size_t p = 0; p < processes && p < addresses; ++p) {
    std::vector<std::string> from;
    for (std::size_t a = p; a < addresses; a += processes) from.push_back(nth_address(2, a));
    crowd.push_back(std::make_unique<CrowdChild>(port, from, from.size() * per_address, plan));
  }
  return crowd;
}

std::string told_line(const CrowdChild::Counts& counts) {
  std::string told;
  for (std::size_t k = 0; k < counts.told.size(); ++k) {
    if (counts.told[k] == 0) continue;
    // `told` and `kToldNames` share one index, so their orders must match.
    told += fmt::format("{}{} {}", told.empty() ? "" : ", ", counts.told[k], qv::bench::kToldNames[k]);
  }
  return fmt::format("      the crowd was told: {}\n", told.empty() ? std::string("nothing") : told);
}

std::string holdings_text(const std::vector<std::unique_ptr<CrowdChild>>& crowd) {
  std::map<std::size_t, std::size_t, std::greater<>> addresses_holding;
  // Each process counts as one address, so the text is right only for a crowd spread with one
  // address to a process. Processes holding equally many fall under one key.
  for (const auto& c : crowd) ++addresses_holding[c->latest().admitted];
  std::string text;
  for (const auto& [open, addresses] : addresses_holding) {
    text += fmt::format("{}{} x {}", text.empty() ? "" : ", ", addresses, open);
  }
  return text;
}

}  // namespace qv::bench
