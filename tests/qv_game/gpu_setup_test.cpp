// Which bust shows a speaker, and the tints of the nine bust icons.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "qv_data/data.h"
#include "qv_game/app/gpu_setup.h"

namespace qv::app {
namespace {

TEST(SpeakerPortrait, FirstMatchingNameWins) {
  const Defs defs = data::build_defs();
  const auto n = static_cast<std::uint32_t>(defs.units.size());
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"Admiral of the Line", n + 0}, {"Foreman Okolo", n + 1},
      {"Syndicate Broker", n + 2},    {"Vance and Kade", n + 4},
      {"Kade", n + 7},                {"Cantor Ilse", n + 8},
      {"Nobody", std::nullopt},       {"", std::nullopt},
      // Cast members' own busts, whatever their names contain.
      {"Orrin Needle", n + 1},        {"Hierophant Aurel", n + 6},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(speaker_portrait_index(defs, name), expected) << name;
  }
}

TEST(SpeakerPortrait, BustTintsFollowTheUnitMeshes) {
  const auto tints = bust_icon_tints(155);
  ASSERT_EQ(tints.size(), 9u);
  EXPECT_EQ(tints.front().mesh_index, 155u);
  EXPECT_EQ(tints.back().mesh_index, 163u);
  EXPECT_FLOAT_EQ(tints[1].tint[1], 0.65f);
}

}  // namespace
}  // namespace qv::app
