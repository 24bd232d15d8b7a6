// The lobby's name and server lines of settings.cfg, and the one-line text field.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../common/scratch_dir.h"
#include "qv_game/audio/volume.h"
#include "qv_game/menu/lobby_settings.h"
#include "qv_game/control/mouse_setting.h"

namespace qv {
namespace {

using lobby::LobbySettings;

// Binary mode keeps carriage returns visible to the comparison. A file that cannot be opened gives
// an empty string.
std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LobbySettings, ReadsTheLastLines) {
  const LobbySettings defaults{};
  // The last line with a key wins, and a carriage return at its end is not part of the value. Keys
  // must match exactly: another case or a leading space makes the line count for nothing.
  const std::pair<const char*, LobbySettings> cases[] = {
      {"", defaults},
      {"name=Ada\nname=Bea\r\nserver=ws://a:1\nserver=ws://b:2\n", {"Bea", "ws://b:2"}},
      {"name= Ada \nserver=\n", {" Ada ", lobby::kDefaultServer}},  // nothing trimmed
      {"server=ws://b:2\nname=\n", defaults},  // no name: the server is not taken either
      {"name=Ada\nname=\nserver=ws://b:2\n", defaults},  // a later empty name resets both
      {"Name=Ada\n name=Bea\n", defaults},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(lobby::lobby_settings_in(text), want) << text;
  EXPECT_EQ(lobby::read_lobby_settings("/nonexistent/settings.cfg"), defaults);
}

TEST(LobbySettings, SaveKeepsTheOtherOwnersLines) {
  test::ScratchDir dir;
  const auto file = dir / "settings.cfg";
  {
    std::ofstream out(file, std::ios::binary);
    // The old file mixes line endings, has a blank line and ends without a newline, so that saving
    // has to cope with all three.
    out << "mouse=right\r\nname=Old\n\nvolumes=0.50,0.25,1.00\nserver=ws://old:1";
  }
  lobby::save_lobby_settings("Ada", "ws://relay:7777", file);
  // Lines of other owners keep their order and the blank line stays, while carriage returns go.
  // The old name and server lines are removed and the new ones appended at the end.
  EXPECT_EQ(read_all(file),
            "mouse=right\n\nvolumes=0.50,0.25,1.00\nname=Ada\nserver=ws://relay:7777\n");
  EXPECT_EQ(lobby::read_lobby_settings(file), (LobbySettings{"Ada", "ws://relay:7777"}));
  EXPECT_FALSE(control::read_left_click_orders(file));
  EXPECT_FLOAT_EQ(audio::load_volumes(file).voices, 0.25f);
  // A folder in the file's place is left as it is.
  lobby::save_lobby_settings("Ada", "x", dir.path());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

class TextFieldTest : public testing::Test {
 protected:
  // Runs one frame of the field. Typed text and keys are replaced each time and the click is
  // cleared afterwards, but mouse position, text and focus carry over to the next call.
  void frame(std::string_view typed, bool backspace = false) {
    input.text = typed;
    input.keys_pressed.clear();
    if (backspace) input.keys_pressed.push_back(frame::code(frame::Key::Backspace));
    lobby::text_field(ui, input, kRect, text, focus, lobby::kNameField, 1.0f, 20);
    input.buttons_pressed = {};
  }
  static constexpr frame::Rect kRect{100, 100, 300, 40};
  UiBatch ui;
  frame::InputState input;
  std::string text;
  std::uint8_t focus = lobby::kNameField;
};

TEST_F(TextFieldTest, TypingStopsAtTheLimitInCharacters) {
  frame("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(text, "abcdefghijklmnopqrst");
  text = "\xc3\xa9\xc3\xa9";  // two characters, four bytes
  // Two characters are there already and the euro sign is the third, so 17 letters fit, a to q.
  // The literal is split because the hex escape would otherwise swallow the letters a, b and c.
  frame("\xe2\x82\xac" "abcdefghijklmnopqrstu");
  EXPECT_EQ(text, "\xc3\xa9\xc3\xa9\xe2\x82\xac" "abcdefghijklmnopq");
}

TEST_F(TextFieldTest, BackspaceRemovesOneWholeCharacterAfterTyping) {
  text = "Ad\xc3\xa9";
  frame("", true);
  EXPECT_EQ(text, "Ad");
  frame("xy", true);  // typed first, then one character removed
  EXPECT_EQ(text, "Adx");
  text.clear();
  frame("", true);
  EXPECT_EQ(text, "");
}

TEST_F(TextFieldTest, ClickFocusesWithoutTakingThatFramesTyping) {
  // The focus starts on the other field, so the click moves it here, but text typed in that same
  // frame is dropped.
  focus = lobby::kAddressField;
  input.mouse = {kRect.x + 1, kRect.y + 1};
  input.buttons_pressed[frame::kLeft] = true;
  frame("abc");
  EXPECT_EQ(focus, lobby::kNameField);
  EXPECT_EQ(text, "");
  frame("abc");
  EXPECT_EQ(text, "abc");
  // A click elsewhere keeps the focus; an unfocused field ignores typing.
  input.mouse = {0, 0};
  input.buttons_pressed[frame::kLeft] = true;
  frame("d");
  EXPECT_EQ(focus, lobby::kNameField);
  focus = 0;
  frame("e");
  EXPECT_EQ(text, "abcd");
}

}  // namespace
}  // namespace qv
