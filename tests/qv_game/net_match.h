// A networked match end to end: a loopback relay, three network clients and the host's neural
// computer seats, each client running its own copy of the world from the relay's turns.
//
// Shared by the match test (a short run) and bench/net_match (the long one).
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qv_data/data.h"
#include "qv_game/session/neural.h"
#include "qv_net/lockstep.h"
#include "qv_net/net_client.h"
#include "qv_relay/relay.h"

namespace qv::test {

struct NetMatchResult {
  std::uint32_t turns = 0;            // turns the surviving clients both ran
  std::size_t checks_compared = 0;    // check numbers with a hash from two or more clients
  std::size_t checks_differing = 0;
  std::size_t desyncs = 0;            // Desync messages received
  bool leave_seen = false;            // the survivors got the killed client's Leave
  std::string failure;
  double seconds = 0;
};

struct NetMatchPeer {
  std::unique_ptr<net::NetClient> link;
  std::optional<World> world;
  std::uint8_t slot = 0;
  std::uint32_t turns_run = 0;
  std::map<std::uint32_t, std::uint64_t> hashes;  // check number -> state hash
  std::vector<std::pair<std::uint32_t, std::vector<Command>>> queue;
  std::unique_ptr<NeuralAi> neural;
  bool leave_seen = false;
  std::size_t desyncs = 0;
};

// Orders of a scripted player: every tenth turn, its first few units move somewhere of the turn's
// choosing in their system, and now and then a command for someone else's units (the relay drops
// it).
inline std::vector<Command> scripted_orders(const World& w, std::uint8_t slot, std::uint32_t turn) {
  std::vector<Command> out;
  if (turn % 10 != slot % 10) return out;
  Command move{{}, cmd::Move{}, slot};
  std::uint16_t system = 0;
  for (const Entity& e : w.entities) {
    if (!e.alive || e.owner != slot || w.defs->units[e.def].is_platform()) continue;
    move.units.push_back(e.id);
    system = e.system;
    if (move.units.size() == 5) break;
  }
  if (move.units.empty()) return out;
  const std::int64_t r = static_cast<std::int64_t>((turn * 2654435761u) % 4000) - 2000;
  move.kind = cmd::Move{turn % 20 == 0, false, system, Fixed::from_int(r), Fixed::from_int(-r / 2)};
  out.push_back(move);
  if (turn % 50 == slot) out.push_back(Command{move.units, cmd::Stop{}, static_cast<std::uint8_t>(slot + 1)});
  return out;
}

inline NetMatchResult play_net_match(std::uint32_t turns, std::chrono::milliseconds period,
                                     std::uint32_t kill_at, const std::filesystem::path& brain_file) {
  NetMatchResult result;
  const auto t0 = std::chrono::steady_clock::now();
  relay::Options options;
  options.port = 0;
  options.address = "127.0.0.1";
  options.turn_period = period;
  auto started = relay::Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) {
    result.failure = *failure;
    return result;
  }
  auto server = std::move(std::get<std::unique_ptr<relay::Server>>(started));
  const std::string url = "ws://127.0.0.1:" + std::to_string(server->port()) + "/";
  static const auto defs = std::make_shared<const Defs>(data::build_defs());

  std::vector<NetMatchPeer> peers(3);
  for (auto& p : peers) p.link = net::NetClient::connect(url);
  const auto deadline = t0 + std::chrono::seconds(20) + period * turns * 3;
  auto timed_out = [&] { return std::chrono::steady_clock::now() > deadline; };
  auto send = [&](int i, ClientMsg m) { peers[i].link->send(std::move(m)); };

