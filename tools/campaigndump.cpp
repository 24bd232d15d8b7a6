// campaigndump: prints every campaign mission, field by field, as plain text.
//
//   campaigndump [--choices HEX] [--variants | --worlds | --ring-report]
//
// --choices packs the four side choices as the campaign does (byte 0 = key 12 ... byte 3 =
// key 43); --variants prints the whole list of branch variants instead of one campaign. A diff of
// two dumps shows exactly which mission a content change touched. Resources are printed as raw
// fixed-point integers so that a change in the last bit shows. The output must be byte-identical
// on every run and in every build (the tools_deterministic test compares them).
//
// --worlds builds every variant's world as a mission starts it, at each difficulty, and prints
// its state hash at tick 0, so a change to where missions start shows too. --ring-report lists
// the starting platforms of every variant that stand on the ring round their seat's start point
// but not on their own turn of it, and counts them.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_data/campaign/campaign.h"
#include "qv_data/campaign/describe.h"
#include "qv_data/data.h"
#include "qv_data/rpg.h"
#include "qv_sim/mission_ring.h"
#include "qv_sim/placement.h"
#include "qv_sim/world.h"

namespace {

int usage() {
  std::fputs("usage: campaigndump [--choices HEX] [--variants | --worlds | --ring-report]\n",
             stderr);
  return 2;
}

void print_worlds(const std::shared_ptr<const qv::Defs>& defs,
                  const std::vector<qv::Mission>& variants) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const qv::Mission& m = variants[i];
    fmt::print("variant {} mission {} \"{}\":", i, m.index, m.title);
    for (const qv::rpg::Difficulty& d : qv::rpg::kDifficulties) {
      fmt::print(" {} {:016x}", d.name, qv::World::from_mission(defs, m, d.percent).state_hash());
    }
    fmt::print("\n");
  }
}

struct RingTally {
  std::uint64_t platforms = 0;     // starting platforms on a ring
  std::uint64_t refused = 0;       // whose own turn the placement rules refuse
  std::uint64_t refused_left = 0;  // of those, not created
  std::uint64_t off_open = 0;      // whose own turn is allowed but that stand elsewhere
  std::uint64_t kept_closed = 0;   // gates and flying platforms on a turn no sensor could take
};

// The first turn from `own` on whose spot `pos` lies.
std::optional<std::uint64_t> turn_at(qv::Vec2 start, std::uint64_t own, qv::Vec2 pos) {
  for (std::uint64_t t = own; t < own + qv::mission::kRingTurns; ++t) {
    if (qv::mission::ring_spot(start, t) == pos) return t;
  }
  return std::nullopt;
}

// One seat's ring platforms: the list's ring entries in order, each with its own turn, matched to
// the ring platforms the seat starts with (spawned in list order after its hub).
void report_seat(const qv::World& w, const qv::Mission& m, std::size_t variant, std::uint8_t p,
                 RingTally& tally) {
  const qv::MissionPlayer& mp = m.players[p];
  const qv::StartPosition start = w.map.starts[p];
  const qv::Defs& defs = *w.defs;
  std::vector<const qv::Entity*> placed;
  bool hub_to_skip = mp.starts_with_hub && defs.def_for(mp.faction, qv::UnitCategory::Hub);
  for (const qv::Entity& e : w.entities) {
    if (e.owner != p) continue;
    if (hub_to_skip) {
      hub_to_skip = false;
      continue;
    }
    const qv::UnitDef& d = w.def_of(e);
    if (d.is_platform() && qv::mission::stands_on_ring(d) && !e.orbit) placed.push_back(&e);
  }
  std::size_t next = 0;
  std::uint64_t turn = 0;
  for (const qv::CategoryCount& entry : mp.platforms) {
    const auto def = defs.def_for(mp.faction, entry.category);
    if (!def || !qv::mission::stands_on_ring(defs.unit(*def))) continue;
    const qv::UnitDef& d = defs.unit(*def);
    for (std::uint64_t n = 0; n < entry.count; ++n, ++turn) {
      ++tally.platforms;
      const qv::Entity* e = next < placed.size() && placed[next]->def == *def ? placed[next++] : nullptr;
      const qv::Vec2 own = qv::mission::ring_spot(start.pos, turn);
      const bool open = qv::mission::ring_spot_allowed(w, start.system, d, own);
      if (open && !qv::placement::open_space_clear(w, start.system, own)) ++tally.kept_closed;
      if (open && e != nullptr && e->pos == own) continue;
      std::string where = "is not created";
      if (e != nullptr) {
        const auto at = turn_at(start.pos, turn, e->pos);
        where = at ? fmt::format("stands on turn {}", *at) : "stands off the ring";
      }
      if (open) {
        ++tally.off_open;
      } else {
        ++tally.refused;
        if (e == nullptr) ++tally.refused_left;
      }
      fmt::print("variant {} mission {} player {} {} on turn {} ({}): {}\n", variant, m.index, p,
                 qv::unit_category::key(static_cast<qv::UnitCategory>(entry.category)), turn,
                 open ? "open" : "refused", where);
    }
  }
}

