// Effect ageing and the two spawners other screens call: the warp-in burst and the explosion.
#include "qv_game/session/visual_effects.h"

#include <algorithm>
#include <cmath>

#include "qv_game/session/combat_visuals.h"
#include "qv_game/session/session.h"

namespace qv {
namespace {

// Explosions shake the camera less than the strike and destruction recipes allow.
constexpr float kBlastShakeCap = 2.0f;

}  // namespace

namespace effects {

void age(std::vector<Effect>& effects, float dt) {
  for (Effect& e : effects) e.age += dt;
  std::erase_if(effects, [](const Effect& e) { return !(e.lifetime > e.age); });
}

}  // namespace effects

namespace visuals {

float frac(float v) { return v - std::trunc(v); }

void append_blast(std::vector<Effect>& fx, const Blast& b) {
  const float big = b.size;
  const float s = b.debris_size;
  fx.push_back({fx::Flash{0.35f * big, {1.6f, 1.45f, 1.2f}}, b.at, 0.0f, 0.12f, b.seed, b.system});
  fx.push_back({fx::Fire{big, {1.0f, 0.45f, 0.15f}}, b.at, -0.05f, 1.4f, b.seed, b.system});
  fx.push_back({fx::Flash{0.9f * big, {0.55f, 0.42f, 0.28f}}, b.at, 0.0f, 0.35f, b.seed, b.system});
  fx.push_back({fx::Debris{s, b.debris}, b.at, -0.1f, 2.6f, b.seed, b.system});
  fx.push_back({fx::Smoke{big}, b.at, -0.15f, 3.5f, b.seed, b.system});
  fx.push_back(
      {fx::Sparks{{1.0f, 0.7f, 0.35f}, 16, 2.0f + 6.0f * s}, b.at, 0.0f, 0.8f, b.seed, b.system});
  if (b.ring) {
    const glm::vec3 low{b.at.x, 0.2f, b.at.z};
    fx.push_back({fx::Ring{2.2f * big, {1.0f, 0.7f, 0.4f}}, low, 0.0f, 1.1f, 0.0f, b.system});
  }
}

}  // namespace visuals

void Session::spawn_hit_effect(Fixed x, Fixed y) {
  const std::uint16_t sys = viewed_system;
  effects.push_back({fx::Flash{4.0f, {0.5f, 0.7f, 1.4f}}, session::render_point(x, y, 0.6f), 0.0f,
                     0.5f, 0.0f, sys});
  effects.push_back({fx::Ring{7.0f, {0.45f, 0.6f, 1.0f}}, session::render_point(x, y, 0.3f), 0.0f,
                     0.9f, 0.0f, sys});
  effects.push_back({fx::Sparks{{0.6f, 0.8f, 1.0f}, 14, 3.0f}, session::render_point(x, y, 0.6f),
                     0.0f, 0.6f, 3.0f, sys});
  sounds.push_back(SoundRequest{sound_id::kWarp, 0.5f});
}

void Session::spawn_blast(Fixed x, Fixed y, float s) {
  const float big = 3.5f * s;
  const float seed = visuals::frac(clock * 37.0f) * 50.0f;
  visuals::append_blast(effects, visuals::Blast{session::render_point(x, y, 0.5f), big, s, 12, seed,
                                                true, viewed_system});
  sounds.push_back(SoundRequest{sound_id::kLargeExplosion, 0.8f});
  // Never lowers a stronger shake that another source has raised.
  shake = std::max(shake, std::min(shake + 0.6f * s, kBlastShakeCap));
}

}  // namespace qv
