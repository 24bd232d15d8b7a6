// The "mouse=" line of settings.cfg: reading the mode and rewriting the file around it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../common/scratch_dir.h"
#include "qv_game/control/mouse_setting.h"
#include "qv_game/control/play_ui.h"

namespace qv {
namespace {

TEST(MouseSetting, ReadsOnlyTheExactLine) {
  const std::pair<const char*, bool> cases[] = {
      {"name=Ada\r\nmouse=right\r\nvolumes=0.70,1.00,0.85\r\n", false},
      {"mouse=right", false},
      {"mouse=right \n", true},
      {"mouse= right\n", true},
      {"Mouse=right\n", true},
      {"mouse=left\n", true},
      {"mouse=left\nmouse=right\n", false},  // any exact line wins
      {"", true},
  };
  for (const auto& [text, left] : cases) {
    EXPECT_EQ(control::left_click_orders_in(text), left) << text;
  }
}

TEST(MouseSetting, RewriteKeepsOtherLinesByteForByte) {
  EXPECT_EQ(control::with_mouse_line("name=Ada\nmouse=right\n\nserver=x\n", false),
            "name=Ada\n\nserver=x\nmouse=left\n");
  EXPECT_EQ(control::with_mouse_line("mouse=left\r\nvolumes=1\r\nmouse=right", true),
            "volumes=1\nmouse=right\n");
  EXPECT_EQ(control::with_mouse_line("", true), "mouse=right\n");
  // Bytes that are not UTF-8 in another owner's line stay as they are.
  EXPECT_EQ(control::with_mouse_line("name=\xff\xfe\n", false), "name=\xff\xfe\nmouse=left\n");
}

TEST(MouseSetting, FileRoundTrip) {
  test::ScratchDir dir;
  const auto file = dir / "settings.cfg";
  EXPECT_TRUE(control::new_play_ui(file).left_click_orders);  // no file: left-click orders
  ASSERT_TRUE(control::write_mouse_setting(true, file));
  EXPECT_FALSE(control::new_play_ui(file).left_click_orders);
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << "name=Ada\n";
  }
  ASSERT_TRUE(control::write_mouse_setting(false, file));
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "name=Ada\nmouse=left\n");
  // A folder in the file's place is left alone.
  EXPECT_FALSE(control::write_mouse_setting(true, dir.path()));
}

}  // namespace
}  // namespace qv
