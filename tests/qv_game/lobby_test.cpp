// The multiplayer lobby page against a scripted link, and once end to end through a real relay.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "qv_base/safe_file.h"
#include "qv_data/data.h"
#include "qv_game/app/start_multiplayer.h"
#include "qv_game/frame/layout.h"
#include "qv_game/menu/lobby.h"
#include "qv_game/menu/lobby_settings.h"
#include "qv_game/menu/menu_state.h"
#include "qv_game/menu/this_computer.h"
#include "qv_game/session/net_start.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"
#include "qv_net/net_client.h"
#include "../common/network_threads.h"
#include "../common/relay_floods.h"
#include "../common/silent_relay.h"
#include "hud_fixtures.h"
#include "qv_relay/relay.h"
#include "qv_relay/rooms.h"
#include "qv_relay/tls_front.h"

namespace qv {
namespace {

// A link whose status and incoming messages the test sets, recording what the page sends.
struct ScriptedLink : Link {
  // The page owns the link and may destroy it at any time, so the script lives in a shared object
  // that the test holds too. That is how a test can still read the sent messages and the destroyed
  // flag after the link is gone.
  struct Script {
    LinkStatus status{LinkStatus::State::Connecting, {}};
    std::vector<RelayMsg> incoming;
    std::vector<ClientMsg> sent;
    bool destroyed = false;
  };
  explicit ScriptedLink(std::shared_ptr<Script> s) : script(std::move(s)) {}
  ~ScriptedLink() override { script->destroyed = true; }
  void send(ClientMsg msg) override { script->sent.push_back(std::move(msg)); }
  // Hands out the waiting messages and leaves the list empty, so a message is delivered once
  // however many frames follow.
  std::vector<RelayMsg> poll() override { return std::exchange(script->incoming, {}); }
  LinkStatus status() const override { return script->status; }
  std::shared_ptr<Script> script;
};

constexpr float kW = 1920.0f;
constexpr float kH = 1080.0f;  // scale 1: the page's coordinates are pixels

// Built on first use and then shared by the tests, which read it but do not change it.
const Defs& defs() {
  static const Defs d = data::build_defs();
  return d;
}

// A press that lasts one frame. The next frame called with a default input has no button down, so
// nothing needs releasing.
frame::InputState click(float x, float y) {
  frame::InputState in;
  in.mouse = {x, y};
  in.buttons_pressed[frame::kLeft] = true;
  return in;
}

// A lobby page with its outside world replaced: links, hosting and address lookup go to the
// callbacks below, which count or record their calls. Settings go to a folder of its own.
struct Fixture {
  std::filesystem::path dir;
  lobby::LobbyState st;
  std::shared_ptr<ScriptedLink::Script> script = std::make_shared<ScriptedLink::Script>();
  std::vector<std::string> urls;
  int hosted = 0;
  std::vector<std::string> addresses{"192.168.1.5"};  // this computer's, as the host reads them
  int address_reads = 0;

