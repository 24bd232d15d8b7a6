// Short-lived visual effects of a match and the sound requests that go with them.
//
// Effects live only in presentation: the session appends them as plain records in render units,
// ages them by real frame time and the world scene draws those of the viewed system. Sound
// requests are queued for the application, which hands them to the sound system after the frame.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

namespace qv {

// Parameters by kind; the alternatives are in code order (index() is the kind's code). Colours
// are linear RGB and may exceed 1 for bloom; sizes, radii and speeds are render units.
namespace fx {
// A projectile travelling from `from` to `to` over the lifetime; style = projectile kind 1-4.
struct Shot {
  std::uint8_t style = 1;
  glm::vec3 from{}, to{};
  glm::vec3 colour{};
};
struct Beam {
  glm::vec3 from{}, to{};
  glm::vec3 colour{};
};
struct Fire {
  float size = 0.0f;
  glm::vec3 colour{};
};
struct Flash {
  float size = 0.0f;
  glm::vec3 colour{};
};
// A ground ping under an order.
struct Marker {
  glm::vec3 colour{};
};
struct Ring {
  float radius = 0.0f;
  glm::vec3 colour{};
};
struct Sparks {
  glm::vec3 colour{};
  std::uint32_t count = 0;
  float speed = 0.0f;
};
struct Debris {
  float size = 0.0f;
  std::uint32_t count = 0;
};
struct Smoke {
  float size = 0.0f;
};
// A circle whose pulse quickens towards the end of its lifetime.
struct Warning {
  float radius = 0.0f;
  glm::vec3 colour{};
};
}  // namespace fx

using EffectKind = std::variant<fx::Shot, fx::Beam, fx::Fire, fx::Flash, fx::Marker, fx::Ring,
                                fx::Sparks, fx::Debris, fx::Smoke, fx::Warning>;

struct Effect {
  EffectKind kind;
  glm::vec3 position{};  // anchor, render units
  // Seconds since it started. A negative start delays it: it waits in the list undrawn.
  float age = 0.0f;
  float lifetime = 0.0f;  // removed once age reaches it
  float seed = 0.0f;      // phase of the drawing's pseudo-random scatter
  std::uint16_t system = 0;
};

// One procedural sound effect for the application to play: an id of the effect bank and a volume
// (the sound system ignores volumes below 0.02 and clamps above 1).
struct SoundRequest {
  std::uint8_t effect = 0;
  float volume = 0.0f;
  friend bool operator==(const SoundRequest&, const SoundRequest&) = default;
};

// Effect ids of the bank that a match asks for.
namespace sound_id {
inline constexpr std::uint8_t kHit = 4;
inline constexpr std::uint8_t kSmallExplosion = 5;
inline constexpr std::uint8_t kLargeExplosion = 6;
inline constexpr std::uint8_t kChime = 8;
inline constexpr std::uint8_t kAlert = 9;
inline constexpr std::uint8_t kWarp = 10;
}  // namespace sound_id

namespace effects {

// Every effect ages by dt, in whatever system; those whose age reached their lifetime leave,
// the rest keep their order.
void age(std::vector<Effect>& effects, float dt);

}  // namespace effects
}  // namespace qv
