// The stable text form of a mission record.
#include "qv_data/campaign/describe.h"

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "qv_data/campaign/campaign.h"
#include "qv_data/data.h"
#include "qv_sim/defs.h"

namespace qv::campaign {

namespace {

// Joins several lambdas into one callable by inheriting the call operator of each, so std::visit
// picks the lambda whose parameter type matches the alternative held. There is no catch-all lambda
// in the visits below, so an alternative added to a variant stops the build until it has its own
// text.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base list from the lambdas, whose types cannot be spelled, so Overload{...} needs no
// template arguments.
template <class... F>
Overload(F...) -> Overload<F...>;

std::string category(std::uint8_t c) {
  // The wildcard is tested before the range check, so it reads "any" whatever its number is.
  if (c == cond::kAnyCategory) return "any";
  // Keeps the cast below to numbers the enum covers; a number outside it is printed raw, so bad
  // data still shows in the text.
  if (c >= kUnitCategoryCount) return fmt::format("category{}", c);
  return std::string(unit_category::key(static_cast<UnitCategory>(c)));
}

// Turns a faction number into its key by position in data::factions(). The key list is built on
// the first call and kept for the rest of the run. A number past the end gives text such as
// "faction200" instead of reading outside the list.
std::string faction(std::uint8_t f) {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const Faction& r : data::factions()) out.push_back(r.key);
    return out;
  }();
  return f < keys.size() ? keys[f] : fmt::format("faction{}", f);
}

// Joins the entries in list order without sorting or merging them, so two lists with the same
// units in a different order give different text. An entry of 3 followed by an entry of 1 reads as
// "3 a + 1 b", where a and b stand for the category keys. An empty list reads "none", so the line
// never ends blank.
std::string counts(const std::vector<CategoryCount>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += fmt::format("{}{} {}", i ? " + " : "", list[i].count, category(list[i].category));
  }
  return out;
}

// Which fields matter depends on the kind: byte is a player number for StartOf but names the body
// for Body, and system2 is read for LaneMouth alone. Fields the kind does not use are left out, so
// a difference in them does not show.
std::string placement(const Placement& p) {
  switch (p.kind) {
    case PlacementKind::StartOf:
      return fmt::format("PlayerStart(player {})", p.byte);
    case PlacementKind::LaneMouth:
      return fmt::format("LaneMouth(system {}, system {})", p.system, p.system2);
    case PlacementKind::Point:
      return fmt::format("Point(system {}, {}, {})", p.system, p.x, p.y);
    case PlacementKind::Body:
      return fmt::format("NearBody(system {}, {})", p.system, p.byte);
    case PlacementKind::None:
      return "none";
  }
  // Reached only by a kind without a case above. The switch has no default label, so a compiler
  // that warns about unhandled enumerators can point at a newly added kind.
  return fmt::format("placement{}", static_cast<int>(p.kind));
}

// Declared ahead because condition_list and condition call each other: AllOf and AnyOf hold lists
// of conditions, which may hold further lists.
std::string condition(const Condition& c);

// The separator goes before each entry but the first, and an empty list adds nothing, so an AllOf
// without entries prints as "AllOf[]".
std::string condition_list(const std::vector<Condition>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + condition(list[i]);
  return out;
}

// Writes a condition by recursion: AllOf and AnyOf go through condition_list, Not calls back
// directly, and the other kinds end the descent. An AllOf holding a 60 second Elapsed and a NoBase
// for player 1 gives "AllOf[Elapsed(60), NoBase(player 1)]".
std::string condition(const Condition& c) {
  namespace cond = cond;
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
            return fmt::format("GroupInSystem(group {}, system {}, {})", k.tag, k.system, k.count);
          },
          [](const cond::GroupAlive& k) {
            return fmt::format("GroupAlive(group {}, {})", k.tag, k.count);
          },
          [](const cond::GroupBelow& k) {
            return fmt::format("GroupBelow(group {}, {})", k.tag, k.count);
          },
          [](const cond::UnitsNearGroup& k) {
            return fmt::format("UnitsNearGroup(player {}, group {}, {}, {} m, {})", k.player, k.tag,
                               category(k.category), k.distance, k.count);
          },
          [](const cond::Not& k) { return fmt::format("Not({})", condition(*k.inner)); },
      },
      c.kind);
}

