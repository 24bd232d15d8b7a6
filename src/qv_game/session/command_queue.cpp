// Orders of the local player and the acknowledgement barks that answer them.
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "qv_game/session/session.h"

namespace qv {
namespace {

// Quick clicks on one unit count as a run while they come closer than this.
constexpr float kClickRunWindow = 1.6f;
constexpr std::uint32_t kAnnoyedClick = 4;

// What the units say when they get the order; nothing for orders that are not movements.
std::optional<std::string_view> bark_for(const CommandKind& kind) {
  if (const auto* m = std::get_if<cmd::Move>(&kind)) return m->attack_move ? "attack" : "move";
  if (std::holds_alternative<cmd::Attack>(kind)) return "attack";
  if (std::holds_alternative<cmd::Build>(kind) || std::holds_alternative<cmd::Harvest>(kind) ||
      std::holds_alternative<cmd::Escort>(kind)) {
    return "move";
  }
  return std::nullopt;
}

// Orders that mean something without units: they act on the player as a whole.
bool valid_without_units(const CommandKind& kind) {
  return std::holds_alternative<cmd::Surrender>(kind) ||
         std::holds_alternative<cmd::SetGroupHull>(kind) ||
         std::holds_alternative<cmd::Power>(kind);
}

}  // namespace

void Session::issue(CommandKind kind, std::vector<EntityId> units) {
  // A replay's orders are all in its log; the viewer gives none.
  if (playback) return;
  if (units.empty()) {
    if (!valid_without_units(kind)) return;
  } else if (const auto bark = bark_for(kind)) {
    if (auto voice = find_bark_voice(units)) {
      barks.push_back(BarkRequest{std::move(*voice), std::string(*bark)});
    }
  }
  pending.push_back(Command{std::move(units), std::move(kind), local_player});
}

std::optional<std::string> Session::find_bark_voice(std::span<const EntityId> ids) const {
  for (const EntityId id : ids) {
    const Entity* e = world.entity(id);
    if (!e || e->owner != local_player) continue;
    const UnitDef& def = world.def_of(*e);
    if (def.is_platform()) continue;  // platforms do not talk back
    if (def.faction < defs->factions.size()) return defs->factions[def.faction].key;
  }
  return std::nullopt;
}

void Session::selection_bark(EntityId clicked, std::optional<LastClick>& run) {
  std::uint32_t count = 1;
  if (run && run->id == clicked && clock - run->time < kClickRunWindow) count = run->count + 1;
  run = LastClick{clicked, count, clock};
  // The first click is answered by the selection-change bark.
  if (count == 1) return;
  const std::string_view kind = count >= kAnnoyedClick ? "annoyed" : "select";
  if (count >= kAnnoyedClick) run->count = 0;
  const EntityId one[] = {clicked};
  if (auto voice = find_bark_voice(one)) {
    barks.push_back(BarkRequest{std::move(*voice), std::string(kind)});
  }
}

void Session::check_selection_change() {
  if (selection == last_selection) return;
  if (!selection.empty() && !cinematic) {
    if (auto voice = find_bark_voice(selection)) {
      barks.push_back(BarkRequest{std::move(*voice), "select"});
    }
  }
  last_selection = selection;
}

}  // namespace qv
