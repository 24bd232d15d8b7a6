// A recorded skirmish saved, loaded and fast-forwarded, then continued and watched as a replay:
// every road from a record back to the world must reach the same state as the match played.
#include "common/scratch_dir.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "qv_data/data.h"
#include "qv_game/session/record_load.h"
#include "qv_game/session/session.h"
#include "qv_sim/placement.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using qv::test::ScratchDir;

// The session a record starts from; the neural player it discards keeps its weights in the
// scratch folder, not in the working directory.
std::optional<Session> rebuild(const GameSetup& setup, std::shared_ptr<const Defs> defs,
                               const ScratchDir& dir, session::CampaignBuilder campaign = nullptr) {
  return session::session_from_record(setup, std::move(defs), campaign, dir.path() / "brain.bin");
}

std::vector<EntityId> own(const World& w, std::uint8_t player, UnitCategory category) {
  std::vector<EntityId> ids;
  for (const Entity& e : w.entities) {
    if (e.alive && e.owner == player && w.def_of(e).category == category) ids.push_back(e.id);
  }
  return ids;
}

// The skirmish: the local player 0 with two neural allies at Normal against one neural opponent
// at Easy, which lasts long enough for the timing run of a long saved game.
const SkirmishSetup kSetup{{{2, 0}}, {{5, 1}, {3, 1}}, 9, 3, 4};
constexpr std::uint8_t kEnemy = 3;  // the allies are players 1 and 2

// Orders of the local player 0 and of the opponent before the tick `tick`: harvesting,
// production, a fleet sent at the enemy hub now and then, and the opponent's surrender at
// `surrender`, which decides the match.
std::vector<Command> script(const World& w, std::uint64_t tick, std::uint64_t surrender) {
  std::vector<Command> out;
  for (const std::uint8_t p : {std::uint8_t{0}, kEnemy}) {
    if (tick % 500 == 1) {
      for (const EntityId h : own(w, p, UnitCategory::Harvester)) {
        if (const auto t = w.choose_harvest_body(h))
          out.push_back({{h}, cmd::Harvest{t->system, t->field, t->index}, p});
      }
    }
    if (tick % 80 == 10u + p) {
      const auto hubs = own(w, p, UnitCategory::Hub);
      const auto def = w.defs->def_for(w.players[p].faction, UnitCategory::Light);
      if (!hubs.empty() && def) out.push_back({hubs, cmd::Queue{*def}, p});
    }
  }
  if (tick % 700 == 350) {
    if (const auto hq = w.hq_position(kEnemy)) {
      out.push_back(
          {own(w, 0, UnitCategory::Light), cmd::Move{true, false, hq->system, hq->x, hq->y}, 0});
    }
  }
  if (tick == surrender) out.push_back({{}, cmd::Surrender{}, kEnemy});
  return out;
}

// One frame of exactly one tick, with the script's orders queued before it.
void play_tick(Session& s, std::uint64_t surrender) {
  for (Command& c : script(s.world, s.world.tick, surrender)) s.pending.push_back(std::move(c));
  s.update(0.05f);
}

