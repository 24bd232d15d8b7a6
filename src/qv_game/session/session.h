// The running match: the World and everything presentation keeps about it.
//
// A Session owns one World for the length of a match together with its cameras, selection and
// control groups, pending orders, fog grids, effects, notices and sound requests, the optional
// relay link and neural computer player, and the recording or playback log. The screens, the HUD
// and the application read its fields directly and change the selection, the view, the pace and
// the queues through its functions; its operations live in:
//   session.cpp         construction: around a world, skirmish, home view, pose snapshots
//   session_driver.cpp  the fixed-tick driver (local ticks, relay turns, checks, outcome)
//   command_queue.cpp   orders and acknowledgement barks
//   fog.cpp             fog grids and remembered enemy platforms
//   session_events.cpp  the tick's world events turned into effects, notices and sound
//   visual_effects.cpp  explosion and warp-in spawners, effect ageing
//   combat_visuals.cpp  what shots, hits, destructions and powers look like
//   feed.cpp            feed, hints, transmissions, chat and announcer alerts
//   session_neural.cpp  the neural computer player behind SeatAi
//
// The simulation stays deterministic because the session changes the world only by handing
// command lists to World::tick_once; everything else here is presentation and may use floats.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qv_brain/bot.h"
#include "qv_brain/weights.h"
#include "qv_data/cinematic.h"
#include "qv_data/rpg.h"
#include "qv_game/session/camera.h"
#include "qv_game/session/feed.h"
#include "qv_game/session/fog.h"
#include "qv_game/session/neural.h"
#include "qv_net/link.h"
#include "qv_game/session/record.h"
#include "qv_game/session/visual_effects.h"
#include "qv_sim/command.h"
#include "qv_sim/mission.h"
#include "qv_sim/world.h"

namespace qv {

// A computer player that drives seats of the match from outside the world: the neural player.
// The rule-based players live inside the world; this one hands its orders to the session, which
// records them like the player's own. An interface so the driver can be tested without a trained
// brain.
class SeatAi {
 public:
  virtual ~SeatAi() = default;
  // Orders for its seats for the coming tick; may be empty.
  virtual std::vector<Command> decide(const World& world) = 0;
  // Ends the match for its seats; only the first call of a match acts.
  virtual void finish_game(const World& world) = 0;
  // Why what it learned is not in its file, in the player's words ("brain.bin could not be
  // written (No space left on device)"); empty when it is, or when it keeps nothing.
  virtual std::string not_saved() const { return {}; }
  // Tries once more to keep what it learned, when the save at the match's end failed (the match
  // is being left): not_saved() afterwards.
  virtual std::string save_again() { return not_saved(); }
  // True while a player of its seats is alive.
  virtual bool any_seat_alive(const World& world) const = 0;
};

// The neural computer player for these seats, reading its weights from `brain_file` and, when
// the file says so, keeping what it learns there; null without seats.
std::unique_ptr<SeatAi> make_neural_player(std::span<const BotSeat> seats, std::uint64_t seed,
                                           const neural::BrainFile& brain_file = {});

// The neural seats of a skirmish: the allies from player 1 on, then the opponents, each at its
// chosen level; seats beyond the eight players a world holds are left out.
std::vector<BotSeat> skirmish_neural_seats(std::span<const SeatChoice> allies,
                                           std::span<const SeatChoice> opponents);

// Where an entity stood before the last tick; the scene interpolates from here to its state now.
struct Pose {
  Fixed x, y;
  std::uint16_t angle = 0;
  std::uint16_t system = 0;
  friend bool operator==(const Pose&, const Pose&) = default;
};

// A multiplayer match's link to the relay and the ticks it has delivered.
struct NetPlay {
  // The memory the ticks waiting to be stepped may hold. A match steps up to fifteen turns a
  // frame and the relay sends ten a second of at most about 512 KiB on the wire (about 5 MiB
  // decoded, and a real turn is a few hundred bytes), so only a relay that sends more than a match
  // can use comes near this; the match then loses its link rather than the game its memory.
  static constexpr std::size_t kTurnMemory = std::size_t{64} << 20;

