// The player's name and relay address, kept on the "name=" and "server=" lines of settings.cfg,
// and the one-line text field the lobby edits them (and the game code and chat line) with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "qv_game/frame/input.h"
#include "qv_game/frame/layout.h"
#include "qv_gfx/ui/ui.h"
#include "qv_base/settings_file.h"

namespace qv::lobby {

inline constexpr const char* kDefaultName = "Commander";
inline constexpr const char* kDefaultServer = "ws://127.0.0.1:7777";

struct LobbySettings {
  std::string name = kDefaultName;
  std::string server = kDefaultServer;
  bool operator==(const LobbySettings&) const = default;
};

// The last "name=" and "server=" lines of the text, untrimmed. An empty or missing name gives both
// defaults (a server without a name is not trusted on its own); an empty server the default one.
LobbySettings lobby_settings_in(std::string_view settings_text);
// The same from the file; the defaults when it cannot be read.
LobbySettings read_lobby_settings(const std::filesystem::path& file = files::kSettingsFile);

// Replaces the file's name and server lines with these, keeping the other lines in order. A failed
// write does not stop the lobby, which connects anyway and says the name and address are not kept
// for the next game; the next connection tries again.
files::WriteResult save_lobby_settings(std::string_view name, std::string_view server,
                                       const std::filesystem::path& file = files::kSettingsFile);

// Field ids of the lobby page; 0 in the shared focus byte means no field has focus.
inline constexpr std::uint8_t kNameField = 1;
inline constexpr std::uint8_t kAddressField = 2;
inline constexpr std::uint8_t kCodeField = 3;
inline constexpr std::uint8_t kChatField = 4;

// Draws the field and, when it has focus, applies this frame's typing (at most `max_chars`
// characters, counted as code points) and one Backspace. A left click on an unfocused field
// focuses it; typing reaches it from the next frame on.
void text_field(UiBatch& ui, const frame::InputState& input, frame::Rect r, std::string& text,
                std::uint8_t& focus, std::uint8_t id, float s, std::size_t max_chars);

}  // namespace qv::lobby
