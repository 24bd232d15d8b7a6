// The multiplayer lobby page: connect to a relay (one started on this computer or one at a typed
// address), create or join a room, set seats and match settings, chat, and hand the connection
// over when the relay starts the match.
//
// The relay owns every decision about a room; the page sends requests, offers each control only
// to the client that may use it and shows the room as the relay last reported it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qv_game/frame/input.h"
#include "qv_gfx/ui/ui.h"
#include "qv_base/settings_file.h"
#include "qv_net/link.h"
#include "qv_sim/defs.h"

namespace qv::lobby {

inline constexpr std::uint16_t kHostPort = 7777;
inline constexpr std::size_t kChatLines = 8;

// The room as the relay's last RoomState described it.
struct RoomView {
  std::string code;
  std::vector<LobbyPlayer> seats;
  std::int32_t host = 0;
  GameSettings settings;
};

// Opens a link to a relay URL; the real one is the network client, tests pass their own.
using Connect = std::function<std::unique_ptr<Link>(std::string url)>;
// Makes sure a relay of this process serves the port (starting one unless an earlier click of
// this process already did); nothing on success, else the failure text for the player.
using Host = std::function<std::optional<std::string>(std::uint16_t port)>;
// This computer's addresses that friends may join at; the system's list unless a test's.
using FindAddresses = std::function<std::vector<std::string>()>;

struct LobbyState {
  std::string name;
  std::string server;
  std::string code;
  std::string status;
  // Why the name and address typed were not kept for the next game (settings.cfg could not be
  // written), in the player's words; empty once a save worked.
  std::string settings_problem;
  std::vector<std::pair<std::string, std::string>> chat_log;  // (name, text), oldest first
  std::string chat_input;
  std::optional<RoomView> room;
  std::optional<ClientMsg> pending;  // sent right after the greeting
  std::unique_ptr<Link> link;
  std::int32_t client_id = 0;
  bool hello_sent = false;
  std::uint8_t focus = 0;  // kNameField, kAddressField, kCodeField, kChatField or 0
  // How this client came to the room it is in, for the room view's first line: it hosts the
  // relay on this computer (and offers the friends who join the addresses this computer had as
  // hosting began), or it joined at the address typed.
  bool hosting = false;
  std::vector<std::string> host_addresses;
  std::string joined_at;
  Connect connect;         // the network client unless a test replaces it
  Host host;               // a relay thread on this computer unless a test replaces it
  FindAddresses find_addresses;  // this computer's interfaces unless a test replaces them
  std::uint16_t host_port = kHostPort;  // what HOST ON THIS PC serves; tests pick a free one
  std::filesystem::path settings_file = files::kSettingsFile;  // where name and server are kept

  // Name and server from settings.cfg, everything else empty.
  static LobbyState fresh();
};

// What the page hands the application when the relay starts the match.
struct MultiplayerStart {
  std::vector<LobbyPlayer> players;
  std::unique_ptr<Link> link;
  GameSettings settings;
  std::int32_t host_id = -1;  // -1 when no room report was held
  std::uint8_t local_slot = 0;
  // Turns that arrived in the same poll as the start: the match needs every turn from the first.
  std::vector<relay_msg::Turn> turns;
};

struct LobbyBack {};
struct LobbyStart {
  MultiplayerStart start;
};
// None: stay on the page.
using LobbyResult = std::variant<std::monostate, LobbyBack, LobbyStart>;

// The relay URL for the typed address: trimmed; ws:// and wss:// addresses as they are, an
// address with a port behind ws://, a bare host also with the default port.
std::string relay_url(std::string_view typed);

// What the room view says of a room hosted on a PC, beside or instead of the line "Hosted on
// this PC - friends join with your IP address": for the host, the addresses friends type (with
// the port when it is not the one a bare address reaches), or that it has none; for the others,
// where they joined.
std::string hosted_room_line(const LobbyState& state);

// One frame of the page: reads the link, then draws and handles this frame's input.
LobbyResult lobby_screen(LobbyState& state, const Defs& defs, const frame::InputState& input,
                         UiBatch& ui, float width, float height);

}  // namespace qv::lobby
