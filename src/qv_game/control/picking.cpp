// Hover picking, box and type selection, the builder for a placement, selected sensors.
#include "qv_game/control/picking.h"

#include <algorithm>
#include <cmath>

#include "qv_game/control/distance.h"
#include "qv_game/session/camera.h"
#include "qv_game/view/view.h"

namespace qv::control {
namespace {

// The three screen queries walk all entity slots of the world, drop those that fail in_view or the
// query's own tests, project the drawn position of the rest through the viewed system's camera and
// compare in pixels. Without such a camera they return nothing. The builder and sensor queries
// start from a list of ids instead, look each one up in the world and need no camera. None of them
// changes the session.
constexpr float kMinPickPixels = 10.0f;
// Applied after the minimum, so the smallest pick radius is 10 x 1.3 = 13 px.
constexpr float kPickSlack = 1.3f;

// Units the screen queries consider at all: alive, in the viewed system, not in transit.
bool in_view(const Session& s, const Entity& e) {
  return e.alive && e.system == s.viewed_system && e.jump_timer == 0;
}

glm::vec3 drawn_at(const Session& s, std::uint32_t slot, float alpha, float height) {
  // Only x and z of the drawn pose are kept; the caller's height replaces y.
  glm::vec3 p = view::drawn_pose(s, slot, alpha).pos;
  p.y = height;
  return p;
}

const Camera* viewed_camera(const Session& s) {
  // The bounds test covers a viewed system without a camera. The pointer refers into s.cameras and
  // holds only while that container is unchanged.
  return s.viewed_system < s.cameras.size() ? &s.cameras[s.viewed_system] : nullptr;
}

}  // namespace

std::optional<EntityId> hover_pick(const Session& s, float alpha, float mx, float my, float width,
                                   float height) {
  const Camera* cam = viewed_camera(s);
  if (!cam) return std::nullopt;
  std::optional<EntityId> best;
  float best_d = 0.0f;
  const auto& entities = s.world.entities;
  for (std::uint32_t slot = 0; slot < entities.size(); ++slot) {
    const Entity& e = entities[slot];
    // The slot is checked against the size of s.visible before it is used as an index. There is no
    // owner test, so other players' units can be hovered too.
    if (!in_view(s, e) || slot >= s.visible.size() || s.visible[slot] != 1) continue;
    const UnitDef& d = s.world.def_of(e);
    const glm::vec3 centre = drawn_at(s, slot, alpha, d.is_platform() ? 0.0f : kShipPickHeight);
    const auto c = session::project_to_screen(*cam, centre, width, height);
    if (!c) continue;
    // This 13 px radius stands when the centre projects but the edge point does not.
    float r = kMinPickPixels * kPickSlack;
    // The edge point lies one unit radius along x from the centre. With the centre at pixel 400
    // and the edge at 420 the pick radius is 20 x 1.3 = 26 px; with the edge at 404 the minimum
    // applies and it is 13 px.
    const glm::vec3 edge = centre + glm::vec3(session::to_render(d.radius), 0.0f, 0.0f);
    if (const auto e2 = session::project_to_screen(*cam, edge, width, height)) {
      r = std::max(std::abs(e2->x - c->x), kMinPickPixels) * kPickSlack;
    }
    const float dist = std::hypot(mx - c->x, my - c->y);
    // Testing best first matters, since best_d starts at 0 and no distance could be below it. The
    // strict comparison keeps the lower slot on a tie.
    if (dist < r && (!best || dist < best_d)) {
      best = e.id;
      best_d = dist;
    }
  }
  return best;
}

std::vector<EntityId> box_select(const Session& s, float alpha, std::array<float, 2> a,
                                 std::array<float, 2> b, float width, float height) {
  const Camera* cam = viewed_camera(s);
  if (!cam) return {};
  // The drag may run in any direction: corners at x 300 and 100 give the range 100 to 300.
  const float x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
  const float y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
  std::vector<EntityId> ships, platforms;
  const auto& entities = s.world.entities;
  for (std::uint32_t slot = 0; slot < entities.size(); ++slot) {
    const Entity& e = entities[slot];
    if (!in_view(s, e) || e.owner != s.local_player || e.parent) continue;
    const auto p =
        session::project_to_screen(*cam, drawn_at(s, slot, alpha, kShipPickHeight), width, height);
    if (!p || p->x < x0 || p->x > x1 || p->y < y0 || p->y > y1) continue;
    (s.world.def_of(e).is_platform() ? platforms : ships).push_back(e.id);
  }
  // A box over three ships and two platforms returns just the ships.
  return ships.empty() ? platforms : ships;
}

std::vector<EntityId> select_type_on_screen(const Session& s, float alpha, std::uint16_t def,
                                            frame::Rect rect, float width, float height) {
  const Camera* cam = viewed_camera(s);
  if (!cam) return {};
  std::vector<EntityId> out;
  const auto& entities = s.world.entities;
  for (std::uint32_t slot = 0; slot < entities.size(); ++slot) {
    const Entity& e = entities[slot];
    if (!in_view(s, e) || e.owner != s.local_player || e.def != def) continue;
    const UnitDef& d = s.world.def_of(e);
    const glm::vec3 at = drawn_at(s, slot, alpha, d.is_platform() ? 0.0f : kShipPickHeight);
    const auto p = session::project_to_screen(*cam, at, width, height);
    // Only the projected centre counts, so a large unit reaching into the rectangle from outside
    // is not taken.
    if (!p || p->x < rect.x || p->x > rect.x + rect.w || p->y < rect.y || p->y > rect.y + rect.h) {
      continue;
    }
    out.push_back(e.id);
  }
  return out;
}

}  // namespace qv::control