std::uint64_t env_ticks(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(RecordReplay, SavedLoadedAndReplayedMatchesAgree) {
  // QV_REPLAY_TICKS=36000 turns this into the timing run of a long saved game.
  const std::uint64_t save_at = env_ticks("QV_REPLAY_TICKS", 1500);
  const std::uint64_t surrender = save_at + 300;
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  const SkirmishSetup& setup = kSetup;
  ScratchDir dir;

  // Started as the menu starts a skirmish: the neural player runs the computer seats, and its
  // orders are recorded with ours.
  auto played = Session::new_skirmish(defs, setup.faction, setup.opponents, setup.ally_seats,
                                      setup.systems, setup.seed, false, dir.path() / "brain.bin");
  ASSERT_TRUE(played);
  ASSERT_NE(played->neural, nullptr);
  played->recording = GameRecord{"Skirmish", {}, setup, 0};
  while (played->world.tick < save_at) {
    const std::uint64_t before = played->world.tick;
    play_tick(*played, surrender);
    ASSERT_EQ(played->world.tick, before + 1) << "the match ended before the save";
  }

  // Saved from the pause menu, then loaded.
  GameRecord saved = *played->recording;
  saved.ticks = played->world.tick;
  ASSERT_GT(saved.log.size(), 10u);
  ASSERT_TRUE(record::store_save(saved, 1, dir.path()));
  auto record = record::load_save(1, dir.path());
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, saved);

  auto loaded = rebuild(record->setup, defs, dir);
  ASSERT_TRUE(loaded);
  loaded->effects.push_back({});
  const auto start = std::chrono::steady_clock::now();
  session::replay_fast_forward(*loaded, record->log, record->ticks);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ replay   ] fast-forward of %llu ticks (%zu log entries): %.2f s\n",
              static_cast<unsigned long long>(record->ticks), record->log.size(), seconds);
  EXPECT_EQ(loaded->world.tick, played->world.tick);
  EXPECT_EQ(loaded->world.state_hash(), played->world.state_hash());
  EXPECT_FLOAT_EQ(loaded->value_destroyed, played->value_destroyed);
  EXPECT_FLOAT_EQ(loaded->value_lost, played->value_lost);
  EXPECT_TRUE(loaded->effects.empty());
  EXPECT_EQ(loaded->poses.size(), loaded->world.entities.size());
  if (save_at % 4 == 0) {  // the played match refreshed its fog at this very tick too
    EXPECT_EQ(loaded->visible, played->visible);
  }

  // The loaded game goes on recording onto the loaded log; both play on to the surrender, on the
  // script alone, since a new neural player would not pick up the old one's thoughts.
  loaded->recording = std::move(*record);
  played->neural.reset();
  for (Session* s : {&*played, &*loaded}) {
    while (s->outcome == kOutcomeRunning && s->world.tick < surrender + 2000)
      play_tick(*s, surrender);
  }
  ASSERT_EQ(played->outcome, kOutcomeVictory);
  EXPECT_EQ(loaded->outcome, kOutcomeVictory);
  EXPECT_EQ(loaded->world.state_hash(), played->world.state_hash());
  loaded->recording->ticks = played->recording->ticks = played->world.tick;
  EXPECT_EQ(loaded->recording, played->recording);

  // The finished match stored as a replay and watched to its end.
  ASSERT_TRUE(record::store_replay(*played->recording, dir.path()));
  auto replay = record::load_replay(0, dir.path());
  ASSERT_TRUE(replay);
  auto watched = rebuild(replay->setup, defs, dir);
  ASSERT_TRUE(watched);
  watched->playback = Playback{replay->log, 0};
  watched->fog_enabled = false;
  while (watched->outcome == kOutcomeRunning && watched->world.tick < replay->ticks) {
    watched->pending.push_back({{}, cmd::Surrender{}, 0});  // orders during playback are ignored
    watched->update(0.05f);
  }
  EXPECT_EQ(watched->world.tick, played->world.tick);
  EXPECT_EQ(watched->outcome, played->outcome);
  EXPECT_EQ(watched->world.state_hash(), played->world.state_hash());
}

// Build commands no placement ghost gives (a modified client's), recorded and watched again as a
// replay: the simulation refuses each when it applies it, so the match, its replay and the match
// in which they were never sent all end in the same state, with no site built and nothing paid.
TEST(RecordReplay, BuildsOffThePlacementRulesAreRefusedInReplaysToo) {
  ScratchDir dir;
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  const SkirmishSetup setup{{{1, 1}}, {}, 3, 2, 0};
  auto played = rebuild(setup, defs, dir);
  auto unsent = rebuild(setup, defs, dir);
  ASSERT_TRUE(played && unsent);
  const World& w = played->world;
  const EntityId builder = own(w, 0, UnitCategory::Builder).at(0);
  const Entity& hub = *w.entity(own(w, 0, UnitCategory::Hub).at(0));
  ASSERT_TRUE(hub.orbit);
  const std::uint16_t sys = hub.system;
  const Fixed radius = w.map.systems[sys].radius;
  auto def = [&](UnitCategory c) { return w.defs->def_for(w.players[0].faction, c).value(); };
  const std::uint16_t refinery = def(UnitCategory::Refinery);
  const std::uint8_t width = w.defs->slot_width(refinery);
  const Vec2 on_hub = w.orbit_slot_position(sys, hub.orbit->body, hub.orbit->slot, width);
  // Queued one behind the other, as Shift-placing queues them.
  const std::vector<cmd::Build> builds = {
      {false, 0, 0, true, def(UnitCategory::Sensor), sys, {}, {}},  // the star's centre
      {false, 0, 0, true, refinery, sys, radius / 2, {}},           // open space
      {false, 0, 0, true, def(UnitCategory::Depot), sys, {}, radius + Fixed::from_int(1)},
      {true, hub.orbit->body, hub.orbit->slot, true, refinery, sys, on_hub.x, on_hub.y},
  };
  for (const cmd::Build& b : builds) {
    ASSERT_FALSE(placement::allows(w, b)) << b.x.raw << " " << b.y.raw;
    played->pending.push_back({{builder}, b, 0});
  }
  played->recording = GameRecord{"Skirmish", {}, setup, 0};
  for (int t = 0; t < 1200; ++t) {
    played->update(0.05f);
    unsent->update(0.05f);
  }
  EXPECT_EQ(played->world.players[0].ore, unsent->world.players[0].ore);
  EXPECT_EQ(played->world.state_hash(), unsent->world.state_hash());

  GameRecord recorded = *played->recording;
  recorded.ticks = played->world.tick;
  ASSERT_EQ(recorded.log.size(), 1u);
  ASSERT_EQ(recorded.log[0].commands.size(), builds.size());
  ASSERT_TRUE(record::store_replay(recorded, dir.path()));
  const auto replay = record::load_replay(0, dir.path());
  ASSERT_TRUE(replay);
  auto watched = rebuild(replay->setup, defs, dir);
  ASSERT_TRUE(watched);
  session::replay_fast_forward(*watched, replay->log, replay->ticks);
  EXPECT_EQ(watched->world.tick, played->world.tick);
  EXPECT_EQ(watched->world.state_hash(), played->world.state_hash());
}