  std::deque<std::vector<Command>> turns;  // one command list per tick still to step
  std::size_t turns_held = 0;              // what `turns` holds, for kTurnMemory
  std::vector<ChatLine> chat;
  std::optional<std::string> link_error;  // the last failure the link reported
  std::unique_ptr<Link> link;
  float stall = 0.0f;  // seconds without a queued tick
  bool desync = false;

  // Queues a relay turn as its ticks: the turn's commands on the first, none on the others.
  void push_turn(std::vector<Command> commands);
  // The next tick's commands, out of the queue (which must not be empty).
  std::vector<Command> pop_tick();
};

// A replay being watched: its log and the first entry not yet passed.
struct Playback {
  std::vector<TickCommands> log;
  std::size_t cursor = 0;
};

// A unit acknowledgement for the application to play: faction voice key and bark kind
// ("select", "annoyed", "move", "attack", "ready").
struct BarkRequest {
  std::string voice;
  std::string kind;
  friend bool operator==(const BarkRequest&, const BarkRequest&) = default;
};

struct LastClick {
  EntityId id;
  std::uint32_t count = 0;  // consecutive quick clicks on it
  float time = 0.0f;        // session clock of the last one
};

// The ground point at which a commander power is being aimed.
struct PowerAim {
  std::uint8_t power = 0;
  Fixed x, y;
};

// A scripted mission exchange being played: the cue's script and the cutscene player's progress.
// The session creates it from a cue event; the cutscene player (campaign/cinema.h) advances it,
// draws it and drops it when the scene is over.
struct Cinematic {
  std::uint64_t mission = 0;
  std::uint16_t cue = 0;
  // From the cue's script.
  std::optional<std::uint8_t> group;  // the mission group the scene is about
  std::uint64_t finale_line = 0;      // once this many lines have started, the group's finale
  std::vector<cast::Line> lines;
  float camera_distance = 0.0f;
  bool beam = false;  // the finale shows a beam from the shooter's nearest ship
  std::uint8_t shooter = 0;
  // Progress.
  std::uint64_t next_line = 0;
  float elapsed = 0.0f;  // seconds since the scene started
  float line_start = 0.0f;
  float line_duration = 0.0f;
  // Where the camera looks: a system and a point in render units.
  std::uint16_t system = 0;
  float focus_x = 0.0f;
  float focus_z = 0.0f;
  bool started = false;
  bool finale_done = false;
};

// What the session asks of the campaign's cast and cue scripts. Left empty, no mission line is
// voiced and no cue starts a cutscene; the application fills them in from the content tables.
struct SpeechLookup {
  // True when the speaker has a voice of the cast.
  bool (*in_cast)(std::string_view speaker) = nullptr;
  // The scripted exchange of a cue; none for a cue without a script.
  std::optional<cast::CueScript> (*cue_script)(std::uint64_t mission, std::uint16_t cue) = nullptr;
};

// One simulation tick in seconds, for the clocks and animations that run in real time.
inline constexpr float kTickSeconds = 1.0f / kTicksPerSecond;

// Outcome values.
inline constexpr std::uint8_t kOutcomeDefeat = 0;
inline constexpr std::uint8_t kOutcomeVictory = 1;
inline constexpr std::uint8_t kOutcomeRunning = 2;

struct Session {
  // --- match ---------------------------------------------------------------------------------
  std::optional<std::uint64_t> mission;  // campaign mission index
  std::optional<PowerAim> power_aim;
  std::optional<Cinematic> cinematic;  // while present: no selection barks, no alerts
  SpeechLookup speech;
  World world;
  std::shared_ptr<const Defs> defs;
  std::vector<Pose> poses;      // by slot, taken before the last tick
  std::vector<Camera> cameras;  // by star system
  std::vector<EntityId> selection;
  std::array<std::vector<EntityId>, 10> groups;

  // --- presentation queues --------------------------------------------------------------------
  std::vector<Effect> effects;
  std::vector<Hint> hints;
  std::vector<FeedMessage> feed;
  std::unordered_map<EntityId, Fixed, EntityIdHash> hull_memory;
  std::vector<float> attack_cooldowns;  // per star system, seconds
  std::vector<Command> pending;
  std::vector<std::uint8_t> visible;  // by slot: the local player sees it now
  std::vector<FogGrid> fog;           // by star system
  std::unordered_map<EntityId, SeenPlatform, EntityIdHash> seen_platforms;
  std::string label;
  std::vector<TransmissionLine> transmissions;
  std::vector<SoundRequest> sounds;      // drained by the application every frame
  std::vector<std::string> voice_queue;  // clip names; drained by the application
  std::vector<BarkRequest> barks;        // drained by the application
  std::vector<EntityId> last_selection;
  std::vector<Announcement> announcements;  // drained by the application
  std::vector<AlertCooldown> alert_cooldowns;