  Fixture() {
    // The process id separates test programs running side by side and the counter separates
    // fixtures within one, so no two share a settings file.
    static int made = 0;
    dir = std::filesystem::temp_directory_path() /
          ("qv_lobby_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
    std::filesystem::create_directories(dir);
    st.name = "Verel";
    st.server = "relay.example";
    st.settings_file = dir / "settings.cfg";
    // The callbacks keep a pointer to this fixture, so it must outlive the lobby state even when a
    // test moves that state elsewhere. The script is looked up at the time of the call: a test
    // that replaces it gives the next link the new one.
    st.connect = [this](std::string url) -> std::unique_ptr<Link> {
      urls.push_back(url);
      return std::make_unique<ScriptedLink>(script);
    };
    // No value means that hosting started without a problem; a string would be the reason it did
    // not.
    st.host = [this](std::uint16_t) -> std::optional<std::string> {
      ++hosted;
      return std::nullopt;
    };
    st.find_addresses = [this] {
      ++address_reads;
      return addresses;
    };
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  // Draws one frame at scale 1 into a batch that is thrown away, for tests that look at the state
  // or at the result. Tests that check what is drawn call lobby_screen themselves.
  lobby::LobbyResult frame(const frame::InputState& in = {}) {
    UiBatch ui;
    return lobby::lobby_screen(st, defs(), in, ui, kW, kH);
  }

  // In a room of these seats, this client being `me`.
  void in_room(std::vector<LobbyPlayer> seats, std::int32_t host, std::int32_t me) {
    // The click creates the link, and the next frame finds it connected with the welcome and the
    // room already waiting. The settings are 4 systems, map 17 and limit 200, the values that
    // later checks start from.
    frame(click(300, 570));  // Create game on server
    script->status = {LinkStatus::State::Connected, {}};
    script->incoming = {relay_msg::Welcome{me},
                        relay_msg::RoomState{"QX7PA", host, std::move(seats), GameSettings{4, 17, 200}}};
    frame();
    // Forgets the greeting and the request to create a room, so that a test finds only the
    // messages its own clicks caused.
    script->sent.clear();
  }
};

// Slot and client id are separate numbers: the slot is the place in the match, the client id says
// whose connection the seat belongs to.
LobbyPlayer person(std::uint8_t slot, std::int32_t client, bool ready = false) {
  LobbyPlayer p;
  p.slot = slot;
  p.name = "P" + std::to_string(client);
  p.client_id = client;
  p.ready = ready;
  return p;
}

// Sets no client id, since no connection stands behind a computer seat; its level is what
// describes it.
LobbyPlayer computer(std::uint8_t slot, std::uint8_t faction, std::uint8_t level) {
  LobbyPlayer p;
  p.slot = slot;
  p.name = "AI";
  p.faction = faction;
  p.team = 1;
  p.ai_level = level;
  return p;
}

TEST(Lobby, RelayUrlFromTheTypedAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"relay.example", "ws://relay.example:7777"},
      {"  10.0.0.5 ", "ws://10.0.0.5:7777"},
      {"10.0.0.5:9000", "ws://10.0.0.5:9000"},
      {"ws://host:1/path", "ws://host:1/path"},
      {"wss://secure.example", "wss://secure.example"},
  };
  // Surrounding spaces are trimmed, and a bare host gets the ws scheme and port 7777. A port that
  // was typed is kept. An address that already has a scheme is left alone, so the wss one does not
  // gain a port.
  for (const auto& [typed, url] : cases) EXPECT_EQ(lobby::relay_url(typed), url) << typed;
}

// Name and address that cannot be kept (a full disk) do not stop the connection, and the page
// says they are not kept for the next game; the next connection that keeps them clears it.
TEST(Lobby, SettingsThatCannotBeKeptAreSaidAndDoNotStopTheJoin) {
  Fixture f;
  // Makes just the next write of this file fail, as a full disk would; the second attempt below
  // writes normally.
  files::testing::fail_next_writes(f.st.settings_file, 1, ENOSPC);
  f.frame(click(100, 570));  // Join game
  EXPECT_EQ(f.urls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(f.st.settings_file));
  EXPECT_EQ(f.st.settings_problem,
            "Your name and address are not kept for the next game (No space left on device).");
  // The link has to go first, because Join does nothing while there is one.
  f.st.link.reset();
  f.frame(click(100, 570));
  EXPECT_EQ(f.st.settings_problem, "");
  EXPECT_EQ(lobby::read_lobby_settings(f.st.settings_file).server, "relay.example");
}

TEST(Lobby, JoinGreetsThenSendsTheRequestAndSavesTheSettings) {
  Fixture f;
  f.frame(click(100, 570));  // Join game with the empty code
  ASSERT_EQ(f.urls, std::vector<std::string>{"ws://relay.example:7777"});
  EXPECT_EQ(lobby::read_lobby_settings(f.st.settings_file).server, "relay.example");

  // While the link is still connecting, the page reports that and holds back its greeting and its
  // request.
  f.frame();
  EXPECT_EQ(f.st.status, "Connecting...");
  EXPECT_TRUE(f.script->sent.empty());

  f.script->status = {LinkStatus::State::Connected, {}};
  f.frame();
  f.frame();
  ASSERT_EQ(f.script->sent.size(), 2u);  // greeted once, whatever the frames
  // The greeting has to come before the request. An empty code is sent as it is, and the relay
  // decides what to do with it.
  EXPECT_EQ(f.script->sent[0], ClientMsg(client_msg::Hello{12, "Verel"}));
  EXPECT_EQ(f.script->sent[1], ClientMsg(client_msg::JoinRoom{""}));

  // A second Join while linked does nothing.
  f.frame(click(100, 570));
  EXPECT_EQ(f.urls.size(), 1u);
}

TEST(Lobby, FailedLinkIsDroppedAndANewOneGreetsAgain) {
  Fixture f;
  f.in_room({person(0, 3)}, 3, 3);
  // The failure arrives as a status and not as a message. The page keeps its text for the player,
  // destroys the link and forgets the room.
  f.script->status = {LinkStatus::State::Failed, "Connection lost: reset"};
  f.frame();
  EXPECT_EQ(f.st.status, "Connection lost: reset");
  EXPECT_TRUE(f.script->destroyed);
  EXPECT_FALSE(f.st.room);

  // A fresh script is needed, since the old one is marked destroyed and would report the failure
  // again. The callback hands it to the next link.
  f.script = std::make_shared<ScriptedLink::Script>();
  f.script->status = {LinkStatus::State::Connected, {}};
  f.frame(click(100, 360));  // HOST ON THIS PC
  EXPECT_EQ(f.hosted, 1);
  // The host is a client of its own relay, reached through the loopback address.
  EXPECT_EQ(f.urls.back(), "ws://127.0.0.1:7777");
  f.frame();
  // Greeting and request are sent again on the new link: what was already said belongs to a
  // connection and not to the page.
  ASSERT_EQ(f.script->sent.size(), 2u);
  EXPECT_EQ(f.script->sent[1], ClientMsg(client_msg::CreateRoom{}));
}

// A port held by a listening socket on every interface, as another program would hold it.
struct HeldPort {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  HeldPort() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is left at zero, so the system picks a free one, and getsockname then tells which.
    // If a step fails, port stays 0, which the test checks before relying on it.
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 1) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port = ntohs(addr.sin_port);
    }
  }
  ~HeldPort() { ::close(fd); }
};

// Looks for a vertex in the alarm colour within a band of heights. Where it stands across the page
// is not checked, so the band must be narrow enough to hold the status line alone.
bool red_text_between(const UiBatch& ui, float top, float bottom) {
  return std::any_of(ui.vertices.begin(), ui.vertices.end(), [&](const UiVertex& v) {
    return v.color == palette::kAlarm && v.pos[1] >= top && v.pos[1] <= bottom;
  });
}

