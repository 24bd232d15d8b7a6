// The lobby's lines of settings.cfg and its text field.
#include "qv_game/menu/lobby_settings.h"
#include "qv_base/text.h"

#include <algorithm>
#include <optional>


namespace qv::lobby {
namespace {

// Reads and writes the player's name and relay address as prefixed lines of the settings text, and
// edits one line of UTF-8 text in place. Loading goes from file to text to parsed values; saving
// uses the same two prefixes, so what is written is found again. The text field changes the
// caller's string directly and shares one focus byte with its neighbours.
constexpr std::string_view kNameKey = "name=";
constexpr std::string_view kServerKey = "server=";

constexpr Rgba kFieldFill{0.02f, 0.05f, 0.1f, 0.95f};
constexpr Rgba kFocusedOutline{0.5f, 0.9f, 1.0f, 1.0f};
constexpr Rgba kIdleOutline{0.25f, 0.4f, 0.6f, 0.7f};

// UTF-8 continuation bytes have the top bits 10; any other byte starts a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t count_chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

// Appends the typed characters in order while the text is short of the limit; the rest of the
// frame's typing is dropped.
void append_typed(std::string& text, std::string_view typed, std::size_t max_chars) {
  // The limit counts characters, not bytes: "é" takes two bytes but one place.
  std::size_t count = count_chars(text);
  std::size_t at = 0;
  while (at < typed.size() && count < max_chars) {
    // Taking one byte before looking for continuations makes each pass advance, and a character
    // goes in with all its bytes or not at all.
    std::size_t end = at + 1;
    while (end < typed.size() && is_continuation(typed[end])) ++end;
    text.append(typed.substr(at, end - at));
    ++count;
    at = end;
  }
}

// Steps back over continuation bytes to the start of the last character: "aé" is three bytes, so
// the cut falls at index 1 and leaves "a".
void remove_last_char(std::string& text) {
  if (text.empty()) return;
  std::size_t at = text.size() - 1;
  while (at > 0 && is_continuation(text[at])) --at;
  text.erase(at);
}

}  // namespace

LobbySettings lobby_settings_in(std::string_view settings_text) {
  std::optional<std::string_view> name;
  std::optional<std::string_view> server;
  for (std::string_view line : split_lines(settings_text)) {
    if (line.starts_with(kNameKey)) name = line.substr(kNameKey.size());
    if (line.starts_with(kServerKey)) server = line.substr(kServerKey.size());
  }
  // Starts out holding both defaults, so either return hands back a default for whatever was not
  // overwritten.
  LobbySettings out;
  if (!name || name->empty()) return out;
  out.name = std::string(*name);
  if (server && !server->empty()) out.server = std::string(*server);
  return out;
}

LobbySettings read_lobby_settings(const std::filesystem::path& file) {
  const std::optional<std::string> text = files::read_settings_text(file);
  // The name is shown and sent to peers, so only well-formed text is taken from the file.
  if (!text || !is_valid_utf8(*text)) return LobbySettings{};
  return lobby_settings_in(*text);
}

files::WriteResult save_lobby_settings(std::string_view name, std::string_view server,
                                       const std::filesystem::path& file) {
  const std::string name_line = std::string(kNameKey).append(name);
  const std::string server_line = std::string(kServerKey).append(server);
  return files::rewrite_settings(file, {kNameKey, kServerKey}, {name_line, server_line});
}

void text_field(UiBatch& ui, const frame::InputState& input, frame::Rect r, std::string& text,
                std::uint8_t& focus, std::uint8_t id, float s, std::size_t max_chars) {
  ui::fill_rect(ui, r.x, r.y, r.w, r.h, kFieldFill);
  std::string shown;
  if (focus == id) {
    ui::draw_rect_outline(ui, r.x, r.y, r.w, r.h, 1.0f, kFocusedOutline);
    append_typed(text, input.text, max_chars);
    // Typing goes in before the Backspaces, one character off per press: "ab" with "c" typed and
    // one press ends as "ab".
    for (std::size_t n = input.times_pressed(frame::Key::Backspace); n > 0; --n) {
      remove_last_char(text);
    }
    // The cursor mark goes into the drawn copy only, never into the text itself.
    shown = text + "_";
  } else {
    ui::draw_rect_outline(ui, r.x, r.y, r.w, r.h, 1.0f, kIdleOutline);
    if (input.buttons_pressed[frame::kLeft] && r.contains(input.mouse[0], input.mouse[1])) {
      focus = id;
    }
    shown = text;
  }
  ui::draw_text(ui, r.x + 8.0f * s, r.y + r.h / 2.0f - 10.0f * s, 18.0f * s, palette::kText, shown);
}

}  // namespace qv::lobby
