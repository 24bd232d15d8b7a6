// The fixed-tick driver: frame time into simulation ticks, or relay turns into ticks.
//
// Local play steps the world from the frame clock at the game speed and records (or replays) the
// commands of every tick. Multiplayer steps only what the relay delivered: each relay turn is the
// ticks net::turn_ticks makes of it, the first with the turn's commands and the others with none,
// so every peer applies the same commands at the same tick; a backlog is caught up without waiting
// for the clock. This is the game's lockstep driver, and the tests and the bench that play
// networked matches go through it too. The network library's small driver of its own
// (net::LockstepSession) makes its ticks of a turn the same way (net::turn_ticks) but paces and
// catches up by whole turns: from 4 queued it runs all but the newest 2 at once, where this one
// runs a backlog of more than 6 ticks down to 4, at most 30 in a frame.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "qv_game/session/session.h"
#include "qv_net/lockstep.h"
#include "qv_net/messages.h"
#include "qv_net/turns.h"

namespace qv {
namespace {

constexpr int kMaxLocalTicks = 8;
constexpr std::int64_t kMaxNetTicks = 30;
// A backlog beyond this many ticks is run down to kCatchUpTarget without waiting for the clock.
constexpr std::int64_t kCatchUpAbove = 6;
constexpr std::int64_t kCatchUpTarget = 4;
constexpr std::uint64_t kFogEvery = 4;
constexpr float kCheckPeriod = 0.5f;
constexpr float kAttackNoticeCooldown = 15.0f;
constexpr float kAttackAlertCooldown = 12.0f;
constexpr float kSupplyAlertCooldown = 60.0f;
constexpr float kShakeDecay = 6.0f;

// Float sums of frame times land a hair short of whole ticks (0.1 s x 4.0 owes 7.9999 ticks);
// time owed within this much of a tick counts as the tick, so the step counts come out whole.
constexpr float kTickSlack = 1e-6f;

bool owes_tick(float accumulator) { return accumulator >= kTickSeconds - kTickSlack; }

// Pays one tick from the accumulator, never leaving it below zero.
void pay_tick(float& accumulator) { accumulator = std::max(accumulator - kTickSeconds, 0.0f); }

float alpha_of(float accumulator) { return std::clamp(accumulator / kTickSeconds, 0.0f, 1.0f); }

const char* attack_alert(std::uint8_t category) {
  if (category == UnitCategory::Harvester) return "harvester_attack";
  if (unit_category::is_platform(category)) return "base_attack";
  return "fleet_attack";
}

void prune(std::vector<EntityId>& ids, const World& world) {
  std::erase_if(ids, [&](EntityId id) { return world.entity(id) == nullptr; });
}

// The memory one tick's commands hold while they wait.
std::size_t held_bytes(const std::vector<Command>& tick) {
  std::size_t held = sizeof(tick);
  for (const Command& c : tick) held += codec::held_bytes(c);
  return held;
}

constexpr std::string_view kRelaySpeaker = "Relay";

// The link has failed, or the match gave it up, with `why`. A relay that ends a link says why
// twice, in an Error and in its close frame: the screen says it once, as the link's status.
void note_link_failure(NetPlay& n, std::string why) {
  std::erase_if(n.chat,
                [&](const ChatLine& c) { return c.speaker == kRelaySpeaker && c.text == why; });
  n.link_error = std::move(why);
}

// More turns than a match can use: the connection ends and what it brought is let go, so the
// game keeps its memory; the match stands where the last stepped tick left it.
void give_up_flooded_link(NetPlay& n) {
  n.link.reset();
  n.turns.clear();
  n.turns_held = 0;
  note_link_failure(n, std::string(net::kFloodedStatus));
}

}  // namespace

float Session::update(float dt) {
  clock += dt;
  check_selection_change();
  feed::age_notices(hints, alert_cooldowns, feed, transmissions, dt);
  alert_timer += dt;
  for (float& c : attack_cooldowns) c -= dt;
  if (alert_timer >= kCheckPeriod) {
    alert_timer = 0.0f;
    check_under_attack();
    check_supply();
  }
  effects::age(effects, dt);
  shake *= std::exp(-kShakeDecay * dt);
  return net ? update_multiplayer(dt) : update_local(dt);
}

float Session::update_local(float dt) {
  if (paused || (outcome != kOutcomeRunning && !staged)) return 1.0f;
  accumulator += dt * speed;
  int ran = 0;
  while (owes_tick(accumulator) && ran < kMaxLocalTicks) {
    pay_tick(accumulator);
    local_tick();
    ++ran;
  }
  // A frame that hit the limit drops what it still owes: the game slows down rather than
  // spiralling behind.
  if (ran == kMaxLocalTicks) accumulator = 0.0f;
  end_of_frame();
  return alpha_of(accumulator);
}

void Session::local_tick() {
  snapshot_poses();
  std::vector<Command> commands = std::move(pending);
  pending.clear();
  if (!playback) {
    if (neural) {
      std::vector<Command> more = neural->decide(world);
      std::move(more.begin(), more.end(), std::back_inserter(commands));
    }
    if (recording && !commands.empty())
      recording->log.push_back(TickCommands{world.tick, commands});
  } else {
    // The log holds every order of the match, the neural player's included.
    commands.clear();
    Playback& pb = *playback;
    while (pb.cursor < pb.log.size() && pb.log[pb.cursor].tick < world.tick) ++pb.cursor;
    if (pb.cursor < pb.log.size() && pb.log[pb.cursor].tick == world.tick) {
      commands = pb.log[pb.cursor].commands;
    }
  }
  step_world(commands);
}

void Session::step_world(const std::vector<Command>& commands) {
  world.tick_once(commands);
  // Right after the deciding tick, not at the end of the frame: a frame may run several more
  // ticks, and the learning must end with the match.
  if (neural && (world.outcome || !neural->any_seat_alive(world))) neural->finish_game(world);
  process_events();
  if (net && world.tick % net::kTicksPerCheck == 0 && net->link) {
    net->link->send(client_msg::Checksum{static_cast<std::uint32_t>(world.tick / net::kTicksPerCheck),
                                         world.state_hash()});
  }
  if (world.tick % kFogEvery == 0) refresh_fog();
}

float Session::update_multiplayer(float dt) {
  NetPlay& n = *net;
  if (!pending.empty() && n.link) {
    n.link->send(client_msg::Commands{std::move(pending)});
  }
  pending.clear();

  std::vector<RelayMsg> received;
  if (n.link) received = n.link->poll();
  for (RelayMsg& msg : received) {
    std::visit(
        [&](auto& m) {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, relay_msg::Error>) {
            if (m.text != n.link_error) {
              feed::push_chat(n.chat, std::string(kRelaySpeaker), std::move(m.text));
            }
          } else if constexpr (std::is_same_v<T, relay_msg::Turn>) {
            n.push_turn(std::move(m.commands));
          } else if constexpr (std::is_same_v<T, relay_msg::Desync>) {
            n.desync = true;
            feed::push_chat(n.chat, "System",
                            fmt::format("Desync detected at turn {}. Please report this.", m.turn));
          } else if constexpr (std::is_same_v<T, relay_msg::Chat>) {
            feed::push_chat(n.chat, std::move(m.name), std::move(m.text));
          }
        },
        msg);
    if (n.turns_held > NetPlay::kTurnMemory) {
      give_up_flooded_link(n);
      break;
    }
  }
  feed::age_chat(n.chat, dt);
  if (n.link) {
    LinkStatus status = n.link->status();
    if (status.failed()) note_link_failure(n, std::move(status.error));
  }