TEST(Lobby, HostingWhereAnotherProgramHoldsThePortSaysSoAndConnectsNowhere) {
  Fixture f;
  f.st.host = nullptr;  // a real relay of this process
  const HeldPort other;
  ASSERT_NE(other.port, 0);
  f.st.host_port = other.port;
  UiBatch ui;
  // Draws into a batch of its own because the check below needs the picture of this very frame,
  // the one with the click.
  lobby::lobby_screen(f.st, defs(), click(100, 360), ui, kW, kH);  // HOST ON THIS PC
  // The relay's own reason: "Could not open port 7777: it is in use by another program".
  EXPECT_EQ(f.st.status.rfind(fmt::format("Could not open port {}: ", other.port), 0), 0u)
      << f.st.status;
  EXPECT_NE(f.st.status.find("in use by another program"), std::string::npos) << f.st.status;
  EXPECT_TRUE(red_text_between(ui, 622, 660)) << "the status line shows in the same frame";
  // The refused port must end the attempt: with a link to that address, the page would be talking
  // to the other program.
  EXPECT_TRUE(f.urls.empty());
  EXPECT_FALSE(f.st.link);

  // A port our own earlier click holds is no obstacle: the page connects to that relay again.
  std::uint16_t free_port = 0;
  {
    // The probe's socket closes at the end of this scope, which leaves the number of a port that
    // the relay can open below.
    const HeldPort probe;
    free_port = probe.port;
  }
  f.st.host_port = free_port;
  // The first pass opens the port. In the second the port is taken, but by the relay of the first
  // pass, and that must count as success.
  for (int attempt = 0; attempt < 2; ++attempt) {
    f.frame(click(100, 360));  // HOST ON THIS PC
    EXPECT_TRUE(f.st.link) << f.st.status;
    ASSERT_EQ(f.urls.size(), attempt + 1u);
    EXPECT_EQ(f.urls.back(), fmt::format("ws://127.0.0.1:{}", free_port));
    // Back drops the link, so the next click can connect again; the relay itself goes on holding
    // the port.
    f.frame(click(600, 580));  // Back
  }
}

// A relay that upgrades the connection and then says nothing: the page reports it within the
// link's silence limit, and Back from a second attempt leaves no thread or socket behind.
TEST(Lobby, ASilentRelayIsReportedAndBackLeavesNothingBehind) {
  using namespace std::chrono_literals;
  test::SilentRelay relay;
  Fixture f;
  f.st.server = "127.0.0.1:" + std::to_string(relay.port());
  f.st.connect = [](std::string url) -> std::unique_ptr<Link> {
    net::NetClient::Options options;
    // Shortened so that the test need not wait for the game's own limit. Pings go out three times
    // as often as the limit runs out, so a relay that answered them would not be taken for silent.
    options.silence_limit = 300ms;
    options.ping_every = 100ms;
    return net::NetClient::connect(std::move(url), options);
  };
  f.frame(click(100, 570));  // Join game
  // The page drops a failed link while drawing a frame, so the wait has to keep drawing for the
  // link to go away.
  EXPECT_TRUE(test::within(5s, [&] {
    f.frame();
    return !f.st.link;
  }));
  EXPECT_EQ(f.st.status, "Connection lost: the relay stopped answering");

  f.st.connect = nullptr;  // the game's own client, with the game's silence limit
  f.frame(click(100, 570));
  // Waits for the connection to be complete, so that Back has a running link to take down and not
  // a mere attempt.
  ASSERT_TRUE(test::within(5s, [&] {
    f.frame();
    return f.st.link && f.st.link->status().state == LinkStatus::State::Connected;
  }));
  const lobby::LobbyResult back = f.frame(click(600, 580));
  EXPECT_TRUE(std::holds_alternative<lobby::LobbyBack>(back));
  // Two connections were made, the one that ran into the limit and the one that Back closed; the
  // relay must see the end of both.
  EXPECT_TRUE(test::within(2s, [&] { return relay.hung_up() == 2; }));
  // Closing may finish a little after Back returns, hence the wait. A count above zero would mean
  // a network thread outlived its link.
  EXPECT_TRUE(test::within(2s, [] { return net::network_threads_running() == 0; }));
}

TEST(Lobby, RelayMessagesUpdateTheState) {
  Fixture f;
  f.in_room({person(0, 3)}, 3, 3);
  EXPECT_EQ(f.st.client_id, 3);
  ASSERT_TRUE(f.st.room);
  EXPECT_EQ(f.st.room->code, "QX7PA");

  // Ten lines go into a log that keeps eight, so the oldest two are dropped: 2 is now the first
  // and 9 the last.
  for (int i = 0; i < 10; ++i) f.script->incoming.push_back(relay_msg::Chat{"N", std::to_string(i)});
  f.script->incoming.push_back(relay_msg::Error{"That game has already started"});
  f.script->incoming.push_back(relay_msg::Turn{0, {}});  // not the lobby's
  f.frame();
  ASSERT_EQ(f.st.chat_log.size(), 8u);
  EXPECT_EQ(f.st.chat_log.front().second, "2");
  EXPECT_EQ(f.st.chat_log.back().second, "9");
  EXPECT_EQ(f.st.status, "That game has already started");

  // A new state of the room clears the status line, so an old error does not stay beside a room
  // that has moved on.
  f.script->incoming = {relay_msg::RoomState{"QX7PA", 3, {person(0, 3)}, {}}};
  f.frame();
  EXPECT_EQ(f.st.status, "");
}

