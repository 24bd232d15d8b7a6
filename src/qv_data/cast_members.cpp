// The campaign's fourteen speaking characters and the lookup by name.
#include <array>
#include <utility>

#include "qv_data/cast.h"

namespace qv::cast {

namespace {

// The compile-time form of a cast member. It holds views of string literals, so the table needs no
// allocation and no start-up code; member() makes the owning copy. The table rows are filled by
// position, so the field order here is the column order there.
struct Row {
  std::string_view name, title, voice, effect;
  float speed;
  std::uint32_t portrait;
  std::array<float, 3> color;
};

// Two members share a voice (Sefa Quietwater and Pip Vance); only the name tells them apart.
constexpr std::array<Row, 14> kCast = {{
    {"Professor Kade", "Recorded in the Vault, Meridian Archive", "cb:kade", "vault", 1.0f, 7,
     {0.55f, 0.8f, 1.0f}},
    {"Admiral Okonkwo", "Admiral, Warden of the Archive", "cb:okonkwo", "radio", 0.93f, 0,
     {0.35f, 0.75f, 1.0f}},
    {"Captain Vance", "Kestrel Flight leader", "cb:vance", "radio", 1.0f, 4, {0.45f, 0.85f, 1.0f}},
    {"Corwin Dray", "Chairman, Gloam Syndicate", "cb:dray", "radio", 0.92f, 2,
     {0.95f, 0.35f, 1.0f}},
    {"Foreman Vasquez", "Foreman, Basalt Directorate", "cb:vasquez", "radio", 0.98f, 1,
     {1.0f, 0.65f, 0.2f}},
    {"Director Halvorsen", "Board of the Basalt Directorate", "cb:halvorsen", "cold", 0.9f, 5,
     {1.0f, 0.45f, 0.25f}},
    {"The Lattice", "Halcyon Lattice", "af_bella,bm_fable", "chorus", 0.86f, 3,
     {0.5f, 1.0f, 0.95f}},
    {"The Cantor", "Survivor of Outpost Nine. Speaks for the Brood", "parler:cantor", "alien",
     1.0f, 8, {0.6f, 1.0f, 0.35f}},
    {"Elder Tamsin", "Elder of Tamsin's Lantern, speaker of the seven clans", "bf_emma", "radio",
     0.86f, 6, {0.35f, 1.0f, 0.85f}},
    {"Sefa Quietwater", "Drone-wright, Clan Seventh Water", "af_heart", "radio", 0.98f, 4,
     {0.35f, 1.0f, 0.85f}},
    {"Orrin Needle", "Captain of Clan Ashfall", "am_puck", "radio", 0.95f, 1, {1.0f, 0.55f, 0.3f}},
    {"Iris Quell", "Chairwoman, Gloam Syndicate", "af_bella", "radio", 0.94f, 2,
     {0.95f, 0.35f, 1.0f}},
    {"Hierophant Aurel", "Hierophant of the Synod of Echoes", "am_liam", "echo", 0.88f, 6,
     {1.0f, 0.85f, 0.5f}},
    {"Pip Vance", "Mara Vance's daughter", "af_heart", "clean", 1.06f, 4, {0.45f, 0.85f, 1.0f}},
}};

// Fills CastMember by position, so the order must follow that struct's declaration. The first four
// fields are all strings, and swapping two of them would still compile.
CastMember member(const Row& row) {
  return {std::string(row.name),   std::string(row.title), std::string(row.voice),
          std::string(row.effect), row.speed,              row.portrait,
          row.color};
}

}  // namespace

std::vector<CastMember> cast_table() {
  std::vector<CastMember> table;
  table.reserve(kCast.size());
  for (const Row& row : kCast) table.push_back(member(row));
  return table;
}

// Scans the table and converts only the matching row, so a miss copies nothing. "Captain Vance" is
// found, while "Vance" or "captain vance" is not.
std::optional<CastMember> find_cast(std::string_view name) {
  for (const Row& row : kCast) {
    if (row.name == name) return member(row);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> bust_for_speaker(std::string_view name) {
  // The exact name goes first because several members contain none of the words below: "Iris
  // Quell" gets bust 2 only through her own row.
  if (const auto member = find_cast(name)) return member->portrait;
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 10> kByName = {{
      {"Admiral", 0}, {"Foreman", 1}, {"Dray", 2}, {"Syndicate", 2}, {"Lattice", 3},
      {"Vance", 4}, {"Director", 5}, {"Brood", 6}, {"Kade", 7}, {"Cantor", 8}}};
  // The first word in table order wins, not the first in the name: "Syndicate Director" gives 2
  // because "Syndicate" is listed before "Director". Matching is by substring and case-sensitive,
  // so a name with "Directorate" in it also matches "Director" and gives 5, unless an earlier word
  // applies.
  for (const auto& [part, bust] : kByName) {
    if (name.find(part) != std::string_view::npos) return bust;
  }
  return std::nullopt;
}

}  // namespace qv::cast