  if (n.turns.empty()) {
    // Starved: wait without running up a debt of time to spend later.
    n.stall += dt;
    accumulator = std::min(accumulator, kTickSeconds);
    return alpha_of(accumulator);
  }

  n.stall = 0.0f;
  accumulator += dt;
  const auto queued = static_cast<std::int64_t>(n.turns.size());
  const std::int64_t catch_up = std::min(queued - kCatchUpTarget, kMaxNetTicks);
  std::int64_t ran = 0;
  while (!n.turns.empty()) {
    const bool timed = owes_tick(accumulator) && ran < kMaxNetTicks;
    const bool behind = !owes_tick(accumulator) && queued > kCatchUpAbove && ran < catch_up;
    if (!timed && !behind) break;
    std::vector<Command> commands = n.pop_tick();
    if (owes_tick(accumulator)) pay_tick(accumulator);  // catch-up ticks cost no time
    snapshot_poses();
    step_world(commands);
    ++ran;
  }

  // Only the host's client has a neural player; its orders travel with the next frame's.
  if (neural) {
    std::vector<Command> more = neural->decide(world);
    std::move(more.begin(), more.end(), std::back_inserter(pending));
  }
  end_of_frame();
  return alpha_of(accumulator);
}

void NetPlay::push_turn(std::vector<Command> commands) {
  for (std::vector<Command>& tick : net::turn_ticks(std::move(commands))) {
    turns_held += held_bytes(tick);
    turns.push_back(std::move(tick));
  }
}