TEST(Lobby, GameStartHandsOverTheLinkWithTheTurnsThatCameWithIt) {
  Fixture f;
  f.in_room({person(0, 3, true), computer(1, 4, 2)}, 3, 3);
  relay_msg::GameStart start{{person(0, 3, true), computer(1, 4, 2)}, GameSettings{2, 9, 150}, 0};
  // Everything arrives in a single poll: a chat line before the start and two turns behind it. The
  // turns have already left the link and would not come a second time, so they must travel with
  // the start.
  f.script->incoming = {relay_msg::Chat{"N", "go"}, start, relay_msg::Turn{0, {}},
                        relay_msg::Turn{1, {}}};
  UiBatch ui;
  lobby::LobbyResult result = lobby::lobby_screen(f.st, defs(), {}, ui, kW, kH);
  auto* started = std::get_if<lobby::LobbyStart>(&result);
  ASSERT_TRUE(started);
  // The frame that starts the match draws nothing, since the page has already given up its link
  // and its room.
  EXPECT_TRUE(ui.vertices.empty());
  const lobby::MultiplayerStart& m = started->start;
  EXPECT_EQ(m.players, start.players);
  EXPECT_EQ(m.settings, start.settings);
  EXPECT_EQ(m.host_id, 3);
  EXPECT_EQ(m.local_slot, 0);
  ASSERT_EQ(m.turns.size(), 2u);
  EXPECT_EQ(m.turns[1].turn, 1u);
  EXPECT_TRUE(m.link);
  // The link is moved into the start and not closed: the match goes on using the same connection.
  EXPECT_FALSE(f.script->destroyed);
  EXPECT_FALSE(f.st.link);
  EXPECT_FALSE(f.st.room);
  EXPECT_EQ(f.st.chat_log.size(), 1u);
}

// Whatever relay the page talks to, every text of it (the room code, names, chat lines, Error
// texts) reaches the screen and the match without control characters, bidirectional ones and
// line separators included. Through the game's own client: the texts are cleaned as it decodes
// them, so no reader of a link has to.
TEST(Lobby, ControlCharactersFromTheRelayAreDropped) {
  using namespace std::chrono_literals;
  // Only the control characters may go. The printable rest of the escape sequence stays, which is
  // why the cleaned name is expected to read [2JP5.
  LobbyPlayer odd = person(1, 5);
  odd.name = "\x1B[2JP\r5\x7F\u202E";
  const std::vector<LobbyPlayer> seats = {person(0, 3, true), odd};
  // The match starts once the page has shown the room, which the start takes away.
  std::atomic<bool> shown{false};
  test::SilentRelay relay(test::SilentRelay::Upgrade::Completed, [&](test::SilentRelay& r, int fd) {
    // The error has to follow the room state, because a room state clears the status line and
    // would wipe the text this test looks for.
    r.send(fd, test::relay_frame(relay_msg::Welcome{3}) +
                   test::relay_frame(relay_msg::RoomState{"QX\x1B[7\u2066PA", 3, seats, {}}) +
                   test::relay_frame(relay_msg::Error{"No game with code \x1B[1m\u202E" "elif\r\nCall 555"}) +
                   test::relay_frame(relay_msg::Chat{"P\n5", "hi\r\nP3: fake\xC2\x9B\u2028\u202B"}));
    // Holds the start back until the test has seen the room. The result is not used: if the wait
    // runs out, the start is sent anyway and the checks decide.
    test::within(5s, [&] { return shown.load(); });
    r.send(fd, test::relay_frame(relay_msg::GameStart{seats, GameSettings{}, 0}));
  });
  Fixture f;
  f.st.server = "127.0.0.1:" + std::to_string(relay.port());
  f.st.connect = nullptr;  // the game's own client
  f.frame(click(300, 570));  // Create game on server
  // The messages may be spread over several frames, so this waits until room, chat line and error
  // text are all there.
  ASSERT_TRUE(test::within(5s, [&] {
    f.frame();
    return f.st.room && !f.st.chat_log.empty() && f.st.status.starts_with("No game");
  }));
  EXPECT_EQ(f.st.room->code, "QX[7PA");
  EXPECT_EQ(f.st.room->seats[1].name, "[2JP5");
  EXPECT_EQ(f.st.status, "No game with code [1melifCall 555");
  ASSERT_EQ(f.st.chat_log.size(), 1u);
  // With the line break and the line separator removed, the text that posed as a second line from
  // P3 stays part of the one line by P5.
  EXPECT_EQ(f.st.chat_log[0], (std::pair<std::string, std::string>{"P5", "hiP3: fake"}));

  // Lets the relay send its start. The seats in it are decoded afresh, so their names are checked
  // a second time below.
  shown = true;
  lobby::LobbyResult result;
  ASSERT_TRUE(test::within(5s, [&] {
    result = f.frame();
    return std::holds_alternative<lobby::LobbyStart>(result);
  }));
  EXPECT_EQ(std::get<lobby::LobbyStart>(result).start.players[1].name, "[2JP5");
}