TEST(RecordReplay, FastForwardToTickZeroOnlySettlesTheView) {
  ScratchDir dir;
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  auto s = rebuild(SkirmishSetup{{{1, 1}}, {}, 3, 2, 0}, defs, dir);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->neural, nullptr);
  const std::uint64_t hash = s->world.state_hash();
  s->effects.push_back({});
  s->sounds.push_back({});
  s->voice_queue.push_back("line");
  s->visible.clear();
  session::replay_fast_forward(*s, {}, 0);
  EXPECT_EQ(s->world.tick, 0u);
  EXPECT_EQ(s->world.state_hash(), hash);
  EXPECT_TRUE(s->effects.empty());
  EXPECT_TRUE(s->sounds.empty());
  EXPECT_TRUE(s->voice_queue.empty());
  EXPECT_FALSE(s->visible.empty());  // the fog was refreshed
}

// A match left running without a single order for hours is saved and loads like any other: the
// record is the one such a game writes, and loading it runs the world to its tick.
TEST(RecordReplay, HoursWithoutOrdersSaveAndLoad) {
  ScratchDir dir;
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  const GameRecord quiet{"Skirmish", {}, SkirmishSetup{{{1, 1}}, {}, 3, 1, 0}, 200'000};
  ASSERT_TRUE(record::store_save(quiet, 0, dir.path()));
  const std::optional<GameRecord> loaded = record::load_save(0, dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, quiet);
  auto s = rebuild(loaded->setup, defs, dir);
  ASSERT_TRUE(s);
  session::replay_fast_forward(*s, loaded->log, loaded->ticks);
  EXPECT_EQ(s->world.tick, 200'000u);
}

// Setups the game cannot rebuild give no session instead of a broken one.
TEST(RecordReplay, UnbuildableSetupsGiveNoSession) {
  ScratchDir dir;
  const auto defs = std::make_shared<const Defs>(data::build_defs());
  EXPECT_FALSE(rebuild(SkirmishSetup{{{7, 1}}, {}, 3, 2, 0}, defs, dir));
  EXPECT_FALSE(rebuild(SkirmishSetup{{}, {}, 3, 2, 200}, defs, dir));
  EXPECT_FALSE(rebuild(CampaignSetup{0, ""}, defs, dir));

  static const Mission* only = nullptr;
  Mission m;
  m.title = "First Light";
  m.players = {MissionPlayer{}, MissionPlayer{}};
  m.players[0].personality = kHumanPersonality;
  m.players[1].team = 1;
  m.start_systems = {0, 0};
  m.system_count = 1;
  m.map_seed = 5;
  only = &m;
  const session::CampaignBuilder one_mission =
      [](std::span<const std::pair<std::uint8_t, std::uint8_t>>) {
        return std::vector<Mission>{*only};
      };
  EXPECT_FALSE(rebuild(CampaignSetup{1, ""}, defs, dir, one_mission));
  const auto s = rebuild(CampaignSetup{0, "level=2\n"}, defs, dir, one_mission);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->label, "First Light");
  EXPECT_EQ(s->mission, 0u);
  EXPECT_EQ(s->local_player, 0);
}

}  // namespace
}  // namespace qv