std::vector<Command> NetPlay::pop_tick() {
  std::vector<Command> tick = std::move(turns.front());
  turns.pop_front();
  turns_held -= std::min(turns_held, held_bytes(tick));
  return tick;
}

void Session::end_of_frame() {
  prune(selection, world);
  for (auto& group : groups) prune(group, world);

  if (outcome == kOutcomeRunning && !staged) {
    const Player* me = local_player < world.players.size() ? &world.players[local_player] : nullptr;
    if (world.outcome) {
      outcome = me && *world.outcome == me->team ? kOutcomeVictory : kOutcomeDefeat;
      end_time = clock;
    } else if (me && !me->alive) {
      outcome = kOutcomeDefeat;
      end_time = clock;
    }
  }
  if (outcome != kOutcomeRunning && !outcome_announced) {
    outcome_announced = true;
    alert_cooldowns.clear();  // the outcome is always announced
    alert(outcome == kOutcomeVictory ? "victory" : "defeat", "", std::nullopt, 0.0f);
  }
}

void Session::check_under_attack() {
  if (attack_cooldowns.size() < world.map.systems.size()) {
    attack_cooldowns.resize(world.map.systems.size(), 0.0f);
  }
  struct Notice {
    const UnitDef* def;
    const Entity* unit;
  };
  std::vector<Notice> notices;
  std::unordered_map<EntityId, Fixed, EntityIdHash> hulls;
  for (const Entity& e : world.entities) {
    if (!e.alive || e.owner != local_player) continue;
    const auto before = hull_memory.find(e.id);
    const bool hurt = before != hull_memory.end() && e.hull < before->second;
    const bool quiet = e.system < attack_cooldowns.size() && attack_cooldowns[e.system] <= 0.0f;
    const bool first = std::none_of(notices.begin(), notices.end(),
                                    [&](const Notice& n) { return n.unit->system == e.system; });
    if (hurt && quiet && first) notices.push_back(Notice{&world.def_of(e), &e});
    hulls.emplace(e.id, e.hull);
  }
  // Units that died, changed hands or are new drop out or start fresh.
  hull_memory = std::move(hulls);

  for (const Notice& n : notices) {
    const std::uint16_t sys = n.unit->system;
    attack_cooldowns[sys] = kAttackNoticeCooldown;
    const std::string& place = world.map.systems[sys].name;
    push_message(static_cast<std::uint8_t>(FeedKind::Attack),
                 fmt::format("{} under attack in {}", n.def->name, place),
                 FeedPlace{sys, n.unit->pos.x, n.unit->pos.y});
    sounds.push_back(SoundRequest{sound_id::kAlert, 0.7f});
    alert(attack_alert(n.def->category), n.def->name, sys, kAttackAlertCooldown);
  }
}

void Session::check_supply() {
  int short_of_supply = 0;
  for (const Entity& e : world.entities) {
    if (!e.alive || e.owner != local_player) continue;
    const UnitDef& d = world.def_of(e);
    if (d.is_platform() || d.supply_store <= Fixed::zero() || d.resupply_rate != Fixed::zero()) {
      continue;
    }
    if (e.supply * 4 < d.supply_store) ++short_of_supply;
  }
  if (short_of_supply > 2) alert("supplies_low", "", std::nullopt, kSupplyAlertCooldown);
}

}  // namespace qv
