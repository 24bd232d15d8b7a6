// What one player sees: the sight circles of its side and the entities inside them.
#include "qv_sim/vision.h"

#include "qv_sim/tech.h"

namespace qv::vision {
namespace {

const Fixed kUnfinishedPlatformSight = Fixed::from_int(1500);
const Fixed kShroudReach = Fixed::from_int(5000);
// An eye this close to an entity's hull sees it even under a shroud.
const Fixed kCloseMargin = Fixed::from_int(1200);

// A finished shroud unit hostile to the viewer, reduced to what `flag` needs to test its cover.
struct Shroud {
  Vec2 pos;
  std::uint16_t system = 0;
  std::uint8_t owner = 0;
};

bool in_static_nebula(const World& world, const Entity& e) {
  if (e.system >= world.map.systems.size()) return false;
  for (const Nebula& n : world.map.systems[e.system].nebulae) {
    if (n.kind == NebulaKind::Static && within(e.pos, n.pos, n.radius)) return true;
  }
  return false;
}

Fixed sight_radius(const World& world, std::uint32_t slot) {
  const Entity& e = world.entities[slot];
  const UnitDef& d = world.def_of(e);
  // Scaffolding has no sensors yet, only a short-range watch that static does not blur.
  if (d.is_platform() && !e.complete()) return kUnfinishedPlatformSight;
  const Fixed r = tech::sensor_range(world, slot);
  // Static cuts sight to a quarter: a range of 4000 becomes 1000.
  return in_static_nebula(world, e) ? r / 4 : r;
}

// The order of tests decides the result: own side first, then sweeps, which must come before the
// cloak and shroud tests they override, then cloak, eyes and shrouds.
bool flag(const World& world, std::uint8_t viewer, std::uint32_t slot,
          const std::vector<Eye>& eyes, const std::vector<Shroud>& shrouds,
          const std::vector<const AreaEffect*>& sweeps) {
  const Entity& e = world.entities[slot];
  if (!e.alive) return false;
  if (world.allied(viewer, e.owner)) return true;
  // A sweep sees through cloak and shroud alike.
  for (const AreaEffect* s : sweeps) {
    if (s->system == e.system && within(e.pos, Vec2{s->x, s->y}, s->radius)) return true;
  }
  // Detection only lifts the cloak; the entity must still lie in an eye's circle below.
  if (e.cloaked && !tech::detects(world, viewer, slot)) return false;
  const Fixed close_reach = world.def_of(e).radius + kCloseMargin;
  bool seen = false;
  bool close = false;
  for (const Eye& eye : eyes) {
    if (eye.system != e.system) continue;
    const Vec2 centre{eye.x, eye.y};
    seen = seen || within(e.pos, centre, eye.radius);
    // `close` ignores the eye's own radius, so it never reveals anything by itself: `seen` is
    // still required, though a different eye may supply it.
    close = close || within(e.pos, centre, close_reach);
  }
  if (!seen) return false;
  if (close) return true;
  for (const Shroud& s : shrouds) {
    // A shroud hides its own side's entities, itself included.
    if (s.system == e.system && world.allied(s.owner, e.owner) &&
        within(e.pos, s.pos, kShroudReach)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Eyes, shrouds and sweeps must be complete before any slot is flagged, since a later slot can
// reveal or hide an earlier one. Hence the two passes over the entities.
Visibility compute(const World& world, std::uint8_t viewer) {
  Visibility out;
  std::vector<Shroud> shrouds;
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    const Entity& e = world.entities[i];
    if (!e.alive) continue;
    if (world.allied(viewer, e.owner)) {
      // Ships in transit give no sight, yet their own side still sees them.
      if (e.jump_timer == 0) {
        out.eyes.push_back(Eye{e.pos.x, e.pos.y, e.system, sight_radius(world, i)});
      }
    } else if (e.complete() && world.def_of(e).category == UnitCategory::Shroud) {
      shrouds.push_back(Shroud{e.pos, e.system, e.owner});
    }
  }
  std::vector<const AreaEffect*> sweeps;
  for (const AreaEffect& a : world.area_effects) {
    // These pointers stay valid because the world is not changed during the call.
    if (world.allied(viewer, a.player)) sweeps.push_back(&a);
  }
  out.visible.resize(world.entities.size(), 0);
  for (std::uint32_t i = 0; i < world.entities.size(); ++i) {
    out.visible[i] = flag(world, viewer, i, out.eyes, shrouds, sweeps) ? 1 : 0;
  }
  return out;
}

// Tests the ground only; cloaks and shrouds play no part.
bool covers(const std::vector<Eye>& eyes, std::uint16_t system, Fixed x, Fixed y) {
  for (const Eye& eye : eyes) {
    if (eye.system == system && within(Vec2{x, y}, Vec2{eye.x, eye.y}, eye.radius)) return true;
  }
  return false;
}

}  // namespace qv::vision
