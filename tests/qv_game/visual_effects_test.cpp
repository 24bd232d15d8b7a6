// Visual effects: ageing, the two spawners, and the recipes of destructions, shots, hits and
// orbital strikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <variant>
#include <vector>

#include "qv_game/session/session.h"
#include "qv_game/session/visual_effects.h"
#include "session_fixtures.h"

namespace qv {
namespace {

using test::metres;

// Two systems; the camera looks at the origin of system 0.
Session effect_session() {
  // System 1 exists so that tests can put effects outside the view, which starts on system 0.
  World w = test::small_world({.systems = 2});
  // Shake fades with distance from the camera's target, so with the target at the origin an
  // event's x is its distance.
  w.map.starts[0].pos = Vec2::zero();
  return test::session_on(std::move(w));
}

// Variant indices in list order, so a comparison with this pins both which effects were spawned
// and their sequence.
std::vector<std::size_t> kinds(const std::vector<Effect>& effects) {
  std::vector<std::size_t> out;
  for (const Effect& e : effects) out.push_back(e.kind.index());
  return out;
}

template <typename Kind>
std::size_t count_of(const std::vector<Effect>& effects) {
  return static_cast<std::size_t>(
      std::count_if(effects.begin(), effects.end(),
                    [](const Effect& e) { return std::holds_alternative<Kind>(e.kind); }));
}

// The reference points into the vector, so it must be used before anything is spawned, aged away
// or cleared. A missing kind throws, which fails the test instead of returning a dangling
// reference.
template <typename Kind>
const Kind& first_of(const std::vector<Effect>& effects) {
  for (const Effect& e : effects) {
    if (const auto* k = std::get_if<Kind>(&e.kind)) return *k;
  }
  throw std::runtime_error("no such effect");
}

// Positions of the alternatives in the variant Effect::kind. Reordering or inserting alternatives
// there means changing these numbers and kBeam too.
constexpr std::size_t kFire = 2, kFlash = 3, kRing = 5, kSparks = 6, kDebris = 7, kSmoke = 8;
constexpr std::size_t kBeam = 1;

// The smoke starts at a negative age, so its wait is not taken out of its lifetime: after 3.6 s
// its age is 3.45 and it is still there, after 3.7 s it is 3.55 and gone.
TEST(Effects, ABlastsSmokeWaitsThenLivesItsFullLifetime) {
  Session s = effect_session();
  s.spawn_blast(metres(0), metres(0), 1.0f);
  ASSERT_EQ(kinds(s.effects),
            (std::vector<std::size_t>{kFlash, kFire, kFlash, kDebris, kSmoke, kSparks, kRing}));
  const Effect& smoke = s.effects[4];
  EXPECT_EQ(smoke.age, -0.15f);
  EXPECT_LT(smoke.age + 0.14f, 0.0f);  // not drawn yet 0.14 s after the blast
  // Ageing a copy leaves the session's list, which smoke refers into, as it was.
  std::vector<Effect> fx = s.effects;
  effects::age(fx, 3.6f);
  EXPECT_EQ(count_of<fx::Smoke>(fx), 1u);
  effects::age(fx, 0.1f);
  EXPECT_EQ(count_of<fx::Smoke>(fx), 0u);
}

// Neither the pause nor looking at another system stops the ageing. After 20 steps of 0.1 s the
// flashes, fire, sparks and ring have expired, while debris and smoke remain.
TEST(Effects, EffectsOfOtherSystemsAgeToo) {
  Session s = effect_session();
  s.spawn_blast(metres(0), metres(0), 1.0f);
  s.viewed_system = 1;
  s.paused = true;
  for (int i = 0; i < 20; ++i) s.update(0.1f);
  EXPECT_EQ(kinds(s.effects), (std::vector<std::size_t>{kDebris, kSmoke}));
  EXPECT_EQ(s.effects[0].system, 0);
}

TEST(Effects, BlastSizeScalesEverythingAndItsShakeStopsAtTwo) {
  Session s = effect_session();
  s.spawn_blast(metres(0), metres(0), 0.0f);
  EXPECT_EQ(s.effects.size(), 7u);
  EXPECT_EQ(first_of<fx::Fire>(s.effects).size, 0.0f);
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{6, 0.8f}}));
  EXPECT_EQ(s.shake, 0.0f);

  s.spawn_blast(metres(0), metres(0), 2.0f);
  EXPECT_FLOAT_EQ(s.shake, 1.2f);
  s.spawn_blast(metres(0), metres(0), 2.0f);
  EXPECT_FLOAT_EQ(s.shake, 2.0f);
  // Adding 0.3 to 2.4 passes the limit, and cutting the sum to 2 would weaken the shake already
  // running.
  s.shake = 2.4f;  // a stronger shake from elsewhere is not lowered
  s.spawn_blast(metres(0), metres(0), 0.5f);
  EXPECT_FLOAT_EQ(s.shake, 2.4f);
}

