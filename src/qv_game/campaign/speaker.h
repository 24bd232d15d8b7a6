// Speaker identities: a face and a name for every voice, drawn from a faction key and a seed.
//
// Everything here is a pure function of its inputs, so the same seed always gives the same
// person; the face painter (face.h) derives its animation phases from the same seeded draw.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::portrait {

using Rgb = std::array<float, 3>;

// The appearance of one speaker. For the brood, skin is the carapace and hair the horns and
// mandibles; for the lattice, skin is the colour of the body's light.
struct Portrait {
  Rgb skin{};
  Rgb hair{};
  Rgb eyes{};
  Rgb clothing{};
  Rgb trim{};
  float age = 0.0f;  // 0..1: above 0.65 the hair greys, above 0.55 the forehead lines
  Rgb accent{};
  Rgb backdrop{};
  std::uint32_t seed = 0;
  std::uint8_t hair_style = 0;  // 0..8
  std::uint8_t beard = 0;       // 0..4
  std::uint8_t accessory = 0;   // 0..7
  std::uint8_t headwear = 0;    // 0..8
  std::uint8_t species = 0;     // 0 human, 1 brood, 2 lattice
  bool female = false;

  bool operator==(const Portrait&) const = default;
};

struct SpeakerPortrait {
  Portrait portrait;
  std::string name;
};

inline constexpr std::uint8_t kHuman = 0;
inline constexpr std::uint8_t kBrood = 1;
inline constexpr std::uint8_t kLattice = 2;

// The seeded draw: a value in [0, 1) in steps of 1/10000 for the seed and a channel number.
float seeded(std::uint32_t seed, std::uint32_t channel);
// One of k entries: min(floor(u x k), k - 1).
std::size_t seeded_pick(std::uint32_t seed, std::uint32_t channel, std::size_t k);

// A generated speaker; an unknown faction key (matched exactly) gives a generic human.
// station: platforms; senior: heavy, capital and unique ships.
SpeakerPortrait speaker_portrait(std::string_view faction, std::uint32_t seed, bool station,
                                 bool senior, Rgb faction_colour);

// The fixed identity of one of the story's named characters (exact match), none otherwise.
std::optional<Portrait> named_portrait(std::string_view name);

// The display names named_portrait knows, in table order.
std::span<const std::string_view> named_speakers();

}  // namespace qv::portrait
