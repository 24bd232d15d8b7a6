// Generated speakers by faction naming style, and the story's fixed cast of faces.
#include "qv_game/campaign/speaker.h"

#include <algorithm>
#include <cmath>

namespace qv::portrait {

// Mixes seed and channel into a draw from 0 to 0.9999 in steps of 0.0001. There is no hidden
// state, so the same pair gives the same value on every call. The arithmetic is unsigned and wraps
// by definition. Both multipliers applied to the running value are odd and the xor-shifts can be
// undone, so for one channel different seeds stay distinct until the final remainder folds them
// into 10000 values. Changing any constant here gives existing seeds other faces and names.
float seeded(std::uint32_t seed, std::uint32_t channel) {
  const std::uint32_t x = seed * 0x9e3779b9u;
  std::uint32_t y = x ^ (channel * 0x85ebca6bu);
  y ^= y >> 15;
  y *= 0x2c1b3c6du;
  y ^= y >> 12;
  return static_cast<float>(y % 10000u) / 10000.0f;
}

// Scales the draw to an index from 0 to k - 1: with k = 8, a draw of 0.5 gives 4 and 0.9999 gives
// 7. The min catches a product that rounds up to k. k must be at least 1, since at 0 the bound k -
// 1 wraps round and the result is 0, an index an empty list does not have.
std::size_t seeded_pick(std::uint32_t seed, std::uint32_t channel, std::size_t k) {
  const auto i = static_cast<std::size_t>(std::floor(seeded(seed, channel) * static_cast<float>(k)));
  return std::min(i, k - 1);
}

namespace {

// Returns a reference into the list. Callers that pass a temporary array must copy the element
// within the same statement, as the calls below do.
template <typename T, std::size_t N>
const T& pick(std::uint32_t seed, std::uint32_t channel, const std::array<T, N>& list) {
  return list[seeded_pick(seed, channel, N)];
}

// The "entry floor(u x k) mod k" rule; equal to pick for every draw below 1.
template <typename T, std::size_t N>
const T& entry(std::uint32_t seed, std::uint32_t channel, const std::array<T, N>& list) {
  const auto i = static_cast<std::size_t>(std::floor(seeded(seed, channel) * static_cast<float>(N)));
  return list[i % N];
}

// The views point at string literals, which live as long as the program, so a name copied out of a
// temporary list stays valid.
template <std::size_t N>
using Names = std::array<std::string_view, N>;

// A draw is scaled by the list's length, so adding, removing or reordering entries here or in the
// lists below changes the look or name of existing seeds.
constexpr std::array<Rgb, 8> kSkins{{{0.96f, 0.82f, 0.72f}, {0.9f, 0.72f, 0.6f},
                                     {0.8f, 0.6f, 0.46f}, {0.68f, 0.48f, 0.34f},
                                     {0.55f, 0.37f, 0.25f}, {0.42f, 0.28f, 0.19f},
                                     {0.32f, 0.21f, 0.15f}, {0.86f, 0.7f, 0.55f}}};
constexpr std::array<Rgb, 7> kHairs{{{0.08f, 0.06f, 0.05f}, {0.2f, 0.13f, 0.08f},
                                     {0.38f, 0.24f, 0.12f}, {0.62f, 0.32f, 0.14f},
                                     {0.78f, 0.62f, 0.36f}, {0.45f, 0.42f, 0.4f},
                                     {0.12f, 0.1f, 0.12f}}};
constexpr std::array<Rgb, 5> kEyes{{{0.3f, 0.2f, 0.1f}, {0.2f, 0.35f, 0.55f},
                                    {0.25f, 0.45f, 0.3f}, {0.45f, 0.32f, 0.15f},
                                    {0.5f, 0.55f, 0.6f}}};
constexpr Names<10> kMen{"James", "Kofi", "Ravi",  "Tomas", "Elias",
                         "Malik", "Arjun", "Hugo", "Idris", "Mateo"};
constexpr Names<10> kWomen{"Ada",   "Leila", "Sofia", "Imani",  "Nadia",
                           "Clara", "Yuki",  "Amara", "Zainab", "Ines"};

// Puts one space between parts. An empty part after the first text would still add its space, so
// callers pass non-empty ones.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

}  // namespace

// Builds a complete human with general traits first, then lets the faction's branch overwrite what
// differs; an unknown faction keeps the general look. Every draw names its channel instead of
// taking the next number from a stream, so skipping or moving one leaves the others unchanged. A
// new trait needs a channel not used here yet, or it would move in step with the trait that has
// it.
SpeakerPortrait speaker_portrait(std::string_view faction, std::uint32_t seed, bool station,
                                 bool senior, Rgb faction_colour) {
  const auto u = [seed](std::uint32_t n) { return seeded(seed, n); };
  Portrait p;
  p.seed = seed;
  p.female = u(2) < 0.5f;
  const bool f = p.female;
  p.skin = pick(seed, 3, kSkins);
  p.hair = pick(seed, 4, kHairs);
  // A value listed twice is twice as likely: style 0 comes up for two men in five, and beard 0
  // below for two in six.
  p.hair_style = f ? entry(seed, 5, std::array<std::uint8_t, 5>{0, 3, 4, 5, 8})
                   : entry(seed, 5, std::array<std::uint8_t, 5>{0, 1, 2, 0, 7});
  p.beard = f ? 0 : entry(seed, 6, std::array<std::uint8_t, 6>{0, 1, 2, 3, 4, 0});
  p.eyes = pick(seed, 8, kEyes);
  // Used with the rank by the compact and fallback names; the other branches make their own.
  const std::string_view first = f ? pick(seed, 10, kWomen) : pick(seed, 10, kMen);
  const std::string_view rank = station ? "Station chief" : "Captain";
  // Generated ages stay just under 0.8, while the fixed cast below goes up to 0.95.
  p.age = u(9) * 0.8f;
  p.clothing = {0.2f, 0.24f, 0.32f};
  p.trim = {0.85f, 0.7f, 0.35f};
  // Each faction branch below replaces this accent, so it lasts only for an unknown faction. The
  // backdrop keeps the caller's colour for all.
  p.accent = faction_colour;
  p.backdrop = faction_colour;

  std::string name;
  if (faction == "compact") {
    constexpr Names<12> kSurnames{"Mensah", "Okafor", "Reyes",    "Lindqvist", "Haddad", "Sato",
                                  "Novak",  "Brennan", "Achebe", "Castillo",  "Qureshi", "Varga"};
    name = join({rank, first, pick(seed, 13, kSurnames)});
    // A station or senior speaker gets headwear 1 outright; the rest split evenly between 4 and 0.
    // This is the one place where senior matters.
    p.headwear = (station || senior) ? 1 : (u(11) < 0.5f ? 4 : 0);
    p.accessory = u(12) < 0.2f ? 4 : 0;
    p.clothing = {0.13f, 0.17f, 0.28f};
    p.trim = {0.9f, 0.75f, 0.35f};
    p.accent = {0.45f, 0.8f, 1.0f};
  } else if (faction == "syndicate") {
    const std::string_view given = f ? pick(seed, 17, Names<5>{"Lira", "Roxa", "Tess", "Juno", "Kat"})
                                     : pick(seed, 17, Names<5>{"Dez", "Silas", "Kip", "Jax", "Rook"});
    const std::string_view nick = pick(
        seed, 18, Names<10>{"Razor", "Vex", "Nyx", "Six", "Jinx", "Rook", "Sable", "Dice", "Wire", "Hex"});
    const std::string_view surname =
        entry(seed, 19, Names<5>{"Marlow", "Crane", "Voss", "Duvall", "Kell"});
    // Gives names such as "Lira 'Razor' Marlow". The quoted nickname is a temporary string that
    // lasts until the end of the statement, by when join has copied it.
    name = join({given, "'" + std::string(nick) + "'", surname});
    // Replaces the general hair style drawn above, with style 6 filling two of the five places for
    // both women and men.
    p.hair_style = f ? entry(seed, 14, std::array<std::uint8_t, 5>{6, 1, 2, 6, 5})
                     : entry(seed, 14, std::array<std::uint8_t, 5>{6, 1, 2, 6, 1});
    // Two in five take this colour; the others keep the one drawn from kHairs.
    if (u(15) < 0.4f) p.hair = {0.85f, 0.2f, 0.6f};
    p.accessory = entry(seed, 16, std::array<std::uint8_t, 5>{1, 2, 3, 3, 0});
    p.clothing = {0.12f, 0.1f, 0.14f};
    p.trim = {0.6f, 0.25f, 0.65f};
    p.accent = {1.0f, 0.35f, 0.9f};
  } else if (faction == "directorate") {
    const std::string_view given =
        f ? pick(seed, 23, Names<5>{"Greta", "Ilse", "Rosa", "Marta", "Ingrid"})
          : pick(seed, 23, Names<5>{"Bram", "Otto", "Gustav", "Pedro", "Ivan"});
    const std::string_view surname =
        entry(seed, 24, Names<5>{"Halloran", "Kovacs", "Moreno", "Lindgren", "Petrov"});
    name = join({station ? "Overseer" : "Skipper", given, surname});
    p.headwear = u(20) < 0.7f ? 3 : 0;
    // Men who miss this draw keep their earlier beard, which is itself 2 one time in six, so about
    // two thirds end with beard 2 (0.6 + 0.4 / 6).
    if (!f && u(22) < 0.6f) p.beard = 2;
    // Just the middle component varies, giving two shades at even odds.
    p.accent = {0.95f, u(21) < 0.5f ? 0.75f : 0.45f, 0.1f};
    p.clothing = {0.45f, 0.36f, 0.2f};
    p.trim = {0.95f, 0.6f, 0.1f};
  } else if (faction == "kesh") {
    const std::string_view given = f ? pick(seed, 26, Names<5>{"Yara", "Nima", "Sabe", "Lio", "Esha"})
                                     : pick(seed, 26, Names<5>{"Ashe", "Tavi", "Orrin", "Sefa", "Kaleb"});
    const std::string_view clan =
        entry(seed, 27, Names<5>{"Wend", "Dune", "Farrow", "Ember", "Long Road"});
    // A clan may be two words, as in "Yara of Clan Long Road".
    name = std::string(given) + " of Clan " + std::string(clan);
    p.headwear = u(25) < 0.75f ? 5 : 8;
    p.accessory = 6;
    p.clothing = {0.55f, 0.5f, 0.4f};
    p.trim = {0.25f, 0.5f, 0.48f};
    p.accent = {0.35f, 1.0f, 0.85f};
  } else if (faction == "synod") {
    const std::string_view given =
        f ? pick(seed, 29, Names<5>{"Mirela", "Seraphine", "Agathe", "Liora", "Odile"})
          : pick(seed, 29, Names<5>{"Corin", "Aurel", "Benedek", "Lucan", "Tiberius"});
    name = join({f ? "Sister" : "Brother", given});
    p.headwear = u(28) < 0.8f ? 6 : 8;
    p.clothing = {0.82f, 0.78f, 0.7f};
    p.trim = {0.85f, 0.65f, 0.3f};
    p.accent = {1.0f, 0.5f, 0.25f};
  } else if (faction == "brood") {
    // Three separate draws make 7 x 4 x 4 = 112 names: "Skr", "a" and "th" give "Brood-mind
    // Skr'ath". The pieces are turned into std::string because a string_view cannot be appended
    // with + here.
    name = "Brood-mind " +
           std::string(pick(seed, 32, Names<7>{"Skr", "Tkk", "Ith", "Vrr", "Ksa", "Zhh", "Rak"})) +
           "'" + std::string(pick(seed, 33, Names<4>{"a", "i", "u", "ee"})) +
           std::string(pick(seed, 34, Names<4>{"th", "k", "ss", "r"}));
    // The human traits drawn above, such as eyes, beard and hair style, remain in the record, and
    // clothing and trim keep their general values.
    p.species = kBrood;
    p.skin = pick(seed, 30, std::array<Rgb, 3>{{{0.25f, 0.32f, 0.18f}, {0.3f, 0.26f, 0.16f},
                                                {0.2f, 0.28f, 0.24f}}});
    p.accent = pick(seed, 31, std::array<Rgb, 3>{{{0.6f, 1.0f, 0.25f}, {1.0f, 0.6f, 0.15f},
                                                  {0.9f, 0.95f, 0.3f}}});
    p.hair = {0.62f, 0.55f, 0.4f};
  } else if (faction == "lattice") {
    const std::string_view designation =
        pick(seed, 36, Names<6>{"Amber", "Cobalt", "Vesper", "Quartz", "Lumen", "Iris"});
    // The draw stays below 1, so the number runs from 1 to 9: 0.5 gives 4.5, floored to 4, then 5.
    const int number = static_cast<int>(std::floor(u(37) * 9.0f)) + 1;
    name = "Facet " + std::string(designation) + "-" + std::to_string(number);
    p.species = kLattice;
    p.skin = pick(seed, 35, std::array<Rgb, 3>{{{0.45f, 0.85f, 1.0f}, {0.6f, 0.75f, 1.0f},
                                                {0.5f, 1.0f, 0.85f}}});
    p.trim = {0.75f, 0.62f, 0.32f};
    p.accent = {0.85f, 1.0f, 1.0f};
  } else {
    // Fallback for a faction matching none of the above, for example "Captain James" or "Station
    // chief Ada".
    name = join({rank, first});
  }
  return {p, name};
}

namespace {

// One row of the fixed cast. The name is the exact key that named_portrait compares with, so
// rewording it breaks lookups by the old text.
struct Named {
  std::string_view name;
  Portrait p;
};

// Portrait field order: skin, hair, eyes, clothing, trim, age, accent, backdrop, seed, hair
// style, beard, accessory, headwear, species, female.
const std::array<Named, 14> kNamed{{
    {"Admiral Okonkwo", {{0.32f, 0.21f, 0.15f}, {0.75f, 0.75f, 0.72f}, {0.3f, 0.2f, 0.1f}, {0.13f, 0.17f, 0.28f}, {0.85f, 0.7f, 0.35f}, 0.75f, {0.45f, 0.8f, 1}, {0.35f, 0.75f, 1}, 11, 1, 2, 0, 1, kHuman, false}},
    {"Captain Vance", {{0.96f, 0.82f, 0.72f}, {0.72f, 0.28f, 0.12f}, {0.25f, 0.45f, 0.3f}, {0.35f, 0.38f, 0.42f}, {0.95f, 0.45f, 0.2f}, 0.15f, {0.4f, 0.7f, 1}, {0.45f, 0.85f, 1}, 12, 4, 0, 5, 2, kHuman, true}},
    {"Corwin Dray", {{0.8f, 0.6f, 0.46f}, {0.06f, 0.05f, 0.06f}, {0.45f, 0.32f, 0.15f}, {0.14f, 0.08f, 0.16f}, {0.55f, 0.2f, 0.6f}, 0.35f, {1, 0.35f, 0.95f}, {0.95f, 0.35f, 1}, 13, 2, 3, 7, 0, kHuman, false}},
    {"Foreman Vasquez", {{0.68f, 0.48f, 0.34f}, {0.08f, 0.06f, 0.05f}, {0.3f, 0.2f, 0.1f}, {0.45f, 0.36f, 0.2f}, {0.95f, 0.6f, 0.1f}, 0.45f, {0.95f, 0.72f, 0.12f}, {1, 0.65f, 0.2f}, 14, 0, 3, 0, 3, kHuman, false}},
    {"Director Halvorsen", {{0.96f, 0.82f, 0.72f}, {0.8f, 0.75f, 0.6f}, {0.5f, 0.55f, 0.6f}, {0.08f, 0.08f, 0.1f}, {0.85f, 0.7f, 0.35f}, 0.55f, {0.45f, 0.8f, 1}, {1, 0.45f, 0.25f}, 15, 2, 0, 0, 0, kHuman, false}},
    {"Professor Kade", {{0.86f, 0.7f, 0.55f}, {0.9f, 0.9f, 0.88f}, {0.2f, 0.35f, 0.55f}, {0.3f, 0.32f, 0.42f}, {0.75f, 0.62f, 0.3f}, 0.95f, {0.45f, 0.8f, 1}, {0.55f, 0.8f, 1}, 16, 7, 2, 4, 0, kHuman, false}},
    {"The Lattice", {{0.5f, 0.9f, 1}, {0.2f, 0.13f, 0.08f}, {0.3f, 0.2f, 0.1f}, {0.2f, 0.24f, 0.32f}, {0.75f, 0.62f, 0.32f}, 0.3f, {0.85f, 1, 1}, {0.5f, 1, 0.95f}, 17, 0, 0, 0, 0, kLattice, false}},
    {"The Cantor", {{0.9f, 0.72f, 0.6f}, {0.2f, 0.13f, 0.08f}, {0.3f, 0.2f, 0.1f}, {0.18f, 0.16f, 0.2f}, {0.5f, 0.45f, 0.4f}, 0.4f, {0.6f, 1, 0.35f}, {0.6f, 1, 0.3f}, 18, 0, 0, 0, 7, kHuman, false}},
    {"Elder Tamsin", {{0.55f, 0.37f, 0.25f}, {0.85f, 0.85f, 0.82f}, {0.3f, 0.2f, 0.1f}, {0.12f, 0.3f, 0.28f}, {0.75f, 0.48f, 0.25f}, 0.85f, {0.35f, 1, 0.85f}, {0.35f, 1, 0.85f}, 19, 0, 0, 0, 5, kHuman, true}},
    {"Sefa Quietwater", {{0.8f, 0.6f, 0.46f}, {0.1f, 0.08f, 0.07f}, {0.3f, 0.2f, 0.1f}, {0.1f, 0.32f, 0.3f}, {0.8f, 0.5f, 0.25f}, 0.1f, {0.35f, 1, 0.85f}, {0.35f, 1, 0.85f}, 20, 0, 0, 0, 5, kHuman, true}},
    {"Orrin Needle", {{0.68f, 0.48f, 0.34f}, {0.25f, 0.12f, 0.06f}, {0.3f, 0.2f, 0.1f}, {0.3f, 0.16f, 0.1f}, {0.95f, 0.5f, 0.2f}, 0.35f, {1, 0.55f, 0.3f}, {1, 0.55f, 0.3f}, 21, 0, 1, 0, 5, kHuman, false}},
    {"Iris Quell", {{0.9f, 0.72f, 0.6f}, {0.12f, 0.08f, 0.1f}, {0.45f, 0.32f, 0.15f}, {0.12f, 0.06f, 0.14f}, {0.6f, 0.25f, 0.65f}, 0.4f, {1, 0.35f, 0.95f}, {0.95f, 0.35f, 1}, 22, 3, 0, 0, 0, kHuman, true}},
    {"Hierophant Aurel", {{0.96f, 0.82f, 0.72f}, {0.2f, 0.13f, 0.08f}, {0.3f, 0.2f, 0.1f}, {0.3f, 0.26f, 0.2f}, {0.95f, 0.8f, 0.45f}, 0.5f, {1, 0.85f, 0.5f}, {1, 0.85f, 0.5f}, 23, 0, 0, 0, 6, kHuman, false}},
    {"Pip Vance", {{0.96f, 0.82f, 0.72f}, {0.72f, 0.28f, 0.12f}, {0.25f, 0.45f, 0.3f}, {0.35f, 0.38f, 0.42f}, {0.95f, 0.45f, 0.2f}, 0.0f, {0.45f, 0.8f, 1}, {0.45f, 0.85f, 1}, 24, 4, 0, 0, 0, kHuman, true}},
}};

// Copies the names out of kNamed in row order, so it must be defined after that table. The two
// sizes have to change together: the loop runs to kNamed's size, and a smaller array here would be
// written past its end.
const std::array<std::string_view, 14> kNamedKeys = [] {
  std::array<std::string_view, 14> out{};
  for (std::size_t i = 0; i < kNamed.size(); ++i) out[i] = kNamed[i].name;
  return out;
}();

}  // namespace

// Compares the whole name, case included, so "Vance" does not find "Captain Vance". A match
// returns a copy the caller may change without touching the table; no match gives an empty
// optional.
std::optional<Portrait> named_portrait(std::string_view name) {
  for (const auto& n : kNamed)
    if (n.name == name) return n.p;
  return std::nullopt;
}

// The span views a static array, so callers may keep it once start-up has filled it. Each name in
// it finds its portrait through named_portrait.
std::span<const std::string_view> named_speakers() { return kNamedKeys; }

}  // namespace qv::portrait
