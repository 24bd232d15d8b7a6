// Building a session: around a ready world, for a skirmish, and the home view.
#include "qv_game/session/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "qv_sim/map.h"

namespace qv {
namespace {

// Builds sessions and holds the small setters through which screens and the application change
// one. A skirmish is assembled as a seat list, a generated map and a world, which from_world then
// wraps with cameras, first poses and fog before the neural player is attached. Most of the other
// functions only write a field or queue that the tick driver or the application reads later, so
// their effect shows at the next tick or frame. Seat order is shared state in disguise: player
// numbers come from positions in the list.
constexpr std::uint8_t kPlayerTeam = 0;
constexpr std::uint8_t kOpponentTeam = 1;

// The same start rules a multiplayer match uses.
WorldRules skirmish_rules(std::uint64_t seed) {
  WorldRules rules;
  rules.command_cap = 200;
  rules.start_ore = Fixed::from_int(600);
  rules.start_gas = Fixed::from_int(400);
  rules.start_crew = Fixed::from_int(400);
  rules.seed = seed;
  return rules;
}

}  // namespace

Session::Session(World w) : world(std::move(w)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

Session Session::from_world(World world, std::uint8_t local_player, std::string label) {
  Session s{std::move(world)};
  s.defs = s.world.defs;
  // Must come before look_at, because aim_camera ignores a system that has no camera yet.
  s.cameras.assign(s.world.map.systems.size(), Camera{});
  s.local_player = local_player;
  s.label = std::move(label);
  // A local player without a start position keeps the default view: system 0 with its camera
  // unaimed.
  if (local_player < s.world.map.starts.size()) {
    const StartPosition& start = s.world.map.starts[local_player];
    s.look_at(start.system, start.pos);
  }
  // Gives the scene poses to interpolate from before the first tick has run.
  s.snapshot_poses();
  s.refresh_fog();
  return s;
}

std::optional<Session> Session::new_skirmish(std::shared_ptr<const Defs> defs, std::uint8_t faction,
                                             std::span<const SeatChoice> opponents,
                                             std::span<const SeatChoice> allies,
                                             std::uint16_t systems, std::uint64_t seed,
                                             bool autoplay,
                                             const neural::BrainFile& brain_file) {
  // A faction outside the table can only come from a damaged record; refuse it here rather
  // than let the world builder look up definitions that do not exist.
  const auto known = [&](const SeatChoice& seat) { return seat.first < defs->factions.size(); };
  // An index equal to the table size is refused too: with 3 factions, 0 to 2 pass. The names read
  // from the table below rely on this check.
  if (faction >= defs->factions.size() || !std::all_of(opponents.begin(), opponents.end(), known) ||
      !std::all_of(allies.begin(), allies.end(), known)) {
    return std::nullopt;
  }

  // Position in this list is the player number: local player 0, then allies, then opponents.
  // skirmish_neural_seats counts the same way, so both must change together. The levels are not
  // used here; they reach the match through those seats.
  std::vector<PlayerSetup> players;
  players.push_back(PlayerSetup{"You", autoplay, faction, kPlayerTeam});
  for (const auto& [f, level] : allies) {
    players.push_back(
        PlayerSetup{fmt::format("{} (ally)", defs->factions[f].name), true, f, kPlayerTeam});
  }
  for (const auto& [f, level] : opponents) {
    players.push_back(PlayerSetup{defs->factions[f].name, true, f, kOpponentTeam});
  }

  // The one seed feeds the map, the world rules and the neural player, so a rebuilt match needs
  // the same seed and the same seat counts.
  Map map = map::generate(seed, static_cast<std::uint32_t>(players.size()), systems);
  World world = World::from_map(defs, std::move(map), players, skirmish_rules(seed));
  world.spawn_start_bases();
  // Every computer seat but an autoplaying local one belongs to the neural player.
  world.ai.clear();
  if (autoplay) {
    AiController local;
    local.player = 0;
    world.ai.push_back(local);
  }

  Session s = from_world(std::move(world), 0, "Skirmish");
  // Allies go first here, the reverse of this function's own parameters. Both spans have the same
  // type, so the compiler would not notice a swap.
  s.neural = make_neural_player(skirmish_neural_seats(allies, opponents), seed, brain_file);
  return s;
}

std::vector<BotSeat> skirmish_neural_seats(std::span<const SeatChoice> allies,
                                           std::span<const SeatChoice> opponents) {
  std::vector<BotSeat> seats;
  std::size_t player = 1;  // 0 is the local player
  // With one ally and two opponents, the ally gets seat 1 and the opponents seats 2 and 3.
  for (const auto list : {allies, opponents}) {
    for (const auto& [faction, level] : list) {
      if (player < kMaxPlayers) seats.push_back(BotSeat{static_cast<std::uint8_t>(player), level});
      ++player;
    }
  }
  return seats;
}

void Session::focus_home() {
  // The first living hub in slot order wins; without one the view stays where it was.
  for (const Entity& e : world.entities) {
    if (!e.alive || e.owner != local_player) continue;
    if (world.def_of(e).category != UnitCategory::Hub) continue;
    look_at(e.system, e.pos);
    return;
  }
}

void Session::look_at(std::uint16_t system, Vec2 at) {
  viewed_system = system;
  aim_camera(system, at);
}

void Session::aim_camera(std::uint16_t system, Vec2 at) {
  if (system >= cameras.size()) return;
  cameras[system].target_x = session::to_render(at.x);
  // The simulation's y runs along the camera's z.
  cameras[system].target_z = session::to_render(at.y);
}

void Session::pause_for_menu(bool menu_open) { paused = !net && menu_open; }

void Session::drop_sound_requests() {
  sounds.clear();
  voice_queue.clear();
  barks.clear();
  announcements.clear();
}

void Session::view_system(std::uint16_t system) { viewed_system = system; }

void Session::play_sound(SoundRequest request) { sounds.push_back(request); }

void Session::add_effect(Effect effect) { effects.push_back(std::move(effect)); }

void Session::set_speed(float factor) { speed = factor; }

void Session::toggle_pause() { paused = !paused; }

void Session::show_fog(bool shown) { fog_enabled = shown; }

// Lets update_local keep ticking after an outcome and stops end_of_frame from deciding one.
void Session::run_as_film() { staged = true; }

void Session::aim_power(std::uint8_t slot, Vec2 at) { power_aim = PowerAim{slot, at.x, at.y}; }

void Session::stop_aiming_power() { power_aim.reset(); }

void Session::cut_voice() { voice_stop = true; }

// Reads and clears in one step, so several cuts before a call are reported as one.
bool Session::take_voice_cut() { return std::exchange(voice_stop, false); }

// Restarts the time rather than adding to it: barks at clock 10 and 11 end the talking at 12.3,
// not 12.6.
void Session::start_talking() { talk_until = clock + 1.3f; }

void Session::end_cinematic() { cinematic.reset(); }

// A local tick takes the whole queue, a networked frame sends it to the relay, and during playback
// it is discarded in favour of the log.
void Session::queue_command(Command command) { pending.push_back(std::move(command)); }

void Session::clear_notices() {
  feed.clear();
  hints.clear();
  transmissions.clear();
}

void Session::clear_effects() { effects.clear(); }

// Sized to the slots that exist now, so slots added later have no entry until the list is rebuilt.
void Session::show_every_unit() { visible.assign(world.entities.size(), 1); }

void Session::pause() { paused = true; }

// n must be below 10, the number of groups. Later selection changes leave the group alone, while
// end_of_frame prunes vanished units from both.
void Session::store_selection_as_group(std::size_t n) { groups[n] = selection; }

void Session::set_mission(std::optional<std::uint64_t> index) { mission = index; }

void Session::use_speech(SpeechLookup lookup) { speech = lookup; }

void Session::set_neural_player(std::unique_ptr<SeatAi> player) { neural = std::move(player); }

void Session::start_recording(GameRecord record) { recording = std::move(record); }

// Moving out of an optional would leave it engaged, and local_tick would go on logging into an
// emptied record; the exchange resets it.
std::optional<GameRecord> Session::take_recording() { return std::exchange(recording, std::nullopt); }

// The log must be in ascending tick order, since local_tick only ever moves the cursor forward.
void Session::watch_replay(std::vector<TickCommands> log, std::string replay_label) {
  playback = Playback{std::move(log), 0};
  label = std::move(replay_label);
}

void Session::keep_mission_result(const rpg::MissionScore& score) { mission_result = score; }

void Session::select(std::vector<EntityId> ids) { selection = std::move(ids); }

void Session::clear_selection() { selection.clear(); }

void Session::add_to_selection(std::span<const EntityId> ids) {
  for (const EntityId id : ids) {
    // Searches the growing selection, so repeats within ids are dropped as well: adding B, B, A to
    // a selection of A gives A, B.
    if (std::find(selection.begin(), selection.end(), id) == selection.end()) {
      selection.push_back(id);
    }
  }
}

void Session::toggle_selected(EntityId id) {
  const auto at = std::find(selection.begin(), selection.end(), id);
  if (at != selection.end()) {
    selection.erase(at);
  } else {
    selection.push_back(id);
  }
}

// Both drivers call this just before stepping the world; afterwards, old and current positions
// would coincide and motion would lose its interpolation.
void Session::snapshot_poses() {
  poses.clear();  // keeps the storage: this runs every tick
  poses.reserve(world.entities.size());
  // Dead entities are kept so that a pose's index stays equal to its entity's slot.
  for (const Entity& e : world.entities) {
    poses.push_back(Pose{e.pos.x, e.pos.y, e.facing, e.system});
  }
}

}  // namespace qv
