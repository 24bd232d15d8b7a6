// Shared helpers of the match-session tests: small hand-made worlds, and doubles of the relay link
// and of the neural computer player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qv_data/data.h"
#include "qv_net/link.h"
#include "qv_game/session/session.h"
#include "qv_sim/world.h"

namespace qv::test {

inline const std::shared_ptr<const Defs>& game_defs() {
  static const auto defs = std::make_shared<const Defs>(data::build_defs());
  return defs;
}

inline Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

// Definition ids of faction 0 (compact) by category.
inline constexpr std::uint16_t kBuilder = 0;
inline constexpr std::uint16_t kHarvester = 1;
inline constexpr std::uint16_t kScout = 3;
inline constexpr std::uint16_t kLight = 4;
inline constexpr std::uint16_t kHub = 10;
inline constexpr std::uint16_t kRefinery = 11;
inline constexpr std::uint16_t kShroud = 21;

struct WorldShape {
  std::size_t systems = 1;
  std::int64_t radius = 20000;  // metres
  // (faction, team) per player, in player order; player i starts at (i x 4000, 0) of system 0.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> players = {{0, 0}, {0, 1}};
};

// Systems named "S0", "S1", ... without bodies, and no entities.
inline World small_world(const WorldShape& shape = {}) {
  Map m;
  for (std::size_t i = 0; i < shape.systems; ++i) {
    System s;
    s.name = "S" + std::to_string(i);
    s.radius = metres(shape.radius);
    s.id = static_cast<std::uint16_t>(i);
    m.systems.push_back(s);
  }
  std::vector<PlayerSetup> setup;
  for (std::size_t i = 0; i < shape.players.size(); ++i) {
    setup.push_back(PlayerSetup{"P" + std::to_string(i), false, shape.players[i].first,
                                shape.players[i].second});
    m.starts.push_back(StartPosition{0, Vec2::from_int(static_cast<std::int64_t>(i) * 4000, 0)});
  }
  return World::from_map(game_defs(), std::move(m), setup, WorldRules{});
}

inline Session session_on(World w, std::uint8_t local = 0) {
  return Session::from_world(std::move(w), local, "Test");
}

// A relay link double: what the session sent, and what the test lets it receive.
class FakeLink : public Link {
 public:
  std::vector<ClientMsg> sent;
  std::vector<RelayMsg> inbox;
  LinkStatus state;

  void send(ClientMsg msg) override { sent.push_back(std::move(msg)); }
  std::vector<RelayMsg> poll() override { return std::exchange(inbox, {}); }
  LinkStatus status() const override { return state; }

  void turn(std::vector<Command> commands = {}) {
    inbox.push_back(relay_msg::Turn{next_turn++, std::move(commands)});
  }
  std::uint32_t next_turn = 0;
};

// Gives the session a relay link and returns the double, which the session owns.
inline FakeLink& go_online(Session& s) {
  auto link = std::make_unique<FakeLink>();
  FakeLink& ref = *link;
  s.net.emplace();
  s.net->link = std::move(link);
  return ref;
}

// A neural-player double that answers every decision with the orders it is given.
class ScriptedAi : public SeatAi {
 public:
  std::vector<Command> orders;
  std::vector<std::uint8_t> players;
  int decisions = 0;
  int finishes = 0;
  int decisions_at_finish = -1;  // decisions made before the first finish_game

  std::vector<Command> decide(const World&) override {
    ++decisions;
    return orders;
  }
  void finish_game(const World&) override {
    if (finishes++ == 0) decisions_at_finish = decisions;
  }
  bool any_seat_alive(const World& w) const override {
    for (std::uint8_t p : players) {
      if (p < w.players.size() && w.players[p].alive) return true;
    }
    return false;
  }
};

inline Command stop_order(EntityId unit, std::uint8_t player) {
  return Command{{unit}, cmd::Stop{}, player};
}

inline Command move_order(EntityId unit, std::uint8_t player, std::int64_t x, std::int64_t y) {
  return Command{{unit}, cmd::Move{false, false, 0, metres(x), metres(y)}, player};
}

}  // namespace qv::test
