// The multiplayer lobby page: the link's news first, then the connect view or the room view.
#include "qv_game/menu/lobby.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/buttons.h"
#include "qv_game/frame/layout.h"
#include "qv_game/menu/lobby_settings.h"
#include "qv_game/menu/this_computer.h"
#include "qv_base/text.h"
#include "qv_net/match_start.h"
#include "qv_net/net_client.h"
#include "qv_relay/relay.h"
#include "qv_relay/rooms.h"

namespace qv::lobby {
namespace {

using frame::Rect;

// Runs the lobby one frame at a time: lobby_screen first lets read_link take in the link's status
// and messages, then draws the connect view or the room view, depending on whether state.room is
// set. The connect view opens a link, and its first request waits in st.pending until the link is
// connected. The room view sends requests and shows a seat or setting change once the relay
// answers with a RoomState. What lasts between frames sits in LobbyState, apart from the ports
// remembered in host_here. When a match starts, the link moves out to the caller.
constexpr std::array<std::uint8_t, 6> kSystemChoices{2, 3, 4, 5, 6, 8};
constexpr std::array<std::uint16_t, 3> kLimitChoices{150, 200, 300};
constexpr const char* kLevelNames[] = {"Easy", "Normal", "Hard"};
constexpr std::uint8_t kLobbyLevels = 3;
constexpr std::uint8_t kLobbyTeams = 4;
constexpr std::size_t kMaxSeats = 8;
constexpr std::uint8_t kRemoveSeat = 255;  // as the faction of SetAiSeat

std::unique_ptr<Link> connect_network(std::string url) { return net::NetClient::connect(std::move(url)); }

// A relay runs until the process ends, so a second click (after Back, or after a match) finds the
// first one still serving its port and connects to it. A port that some other program holds is
// the player's to hear about: connecting there would reach whatever that program is.
std::optional<std::string> host_here(std::uint16_t port) {
  // Held from the lookup to the insert, so two callers cannot both find the port free and start a
  // relay on it.
  static std::mutex mutex;
  static std::set<std::uint16_t> serving;
  std::lock_guard lock(mutex);
  // An empty result means the port is being served, by this call or an earlier one; a string is
  // the reason it is not.
  if (serving.contains(port)) return std::nullopt;
  relay::Options options;
  options.port = port;
  options.web_root = relay::web_folder_beside_program();  // the browser build, when it is found
  auto started = relay::spawn_thread(options);
  if (auto* failure = std::get_if<std::string>(&started)) return std::move(*failure);
  // Recorded only after the relay has started, so a port that failed is tried again on the next
  // click.
  serving.insert(port);
  return std::nullopt;
}

// Without a link the message is dropped, so the views may call this without checking.
void send(LobbyState& st, ClientMsg msg) {
  if (st.link) st.link->send(std::move(msg));
}

// The greeting belongs to one link, so the flag goes with it. If it stayed true, a new link would
// get neither its Hello nor its pending request.
void drop_link(LobbyState& st) {
  st.link.reset();
  st.hello_sent = false;
}

// A link to the relay at `url`, greeted with `first`; until HOST ON THIS PC says otherwise, one
// the player joined at the address typed.
void open_link(LobbyState& st, std::string url, ClientMsg first) {
  // An empty st.connect falls back to the network client. The conditional yields a temporary,
  // which the const reference keeps alive until the function returns.
  const Connect& connect = st.connect ? st.connect : Connect(connect_network);
  st.link = connect(std::move(url));
  st.hello_sent = false;
  // Not sent here, since the link may still be connecting; read_link sends it right after the
  // Hello.
  st.pending = std::move(first);
  // Cleared for each new link, so the host path in connect_view has to set the hosting fields
  // after this call, not before.
  st.hosting = false;
  st.host_addresses.clear();
  // A copy taken now, so later typing in the address field does not change the address the room
  // view shows.
  st.joined_at = trim_space(st.server);
}

// The link's status and messages. A GameStart ends the page: the link and the turns that came
// with it go to the match.
std::optional<MultiplayerStart> read_link(LobbyState& st) {
  if (!st.link) return std::nullopt;
  const LinkStatus status = st.link->status();
  switch (status.state) {
    case LinkStatus::State::Connecting:
      st.status = "Connecting...";
      break;
    case LinkStatus::State::Connected:
      // Connected is reported frame after frame, and this flag keeps the greeting to one per link.
      // Hello goes out first, then the request the player clicked.
      if (!st.hello_sent) {
        st.link->send(client_msg::Hello{net::PROTOCOL_VERSION, st.name});
        if (st.pending) {
          st.link->send(std::move(*st.pending));
          st.pending.reset();
        }
        st.hello_sent = true;
      }
      break;
    case LinkStatus::State::Failed:
      // `status` is a local copy, so its error text can be kept while the link is dropped.
      // Clearing the room brings back the connect view, which shows that text.
      st.status = status.error;
      drop_link(st);
      st.room.reset();
      return std::nullopt;
  }

  std::vector<RelayMsg> polled = st.link->poll();
  std::optional<net::MatchStart> started = net::take_game_start(polled);
  // Runs even when a start was found, so a RoomState from the same poll still updates st.room
  // before its host is read for the match.
  for (RelayMsg& msg : polled) {
    if (auto* welcome = std::get_if<relay_msg::Welcome>(&msg)) {
      st.client_id = welcome->client_id;
    } else if (auto* room = std::get_if<relay_msg::RoomState>(&msg)) {
      // A room state wipes "Connecting..." and any earlier error. An error that follows it in the
      // same poll is stored afterwards and stays visible.
      st.status.clear();
      st.room = RoomView{std::move(room->code), std::move(room->players), room->host,
                         room->settings};
    } else if (auto* error = std::get_if<relay_msg::Error>(&msg)) {
      st.status = std::move(error->text);
    } else if (auto* chat = std::get_if<relay_msg::Chat>(&msg)) {
      // Makes room before adding: a log exactly at kChatLines loses its oldest line, and the
      // append brings it back to kChatLines.
      if (st.chat_log.size() >= kChatLines) {
        st.chat_log.erase(st.chat_log.begin(),
                          st.chat_log.begin() + static_cast<std::ptrdiff_t>(st.chat_log.size() - kChatLines + 1));
      }
      st.chat_log.emplace_back(std::move(chat->name), std::move(chat->text));
    }
  }
  if (!started) return std::nullopt;
  // A later GameStart in the same poll replaces an earlier one.
  while (std::optional<net::MatchStart> later = net::take_game_start(polled)) {
    started->start = std::move(later->start);
    // Unlike the start, the turns are added to those already taken, so the match gets them all in
    // the order they were taken.
    std::move(later->turns.begin(), later->turns.end(), std::back_inserter(started->turns));
  }
  MultiplayerStart out;
  out.players = std::move(started->start.players);
  out.settings = started->start.settings;
  out.local_slot = started->start.slot;
  out.turns = std::move(started->turns);
  // Read before st.room is reset below; -1 stands for a host that is not known because no room
  // state came.
  out.host_id = st.room ? st.room->host : -1;
  // Leaves st.link empty, so if the lobby is shown again with this state it opens in the connect
  // view, ready for a new link.
  out.link = std::move(st.link);
  st.room.reset();
  st.hello_sent = false;
  return out;
}

void draw_status_line(UiBatch& ui, const std::string& status, float x, float y, float width,
                      float size, bool dim_when_connecting) {
  if (status.empty()) return;
  // Tied to the "Connecting..." text set in read_link: with other wording there, a normal wait
  // would be drawn in the alarm colour.
  const bool dim = dim_when_connecting && status.starts_with("Connecting");
  frame::draw_backed_wrapped_text(ui, x, y, width, size, dim ? palette::kDim : palette::kAlarm,
                                  status);
}

// Keeps the name and address for the next game; the lobby connects either way, and says when
// they could not be kept.
void keep_lobby_settings(LobbyState& st) {
  const files::WriteResult kept = save_lobby_settings(st.name, st.server, st.settings_file);
  // Set on each attempt, so a save that works also clears the message left by one that failed.
  st.settings_problem =
      kept ? std::string{}
           : fmt::format("Your name and address are not kept for the next game ({}).",
                         kept.reason());
}

std::optional<LobbyResult> connect_view(LobbyState& st, const frame::InputState& in, UiBatch& ui,
                                        float s) {
  // Fixed before the buttons run. The join and create buttons test st.link itself, so a link
  // opened by the host button in this frame keeps them from opening a second one.
  const bool idle = !st.link;
  frame::draw_backed_text(ui, 80 * s, 288 * s, 17 * s, palette::kDim, "Your name");
  text_field(ui, in, Rect{230 * s, 280 * s, 320 * s, 38 * s}, st.name, st.focus, kNameField, s, 20);

  const bool host_clicked = frame::menu_button(
      ui, in, Rect{80 * s, 340 * s, 520 * s, 62 * s}, "HOST ON THIS PC",
      fmt::format("Friends join with your IP address. Forward TCP port {}.", st.host_port), s,
      idle);
  if (host_clicked && idle) {
    keep_lobby_settings(st);
    const Host& host = st.host ? st.host : Host(host_here);
    // A returned string is a failure. The link is opened only once the relay is serving, and it
    // reaches that relay over this PC's loopback address.
    if (std::optional<std::string> failure = host(st.host_port)) {
      st.status = std::move(*failure);
    } else {
      open_link(st, fmt::format("ws://127.0.0.1:{}", st.host_port), client_msg::CreateRoom{});
      // Must follow open_link, which resets both of these fields.
      st.hosting = true;
      st.host_addresses = st.find_addresses ? st.find_addresses() : this_computer_addresses();
    }
  }

  frame::draw_backed_text(ui, 80 * s, 420 * s, 18 * s, palette::kAccent,
                          "JOIN OR CREATE ON A SERVER");
  frame::draw_backed_text(ui, 80 * s, 460 * s, 17 * s, palette::kDim, "Address");
  text_field(ui, in, Rect{230 * s, 452 * s, 420 * s, 38 * s}, st.server, st.focus, kAddressField,
             s, 80);
  frame::draw_backed_text(ui, 80 * s, 510 * s, 17 * s, palette::kDim, "Game code");
  text_field(ui, in, Rect{230 * s, 502 * s, 160 * s, 38 * s}, st.code, st.focus, kCodeField, s, 6);
  frame::draw_backed_text(ui, 410 * s, 512 * s, 14 * s, palette::kDim,
                          "(leave empty for a game hosted on a PC)");

  const std::string url = relay_url(st.server);
  if (frame::menu_small_button(ui, in, Rect{80 * s, 558 * s, 200 * s, 44 * s}, "Join game", s,
                               false) &&
      !st.link) {
    keep_lobby_settings(st);
    open_link(st, url, client_msg::JoinRoom{st.code});
  }
  if (frame::menu_small_button(ui, in, Rect{290 * s, 558 * s, 260 * s, 44 * s},
                               "Create game on server", s, false) &&
      !st.link) {
    keep_lobby_settings(st);
    open_link(st, url, client_msg::CreateRoom{});
  }
  // Also works while a link is still connecting: the link is dropped before the page is left.
  if (frame::menu_small_button(ui, in, Rect{560 * s, 558 * s, 120 * s, 44 * s}, "Back", s, false)) {
    drop_link(st);
    return LobbyResult{LobbyBack{}};
  }
  draw_status_line(ui, st.status, 80 * s, 622 * s, 640 * s, 17 * s, true);
  if (!st.settings_problem.empty()) {
    frame::draw_backed_wrapped_text(ui, 80 * s, 690 * s, 640 * s, 15 * s, palette::kDim,
                                    st.settings_problem);
  }
  return std::nullopt;
}

std::string faction_name(const Defs& defs, std::uint8_t faction) {
  // The faction number comes from the relay's room state, so it is checked before use; an unknown
  // one shows "?" here and the dim colour below.
  return faction < defs.factions.size() ? defs.factions[faction].name : "?";
}

Rgba faction_colour(const Defs& defs, std::uint8_t faction) {
  if (faction >= defs.factions.size()) return palette::kDim;
  const auto& c = defs.factions[faction].colour;
  return {c[0], c[1], c[2], 1.0f};
}

// One seat's row; `ai_index` numbers the computer seats in list order.
void seat_row(LobbyState& st, const RoomView& room, const LobbyPlayer& seat, std::uint8_t ai_index,
              const Defs& defs, const frame::InputState& in, UiBatch& ui, float s, float y) {
  const bool computer = seat.computer();
  // A computer seat does not count as the player's own, whatever its client_id, so `mine` and
  // `host_managed` cannot both be true and a click sends one request at most.
  const bool mine = !computer && seat.client_id == st.client_id;
  const bool host = st.client_id == room.host;
  const bool host_managed = host && computer;
  // At least 1, because it is the divisor when stepping to the next faction and an empty list
  // would divide by zero.
  const std::uint8_t factions = static_cast<std::uint8_t>(std::max<std::size_t>(defs.factions.size(), 1));

  ui::fill_rect(ui, 92 * s, y, 6 * s, 34 * s, faction_colour(defs, seat.faction));
  const std::string name = !computer && seat.client_id == room.host
                               ? fmt::format("{} (host)", seat.name)
                               : seat.name;
  ui::draw_text(ui, 108 * s, y + 6 * s, 18 * s, palette::kText, name);

  auto set_ai = [&](std::uint8_t faction, std::uint8_t team, std::uint8_t level) {
    // The relay is given the seat's place among the computer seats, not its row in the whole list.
    send(st, client_msg::SetAiSeat{ai_index, faction, team, level});
  };
  // Drawn on every row, but a click counts only on the player's own seat or, for the host, a
  // computer seat. The label follows the relay's seat data, so it changes when the next RoomState
  // arrives.
  if (frame::menu_small_button(ui, in, Rect{340 * s, y, 230 * s, 34 * s},
                               faction_name(defs, seat.faction), s, false)) {
    const auto next = static_cast<std::uint8_t>((seat.faction + 1) % factions);
    // The last field is the ready flag: changing faction or team withdraws the player's readiness.
    if (mine) send(st, client_msg::SetSeat{next, seat.team, false});
    if (host_managed) set_ai(next, seat.team, seat.ai_level);
  }
  if (frame::menu_small_button(ui, in, Rect{580 * s, y, 100 * s, 34 * s},
                               fmt::format("Team {}", seat.team + 1), s, false)) {
    // Teams count from 0 and are shown from 1: "Team 4" is stored as 3, and (3 + 1) % 4 gives 0,
    // shown as "Team 1".
    const auto next = static_cast<std::uint8_t>((seat.team + 1) % kLobbyTeams);
    if (mine) send(st, client_msg::SetSeat{seat.faction, next, false});
    if (host_managed) set_ai(seat.faction, next, seat.ai_level);
  }
  const Rect third{690 * s, y, 130 * s, 34 * s};
  if (!computer) {
    if (frame::menu_small_button(ui, in, third, seat.ready ? "READY" : "not ready", s,
                                 seat.ready) &&
        mine) {
      send(st, client_msg::SetSeat{seat.faction, seat.team, !seat.ready});
    }
    return;
  }
  const std::string level = fmt::format(
      "Neural AI {}", seat.ai_level < kLobbyLevels ? kLevelNames[seat.ai_level] : "Neural");
  if (frame::menu_small_button(ui, in, third, level, s, false) && host_managed) {
    // Steps Easy, Normal, Hard and round again: Hard is 2, and (2 + 1) % 3 gives 0.
    set_ai(seat.faction, seat.team, static_cast<std::uint8_t>((seat.ai_level + 1) % kLobbyLevels));
  }
  if (host &&
      frame::menu_small_button(ui, in, Rect{830 * s, y, 90 * s, 34 * s}, "Remove", s, false)) {
    // Removal uses the same message as an edit; the special faction value is what marks it.
    set_ai(kRemoveSeat, 0, seat.ai_level);
  }
}

void settings_row(LobbyState& st, const RoomView& room, const frame::InputState& in, UiBatch& ui,
                  float s) {
  const bool host = st.client_id == room.host;
  // The whole settings block is sent each time, so callers start from a copy of the room's
  // settings and change one field. Clicks by anyone but the host send nothing.
  auto ask = [&](GameSettings wanted) {
    if (host) send(st, client_msg::SetSettings{wanted});
  };
  frame::draw_backed_text(ui, 80 * s, 713 * s, 17 * s, palette::kDim, "Systems");
  for (std::size_t k = 0; k < kSystemChoices.size(); ++k) {
    const std::uint8_t value = kSystemChoices[k];
    // The highlight compares with the relay's settings, not the last click, so a value outside the
    // offered choices lights no button.
    if (frame::menu_small_button(
            ui, in, Rect{(180 + 52 * static_cast<float>(k)) * s, 705 * s, 46 * s, 34 * s},
            std::to_string(value), s, room.settings.systems == value)) {
      GameSettings wanted = room.settings;
      wanted.systems = value;
      ask(wanted);
    }
  }
  frame::draw_backed_text(ui, 512 * s, 713 * s, 17 * s, palette::kDim, "Command limit");
  for (std::size_t k = 0; k < kLimitChoices.size(); ++k) {
    const std::uint16_t value = kLimitChoices[k];
    if (frame::menu_small_button(
            ui, in, Rect{(642 + 66 * static_cast<float>(k)) * s, 705 * s, 60 * s, 34 * s},
            std::to_string(value), s, room.settings.command_limit == value)) {
      GameSettings wanted = room.settings;
      wanted.command_limit = value;
      ask(wanted);
    }
  }
  if (frame::menu_small_button(ui, in, Rect{860 * s, 705 * s, 150 * s, 34 * s},
                               fmt::format("Map {}", room.settings.seed), s, false)) {
    // Steps to the next map: 5 gives 6, 999 wraps to 1, and -1 becomes 998 inside the brackets and
    // ends as 999.
    GameSettings wanted = room.settings;
    // Seeds stay in 1..999; a negative seed from a relay still lands in range.
    wanted.seed = ((room.settings.seed % 999) + 999) % 999 + 1;
    ask(wanted);
  }
}

void chat_panel(LobbyState& st, const frame::InputState& in, UiBatch& ui, float s, float width) {
  const float x = 970 * s;
  // A window 1920 wide at scale 1 leaves 910 for the panel; a narrow one still gets 200 * s, even
  // if that runs past the edge.
  const float w = std::max(width - x - 40 * s, 200 * s);
  ui::draw_panel(ui, x, 310 * s, w, 340 * s);
  float y = 320 * s;
  for (const auto& [name, text] : st.chat_log) {
    y += ui::draw_wrapped_text(ui, 980 * s, y, w - 20 * s, 15 * s, palette::kText,
                               fmt::format("{}: {}", name, text));
  }
  frame::draw_backed_text(ui, x, 656 * s, 13 * s, palette::kDim, "Chat (click, type, Enter)");
  // Starts 170 * s right of the panel's edge and is that much narrower, so both end at the same x.
  text_field(ui, in, Rect{1140 * s, 652 * s, w - 170 * s, 32 * s}, st.chat_input, st.focus,
             kChatField, s, 120);
  const bool enter = in.was_pressed(frame::Key::Enter);
  // Enter counts only while the chat field has the focus, and blank text is not sent. The line is
  // not added to chat_log here: it appears when the relay sends it as a Chat message.
  if (st.focus == kChatField && enter && !trim_space(st.chat_input).empty()) {
    send(st, client_msg::Chat{st.chat_input});
    st.chat_input.clear();
  }
}

void room_view(LobbyState& st, const Defs& defs, const frame::InputState& in, UiBatch& ui, float s,
               float width) {
  // The rows below may send requests but never replace the room: it changes only on the relay's
  // word, in a later frame.
  const RoomView& room = *st.room;
  const bool host = st.client_id == room.host;
  // A room with the fixed code is reached by address, so the address is shown in place of a code;
  // st.hosting decides whether it is this PC's or the one joined.
  if (room.code == relay::kFixedCode && st.hosting) {
    const float w = frame::draw_backed_text(ui, 80 * s, 270 * s, 20 * s, palette::kText,
                                            "Hosted on this PC - friends join with your IP address");
    frame::draw_backed_text(ui, 80 * s + w + 16 * s, 272 * s, 18 * s, palette::kAccent,
                            hosted_room_line(st));
  } else if (room.code == relay::kFixedCode) {
    frame::draw_backed_text(ui, 80 * s, 270 * s, 20 * s, palette::kText, hosted_room_line(st));
  } else {
    frame::draw_backed_text(ui, 80 * s, 270 * s, 20 * s, palette::kText,
                            fmt::format("Game code: {}", room.code));
  }
  ui::draw_panel(ui, 80 * s, 310 * s, 860 * s, 380 * s);

  float y = 322 * s;
  // Counts computer seats only: for human, AI, human, AI the two AI rows get 0 and 1. After the
  // loop it equals their number, which is the index used for adding another.
  std::uint8_t ai_index = 0;
  bool all_ready = true;
  for (const LobbyPlayer& seat : room.seats) {
    seat_row(st, room, seat, ai_index, defs, in, ui, s, y);
    if (seat.computer()) {
      ++ai_index;
    } else if (!seat.ready) {
      // Computer seats are not waited for, but the host's own seat is, so the host must be ready
      // too.
      all_ready = false;
    }
    y += 42 * s;
  }
  if (host && room.seats.size() < kMaxSeats &&
      frame::menu_small_button(ui, in, Rect{92 * s, y, 160 * s, 34 * s}, "+ Add AI", s, false)) {
    // Varies the faction with the seat count: 1 seat gives 3, 2 give 6, 3 give 9 % 7 = 2. The new
    // seat starts on "Team 2" at level "Normal".
    const auto faction = static_cast<std::uint8_t>((room.seats.size() * 3) % 7);
    send(st, client_msg::SetAiSeat{ai_index, faction, 1, 1});
  }

  settings_row(st, room, in, ui, s);

  const Rect start{80 * s, 759 * s, 320 * s, 56 * s};
  if (host && !all_ready) {
    frame::menu_button(ui, in, start, "WAITING FOR READY", "", s, false);
  } else if (host) {
    // Enabled from two seats up, and computer seats count, so one player and one AI are enough.
    if (frame::menu_button(ui, in, start, "START GAME", "", s, room.seats.size() >= 2)) {
      send(st, client_msg::StartGame{});
    }
  } else {
    frame::draw_backed_text(ui, 80 * s, 775 * s, 18 * s, palette::kDim,
                            "Waiting for the host to start...");
  }
  chat_panel(st, in, ui, s, width);
  if (!st.status.empty()) {
    frame::draw_backed_text(ui, 80 * s, 829 * s, 16 * s, palette::kAlarm, st.status);
  }

  if (frame::menu_small_button(ui, in, Rect{420 * s, 767 * s, 140 * s, 40 * s}, "Leave", s,
                               false)) {
    // Sent before the link is dropped, since send does nothing without one. Resetting the room has
    // to stay last, because `room` refers to the object it destroys.
    send(st, client_msg::LeaveRoom{});
    drop_link(st);
    st.room.reset();
  }
}

}  // namespace

LobbyState LobbyState::fresh() {
  // Only the name and server address are carried over; the other fields start at their defaults.
  const LobbySettings saved = read_lobby_settings(files::kSettingsFile);
  LobbyState st;
  st.name = saved.name;
  st.server = saved.server;
  return st;
}

std::string relay_url(std::string_view typed) {
  const std::string_view address = trim_space(typed);
  if (address.starts_with("ws://") || address.starts_with("wss://")) return std::string(address);
  if (address.find(':') != std::string_view::npos) return fmt::format("ws://{}", address);
  return fmt::format("ws://{}:{}", address, kHostPort);
}

std::string hosted_room_line(const LobbyState& st) {
  if (!st.hosting) return fmt::format("Joined the game hosted at {}", st.joined_at);
  if (st.host_addresses.empty()) {
    return "No network address found on this PC: only games on this PC can join";
  }
  std::vector<std::string> shown;
  for (const std::string& a : st.host_addresses) {
    // The usual port is left out because relay_url adds it to an address typed without one; any
    // other port has to be shown.
    shown.push_back(st.host_port == kHostPort ? a : fmt::format("{}:{}", a, st.host_port));
  }
  return fmt::format("This PC: {}", fmt::join(shown, ", "));
}

LobbyResult lobby_screen(LobbyState& state, const Defs& defs, const frame::InputState& input,
                         UiBatch& ui, float width, float height) {
  // Comes before any drawing, so a room or error that has just arrived shows in this frame. When a
  // match starts, nothing more is drawn.
  if (std::optional<MultiplayerStart> start = read_link(state)) {
    return LobbyStart{std::move(*start)};
  }
  // Layout numbers are for a height of 1080: 2160 gives 2, while 540 would give 0.5 and is held at
  // 0.6.
  const float s = std::clamp(height / 1080.0f, 0.6f, 2.0f);
  frame::draw_backed_text(ui, 80 * s, 220 * s, 26 * s, palette::kAccent, "MULTIPLAYER", 1);
  if (!state.room) {
    if (std::optional<LobbyResult> left = connect_view(state, input, ui, s)) return std::move(*left);
    // monostate tells the caller to stay on this page.
    return std::monostate{};
  }
  room_view(state, defs, input, ui, s, width);
  return std::monostate{};
}

}  // namespace qv::lobby