TEST(Effects, TheWarpInBurstIsThreeEffectsAndARisingTone) {
  Session s = effect_session();
  // This spawner takes no system and uses the viewed one; viewing system 1 tells that apart from a
  // default of 0.
  s.viewed_system = 1;
  s.spawn_hit_effect(metres(500), metres(-300));
  ASSERT_EQ(kinds(s.effects), (std::vector<std::size_t>{kFlash, kRing, kSparks}));
  EXPECT_EQ(s.effects[0].position, (glm::vec3{5.0f, 0.6f, -3.0f}));
  EXPECT_TRUE(std::all_of(s.effects.begin(), s.effects.end(),
                          [](const Effect& e) { return e.system == 1; }));
  EXPECT_EQ(s.sounds, (std::vector<SoundRequest>{{10, 0.5f}}));
}

// --- recipes, through the event presentation --------------------------------------------------

void destroyed(Session& s, std::uint16_t def, std::int64_t radius_m, std::int64_t x_m,
               std::uint16_t system = 0) {
  // The event goes straight into the world's list and is presented at once, so no simulation tick
  // can add events of its own.
  s.world.events.push_back(
      event::Destroyed{1, system, def, metres(radius_m), metres(x_m), metres(0)});
  s.process_events();
}

TEST(CombatVisuals, ShockRingsAndDebrisByWhatWasDestroyed) {
  struct Case {
    std::uint16_t def;
    std::int64_t radius_m;
    bool ring;
    std::uint32_t debris;
  };
  // Debris is 7 + floor(4r) for a ship, with r the radius in render units: 1.3 gives 7 +
  // floor(5.2) = 12, and 1.2 gives 7 + floor(4.8) = 11. The 120 m row also pins the ring's limit
  // as strict, since exactly 1.2 does not ring.
  const Case cases[] = {
      {test::kRefinery, 100, true, 14},  // a platform always rings
      {test::kLight, 100, false, 11},    // r = 1.0: 7 + floor(4)
      {test::kLight, 130, true, 12},     // r = 1.3 > 1.2
      {test::kLight, 120, false, 11},
  };
  for (const Case& c : cases) {
    Session s = effect_session();
    destroyed(s, c.def, c.radius_m, 0);
    EXPECT_EQ(count_of<fx::Ring>(s.effects), c.ring ? 1u : 0u) << c.radius_m;
    EXPECT_EQ(first_of<fx::Debris>(s.effects).count, c.debris) << c.radius_m;
    EXPECT_EQ(count_of<fx::Fire>(s.effects), 5u);  // the fireball and four burning fragments
  }
}

TEST(CombatVisuals, DestructionShakeFadesWithDistanceFromTheTarget) {
  Session near = effect_session();
  destroyed(near, test::kLight, 100, 0);
  EXPECT_NEAR(near.shake, 0.9f, 1e-5f);

  Session far = effect_session();
  destroyed(far, test::kLight, 100, 14400);  // 144 render units = 1.2 x 120
  EXPECT_EQ(far.shake, 0.0f);

  // A destruction outside the viewed system spawns nothing at all, unlike an orbital strike, which
  // leaves its marks there.
  Session elsewhere = effect_session();
  destroyed(elsewhere, test::kLight, 100, 0, 1);
  EXPECT_TRUE(elsewhere.effects.empty());
  EXPECT_EQ(elsewhere.shake, 0.0f);
}

