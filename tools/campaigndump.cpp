// campaigndump: prints every campaign mission, field by field, as plain text.
//
//   campaigndump [--choices HEX] [--variants]
//
// --choices packs the four side choices as the campaign does (byte 0 = key 12 ... byte 3 =
// key 43); --variants prints the whole list of branch variants instead of one campaign. A diff of
// two dumps shows exactly which mission a content change touched. Resources are printed as raw
// fixed-point integers so that a change in the last bit shows. The output must be byte-identical
// on every run and in every build (the tools_deterministic test compares them).
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_data/campaign/campaign.h"
#include "qv_data/data.h"
#include "qv_sim/defs.h"
#include "qv_sim/mission.h"

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::vector<std::string> g_faction_keys;

std::string category(std::uint8_t c) {
  if (c == qv::cond::kAnyCategory) return "any";
  if (c >= qv::kUnitCategoryCount) return fmt::format("category{}", c);
  return std::string(qv::unit_category::key(static_cast<qv::UnitCategory>(c)));
}

std::string faction(std::uint8_t f) {
  return f < g_faction_keys.size() ? g_faction_keys[f] : fmt::format("faction{}", f);
}

std::string counts(const std::vector<qv::CategoryCount>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += fmt::format("{}{} {}", i ? " + " : "", list[i].count, category(list[i].category));
  }
  return out;
}

std::string placement(const qv::Placement& p) {
  switch (p.kind) {
    case qv::PlacementKind::StartOf: return fmt::format("PlayerStart(player {})", p.byte);
    case qv::PlacementKind::LaneMouth:
      return fmt::format("LaneMouth(system {}, system {})", p.system, p.system2);
    case qv::PlacementKind::Point:
      return fmt::format("Point(system {}, {}, {})", p.system, p.x, p.y);
    case qv::PlacementKind::Body: return fmt::format("NearBody(system {}, {})", p.system, p.byte);
    case qv::PlacementKind::None: return "none";
  }
  return fmt::format("placement{}", static_cast<int>(p.kind));
}

std::string condition(const qv::Condition& c);

std::string condition_list(const std::vector<qv::Condition>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + condition(list[i]);
  return out;
}

std::string condition(const qv::Condition& c) {
  namespace cond = qv::cond;
  return std::visit(
      Overload{
          [](const cond::Elapsed& k) { return fmt::format("Elapsed({})", k.seconds); },
          [](const cond::NoBase& k) { return fmt::format("NoBase(player {})", k.player); },
          [](const cond::UnitCount& k) {
            return fmt::format("UnitCount(player {}, {}, {})", k.player, category(k.category),
                               k.count);
          },
          [](const cond::UnitsInSystem& k) {
            return fmt::format("UnitsInSystem(player {}, system {}, {})", k.player, k.system,
                               k.count);
          },
          [](const cond::GroupDead& k) { return fmt::format("GroupDead(group {})", k.tag); },
          [](const cond::GroupAliveFor& k) {
            return fmt::format("GroupAliveFor(group {}, {})", k.tag, k.seconds);
          },
          [](const cond::ChoiceMade& k) { return fmt::format("ChoiceMade({})", k.choice); },
          [](const cond::AllOf& k) { return fmt::format("AllOf[{}]", condition_list(k.list)); },
          [](const cond::AnyOf& k) { return fmt::format("AnyOf[{}]", condition_list(k.list)); },
          [](const cond::GroupOwnedBy& k) {
            return fmt::format("GroupOwnedBy(group {}, player {})", k.tag, k.player);
          },
          [](const cond::GroupInSystem& k) {
            return fmt::format("GroupInSystem(group {}, system {}, {})", k.tag, k.system,
                               k.count);
          },
          [](const cond::GroupAlive& k) {
            return fmt::format("GroupAlive(group {}, {})", k.tag, k.count);
          },
          [](const cond::GroupBelow& k) {
            return fmt::format("GroupBelow(group {}, {})", k.tag, k.count);
          },
          [](const cond::UnitsNearGroup& k) {
            return fmt::format("UnitsNearGroup(player {}, group {}, {}, {} m, {})", k.player,
                               k.tag, category(k.category), k.distance, k.count);
          },
          [](const cond::Not& k) { return fmt::format("Not({})", condition(*k.inner)); },
      },
      c.kind);
}