TEST(Lobby, SeatControlsAnswerOnlyToWhoMayUseThem) {
  struct Case {
    const char* what;
    std::int32_t me;
    float x, y;
    // No value means that the click must not send anything at all.
    std::optional<ClientMsg> sent;
  };
  // Seats: the host (client 3), a guest (client 5), a computer seat (index 0).
  const Case cases[] = {
      {"host's own faction", 3, 400, 330, client_msg::SetSeat{1, 0, false}},
      {"host's own team", 3, 600, 330, client_msg::SetSeat{0, 1, false}},
      {"host's own ready", 3, 700, 330, client_msg::SetSeat{0, 0, false}},
      {"host on the guest's faction", 3, 400, 372, std::nullopt},
      {"host on the computer's faction", 3, 400, 414, client_msg::SetAiSeat{0, 5, 1, 2}},
      {"host on the computer's level", 3, 700, 414, client_msg::SetAiSeat{0, 4, 1, 0}},
      {"host removes the computer", 3, 840, 414, client_msg::SetAiSeat{0, 255, 0, 2}},
      {"host adds a computer", 3, 100, 460, client_msg::SetAiSeat{1, 2, 1, 1}},
      {"host sets 5 systems", 3, 180 + 3 * 52 + 10, 715, client_msg::SetSettings{{5, 17, 200}}},
      {"host sets limit 300", 3, 642 + 2 * 66 + 10, 715, client_msg::SetSettings{{4, 17, 300}}},
      {"host advances the map", 3, 870, 715, client_msg::SetSettings{{4, 18, 200}}},
      {"guest on the computer's faction", 5, 400, 414, std::nullopt},
      {"guest sets systems", 5, 180 + 10, 715, std::nullopt},
      {"guest's own ready", 5, 700, 372, client_msg::SetSeat{0, 0, true}},
      {"guest has no remove", 5, 840, 414, std::nullopt},
      {"host cannot start while the guest is not ready", 3, 100, 780, std::nullopt},
  };
  // Seat rows are 42 pixels apart, at 330, 372 and 414. A click steps a value on: faction 4
  // becomes 5, level 2 wraps round to 0, and ready flips. Computer seats are addressed by their
  // place among the computers, so the one in slot 2 is index 0 and an added one is index 1.
  // Removing sends faction 255.
  for (const Case& c : cases) {
    // Each case gets a new page, so no click builds on the outcome of the one before.
    Fixture f;
    f.in_room({person(0, 3, true), person(1, 5), computer(2, 4, 2)}, 3, c.me);
    f.frame(click(c.x, c.y));
    if (c.sent) {
      // Exactly one message: a click must not reach a neighbouring control as well.
      ASSERT_EQ(f.script->sent.size(), 1u) << c.what;
      EXPECT_EQ(f.script->sent[0], *c.sent) << c.what;
    } else {
      EXPECT_TRUE(f.script->sent.empty()) << c.what;
    }
  }
}

TEST(Lobby, StartAndAddButtonsFollowTheRoom) {
  auto start_sends = [](std::vector<LobbyPlayer> seats) {
    Fixture f;
    f.in_room(std::move(seats), 3, 3);
    f.frame(click(100, 780));
    return !f.script->sent.empty() && f.script->sent[0] == ClientMsg(client_msg::StartGame{});
  };
  // The computer seat was never marked ready, yet the game can start, so readiness is asked of
  // people alone.
  EXPECT_TRUE(start_sends({person(0, 3, true), computer(1, 1, 0)}));
  EXPECT_FALSE(start_sends({person(0, 3, true)}));  // one seat: disabled

  // One person and seven computers fill the room. The remainder keeps the faction between 0 and 6,
  // so the seat with i = 7 gets faction 0.
  std::vector<LobbyPlayer> eight{person(0, 3, true)};
  for (std::uint8_t i = 1; i < 8; ++i) eight.push_back(computer(i, i % 7, 1));
  Fixture f;
  f.in_room(eight, 3, 3);
  // With eight rows the add button would come at y = 322 + 336 + 10 = 668. A full room has none,
  // so nothing may be sent.
  f.frame(click(100, 322 + 8 * 42 + 10));  // where "+ Add AI" would be
  EXPECT_TRUE(f.script->sent.empty());
}

TEST(Lobby, ChatAndLeave) {
  Fixture f;
  f.in_room({person(0, 3)}, 3, 3);
  f.st.code = "AB";
  f.frame(click(1200, 660));  // focus the chat field
  frame::InputState typing;
  // White space with Enter sends nothing but stays in the field. The next text is therefore
  // appended to it, and the message goes out with its two leading spaces.
  typing.text = "  ";
  typing.keys_pressed = {frame::code(frame::Key::Enter)};
  f.frame(typing);
  EXPECT_TRUE(f.script->sent.empty());  // white space only
  typing.text = "gl hf";
  f.frame(typing);
  ASSERT_EQ(f.script->sent.size(), 1u);
  EXPECT_EQ(f.script->sent[0], ClientMsg(client_msg::Chat{"  gl hf"}));
  EXPECT_EQ(f.st.chat_input, "");

  f.frame(click(430, 780));  // Leave
  // The script can still be read although the link is destroyed. Leaving has to be sent before the
  // link goes, or the relay would not be told.
  EXPECT_EQ(f.script->sent.back(), ClientMsg(client_msg::LeaveRoom{}));
  EXPECT_TRUE(f.script->destroyed);
  EXPECT_FALSE(f.st.room);
  // Leaving drops the room and the link but keeps what the player typed, so joining again needs no
  // retyping.
  EXPECT_EQ(f.st.name, "Verel");
  EXPECT_EQ(f.st.server, "relay.example");
  EXPECT_EQ(f.st.code, "AB");
  // Without a room the page is back at its connect form, where a Back click leaves the lobby
  // altogether.
  EXPECT_TRUE(std::holds_alternative<lobby::LobbyBack>(f.frame(click(600, 570))));
}

