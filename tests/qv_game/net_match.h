// A networked match end to end, played the way the game plays it: a loopback relay, one network
// client per player and each player's own Session, which steps the relay's turns through the
// game's fixed-tick driver. The host's session runs the computer seats with the neural player; a
// player may leave half-way, as "Return to menu" does.
//
// Shared by the match test (a short run) and bench/net_match (long runs, and the host's traffic).
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qv_data/data.h"
#include "qv_game/session/net_start.h"
#include "qv_game/session/session.h"
#include "qv_net/match_start.h"
#include "qv_net/messages.h"
#include "qv_net/net_client.h"
#include "qv_net/turns.h"
#include "qv_relay/relay.h"

namespace qv::test {

struct NetMatchPlan {
  std::uint64_t ticks = 400;     // every player still in the match reaches this tick
  std::uint64_t leave_at = 200;  // the last player leaves at this tick; 0: nobody leaves
  std::uint8_t players = 3;      // people, each at a game client of their own; the first hosts
  std::uint8_t computers = 2;    // computer seats, played by the host's neural player
  std::uint8_t ai_level = 1;     // theirs; the lobby offers 0-2
  std::uint8_t systems = 4;
  std::int64_t seed = 20240611;
  std::chrono::milliseconds turn_period = net::kTurnPeriod;
  float frame_seconds = 0.1f;  // the frame time every update is handed
  // The relay's sender allowance counts wall time: a match run faster than the clock would
  // overdraw it, so such a run measures its traffic against the allowance afterwards instead.
  bool limit_senders = true;
  std::filesystem::path brain_file;
};

// One message a client sent: the game tick its session had reached and the message's size.
struct SentMessage {
  std::uint64_t tick = 0;
  std::size_t bytes = 0;
};

// What passed between one session and its network client.
struct LinkLog {
  std::map<std::uint32_t, std::uint64_t> checks;  // check number -> state hash sent
  std::set<std::uint8_t> commanders;              // players with commands in the turns received
  std::set<std::uint8_t> leavers;                 // players whose Leave arrived in a turn
  std::vector<std::size_t> unstamped;             // sizes sent since the session's last frame
  std::vector<SentMessage> sent;
};

// Hands everything through to the real link unchanged, noting it in the log on the way.
class TappedLink : public Link {
 public:
  TappedLink(std::unique_ptr<Link> inner, std::shared_ptr<LinkLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  void send(ClientMsg msg) override {
    if (const auto* check = std::get_if<client_msg::Checksum>(&msg)) {
      log_->checks[check->check] = check->hash;
    }
    if (const auto bytes = codec::encode_client_msg(msg)) log_->unstamped.push_back(bytes->size());
    inner_->send(std::move(msg));
  }
  std::vector<RelayMsg> poll() override {
    std::vector<RelayMsg> polled = inner_->poll();
    for (const RelayMsg& m : polled) {
      const auto* turn = std::get_if<relay_msg::Turn>(&m);
      if (!turn) continue;
      for (const Command& c : turn->commands) {
        (std::holds_alternative<cmd::Leave>(c.kind) ? log_->leavers : log_->commanders).insert(c.player);
      }
    }
    return polled;
  }
  LinkStatus status() const override { return inner_->status(); }

 private:
  std::unique_ptr<Link> inner_;
  std::shared_ptr<LinkLog> log_;
};

struct NetMatchResult {
  std::uint64_t ticks = 0;             // the tick every remaining player reached
  std::size_t checks_compared = 0;     // check numbers that two or more players sent
  std::size_t checks_differing = 0;
  std::size_t desyncs = 0;             // sessions that were told of a desync
  bool every_seat_commanded = false;   // every player still in got commands of every seat
  bool leave_seen = false;             // ... and the Leave of the one who left
  // What a remaining player's game lacks of the leaver's handover (a rule-based computer
  // controller for its seat, the seat's computer flag, the announcement in the feed), as
  // "P0: not announced; ..."; empty when every one shows all of it.
  std::string handover_faults;
  std::string failure;
  double seconds = 0;
  std::vector<SentMessage> host_sent;  // what the host's client sent, in order
  std::size_t host_units = 0;          // live units in the host's world at the end
};

// A player's orders: once a second some of its ships move somewhere of the tick's choosing in
// their system, and now and then it orders someone else's units, which the relay drops.
inline void scripted_orders(Session& s, std::uint64_t& next_order) {
  if (s.world.tick < next_order) return;
  next_order = s.world.tick + kTicksPerSecond;
  std::vector<EntityId> ships;
  std::uint16_t system = 0;
  for (const Entity& e : s.world.entities) {
    if (!e.alive || e.owner != s.local_player || s.world.def_of(e).is_platform()) continue;
    ships.push_back(e.id);
    system = e.system;
    if (ships.size() == 5) break;
  }
  if (ships.empty()) return;
  const auto r = static_cast<std::int64_t>((s.world.tick * 2654435761u) % 4000) - 2000;
  s.issue(cmd::Move{s.world.tick % 60 == 0, false, system, Fixed::from_int(r), Fixed::from_int(-r / 2)},
          ships);
  if (s.world.tick % 100 == 0) {
    s.queue_command(Command{ships, cmd::Stop{}, static_cast<std::uint8_t>(s.local_player + 1)});
  }
}

inline NetMatchResult play_net_match(const NetMatchPlan& plan) {
  using namespace std::chrono_literals;
  NetMatchResult result;
  const auto t0 = std::chrono::steady_clock::now();
  relay::Options options;
  options.port = 0;
  options.address = "127.0.0.1";
  options.turn_period = plan.turn_period;
  options.senders.enabled = plan.limit_senders;
  auto started = relay::Server::start(options);
  if (auto* failure = std::get_if<std::string>(&started)) {
    result.failure = *failure;
    return result;
  }
  const auto& server = std::get<std::unique_ptr<relay::Server>>(started);
  const std::string url = "ws://127.0.0.1:" + std::to_string(server->port()) + "/";
  static const auto defs = std::make_shared<const Defs>(data::build_defs());

  struct Peer {
    std::unique_ptr<Link> link;  // until the match starts; then the session's
    std::optional<Session> session;
    std::shared_ptr<LinkLog> log = std::make_shared<LinkLog>();
    std::int32_t host_id = -1;
    std::size_t seats_seen = 0;
    std::uint64_t next_order = 0;
    bool left = false;
    bool heard_handover = false;  // the feed showed the leaver's handover
  };
  std::vector<Peer> peers(plan.players);
  for (Peer& p : peers) p.link = net::NetClient::connect(url);
  const std::uint64_t turns = plan.ticks / net::kTicksPerTurn;
  const auto deadline = t0 + 20s + plan.turn_period * turns * 3;
  auto timed_out = [&] { return std::chrono::steady_clock::now() > deadline; };

  // The lobby: the host makes the room and its computer seats, the others join, the host starts.
  while (!timed_out() && std::any_of(peers.begin(), peers.end(), [](const Peer& p) {
           return p.link->status().state != LinkStatus::State::Connected;
         })) {
    std::this_thread::sleep_for(1ms);
  }
  for (std::size_t i = 0; i < peers.size(); ++i) {
    peers[i].link->send(client_msg::Hello{net::PROTOCOL_VERSION, "P" + std::to_string(i)});
  }
  peers[0].link->send(client_msg::CreateRoom{});
  bool joined = false, start_sent = false;
  while (!timed_out()) {
    for (Peer& p : peers) {
      if (p.session) continue;
      std::vector<RelayMsg> polled = p.link->poll();
      for (const RelayMsg& m : polled) {
        if (const auto* room = std::get_if<relay_msg::RoomState>(&m)) {
          p.host_id = room->host;
          p.seats_seen = room->players.size();
        }
      }
      if (auto match = net::take_game_start(polled)) {
        p.session = multiplayer_session(
            defs, match->start.players, match->start.settings,
            std::make_unique<TappedLink>(std::move(p.link), p.log), p.host_id, match->start.slot,
            std::move(match->turns), plan.brain_file);
        if (!p.session) {
          result.failure = "the game start could not be played";
          return result;
        }
      }
    }
    Peer& host = peers[0];
    if (!joined && host.seats_seen == 1) {
      for (std::size_t i = 1; i < peers.size(); ++i) peers[i].link->send(client_msg::JoinRoom{"HOMEZ"});
      for (std::uint8_t c = 0; c < plan.computers; ++c) {
        // Four teams, as the lobby's team button offers: the people on the first.
        host.link->send(client_msg::SetAiSeat{c, static_cast<std::uint8_t>((c * 3 + 1) % 7),
                                              static_cast<std::uint8_t>((c + 1) % 4), plan.ai_level});
      }
      host.link->send(client_msg::SetSettings{{plan.systems, plan.seed, 200}});
      joined = true;
    }
    if (!start_sent && host.link && host.seats_seen == std::size_t{plan.players} + plan.computers &&
        std::all_of(peers.begin() + 1, peers.end(), [](const Peer& p) { return p.seats_seen > 1; })) {
      host.link->send(client_msg::StartGame{});
      start_sent = true;
    }
    if (std::all_of(peers.begin(), peers.end(), [](const Peer& p) { return p.session.has_value(); })) break;
    std::this_thread::sleep_for(1ms);
  }

  // The match: every player's game runs its frames; the last player leaves half-way.
  Peer* leaver = plan.leave_at > 0 && peers.size() > 1 ? &peers.back() : nullptr;
  std::uint8_t leaver_slot = 0;
  // The feed keeps a message for seconds only, so every frame looks for it.
  const std::string handover_text =
      "P" + std::to_string(peers.size() - 1) + " left - the AI takes over";
  auto playing = [&] {
    return std::any_of(peers.begin(), peers.end(), [&](const Peer& p) {
      return p.session && &p != leaver && p.session->world.tick < plan.ticks;
    });
  };
  while (!timed_out() && std::all_of(peers.begin(), peers.end(), [](const Peer& p) { return p.session || p.left; }) &&
         playing()) {
    bool progress = false;
    for (Peer& p : peers) {
      if (!p.session) continue;
      Session& s = *p.session;
      const std::uint64_t before = s.world.tick;
      scripted_orders(s, p.next_order);
      s.update(plan.frame_seconds);
      s.drop_sound_requests();
      progress |= s.world.tick != before;
      p.heard_handover |= std::any_of(s.feed.begin(), s.feed.end(), [&](const FeedMessage& m) {
        return m.text == handover_text;
      });
      for (std::size_t bytes : p.log->unstamped) p.log->sent.push_back({s.world.tick, bytes});
      p.log->unstamped.clear();
      if (&p == leaver && s.world.tick >= plan.leave_at) {
        leaver_slot = s.local_player;
        s.net->link->send(client_msg::LeaveRoom{});
        p.session.reset();
        p.left = true;
      }
    }
    if (!progress) std::this_thread::sleep_for(1ms);
  }

  std::vector<const Peer*> stayed;
  for (const Peer& p : peers) {
    if (p.session) stayed.push_back(&p);
  }
  if (stayed.size() + (leaver ? 1 : 0) != peers.size()) {
    result.failure = "a player never got the game start";
    return result;
  }
  result.ticks = plan.ticks;
  std::set<std::uint8_t> seats;
  for (std::uint8_t slot = 0; slot < plan.players + plan.computers; ++slot) seats.insert(slot);
  result.every_seat_commanded = true;
  result.leave_seen = leaver != nullptr;
  for (const Peer* p : stayed) {
    result.ticks = std::min(result.ticks, p->session->world.tick);
    if (p->session->net->desync) ++result.desyncs;
    result.every_seat_commanded &= std::includes(p->log->commanders.begin(), p->log->commanders.end(),
                                                 seats.begin(), seats.end());
    if (leaver) result.leave_seen &= p->log->leavers.contains(leaver_slot);
  }
  for (std::size_t i = 0; i < peers.size() && leaver; ++i) {
    if (!peers[i].session) continue;
    const World& w = peers[i].session->world;
    std::string lacks;
    const auto drives_it = [&](const AiController& a) { return a.player == leaver_slot; };
    if (std::count_if(w.ai.begin(), w.ai.end(), drives_it) != 1) {
      lacks += ", no computer controller for its seat";
    }
    if (leaver_slot >= w.players.size() || !w.players[leaver_slot].computer) {
      lacks += ", its seat not marked computer";
    }
    if (!peers[i].heard_handover) lacks += ", not announced";
    if (!lacks.empty()) {
      result.handover_faults += "P" + std::to_string(i) + ":" + lacks.substr(1) + "; ";
    }
  }
  std::map<std::uint32_t, std::vector<std::uint64_t>> hashes;
  for (const Peer& p : peers) {
    for (const auto& [check, hash] : p.log->checks) hashes[check].push_back(hash);
  }
  for (const auto& [check, seen] : hashes) {
    if (seen.size() < 2) continue;
    ++result.checks_compared;
    if (std::any_of(seen.begin(), seen.end(), [&](std::uint64_t h) { return h != seen.front(); })) {
      ++result.checks_differing;
    }
  }
  result.host_sent = peers[0].log->sent;
  if (peers[0].session) {
    const auto& entities = peers[0].session->world.entities;
    result.host_units = static_cast<std::size_t>(
        std::count_if(entities.begin(), entities.end(), [](const Entity& e) { return e.alive; }));
  }
  if (result.ticks < plan.ticks) result.failure = "timed out at tick " + std::to_string(result.ticks);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return result;
}

}  // namespace qv::test
