// campaigndump: prints every campaign mission, field by field, as plain text.
//
//   campaigndump [--choices HEX] [--variants]
//
// --choices packs the four side choices as the campaign does (byte 0 = key 12 ... byte 3 =
// key 43); --variants prints the whole list of branch variants instead of one campaign. A diff of
// two dumps shows exactly which mission a content change touched. Resources are printed as raw
// fixed-point integers so that a change in the last bit shows. The output must be byte-identical
// on every run and in every build (the tools_deterministic test compares them).
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_data/campaign/campaign.h"
#include "qv_data/campaign/describe.h"

namespace {

int usage() {
  std::fputs("usage: campaigndump [--choices HEX] [--variants]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t bits = 0;
  bool variants = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--variants") {
      variants = true;
    } else if (arg == "--choices" && i + 1 < argc) {
      std::string_view hex = argv[++i];
      if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
      const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
      if (hex.empty() || ec != std::errc{} || end != hex.data() + hex.size()) return usage();
    } else {
      return usage();
    }
  }
  std::vector<qv::Mission> missions;
  if (variants) {
    missions = qv::campaign::all_mission_variants();
  } else {
    std::vector<qv::campaign::Choice> choices;
    for (std::size_t byte = 0; byte < qv::campaign::kChoiceKeys.size(); ++byte) {
      choices.emplace_back(qv::campaign::kChoiceKeys[byte],
                           static_cast<std::uint8_t>(bits >> (8 * byte)));
    }
    missions = qv::campaign::build_campaign(choices);
  }
  for (std::size_t i = 0; i < missions.size(); ++i) {
    if (variants) fmt::print("variant {}\n", i);
    fmt::print("{}", qv::campaign::describe(missions[i]));
  }
  return 0;
}