// A room hosted on a PC: the host keeps the line that tells friends to join with its IP address,
// with the addresses to give beside it (read once, as hosting starts); a player who joined it
// sees where it joined instead of being told it hosts.
TEST(Lobby, TheHostSeesItsAddressesAndAJoinerWhereItJoined) {
  constexpr std::string_view kHostLine = "Hosted on this PC - friends join with your IP address";
  struct Case {
    const char* what;
    bool host;
    std::vector<std::string> addresses;
    std::uint16_t port;
    std::string line;
  };
  const Case cases[] = {
      {"a host", true, {"192.168.1.5", "10.0.0.7"}, 7777, "This PC: 192.168.1.5, 10.0.0.7"},
      {"a host on another port", true, {"192.168.1.5"}, 7800, "This PC: 192.168.1.5:7800"},
      {"a host without a network", true, {}, 7777,
       "No network address found on this PC: only games on this PC can join"},
      {"a joiner", false, {"192.168.1.5"}, 7777, "Joined the game hosted at 192.168.1.20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.addresses = c.addresses;
    f.st.host_port = c.port;
    // The spaces are there on purpose: the joiner's line must show the trimmed address.
    f.st.server = "  192.168.1.20 ";
    f.frame(c.host ? click(100, 360) : click(100, 570));  // HOST ON THIS PC, or Join game
    f.script->status = {LinkStatus::State::Connected, {}};
    // The code a relay serving on a PC gives its room.
    f.script->incoming = {relay_msg::Welcome{c.host ? 3 : 5},
                          relay_msg::RoomState{std::string(relay::kFixedCode), 3,
                                               {person(0, 3), person(1, 5)}, {}}};
    f.frame();
    UiBatch ui;
    lobby::lobby_screen(f.st, defs(), {}, ui, kW, kH);
    EXPECT_EQ(lobby::hosted_room_line(f.st), c.line);
    EXPECT_EQ(test::text_drawn(ui, 80, 270, 20, palette::kText, kHostLine), c.host);
    if (c.host) {
      UiBatch said;
      // Draws the sentence into a spare batch just to learn its width; the addresses are expected
      // 16 pixels to the right of its end.
      const float w = ui::draw_text(said, 80, 270, 20, palette::kText, kHostLine);
      EXPECT_TRUE(test::text_drawn(ui, 80 + w + 16, 272, 18, palette::kAccent, c.line))
          << "beside the line";
    } else {
      EXPECT_TRUE(test::text_drawn(ui, 80, 270, 20, palette::kText, c.line));
    }
    // Three frames were drawn by now, and the host's addresses were still read a single time. A
    // joiner never reads them.
    EXPECT_EQ(f.address_reads, c.host ? 1 : 0) << "read as hosting starts, not while drawing";
  }
}

TEST(ThisComputer, OffersTheAddressesOfInterfacesThatAreUpButNotLoopbackOnce) {
  struct Entry {
    const char* name;
    unsigned flags;
    const char* v4;  // null: an IPv6 address
  };
  // One entry for each reason to leave an address out: loopback, an IPv6 address, an interface
  // that is not up, and an address that an earlier entry already gave. What remains is eth0 and
  // docker0, in the order of the list.
  const Entry entries[] = {
      {"lo", IFF_UP | IFF_LOOPBACK, "127.0.0.1"}, {"eth0", IFF_UP, "192.168.1.5"},
      {"eth0", IFF_UP, nullptr},                  {"wlan0", 0, "10.0.0.7"},
      {"docker0", IFF_UP, "172.17.0.1"},          {"eth0:1", IFF_UP, "192.168.1.5"},
  };
  // The vectors get their final size at once, because the list below holds raw pointers into them
  // and growing would move the elements.
  std::vector<sockaddr_in> v4(std::size(entries));
  std::vector<sockaddr_in6> v6(std::size(entries));
  std::vector<ifaddrs> list(std::size(entries));
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    // ifa_name is a plain char pointer, hence the cast.
    list[i].ifa_name = const_cast<char*>(entries[i].name);
    list[i].ifa_flags = entries[i].flags;
    if (entries[i].v4 != nullptr) {
      v4[i].sin_family = AF_INET;
      ::inet_pton(AF_INET, entries[i].v4, &v4[i].sin_addr);
      list[i].ifa_addr = reinterpret_cast<sockaddr*>(&v4[i]);
    } else {
      v6[i].sin6_family = AF_INET6;
      ::inet_pton(AF_INET6, "fe80::1", &v6[i].sin6_addr);
      list[i].ifa_addr = reinterpret_cast<sockaddr*>(&v6[i]);
    }
    // Chains the entries as the system's own list is chained; the last one ends it with a null
    // pointer.
    list[i].ifa_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
  }
  EXPECT_EQ(lobby::offered_addresses(list.data()),
            (std::vector<std::string>{"192.168.1.5", "172.17.0.1"}));
  // What the real machine returns cannot be known here, not even whether there is an address, so
  // only the absence of loopback is checked.
  for (const std::string& a : lobby::this_computer_addresses()) {
    EXPECT_FALSE(a.starts_with("127.")) << a;
  }
}