namespace qv::control {
namespace {

constexpr std::uint8_t kBuilderCategory = 0;
constexpr std::uint8_t kSensorCategory = 16;

// Idle, moving and holding units are free; an attack and every job from building on is work.
bool busy(const Order& o) {
  const OrderKind k = order_kind(o);
  return k != OrderKind::Idle && k != OrderKind::Move && k != OrderKind::Hold;
}

// Where a builder will stand after the builds it already has: the last queued Build site, else
// its current Build site, else where it is.
Vec2 last_site(const Entity& e) {
  // Searching from the back finds the latest site even when other orders follow it: with Build A,
  // Build B, Move queued, the result is B.
  for (auto it = e.order_queue.rbegin(); it != e.order_queue.rend(); ++it) {
    if (const auto* b = std::get_if<order::Build>(&*it)) return {b->x, b->y};
  }
  if (const auto* b = std::get_if<order::Build>(&e.order)) return {b->x, b->y};
  return e.pos;
}

}  // namespace

std::optional<EntityId> choose_builder(const Session& s, const std::vector<EntityId>& candidates,
                                       Vec2 site, bool queue) {
  std::optional<EntityId> best;
  std::uint64_t best_work = 0;
  U128 best_dist = 0;
  for (const EntityId id : candidates) {
    const Entity* e = s.world.entity(id);
    if (!e || s.world.def_of(*e).category != kBuilderCategory) continue;
    // Without queue the work stays 0 for each candidate, so the distance from its present position
    // decides alone.
    std::uint64_t work = 0;
    Vec2 from = e->pos;
    if (queue) {
      // A moving builder with two queued orders and a building one with one queued order both
      // count 2, and distance settles it.
      work = e->order_queue.size() + (busy(e->order) ? 1 : 0);
      from = last_site(*e);
    }
    const U128 dist = dist2(from, site);
    // Distance matters only between equal work: a far builder with one job goes before a near one
    // with two.
    if (!best || work < best_work || (work == best_work && dist < best_dist)) {
      best = id;
      best_work = work;
      best_dist = dist;
    }
  }
  return best;
}

std::vector<EntityId> selected_sensors(const Session& s) {
  std::vector<EntityId> out;
  for (const EntityId id : s.selection) {
    const Entity* e = s.world.entity(id);
    // Ids that no longer resolve to an entity are skipped, and so are other players' units.
    if (e && e->owner == s.local_player && s.world.def_of(*e).category == kSensorCategory) {
      out.push_back(id);
    }
  }
  return out;
}

}  // namespace qv::control