  // --- owned companions ------------------------------------------------------------------------
  std::optional<NetPlay> net;
  std::unique_ptr<SeatAi> neural;
  std::optional<GameRecord> recording;  // never together with playback
  std::optional<Playback> playback;

  std::optional<rpg::MissionScore> mission_result;
  // What the player's files do not hold yet of this match or an earlier one (a win's Renown, the
  // unlock, the replay, the brain), each in the player's words with the system's reason; the
  // application sets it every frame of the end, and the end screen says it.
  std::vector<std::string> file_notes;
  // What waited and is stored now ("Your win of mission 4 is saved"), for a few seconds; set by
  // the application every frame, and said on the end screen in its box of what is saved.
  std::vector<std::string> files_saved;

  // --- clocks and totals -----------------------------------------------------------------------
  float accumulator = 0.0f;  // simulated seconds owed
  float speed = 1.0f;
  float alert_timer = 0.0f;
  float clock = 0.0f;  // real seconds since construction
  float shake = 0.0f;
  float talk_until = 0.0f;
  float value_destroyed = 0.0f;
  float value_lost = 0.0f;
  float end_time = 0.0f;
  std::uint16_t viewed_system = 0;
  bool paused = false;
  bool fog_enabled = true;
  bool outcome_announced = false;
  bool result_recorded = false;
  bool voice_stop = false;  // the cutscene cut its line short: the application stops the voice
  bool staged = false;      // a briefing film: runs on whatever the world's outcome
  std::uint8_t outcome = kOutcomeRunning;
  std::uint8_t local_player = 0;

  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  // --- construction (session.cpp) ---------------------------------------------------------------
  // Wraps a ready world: cameras, the start system in view, first poses and fog.
  static Session from_world(World world, std::uint8_t local_player, std::string label);
  // "You" (faction, team 0), then the allies and the opponents (team 1) as computer seats played
  // by the neural computer player; with autoplay the local seat is a rule-based computer too.
  // None when a faction index lies outside the faction table.
  static std::optional<Session> new_skirmish(
      std::shared_ptr<const Defs> defs, std::uint8_t faction, std::span<const SeatChoice> opponents,
      std::span<const SeatChoice> allies, std::uint16_t systems, std::uint64_t seed, bool autoplay,
      const neural::BrainFile& brain_file = {});
  // Views the local player's first Command Hub, if it has one.
  void focus_home();
  // Views the system and points its camera at the simulation point (x, y); a system without a
  // camera is viewed as it stands.
  void look_at(std::uint16_t system, Vec2 at);
  // Points the system's camera at the simulation point, whichever system is viewed; a system
  // without a camera is left alone.
  void aim_camera(std::uint16_t system, Vec2 at);
  // While the pause menu is open a local match stands still; a networked one runs on at the
  // relay's pace. Closing the menu always resumes, even a match paused with the Pause key.
  void pause_for_menu(bool menu_open);
  // Drops the sound, voice, bark and announcement requests, for a frame nothing will play them in.
  void drop_sound_requests();
  // One pose per entity slot, live or not, in slot order.
  void snapshot_poses();
  // Without fog every unit and every cell shows from the next fog refresh on (briefing films,
  // backdrops, pictures).
  void show_fog(bool shown);
  // A briefing film: the match runs on whatever the world's outcome says.
  void run_as_film();
  // The simulated seconds per real second; the keys keep it within their bounds.
  void set_speed(float factor);
  // The Pause key: stops a running match, resumes a stopped one.
  void toggle_pause();
  // Queues a sound for the application to play this frame.
  void play_sound(SoundRequest request);
  void add_effect(Effect effect);
  // Views the system with its camera where it was left.
  void view_system(std::uint16_t system);
  // Where the power of this slot would land; drawn until the aim stops.
  void aim_power(std::uint8_t slot, Vec2 at);
  void stop_aiming_power();
  // The cutscene cut its line short; the application stops the voice once for each cut.
  void cut_voice();
  bool take_voice_cut();
  // A bark started playing: the speaking unit's portrait talks for a moment.
  void start_talking();
  // The cutscene is over: selection barks and alerts come back.
  void end_cinematic();
  // Queues the command as it stands for the next tick: unlike issue, no bark and no replay check.
  void queue_command(Command command);
  // Empties the feed, the hints and the transmissions.
  void clear_notices();
  void clear_effects();
  // Every unit shows, whatever the fog grids say, until the next fog refresh.
  void show_every_unit();
  // Stops the match until something resumes it.
  void pause();
  // Ctrl+digit: control group n becomes a copy of the selection.
  void store_selection_as_group(std::size_t n);
  // --- what the application hands the match (session.cpp) ---------------------------------------
  // The campaign mission the match plays, if any.
  void set_mission(std::optional<std::uint64_t> index);
  void use_speech(SpeechLookup lookup);
  void set_neural_player(std::unique_ptr<SeatAi> player);
  // Every tick's orders are added to the record from now on.
  void start_recording(GameRecord record);
  // The record kept so far, none when nothing records; recording stops.
  std::optional<GameRecord> take_recording();
  // The match steps through the log's orders instead of anyone's, under this label.
  void watch_replay(std::vector<TickCommands> log, std::string replay_label);
  void keep_mission_result(const rpg::MissionScore& score);