std::string action(const qv::TriggerAction& a) {
  namespace act = qv::action;
  return std::visit(
      Overload{
          [](const act::Say& k) { return fmt::format("Say \"{}\": \"{}\"", k.speaker, k.text); },
          [](const act::SpawnWave& k) {
            std::string out = fmt::format("SpawnWave(player {}: {}, at {}", k.player,
                                          counts(k.units), placement(k.placement));
            if (k.target.kind != qv::PlacementKind::None) {
              out += fmt::format(", attack {}", placement(k.target));
            }
            if (k.group) out += fmt::format(", group {}", *k.group);
            return out + ")";
          },
          [](const act::SpawnUnit& k) {
            return fmt::format("SpawnUnit(player {}, faction {}, {}, at {}, group {})", k.player,
                               faction(k.faction), category(k.category), placement(k.placement),
                               k.group);
          },
          [](const act::SetAlliance& k) {
            return fmt::format("SetAlliance(player {}, player {}, {})", k.a, k.b,
                               k.allied ? "allied" : "hostile");
          },
          [](const act::CompleteObjective& k) {
            return fmt::format("CompleteObjective({})", k.objective);
          },
          [](const act::FailObjective& k) {
            return fmt::format("FailObjective({})", k.objective);
          },
          [](const act::RevealObjective& k) {
            return fmt::format("RevealObjective({})", k.objective);
          },
          [](const act::Grant& k) {
            return fmt::format("Grant(player {}: ore {}, gas {}, crew {})", k.player, k.ore, k.gas,
                               k.crew);
          },
          [](const act::AiTakeover& k) {
            return fmt::format("AiTakeover(player {}, level {})", k.player, k.personality);
          },
          [](const act::RecordChoice& k) { return fmt::format("RecordChoice({})", k.choice); },
          [](const act::Victory&) { return std::string("Victory"); },
          [](const act::Defeat&) { return std::string("Defeat"); },
          [](const act::Cue& k) { return fmt::format("Cue({})", k.cue); },
          [](const act::DestroyGroup& k) {
            return fmt::format("DestroyGroup(group {})", k.group);
          },
          [](const act::MoveGroup& k) {
            return fmt::format("MoveGroup(group {}, to {})", k.group, placement(k.placement));
          },
          [](const act::ProtectGroup& k) { return fmt::format("PushByte({})", k.group); },
      },
      a.kind);
}

std::string control(std::size_t slot, std::uint8_t personality) {
  if (personality == qv::kHumanPersonality) return slot == 0 ? "human" : "passive";
  return fmt::format("level {}", personality);
}

void print_mission(const qv::Mission& m) {
  const qv::campaign::Act& act = qv::campaign::act_of_mission(m.index);
  fmt::print("mission {} \"{}\" \"{}\"\n", m.index, m.label, m.title);
  fmt::print("  act {} \"{}\"\n", act.number, act.title);
  fmt::print("  map seed {} systems {}\n", m.map_seed, m.system_count);
  fmt::print("  start ore {} gas {} crew {}\n", m.start_ore.raw, m.start_gas.raw,
             m.start_crew.raw);
  std::string allowed;
  for (std::uint8_t c : m.allowed) allowed += " " + category(c);
  fmt::print("  allowed{}\n", allowed);
  for (std::size_t i = 0; i < m.briefing.size(); ++i) {
    fmt::print("  briefing {}: {}\n", i, m.briefing[i]);
  }
  for (std::size_t i = 0; i < m.players.size(); ++i) {
    const qv::MissionPlayer& p = m.players[i];
    const std::string start =
        i < m.start_systems.size() ? fmt::format("{}", m.start_systems[i]) : "missing";
    fmt::print("  player {} \"{}\" faction {} team {} control {} start system {} hub {}\n", i,
               p.name, faction(p.faction), p.team, control(i, p.personality), start,
               p.starts_with_hub ? "yes" : "no");
    fmt::print("    ships {}\n", counts(p.ships));
    fmt::print("    platforms {}\n", counts(p.platforms));
  }
  for (std::size_t i = 0; i < m.objectives.size(); ++i) {
    const qv::Objective& o = m.objectives[i];
    fmt::print("  objective {} {} {} \"{}\": {}\n", i, o.required ? "required" : "bonus",
               o.hidden ? "hidden" : "shown", o.text, condition(o.condition));
  }
  for (std::size_t i = 0; i < m.triggers.size(); ++i) {
    const qv::Trigger& t = m.triggers[i];
    fmt::print("  trigger {} when {}\n", i, condition(t.condition));
    for (const qv::TriggerAction& a : t.actions) fmt::print("    {}\n", action(a));
  }
}

int usage() {
  std::fputs("usage: campaigndump [--choices HEX] [--variants]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t bits = 0;
  bool variants = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--variants") {
      variants = true;
    } else if (arg == "--choices" && i + 1 < argc) {
      std::string_view hex = argv[++i];
      if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
      const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
      if (hex.empty() || ec != std::errc{} || end != hex.data() + hex.size()) return usage();
    } else {
      return usage();
    }
  }
  for (const qv::Faction& f : qv::data::factions()) g_faction_keys.push_back(f.key);

  std::vector<qv::Mission> missions;
  if (variants) {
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
    if (variants) fmt::print("variant {}\n", i);
    print_mission(missions[i]);
  }
  return 0;
}