void print_ring_report(const std::shared_ptr<const qv::Defs>& defs,
                       const std::vector<qv::Mission>& variants) {
  RingTally tally;
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const qv::Mission& m = variants[i];
    const qv::World w = qv::World::from_mission_full_strength(defs, m);
    const RingTally before = tally;
    const std::size_t seats = std::min({m.players.size(), qv::kMaxPlayers, w.map.starts.size()});
    for (std::size_t p = 0; p < seats; ++p) {
      report_seat(w, m, i, static_cast<std::uint8_t>(p), tally);
    }
    if (tally.refused != before.refused || tally.off_open != before.off_open) ++changed;
  }
  fmt::print(
      "{} ring platforms in {} variants: {} on a turn the rules refuse ({} of them not created), "
      "{} off their own open turn; {} variants with either; {} gates or flying platforms on a "
      "turn no sensor may take\n",
      tally.platforms, variants.size(), tally.refused, tally.refused_left, tally.off_open, changed,
      tally.kept_closed);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t bits = 0;
  enum class Mode { Campaign, Variants, Worlds, RingReport } mode = Mode::Campaign;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--variants") {
      mode = Mode::Variants;
    } else if (arg == "--worlds") {
      mode = Mode::Worlds;
    } else if (arg == "--ring-report") {
      mode = Mode::RingReport;
    } else if (arg == "--choices" && i + 1 < argc) {
      std::string_view hex = argv[++i];
      if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
      const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
      if (hex.empty() || ec != std::errc{} || end != hex.data() + hex.size()) return usage();
    } else {
      return usage();
    }
  }
  if (mode == Mode::Worlds || mode == Mode::RingReport) {
    const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
    const std::vector<qv::Mission> variants = qv::campaign::all_mission_variants();
    if (mode == Mode::Worlds) {
      print_worlds(defs, variants);
    } else {
      print_ring_report(defs, variants);
    }
    return 0;
  }
  std::vector<qv::Mission> missions;
  if (mode == Mode::Variants) {
    missions = qv::campaign::all_mission_variants();
  } else {
    std::vector<qv::campaign::Choice> choices;
    for (std::size_t byte = 0; byte < qv::campaign::kChoiceKeys.size(); ++byte) {
      choices.emplace_back(qv::campaign::kChoiceKeys[byte],
                           static_cast<std::uint8_t>(bits >> (8 * byte)));
    }
    missions = qv::campaign::build_campaign(choices);
  }
  for (std::size_t i = 0; i < missions.size(); ++i) {
    if (mode == Mode::Variants) fmt::print("variant {}\n", i);
    fmt::print("{}", qv::campaign::describe(missions[i]));
  }
  return 0;
}