TEST(Lobby, OnlyTheHostsClientRunsTheComputerSeats) {
  const auto d = std::make_shared<const Defs>(data::build_defs());
  const std::vector<LobbyPlayer> seats{person(0, 3, true), person(1, 5, true), computer(2, 4, 1),
                                       computer(3, 2, 0)};
  Fixture f;
  const auto brain = f.dir / "brain.bin";
  std::vector<relay_msg::Turn> early{relay_msg::Turn{0, {}}};
  // Both sessions are built from the same seats and settings. They differ in the local slot (0 and
  // 1) and in the turn that only the host has received early; client 3 is the host and sits in
  // slot 0.
  std::optional<Session> host =
      multiplayer_session(d, seats, GameSettings{2, 5, 200}, nullptr, 3, 0, early, brain);
  std::optional<Session> guest =
      multiplayer_session(d, seats, GameSettings{2, 5, 200}, nullptr, 3, 1, {}, brain);
  ASSERT_TRUE(host && guest);
  EXPECT_TRUE(host->neural);
  EXPECT_FALSE(guest->neural);
  EXPECT_EQ(host->net->turns.size(), 2u);  // one turn, two ticks
  // The computer players run on one side only, but both worlds must start out identical, since
  // each client simulates the match for itself from the shared turns.
  EXPECT_EQ(host->world.state_hash(), guest->world.state_hash());
  // A local slot that is not among the seats gives no session.
  EXPECT_FALSE(multiplayer_session(d, seats, {}, nullptr, 3, 7, {}, brain));  // no such slot
}