  // The lobby: the host makes the room and its two neural seats, the others join, the host starts.
  while (!timed_out() && std::any_of(peers.begin(), peers.end(), [](const NetMatchPeer& p) {
           return p.link->status().state != LinkStatus::State::Connected;
         })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 3; ++i) send(i, client_msg::Hello{net::PROTOCOL_VERSION, "P" + std::to_string(i)});
  send(0, client_msg::CreateRoom{});
  std::size_t lobby_size = 0;
  bool joined = false, started_game = false;
  while (!timed_out()) {
    bool all_started = true;
    for (int i = 0; i < 3; ++i) {
      NetMatchPeer& p = peers[i];
      if (!p.link) continue;
      std::vector<RelayMsg> polled = p.link->poll();
      if (!p.world) {
        for (const RelayMsg& m : polled) {
          if (const auto* s = std::get_if<relay_msg::RoomState>(&m); s && i == 0) {
            lobby_size = s->players.size();
          }
        }
        if (auto match = net::take_game_start(polled)) {
          p.slot = match->start.slot;
          p.world = net::new_world(defs, match->start.players, match->start.settings);
          for (auto& t : match->turns) p.queue.emplace_back(t.turn, std::move(t.commands));
          if (i == 0) {
            std::vector<BotSeat> seats;
            for (const LobbyPlayer& lp : match->start.players) {
              if (lp.computer()) seats.push_back(BotSeat{lp.slot, lp.ai_level});
            }
            p.neural = neural::load_brains(seats, static_cast<std::uint64_t>(match->start.settings.seed), brain_file);
          }
        }
      }
      for (RelayMsg& m : polled) {
        if (auto* t = std::get_if<relay_msg::Turn>(&m)) p.queue.emplace_back(t->turn, std::move(t->commands));
        if (std::holds_alternative<relay_msg::Desync>(m)) ++p.desyncs;
      }
      if (!p.world) all_started = false;
    }
    if (lobby_size == 1 && !joined) {
      send(1, client_msg::JoinRoom{"homez"});
      send(2, client_msg::JoinRoom{"HOMEZ"});
      send(0, client_msg::SetAiSeat{0, 3, 1, 3});
      send(0, client_msg::SetAiSeat{1, 5, 0, 3});
      send(0, client_msg::SetSettings{{4, 20240611, 200}});
      joined = true;
    }
    if (lobby_size == 5 && !started_game) {
      send(0, client_msg::StartGame{});
      started_game = true;
    }
    if (all_started) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The match: every client runs what it has received and reports its hashes.
  while (!timed_out()) {
    bool progress = false;
    for (int i = 0; i < 3; ++i) {
      NetMatchPeer& p = peers[i];
      if (!p.link || !p.world) continue;
      for (RelayMsg& m : p.link->poll()) {
        if (auto* t = std::get_if<relay_msg::Turn>(&m)) p.queue.emplace_back(t->turn, std::move(t->commands));
        if (std::holds_alternative<relay_msg::Desync>(m)) ++p.desyncs;
      }
      for (auto& [number, commands] : p.queue) {
        if (number != p.turns_run) {
          result.failure = "turn " + std::to_string(number) + " out of order";
          return result;
        }
        for (const Command& c : commands) {
          if (std::holds_alternative<cmd::Leave>(c.kind) && c.player == peers[2].slot) {
            p.leave_seen = true;
          }
        }
        for (int tick = 0; tick < 2; ++tick) {
          p.world->tick_once(tick == 0 ? commands : std::vector<Command>{});
          if (p.world->tick % 20 == 0) {
            const auto check = static_cast<std::uint32_t>(p.world->tick / 20);
            const std::uint64_t hash = p.world->state_hash();
            p.hashes[check] = hash;
            p.link->send(client_msg::Checksum{check, hash});
          }
        }
        std::vector<Command> orders = scripted_orders(*p.world, p.slot, p.turns_run);
        if (p.neural) {
          std::vector<Command> more = p.neural->decide(*p.world);
          orders.insert(orders.end(), more.begin(), more.end());
        }
        if (!orders.empty()) p.link->send(client_msg::Commands{std::move(orders)});
        ++p.turns_run;
        progress = true;
      }
      p.queue.clear();
      if (i == 2 && p.turns_run >= kill_at) {
        p.link.reset();  // the third player's game goes away mid-match
      }
    }
    if (peers[0].turns_run >= turns && peers[1].turns_run >= turns) break;
    if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  result.turns = std::min(peers[0].turns_run, peers[1].turns_run);
  for (const auto& [check, hash] : peers[0].hashes) {
    std::size_t seen = 0, differ = 0;
    for (int i = 1; i < 3; ++i) {
      const auto it = peers[i].hashes.find(check);
      if (it == peers[i].hashes.end()) continue;
      ++seen;
      if (it->second != hash) ++differ;
    }
    if (seen > 0) ++result.checks_compared;
    if (differ > 0) ++result.checks_differing;
  }
  result.desyncs = peers[0].desyncs + peers[1].desyncs;
  result.leave_seen = peers[0].leave_seen && peers[1].leave_seen;
  if (result.turns < turns) result.failure = "timed out after " + std::to_string(result.turns) + " turns";
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return result;
}

}  // namespace qv::test
