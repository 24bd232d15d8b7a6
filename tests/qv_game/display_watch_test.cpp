// The end of a game whose display went away while its frame loop was stuck: what a closed window
// keeps is kept first, then the process ends with status 0; a game that ended by itself within
// the grace is left alone.
#include "qv_game/app/display_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stop_token>

#include "common/scratch_dir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(DisplayLoss, TheForcedEndKeepsWhatAClosedWindowKeeps) {
  test::ScratchDir dir;
  const std::filesystem::path kept = dir / "kept";
  EXPECT_EXIT(app::end_after_grace({}, 1ms, [&] { std::ofstream(kept) << "learning"; }),
              testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(kept));

  std::stop_source ended;
  ended.request_stop();
  bool spoke = false;
  app::end_after_grace(ended.get_token(), 1h, [&] { spoke = true; });
  EXPECT_FALSE(spoke);
}

}  // namespace
}  // namespace qv