TEST(Lobby, Picture) {
  // Smaller than the size the other tests use, so the page also has to scale its layout.
  constexpr std::uint32_t kPw = 1280, kPh = 720;
  Fixture f;
  f.in_room({person(0, 3, true), person(1, 5), computer(2, 4, 2)}, 3, 3);
  f.st.chat_log = {{"P5", "gl hf"}, {"P3", "Ready when you are!"}};
  f.st.status = "That game has already started";
  UiBatch room;
  lobby::lobby_screen(f.st, defs(), {}, room, kPw, kPh);
  // Without room and link the same state shows the connect form, which makes the second picture.
  f.st.room.reset();
  f.st.link.reset();
  f.st.status = "Could not connect: refused";
  UiBatch connect;
  lobby::lobby_screen(f.st, defs(), {}, connect, kPw, kPh);
  for (auto [ui, name] : {std::pair{&room, "lobby_room"}, std::pair{&connect, "lobby_connect"}}) {
    const auto img = ui::rasterize_batch(ui->vertices, ui->text.atlas, kPw, kPh);
    // The pictures are written only when the variable names a folder; the check on the pixels runs
    // either way.
    if (const char* dir = std::getenv("QV_PICTURE_DIR")) {
      const auto png = png::encode_png(img, kPw, kPh);
      std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The heading's orange at its place.
    bool heading = false;
    for (int x = 50; x < 200 && !heading; ++x) {
      for (int y = 145; y < 170; ++y) {
        // Four bytes per pixel, row after row, so red is at this index and blue two bytes further
        // on. Strong red with little blue is what passes for the heading's orange.
        const std::size_t at = (static_cast<std::size_t>(y) * kPw + x) * 4;
        if (img[at] > 150 && img[at + 2] < 80) heading = true;
      }
    }
    EXPECT_TRUE(heading) << name;
  }
}

TEST(Lobby, MenuPageLeadsBackOrIntoTheNetworkedMatch) {
  Fixture f;
  menu::MenuState m;
  m.screen = menu::MenuScreen::Lobby;
  // The moved state still calls back into f, which therefore has to outlive m; being declared
  // first, it is destroyed last. Its script goes on steering the link from there.
  m.lobby = std::move(f.st);
  UiBatch ui;
  menu::menu_frame(m, defs(), click(300, 570), ui, kW, kH, 0.0f);  // Create game on server
  f.script->status = {LinkStatus::State::Connected, {}};
  menu::menu_frame(m, defs(), {}, ui, kW, kH, 0.0f);
  // Welcome, room and start arrive together, so a single frame must take the page from no room at
  // all to a running match.
  f.script->incoming = {relay_msg::Welcome{3},
                        relay_msg::RoomState{"HOMEZ", 3, {person(0, 3, true), computer(1, 5, 0)}, {}},
                        relay_msg::GameStart{{person(0, 3, true), computer(1, 5, 0)}, {2, 8, 200}, 0}};
  menu::MenuAction act = menu::menu_frame(m, defs(), {}, ui, kW, kH, 0.0f);
  auto* started = std::get_if<menu::action::StartMultiplayer>(&act);
  ASSERT_TRUE(started);

  app::AppState a;
  a.defs = std::make_shared<const Defs>(data::build_defs());
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(f.dir);  // the host's brain file is written where the game runs
  app::start_multiplayer(a, std::move(started->start));
  auto* play = std::get_if<app::PlayScreen>(&a.screen);
  ASSERT_TRUE(play);
  EXPECT_EQ(play->session->label, "Multiplayer");
  EXPECT_TRUE(play->session->net);
  EXPECT_TRUE(play->session->neural);
  // Takes the play screen down while the working folder is still the fixture's own. The folder is
  // switched back after that and before the fixture deletes it.
  a.screen = menu::MenuState::create();
  std::filesystem::current_path(home);

  // A fresh state has neither link nor room, so the click meets the connect form, and its Back
  // leads to the main menu.
  m.lobby = lobby::LobbyState{};
  menu::menu_frame(m, defs(), click(600, 570), ui, kW, kH, 0.0f);  // Back
  EXPECT_EQ(m.screen, menu::MenuScreen::Main);
}

// A wss:// server that fails the TLS checks: the connect page says why.
TEST(Lobby, SecureServerFailuresShowInTheStatusLine) {
  const test::TestAuthority authority;
  const auto identity = authority.issue("DNS:localhost");
  const test::LoopbackFront tls({&identity, 0, ""});
  const test::LoopbackFront plain({nullptr, 0, "ws://127.0.0.1:1/"});  // no TLS at all
  const std::string tls_port = std::to_string(tls.port());
  // Each case gets one step further or fails differently: an issuer that is not trusted, a trusted
  // one with the wrong host, and a server that answers without TLS.
  const struct {
    std::string address;
    bool trust_test_authority;
    std::string status;
  } cases[] = {
      {"wss://localhost:" + tls_port, false,
       "Could not connect: the server's certificate is not trusted"},
      {"wss://127.0.0.1:" + tls_port, true,
       "Could not connect: the server's certificate is for another host"},
      {"wss://localhost:" + std::to_string(plain.port()), true,
       "Could not connect: the TLS handshake failed (wrong version number)"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.st.server = c.address;
    f.st.connect = nullptr;  // the game's own client, which trusts only the system's roots
    if (c.trust_test_authority) {
      f.st.connect = [&](std::string url) -> std::unique_ptr<Link> {
        return net::NetClient::connect(std::move(url), {authority.pem});
      };
    }
    f.frame(click(100, 570));  // Join game
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The page drops the link once it has failed, and the reason is then in the status line. The
    // deadline only keeps a hanging handshake from blocking the test.
    while (f.st.link && std::chrono::steady_clock::now() < give_up) {
      f.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(f.st.status, c.status) << c.address;
  }
}

// Two pages on one relay: create, join by code, add a computer seat, ready, start.
TEST(Lobby, TwoClientsMeetAndStartThroughARealRelay) {
  relay::Options options;
  // Port 0 lets the system choose a free one, so the test cannot collide with a relay that is
  // already running; the real number is asked from the server.
  options.port = 0;
  options.address = "127.0.0.1";
  auto started = relay::Server::start(options);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<relay::Server>>(started));
  const auto& server = std::get<std::unique_ptr<relay::Server>>(started);
  const std::string address = "127.0.0.1:" + std::to_string(server->port());

  Fixture a, b;
  for (Fixture* f : {&a, &b}) {
    f->st.connect = nullptr;  // the real network client
    f->st.server = address;
  }
  b.st.name = "Kesh";
  // Draws both pages in turn until the condition holds, for at most 400 rounds of 5 ms, about two
  // seconds. Both must keep drawing, because a page reads its messages only while drawing a frame.
  auto run_until = [&](auto done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      a.frame();
      b.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };

  a.frame(click(300, 570));  // Create game on server
  ASSERT_TRUE(run_until([&] { return a.st.room.has_value(); })) << a.st.status;
  b.st.code = a.st.room->code;
  b.frame(click(100, 570));  // Join game
  // Both pages must show the two seats before anyone clicks a seat's row or the button below it.
  ASSERT_TRUE(run_until([&] {
    return b.st.room && b.st.room->seats.size() == 2 && a.st.room && a.st.room->seats.size() == 2;
  })) << b.st.status;

  b.frame(click(700, 372));  // the guest is ready
  a.frame(click(700, 330));  // and so is the host
  // The button moves down with each seat: with two rows it is at y = 322 + 84 + 10 = 416.
  a.frame(click(100, 322 + 2 * 42 + 10));  // + Add AI
  // The host's Start button does nothing until the people are ready, so the click below has to
  // wait until the host's own page shows it.
  ASSERT_TRUE(run_until([&] {
    return a.st.room && a.st.room->seats.size() == 3 &&
           std::all_of(a.st.room->seats.begin(), a.st.room->seats.end(),
                       [](const LobbyPlayer& p) { return p.computer() || p.ready; });
  }));

  std::optional<lobby::MultiplayerStart> sa, sb;
  a.frame(click(100, 780));  // START GAME
  for (int i = 0; i < 400 && !(sa && sb); ++i) {
    for (auto [f, out] : {std::pair{&a, &sa}, std::pair{&b, &sb}}) {
      // A page that has started is not drawn again, since its link and room have already been
      // handed over.
      if (*out) continue;
      lobby::LobbyResult r = f->frame();
      if (auto* s = std::get_if<lobby::LobbyStart>(&r)) *out = std::move(s->start);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sa && sb);
  // The relay must give both clients the same seats, and tell them apart by their local slot.
  EXPECT_EQ(sa->players, sb->players);
  EXPECT_EQ(sa->local_slot, 0);
  EXPECT_EQ(sb->local_slot, 1);
  EXPECT_EQ(sa->host_id, sb->host_id);

  const auto d = std::make_shared<const Defs>(data::build_defs());
  const auto brain = a.dir / "brain.bin";
  // The links move into the sessions along with the turns received so far, as the game itself does
  // when it starts a match.
  std::optional<Session> host = multiplayer_session(d, sa->players, sa->settings, std::move(sa->link),
                                                    sa->host_id, sa->local_slot, sa->turns, brain);
  std::optional<Session> guest = multiplayer_session(d, sb->players, sb->settings, std::move(sb->link),
                                                     sb->host_id, sb->local_slot, sb->turns, brain);
  ASSERT_TRUE(host && guest);
  EXPECT_TRUE(host->neural);
  EXPECT_FALSE(guest->neural);
}

}  // namespace
}  // namespace qv
