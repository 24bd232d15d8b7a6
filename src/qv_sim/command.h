// Command: one player order for the next tick. Input, computer players, replays and the network
// change a game only through these; World::apply trusts none of their fields.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "qv_math/fixed.h"
#include "qv_sim/entity.h"

namespace qv {

// Payloads in record order; the alternatives of CommandKind are in tag order (index() is the tag).
namespace cmd {
// Units already in the target system keep their offset from the group's centroid, cut to a spread
// of 300 + 60 per listed unit: 600 for five, 2700 from forty up. A lone unit or one from another
// system gets a ring offset by list position.
struct Move {
  bool attack_move = false;
  // Has no effect on an idle unit, which starts the order at once; a full order queue drops the
  // new order.
  bool queue = false;
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const Move&, const Move&) = default;
};
// The target may be gone by the time this applies; upkeep_target then moves the unit on to its
// next order.
struct Attack {
  bool queue = false;
  EntityId target;
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct Stop {
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct Hold {
  friend bool operator==(const Hold&, const Hold&) = default;
};
struct Build {
  bool in_orbit = false;
  std::uint8_t body = 0;
  std::uint8_t slot = 0;
  bool queue = false;
  std::uint16_t def = 0;
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const Build&, const Build&) = default;
};
struct Queue {
  std::uint16_t def = 0;
  friend bool operator==(const Queue&, const Queue&) = default;
};
// Takes the last production entry off each listed unit and refunds it; the timer resets only when
// that empties the list.
struct CancelQueue {
  friend bool operator==(const CancelQueue&, const CancelQueue&) = default;
};
struct SetRally {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const SetRally&, const SetRally&) = default;
};
struct Harvest {
  std::uint16_t system = 0;
  bool field = false;  // asteroid field or gas cloud, else body
  // Counts into the system's fields or its bodies depending on `field`, so the two must be set
  // together.
  std::uint8_t index = 0;
  friend bool operator==(const Harvest&, const Harvest&) = default;
};
struct Escort {
  EntityId target;
  friend bool operator==(const Escort&, const Escort&) = default;
};
struct SetStance {
  std::uint8_t stance = 0;
  friend bool operator==(const SetStance&, const SetStance&) = default;
};
struct Surrender {
  friend bool operator==(const Surrender&, const Surrender&) = default;
};
struct SetGroupHull {
  std::uint8_t tag = 0;
  // Clamped when applied, so that scaling to Fixed cannot wrap a huge value negative.
  std::int64_t hull = 0;  // whole hull points
  friend bool operator==(const SetGroupHull&, const SetGroupHull&) = default;
};
struct Leave {
  friend bool operator==(const Leave&, const Leave&) = default;
};
// Carries no level: the next one is read from the player when the command applies.
struct Research {
  std::uint8_t kind = 0;  // ResearchKind
  friend bool operator==(const Research&, const Research&) = default;
};
struct Ability {
  friend bool operator==(const Ability&, const Ability&) = default;
};
// Becomes Construct for an unfinished target and Repair for a complete one.
struct Assist {
  EntityId target;
  friend bool operator==(const Assist&, const Assist&) = default;
};
struct SensorSweep {
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const SensorSweep&, const SensorSweep&) = default;
};
struct Admiral {
  friend bool operator==(const Admiral&, const Admiral&) = default;
};
struct Salvage {
  EntityId target;
  friend bool operator==(const Salvage&, const Salvage&) = default;
};
struct CancelBuild {
  EntityId target;
  friend bool operator==(const CancelBuild&, const CancelBuild&) = default;
};
struct CancelResearch {
  friend bool operator==(const CancelResearch&, const CancelResearch&) = default;
};
struct Power {
  std::uint8_t slot = 0;
  std::uint16_t system = 0;
  Fixed x, y;
  friend bool operator==(const Power&, const Power&) = default;
};
}  // namespace cmd

using CommandKind =
    std::variant<cmd::Move, cmd::Attack, cmd::Stop, cmd::Hold, cmd::Build, cmd::Queue,
                 cmd::CancelQueue, cmd::SetRally, cmd::Harvest, cmd::Escort, cmd::SetStance,
                 cmd::Surrender, cmd::SetGroupHull, cmd::Leave, cmd::Research, cmd::Ability,
                 cmd::Assist, cmd::SensorSweep, cmd::Admiral, cmd::Salvage, cmd::CancelBuild,
                 cmd::CancelResearch, cmd::Power>;

inline constexpr std::size_t kCommandKindCount = std::variant_size_v<CommandKind>;
// Tags run from 0 for Move to 22 for Power. The count catches an added or removed kind but not a
// reordering, which would silently change tags.
static_assert(kCommandKindCount == 23, "the wire format numbers 23 command kinds");

struct Command {
  // Order matters: Admiral takes only the first entry, SensorSweep the first ready sensor unit.
  std::vector<EntityId> units;  // in selection order; may be empty
  CommandKind kind;
  std::uint8_t player = 0;

  friend bool operator==(const Command&, const Command&) = default;
};

}  // namespace qv