TEST(CombatVisuals, ShotSeedsCountTheEffectsBeforeThemModulo97) {
  Session s = effect_session();
  const event::WeaponFired bolt{0, 1, 0, 4, metres(0), metres(0), metres(1000), metres(0)};
  s.world.events.push_back(bolt);
  s.process_events();
  ASSERT_EQ(s.effects.size(), 2u);  // the bolt and its muzzle flash
  EXPECT_EQ(s.effects[0].seed, 0.0f);
  EXPECT_FLOAT_EQ(s.effects[0].lifetime, 0.2f);

  // Padding the list to 97 effects makes the next shot's seed 97 mod 97 = 0; without the modulo it
  // would be 97.
  s.effects.resize(97);
  s.world.events.push_back(bolt);
  s.process_events();
  EXPECT_EQ(s.effects[97].seed, 0.0f);

  // The beam comes alone, without a muzzle flash. Finding nothing else also shows that
  // process_events does not present the two earlier bolts again.
  s.effects.clear();
  s.world.events.push_back(
      event::WeaponFired{0, 0, 0, 0, metres(0), metres(0), metres(1000), metres(0)});
  s.process_events();
  ASSERT_EQ(kinds(s.effects), (std::vector<std::size_t>{kBeam}));
  EXPECT_FLOAT_EQ(s.effects[0].lifetime, 0.18f);
}

// Each hit gives a flash and then sparks, so indices 0 and 1 belong to the first event and 2 and 3
// to the second. The negative x checks that the seed still comes out positive.
TEST(CombatVisuals, HitSparksTakeTheirSeedFromThePosition) {
  Session s = effect_session();
  s.world.events.push_back(event::Hit{false, 0, metres(-10), metres(0)});
  s.world.events.push_back(event::Hit{true, 0, metres(0), metres(0)});
  s.process_events();
  ASSERT_EQ(kinds(s.effects), (std::vector<std::size_t>{kFlash, kSparks, kFlash, kSparks}));
  EXPECT_NEAR(s.effects[1].seed, 70.0f, 1e-3f);
  EXPECT_EQ(std::get<fx::Sparks>(s.effects[1].kind).count, 5u);
  EXPECT_EQ(std::get<fx::Sparks>(s.effects[3].kind).count, 9u);
  EXPECT_EQ(std::get<fx::Flash>(s.effects[2].kind).size, 0.9f);
}

TEST(CombatVisuals, AnOrbitalStrikeElsewhereLeavesItsMarksButNoBlastOrShake) {
  Session s = effect_session();
  // The fourth field is the system: 1 here, out of view, and 0 in the second half, in view.
  s.world.events.push_back(event::PowerEffect{1, 0, 1, 1, metres(800), metres(0), metres(0)});
  s.process_events();
  EXPECT_EQ(kinds(s.effects), (std::vector<std::size_t>{kFlash, kBeam, kBeam, kBeam, kRing}));
  EXPECT_TRUE(std::all_of(s.effects.begin(), s.effects.end(),
                          [](const Effect& e) { return e.system == 1; }));
  EXPECT_EQ(s.shake, 0.0f);

  Session here = effect_session();
  here.world.events.push_back(event::PowerEffect{1, 0, 1, 0, metres(800), metres(0), metres(0)});
  here.process_events();
  EXPECT_EQ(here.effects.size(), 5u + 7u + 6u);  // marks, the blast, six fires
  // The blast of size 0.96 adds 0.576 and the strike 1.6, together 2.176, which is under the
  // strike's limit of 2.5. The order matters: with the blast's share added last, its own limit
  // would hold the sum at 2.
  EXPECT_FLOAT_EQ(here.shake, std::min(0.6f * 0.96f + 1.6f, 2.5f));
}

}  // namespace
}  // namespace qv
