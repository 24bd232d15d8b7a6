// The player's markers in the world scene: placement ghost, power aim, planned constructions,
// rally points and order paths, and the two drawing helpers they share with the units (orbit
// ring arcs and marching dashed paths).
#include <algorithm>
#include <cmath>

#include "qv_gfx/meshgen/styles.h"
#include "qv_game/view/view_draw.h"
#include "qv_game/view/view_passes.h"
#include "qv_math/convert.h"
#include "qv_sim/map.h"
#include "qv_sim/powers.h"

namespace qv::view {

using namespace draw;

namespace {

// Limits the cells a path is cut into. Every other cell is drawn, so a path adds at most 200
// lines, and beyond the limit the dashes grow longer instead of more numerous.
constexpr std::size_t kMaxDashes = 400;

// Drops the alpha so that a marker can reuse a path's colour with an opacity of its own.
glm::vec3 xyz(const Vec4f& c) { return {c[0], c[1], c[2]}; }

// A ring-piece matrix: the piece's 7.5-degree arc at radius 24 turned to angle a, scaled to
// radius `radius` and stretched along the arc by `stretch`.
glm::mat4 ring_piece(float a, float radius, float stretch, glm::vec3 centre) {
  const float k = radius / 24.0f;
  glm::mat4 m(1.0f);
  // The first column points outwards from the centre and the third along the arc. Only the third
  // takes `stretch`, so fitting a piece to its share of the arc leaves the ring's radius and
  // height alone.
  m[0] = glm::vec4(k * std::cos(a), 0.0f, k * std::sin(a), 0.0f);
  m[1] = glm::vec4(0.0f, k, 0.0f, 0.0f);
  m[2] = glm::vec4(k * stretch * -std::sin(a), 0.0f, k * stretch * std::cos(a), 0.0f);
  m[3] = glm::vec4(centre, 1.0f);
  return m;
}

// The facing of a placement on an orbit run, in radians.
float orbit_facing(const World& w, std::uint16_t system, std::uint8_t body, std::uint8_t first,
                   std::uint16_t def) {
  return radians(w.orbit_slot_facing(system, body, first, w.defs->slot_width(def)));
}

}  // namespace

// Fills the run's arc with ring pieces stretched to fit exactly, then puts an end piece on each
// edge. A body index outside the viewed system draws nothing.
void orbit_slot_arc(const Session& s, SceneFrame& f, std::uint16_t def, std::uint8_t body,
                    std::uint8_t first_slot, const Vec4f& team, const Vec4f& extra,
                    std::uint32_t seed) {
  const System& sys = s.world.map.systems[s.viewed_system];
  if (body >= sys.bodies.size()) return;
  const Body& b = sys.bodies[body];
  const UnitDef& unit = s.world.defs->unit(def);
  // A width or slot count of zero is treated as one, which keeps the step below from dividing by
  // zero.
  const float w = static_cast<float>(std::max<std::uint8_t>(s.world.defs->slot_width(def), 1));
  const float n = static_cast<float>(std::max<std::uint8_t>(b.slots, 1));
  const float step = kTau / n;
  const float radius =
      (float_from_fixed(b.radius) + float_from_fixed(kOrbitRingGap)) * session::kMetresToRender;
  const glm::vec3 centre = session::render_point(b.pos.x, b.pos.y, 0.0f);
  const float first = static_cast<float>(first_slot);
  // Slots are centred on multiples of the step, so a run starts half a step before its first slot.
  // A twentieth of a step is trimmed at each end to separate neighbouring runs. With 12 slots,
  // first slot 2 and width 1, the arc runs from 46.5 to 73.5 degrees around a middle of 60.
  const float a0 = (first - 0.5f) * step + 0.05f * step;
  const float a1 = (first + w - 0.5f) * step - 0.05f * step;
  const float mid = 0.5f * (a0 + a1);
  // Rounds to the nearest whole number of 7.5-degree pieces, at least one, and sigma then shares
  // the arc out evenly. An arc of 27 degrees gives 3.6, so 4 pieces of 6.75 degrees, each
  // stretched by 0.9.
  const std::uint32_t count = std::max(nearest<std::uint32_t>((a1 - a0) / (kPi / 24.0f)), 1u);
  const float sigma = (a1 - a0) / static_cast<float>(count);
  // Ring meshes are indexed after the unit definitions, four to a style: offset 0 lies under the
  // platform, 1 and 2 alternate along the rest, and 3 is the end piece. Changing the mesh order
  // means changing this sum.
  const std::uint32_t base = static_cast<std::uint32_t>(s.world.defs->units.size()) + 9 +
                             4 * meshgen::style_index(unit.style);
  // Half the angle the platform covers as seen from the body, with a 1.3 margin. Pieces whose
  // middle falls inside it use variant 0.
  const float beta = 1.3f * float_from_fixed(unit.radius) * session::kMetresToRender / radius;
  for (std::uint32_t i = 0; i < count; ++i) {
    const float theta = a0 + (static_cast<float>(i) + 0.5f) * sigma;
    const std::uint32_t variant = std::abs(theta - mid) < beta ? 0 : 1 + ((i + seed) & 1u);
    f.units.push_back({base + variant, instance(ring_piece(theta, radius, sigma / (kPi / 24.0f), centre),
                                                team, extra)});
  }
  for (float a : {a0, a1}) {
    f.units.push_back({base + 3, instance(ring_piece(a, radius, 1.0f, centre), team, extra)});
  }
}

void draw_path(SceneFrame& f, glm::vec3 from, glm::vec3 to, const Vec4f& colour, float width,
               float time) {
  const glm::vec3 d = to - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negation so that a NaN length is rejected along with points that nearly coincide.
  if (!(length >= 0.01f)) return;
  // A cell is 0.55 long up to width 0.03 and grows in proportion above that, so thick lines keep
  // the same look. At width 0.06 a cell is 1.1 long, and a path of 11.5 gets 10 cells, five of
  // them drawn.
  std::size_t n = saturate_cast<std::size_t>(length / (std::max(width / 0.03f, 1.0f) * 0.55f));
  n = std::min(n, kMaxDashes);
  // A path shorter than one cell still gets a dash, and the divisions by count stay defined.
  if (n == 0) n = 1;
  const float phase = frac(0.8f * time);
  const float count = static_cast<float>(n);
  for (std::size_t i = 0; i < n; i += 2) {
    const float fi = static_cast<float>(i);
    // The clamp stops the last dash at `to`. With 5 cells and a phase of 0.5, the dash from 0.9 to
    // 1.1 is cut at 1.
    const float t0 = std::min((phase + fi) / count, 1.0f);
    const float t1 = std::min((phase + fi + 1.0f) / count, 1.0f);
    f.lines.push_back(line(from + d * t0, width, from + d * t1, width, colour));
  }
}

namespace pass {

// The definition index doubles as the mesh index, so the ghost shows the platform's own model. Off
// an orbit run it faces heading 0.
void ghost(const Session& s, SceneFrame& f, const Ghost& g) {
  const glm::vec3 c = g.placeable ? glm::vec3(0.3f, 1.0f, 0.5f) : glm::vec3(1.0f, 0.3f, 0.25f);
  const float theta =
      g.orbit ? orbit_facing(s.world, s.viewed_system, g.orbit->body, g.orbit->slot, g.def) : 0.0f;
  const glm::vec3 p = session::render_point(g.x, g.y, 0.0f);
  const Vec4f team = rgba(c, 1.0f);
  const Vec4f extra = rgba(0.0f, 0.0f, 0.5f, 0.0f);
  f.units.push_back({g.def, instance(heading_model(p, theta), team, extra)});
  // The ring takes the ghost's own tint and extra values so that both read as one object; the
  // constant seed keeps its pieces from changing between frames.
  if (g.orbit) orbit_slot_arc(s, f, g.def, g.orbit->body, g.orbit->slot, team, extra, 0);
  const float r = float_from_fixed(s.world.defs->unit(g.def).radius) * session::kMetresToRender;
  f.sprites.push_back(ring({p.x, 0.05f, p.z}, 1.6f * r, rgba(c, 0.8f), 0.0f));
}

void power_aim(const Session& s, SceneFrame& f) {
  // These tests and the next one guard the indexing below: there may be no aim, no such player or
  // no such power, and then nothing is drawn.
  if (!s.power_aim || s.local_player >= s.world.players.size()) return;
  const std::vector<PowerSlot>& powers = s.world.players[s.local_player].powers;
  if (s.power_aim->power >= powers.size()) return;
  const PowerSlot& power = powers[s.power_aim->power];
  // Both are set by the two area powers only; every other kind returns before they are read.
  float rho;
  glm::vec3 c;
  if (power.kind == static_cast<std::uint8_t>(PowerKind::OrbitalStrike)) {
    rho = static_cast<float>(powers::strike_radius_m(power.level)) * session::kMetresToRender;
    c = {1.0f, 0.3f, 0.2f};
  } else if (power.kind == static_cast<std::uint8_t>(PowerKind::EmpPulse)) {
    rho = static_cast<float>(powers::emp_radius_m(power.level)) * session::kMetresToRender;
    c = {0.4f, 0.75f, 1.2f};
  } else {
    return;
  }
  const glm::vec3 t = session::render_point(s.power_aim->x, s.power_aim->y, 0.05f);
  f.sprites.push_back(ring(t, rho, rgba(c, 0.9f), 0.0f));
  // The pulsing ring moves between 0.7 and 1 times the radius, so it never reaches outside the
  // steady ring that marks the real area.
  f.sprites.push_back(ring(t, rho * (0.85f + 0.15f * std::sin(5.0f * s.clock)), rgba(c, 0.35f), 0.0f));
  f.sprites.push_back(glow({t.x, 0.06f, t.z}, 0.12f * rho, rgba(c, 0.8f)));
}

void planned_constructions(const Session& s, SceneFrame& f) {
  const World& w = s.world;
  const Vec4f team = rgba(0.45f, 0.85f, 1.0f, 1.0f);
  const Vec4f extra = rgba(0.0f, 0.0f, 0.35f, 0.0f);
  const Vec4f marker = rgba(0.45f, 0.85f, 1.0f, 0.35f + 0.15f * std::sin(3.0f * s.clock));
  // Takes any order and skips those that are not builds. The test is on the build's system, not
  // the builder's, so a site here shows even while its builder is in another system.
  const auto draw = [&](const Order& o) {
    const auto* build = std::get_if<order::Build>(&o);
    if (build == nullptr || build->system != s.viewed_system) return;
    const float theta = build->in_orbit
                            ? orbit_facing(w, s.viewed_system, build->body, build->slot, build->def)
                            : 0.0f;
    const glm::vec3 p = session::render_point(build->x, build->y, 0.0f);
    f.units.push_back({build->def, instance(heading_model(p, theta), team, extra)});
    const float r = float_from_fixed(w.defs->unit(build->def).radius) * session::kMetresToRender;
    f.sprites.push_back(ring({p.x, 0.05f, p.z}, 1.5f * r, marker, 0.0f));
  };
  for (const Entity& e : w.entities) {
    if (!e.alive || e.owner != s.local_player) continue;
    if (w.def_of(e).category != UnitCategory::Builder) continue;
    draw(e.order);
    for (const Order& o : e.order_queue) draw(o);
  }
}

// Two passes over the selection: platforms show their rally point, then mobile units show their
// chain of orders. Ids that no longer resolve, and units of other players, are skipped in both.
void selection_paths(const Session& s, SceneFrame& f, float alpha) {
  const World& w = s.world;
  const float z = marker_scale(s.cameras[s.viewed_system].distance);
  // Uses the interpolated pose, so a path starts beneath the unit as drawn in this frame and not
  // at its last tick position.
  const auto at_ground = [&](std::uint32_t slot) {
    glm::vec3 p = drawn_pose(s, slot, alpha).pos;
    p.y = 0.05f;
    return p;
  };
  const std::array<float, 3> own = s.local_player < w.players.size()
                                       ? w.players[s.local_player].colour
                                       : std::array<float, 3>{1.0f, 1.0f, 1.0f};
  const glm::vec3 cl(own[0], own[1], own[2]);

  for (EntityId id : s.selection) {
    const Entity* e = w.entity(id);
    if (e == nullptr || e->owner != s.local_player) continue;
    if (!unit_category::is_platform(w.def_of(*e).category) || !e->rally) continue;
    const RallyPoint& rally = *e->rally;
    const bool here = e->system == s.viewed_system;
    // The flag stands wherever the rally point is in view, but the path to it needs the platform
    // to be here too.
    if (rally.system == s.viewed_system) {
      const glm::vec3 r = session::render_point(rally.x, rally.y, 0.05f);
      if (here) draw_path(f, at_ground(id.index), r, rgba(cl, 0.55f), 0.03f * z, s.clock);
      const float top = 0.05f + 1.6f * z;
      f.lines.push_back(line(r, 0.035f * z, {r.x, top, r.z}, 0.035f * z,
                             rgba(0.85f, 0.88f, 0.92f, 1.0f)));
      // Adding the slot index to the clock makes neighbouring flags wave out of step.
      const float phi = static_cast<float>(id.index) + s.clock;
      f.lines.push_back(line({r.x, top - 0.2f * z, r.z}, 0.42f * z,
                             {r.x + 0.75f * z, top + (0.08f * std::sin(3.1f * phi) - 0.22f) * z,
                              r.z + 0.12f * z * std::cos(2.3f * phi)},
                             0.0f, rgba(1.4f * cl, 1.0f)));
      f.sprites.push_back(ring({r.x, 0.04f, r.z}, 0.7f * z, rgba(cl, 0.9f), 0.0f));
    } else if (here) {
      const auto route = map::route(w.map, s.viewed_system, rally.system);
      // The next hop is read from index 1, so a shorter route has nowhere to lead. The path then
      // ends at the mouth of the lane to that hop, since the rally point itself is in another
      // system.
      if (!route || route->size() < 2) continue;
      const auto lane_id = map::find_lane(w.map, s.viewed_system, (*route)[1]);
      if (!lane_id) continue;
      const Lane& lane = w.map.lanes[*lane_id];
      // A lane stores an end for each of its two systems; the one in the viewed system is needed
      // here.
      const Vec2& end = lane.a_system == s.viewed_system ? lane.a_end : lane.b_end;
      const glm::vec3 l = session::render_point(end.x, end.y, 0.05f);
      draw_path(f, at_ground(id.index), l, rgba(cl, 0.55f), 0.03f * z, s.clock);
      f.sprites.push_back(ring({l.x, 0.04f, l.z}, 0.9f * z, rgba(cl, 0.9f), 0.0f));
    }
  }

  for (EntityId id : s.selection) {
    const Entity* e = w.entity(id);
    if (e == nullptr || e->owner != s.local_player || e->system != s.viewed_system) continue;
    if (unit_category::is_platform(w.def_of(*e).category)) continue;
    // A target counts when it resolves here and is the player's own or in sight.
    const auto target_at = [&](EntityId t) -> std::optional<glm::vec3> {
      const Entity* te = w.entity(t);
      if (te == nullptr || te->system != s.viewed_system) return std::nullopt;
      // An index past the end of the visibility table counts as unseen. Together with the next
      // test this keeps a path from giving away the position of a foreign unit that is out of
      // sight.
      const bool seen = t.index < s.visible.size() && s.visible[t.index] == 1;
      if (te->owner != s.local_player && !seen) return std::nullopt;
      return at_ground(t.index);
    };
    // Start of the next leg. It advances only when an order is drawn, so a skipped order leaves no
    // gap: for a move, an attack on an unseen target and another move, the second leg runs
    // straight from the first destination.
    glm::vec3 prev = at_ground(id.index);
    const bool lone = e->order_queue.empty();
    const auto walk = [&](const Order& o, bool current) {
      std::optional<glm::vec3> target;
      Vec4f colour{};
      bool lone_move = false;
      if (const auto* m = std::get_if<order::Move>(&o)) {
        if (m->system != s.viewed_system) return;
        target = session::render_point(m->x, m->y, 0.05f);
        colour = m->attack_move ? rgba(1.0f, 0.4f, 0.3f, 0.6f) : rgba(0.4f, 1.0f, 0.55f, 0.5f);
        // A single move with nothing queued shows just its destination ring, without a path.
        lone_move = current && lone;
      } else if (const auto* b = std::get_if<order::Build>(&o)) {
        if (b->system != s.viewed_system) return;
        target = session::render_point(b->x, b->y, 0.05f);
        colour = rgba(0.45f, 0.85f, 1.0f, 0.6f);
      } else if (const auto* a = std::get_if<order::Attack>(&o)) {
        target = target_at(a->target);
        colour = rgba(1.0f, 0.35f, 0.3f, 0.6f);
      } else if (const auto* es = std::get_if<order::Escort>(&o)) {
        target = target_at(es->target);
        colour = rgba(0.45f, 0.85f, 1.0f, 0.5f);
      } else if (const auto* rp = std::get_if<order::Repair>(&o)) {
        target = target_at(rp->target);
        colour = rgba(0.45f, 0.85f, 1.0f, 0.5f);
      } else if (const auto* sv = std::get_if<order::Salvage>(&o)) {
        target = target_at(sv->target);
        colour = rgba(1.0f, 0.8f, 0.3f, 0.7f);
      }
      // Empty for an order kind not handled above and for a target that target_at refused.
      if (!target) return;
      const glm::vec3 t = *target;
      if (lone_move) {
        f.sprites.push_back(ring({t.x, 0.04f, t.z}, 0.35f * z, rgba(xyz(colour), 0.6f), 0.0f));
      } else {
        draw_path(f, prev, t, colour, 0.024f * z, s.clock);
        f.sprites.push_back(ring({t.x, 0.04f, t.z}, 0.35f * z, rgba(xyz(colour), 0.8f), 0.0f));
      }
      prev = t;
    };
    // The current order must come first and the queue follow in sequence, because each leg starts
    // where the previous one ended.
    walk(e->order, true);
    for (const Order& o : e->order_queue) walk(o, false);
  }
}

}  // namespace pass
}  // namespace qv::view
