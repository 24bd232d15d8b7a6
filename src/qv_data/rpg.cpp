// Campaign record operations: toggles, choices, purchases, the loadout, results and scores.
#include "qv_data/rpg.h"

#include <algorithm>
#include <limits>

namespace qv::rpg {

namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Renown and scores come partly from a player-editable file; a wrap would turn a huge balance
// into a tiny one (or the reverse), so every sum stops at the top instead.
std::uint32_t add_sat(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, kU32Max));
}

std::uint32_t mul_sat(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} * b, kU32Max));
}

// How many may be active at once for a campaign progress count n, given its two thresholds.
std::size_t active_limit(std::uint64_t n, std::uint64_t two_from, std::uint64_t three_from) {
  if (n >= three_from) return 3;
  if (n >= two_from) return 2;
  return 1;
}

// Pays price from renown into spent when affordable.
bool pay(Progress& p, std::uint32_t price) {
  if (p.renown < price) return false;
  p.renown -= price;
  p.spent = add_sat(p.spent, price);
  return true;
}

}  // namespace

const Difficulty& difficulty(const Progress& p) {
  return kDifficulties[std::min(p.level, kMaxLevel)];
}

std::uint32_t difficulty_percent(const Progress& p) { return difficulty(p).percent; }

Loadout loadout(const Progress& p) {
  static_assert(kResearchKinds == kUpgradeLines + 1,
                "the loadout's tech is the upgrades + Boarding");
  Loadout l;
  std::copy(p.upgrades.begin(), p.upgrades.end(), l.tech.begin());  // Boarding stays 0
  for (std::size_t i = 0; i < kPowerSlots; ++i)
    if (p.powers_on[i] && p.powers[i] > 0)
      l.powers.emplace_back(static_cast<std::uint8_t>(i),
                            static_cast<std::uint8_t>(p.powers[i] - 1));
  const std::size_t squads = std::min({kSquadCount, p.squads.size(), p.squads_on.size()});
  for (std::size_t i = 0; i < squads; ++i)
    if (p.squads_on[i] && p.squads[i])
      l.squads.push_back(LoadoutSquad{
          kSquads[i].count, static_cast<std::uint8_t>(kSquads[i].category), kSquads[i].kills});
  return l;
}

std::optional<std::uint8_t> choice(const Progress& p, std::uint8_t key) {
  for (const auto& [k, v] : p.choices)
    if (k == key) return v;
  return std::nullopt;
}

void refund_all(Progress& p) {
  p.renown = add_sat(p.renown, p.spent);
  p.spent = 0;
  p.upgrades.fill(0);
  const bool gift = choice(p, kWaterDetailChoice) == std::uint8_t{0};
  std::fill(p.squads.begin(), p.squads.end(), false);
  if (gift && kWaterDetailSquad < p.squads.size()) p.squads[kWaterDetailSquad] = true;
  std::fill(p.squads_on.begin(), p.squads_on.end(), false);
  p.powers.fill(0);
  p.powers_on.fill(false);
}

bool toggle_power(Progress& p, std::size_t slot, std::uint64_t n) {
  if (slot >= kPowerSlots || p.powers[slot] == 0) return false;
  if (p.powers_on[slot]) {
    p.powers_on[slot] = false;
    return true;
  }
  const auto active =
      static_cast<std::size_t>(std::count(p.powers_on.begin(), p.powers_on.end(), true));
  if (active >= active_limit(n, 1, 6)) return false;
  p.powers_on[slot] = true;
  return true;
}

bool toggle_squad(Progress& p, std::size_t index, std::uint64_t n) {
  if (index >= p.squads.size() || index >= p.squads_on.size() || !p.squads[index]) return false;
  if (p.squads_on[index]) {
    p.squads_on[index] = false;
    return true;
  }
  const auto active =
      static_cast<std::size_t>(std::count(p.squads_on.begin(), p.squads_on.end(), true));
  if (active >= active_limit(n, 2, 10)) return false;
  p.squads_on[index] = true;
  return true;
}

bool set_choice(Progress& p, std::uint8_t key, std::uint8_t value) {
  for (auto& [k, v] : p.choices)
    if (k == key) {
      v = value;
      return false;
    }
  p.choices.emplace_back(key, value);
  return true;
}

void record_result(Progress& p, std::size_t mission, const MissionScore& score) {
  if (p.best.size() <= mission) p.best.resize(mission + 1, 0);
  p.best[mission] = std::max(p.best[mission], score.total);
  p.renown = add_sat(p.renown, score.gained);
}

bool buy_upgrade(Progress& p, std::size_t line) {
  if (line >= kUpgradeLines || p.upgrades[line] >= kMaxRank) return false;
  if (!pay(p, kUpgradePrice[p.upgrades[line]])) return false;
  ++p.upgrades[line];
  return true;
}

bool recruit_squad(Progress& p, std::size_t index) {
  if (index >= kSquadCount || index >= p.squads.size() || p.squads[index]) return false;
  if (!pay(p, kSquads[index].price)) return false;
  p.squads[index] = true;
  return true;
}

bool improve_power(Progress& p, std::size_t slot) {
  if (slot >= kPowerSlots || p.powers[slot] >= kMaxRank) return false;
  if (!pay(p, kPowerPrice[p.powers[slot]])) return false;
  ++p.powers[slot];
  return true;
}

MissionScore mission_score(std::uint64_t mission, std::uint32_t bonus, std::uint64_t elapsed,
                           std::uint64_t par, float lost, float destroyed, std::uint32_t previous,
                           std::uint32_t earned) {
  MissionScore s;
  s.base = 100 + 2 * static_cast<std::uint32_t>(std::min<std::uint64_t>(mission, 60));
  s.objectives = mul_sat(50, bonus);
  // Within half a par over (rounded down) scores half; measured from par, 3 par cannot overflow.
  if (elapsed <= par)
    s.speed = 50;
  else if (elapsed - par <= par / 2)
    s.speed = 25;
  // Nothing destroyed counts as an even trade. Every comparison is false for NaN, so a ratio that
  // is not a number falls through to 0; no float ever becomes an integer here.
  const float r = destroyed <= 0.0f ? 1.0f : lost / destroyed;
  if (r < 0.5f)
    s.losses = 50;
  else if (r < 1.0f)
    s.losses = 25;
  const std::uint32_t sum = add_sat(add_sat(add_sat(s.base, s.objectives), s.speed), s.losses);
  // A player far behind the Renown curve (more than 300 below 200 per mission) gets a quarter more.
  const auto curve = static_cast<unsigned __int128>(mission) * 200;
  if (std::uint64_t{earned} + 300 < curve) s.catch_up = sum / 4;
  s.total = add_sat(sum, s.catch_up);
  s.gained = s.total > previous ? s.total - previous : 0;
  s.previous = previous;
  return s;
}

std::uint64_t par_seconds(std::uint64_t mission) { return 900 + 60 * std::min<std::uint64_t>(mission, 1u << 20); }

const MissionScore& record_win(Progress& p, MissionWin& win) {
  // No mission index reaches this far; a larger one must not make `best` that long.
  const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(win.mission, 1u << 16));
  if (!win.score) {
    const std::uint32_t previous = index < p.best.size() ? p.best[index] : 0;
    // Renown earned over the campaign; a hand-edited file must not wrap it round.
    const std::uint32_t earned = add_sat(p.renown, p.spent);
    win.score = mission_score(win.mission, win.bonus, win.elapsed, par_seconds(win.mission),
                              win.lost, win.destroyed, previous, earned);
  }
  record_result(p, index, *win.score);
  return *win.score;
}

}  // namespace qv::rpg