  // --- the selection (session.cpp) --------------------------------------------------------------
  // Makes these units, in this order, the selection.
  void select(std::vector<EntityId> ids);
  void clear_selection();
  // Appends the units not selected yet, keeping their order.
  void add_to_selection(std::span<const EntityId> ids);
  // Drops the unit from the selection when it is in it, appends it otherwise.
  void toggle_selected(EntityId id);

  // --- the fixed-tick driver (session_driver.cpp) -----------------------------------------------
  // Advances the match by a frame of dt seconds; returns the interpolation factor in [0, 1].
  float update(float dt);

  // --- orders (command_queue.cpp) ------------------------------------------------------------
  // Queues an order of the local player for the next tick, with its acknowledgement bark.
  void issue(CommandKind kind, std::vector<EntityId> units);
  // After a click that selected exactly this one unit: quick repeats bark "select", then
  // "annoyed". `run` is the screen's record of the clicks so far, brought up to date here.
  void selection_bark(EntityId clicked, std::optional<LastClick>& run);
  // The faction voice of the first own ship (not platform) among the ids.
  std::optional<std::string> find_bark_voice(std::span<const EntityId> ids) const;
  // Barks "select" once when the selection differs from the previous frame's.
  void check_selection_change();

  // --- fog (fog.cpp) ---------------------------------------------------------------------------
  void refresh_fog();
  FogState fog_cell(std::uint16_t system, Fixed x, Fixed y) const;

  // --- events and effects (session_events.cpp, visual_effects.cpp) ------------------------------
  // Takes the tick's events out of the world and turns them into presentation.
  void process_events();
  // The bluish warp-in burst, tagged with the viewed system.
  void spawn_hit_effect(Fixed x, Fixed y);
  // An explosion of size factor s (render units), tagged with the viewed system.
  void spawn_blast(Fixed x, Fixed y, float s);
  // A sound at a place: attenuated by the viewed camera, silent in any other system.
  float positional_volume(std::uint16_t system, Fixed x, Fixed y, float base) const;

  // --- notices (feed.cpp) -----------------------------------------------------------------------
  void push_message(std::uint8_t kind, std::string text, std::optional<FeedPlace> place);
  void hint(std::string text);
  void add_transmission(std::string speaker, std::string text);
  // Announces the key in the local faction's voice unless its cooldown runs or a cutscene plays.
  void alert(std::string_view key, std::string_view name, std::optional<std::uint16_t> system,
             float cooldown);

 private:
  explicit Session(World world);
  void local_tick();
  float update_local(float dt);
  float update_multiplayer(float dt);
  void step_world(const std::vector<Command>& commands);
  void end_of_frame();
  void check_under_attack();
  void check_supply();
};

}  // namespace qv