std::string action(const TriggerAction& a) {
  namespace act = action;
  // The labels are a notation of their own, not derived from the type names: ProtectGroup is
  // written as PushByte. Changing a label changes the text of each mission that uses the action,
  // and so breaks comparison with text saved earlier.
  return std::visit(
      Overload{
          [](const act::Say& k) { return fmt::format("Say \"{}\": \"{}\"", k.speaker, k.text); },
          [](const act::SpawnWave& k) {
            std::string out = fmt::format("SpawnWave(player {}: {}, at {}", k.player,
                                          counts(k.units), placement(k.placement));
            // Target and group are left out when absent, whereas an absent placement is still
            // written as "none".
            if (k.target.kind != PlacementKind::None) {
              out += fmt::format(", attack {}", placement(k.target));
            }
            // Tests whether a tag is present, not its value, so group 0 is written too.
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
          [](const act::FailObjective& k) { return fmt::format("FailObjective({})", k.objective); },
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
          [](const act::DestroyGroup& k) { return fmt::format("DestroyGroup(group {})", k.group); },
          [](const act::MoveGroup& k) {
            return fmt::format("MoveGroup(group {}, to {})", k.group, placement(k.placement));
          },
          [](const act::ProtectGroup& k) { return fmt::format("PushByte({})", k.group); },
      },
      a.kind);
}

// The same personality value means two things: in slot 0 it is the human player, in any other slot
// a player that is "passive". That is why the slot has to be passed along with the personality.
std::string control(std::size_t slot, std::uint8_t personality) {
  if (personality == kHumanPersonality) return slot == 0 ? "human" : "passive";
  return fmt::format("level {}", personality);
}

// Appends formatted text to the end of out without building a temporary string. The format_string
// parameter lets the compiler check the placeholders against the arguments.
template <typename... T>
void put(std::string& out, fmt::format_string<T...> format, T&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<T>(args)...);
}

}  // namespace

// Builds the text strictly in record order, with list positions as the numbers of players,
// objectives and triggers. Since the text is used to compare missions, a field added to Mission
// needs a line here, or two missions that differ only in it would read the same.
std::string describe(const Mission& m) {
  std::string out;
  // The act is worked out from the index, not read from the record: index 12 falls in act 2, which
  // covers 5 to 14, and an index past the campaign prints act 6.
  const Act& act = act_of_mission(m.index);
  put(out, "mission {} \"{}\" \"{}\"\n", m.index, m.label, m.title);
  put(out, "  act {} \"{}\"\n", act.number, act.title);
  put(out, "  map seed {} systems {}\n", m.map_seed, m.system_count);
  put(out, "  start ore {} gas {} crew {}\n", m.start_ore.raw, m.start_gas.raw, m.start_crew.raw);
  // Each category brings its own leading space, so an empty list leaves a bare "allowed" without a
  // trailing blank.
  std::string allowed;
  for (std::uint8_t c : m.allowed) allowed += " " + category(c);
  put(out, "  allowed{}\n", allowed);
  for (std::size_t i = 0; i < m.briefing.size(); ++i) {
    put(out, "  briefing {}: {}\n", i, m.briefing[i]);
  }
  for (std::size_t i = 0; i < m.players.size(); ++i) {
    const MissionPlayer& p = m.players[i];
    // Start systems sit in a separate list matched to the players by position. A list that is too
    // short prints "missing" for the players it does not reach, instead of being read past its
    // end.
    const std::string start =
        i < m.start_systems.size() ? fmt::format("{}", m.start_systems[i]) : "missing";
    put(out, "  player {} \"{}\" faction {} team {} control {} start system {} hub {}\n", i, p.name,
        faction(p.faction), p.team, control(i, p.personality), start,
        p.starts_with_hub ? "yes" : "no");
    put(out, "    ships {}\n", counts(p.ships));
    put(out, "    platforms {}\n", counts(p.platforms));
  }
  for (std::size_t i = 0; i < m.objectives.size(); ++i) {
    const Objective& o = m.objectives[i];
    put(out, "  objective {} {} {} \"{}\": {}\n", i, o.required ? "required" : "bonus",
        o.hidden ? "hidden" : "shown", o.text, condition(o.condition));
  }
  // The condition goes on the trigger's own line and each action on a deeper indented line below
  // it, in list order. A trigger without actions is just its first line.
  for (std::size_t i = 0; i < m.triggers.size(); ++i) {
    const Trigger& t = m.triggers[i];
    put(out, "  trigger {} when {}\n", i, condition(t.condition));
    for (const TriggerAction& a : t.actions) put(out, "    {}\n", action(a));
  }
  return out;
}

}  // namespace qv::campaign
