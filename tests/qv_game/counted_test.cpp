// A count before its noun: the singular for exactly one, the plural for every other count.
#include "qv_game/frame/counted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qv {
namespace {

TEST(Counted, SingularForOneOnly) {
  const struct {
    std::uint64_t count;
    const char* one;
    const char* many;
    std::string text;
  } cases[] = {
      {0, "unit", "units", "0 units"},
      {1, "unit", "units", "1 unit"},
      {2, "unit", "units", "2 units"},
      {11, "unit", "units", "11 units"},
      {21, "unit", "units", "21 units"},
      {1, "nebula", "nebulae", "1 nebula"},
      {3, "nebula", "nebulae", "3 nebulae"},
      {1, "enemy unit", "enemy units", "1 enemy unit"},
      {UINT64_MAX, "game", "games", "18446744073709551615 games"},
  };
  for (const auto& c : cases) EXPECT_EQ(counted(c.count, c.one, c.many), c.text) << c.count;
}

}  // namespace
}  // namespace qv
