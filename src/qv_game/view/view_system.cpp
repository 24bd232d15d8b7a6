// The viewed star system itself in the world scene: star and edge, bodies with their orbit
// slots, resource fields, nebulae, wormhole ends, shroud veils and the fog of war.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "qv_game/view/view_draw.h"
#include "qv_game/view/view_passes.h"
#include "qv_math/convert.h"

namespace qv::view::pass {
namespace {

using namespace draw;

// Turns the viewed system's map data, and the player's sight of it, into planets, sprites, clouds,
// rocks and fog cells. The passes read the session, convert fixed-point positions and lengths to
// render units, and append to the SceneFrame's lists; none changes the session. Variety comes from
// stored seeds and movement from the session clock, so a body or rock keeps its place and look
// between frames without anything being kept. Fog works differently: it builds a whole grid and
// stores it only if some cell needs darkening.
float render_len(Fixed v) { return float_from_fixed(v) * session::kMetresToRender; }

// The fourth value of c2 is the atmosphere strength that bodies reads for the halo.
struct BodyLook {
  float shader;
  glm::vec3 c1;
  Vec4f c2;
};

// f, from 0 up to 1, matters only for kind 0, where it shifts one colour value, and kind 3, where
// it picks between two palettes. Kinds above 4 all share the last look.
BodyLook body_look(std::uint8_t kind, float f) {
  switch (kind) {
    case 0: return {planet_kind::kOcean, {0.08f, 0.22f, 0.5f}, {0.3f + 0.2f * f, 0.5f, 0.25f, 0.9f}};
    case 1: return {planet_kind::kOcean, {0.1f, 0.3f, 0.3f}, {0.35f, 0.4f, 0.2f, 0.7f}};
    case 2: return {planet_kind::kRocky, {0.42f, 0.4f, 0.38f}, {0.62f, 0.6f, 0.56f, 0.05f}};
    case 3:
      if (f > 0.5f) return {planet_kind::kGas, {0.85f, 0.65f, 0.4f}, {0.6f, 0.35f, 0.2f, 0.6f}};
      return {planet_kind::kGas, {0.4f, 0.6f, 0.85f}, {0.2f, 0.3f, 0.6f, 0.6f}};
    case 4: return {planet_kind::kIce, {0.75f, 0.85f, 0.95f}, {0.45f, 0.6f, 0.75f, 0.5f}};
    default: return {planet_kind::kLava, {0.25f, 0.12f, 0.08f}, {0.5f, 0.25f, 0.12f, 0.2f}};
  }
}

}  // namespace

void star_and_edge(const Session& s, SceneFrame& f) {
  const System& sys = s.world.map.systems[s.viewed_system];
  const auto& star = sys.star_color;
  PlanetInstance p;
  p.center = {0.0f, 0.0f, 0.0f, 18.0f};
  p.c1 = {star[0], star[1], star[2], 1.0f};
  p.c2 = {1.0f, 1.0f, 1.0f, 0.0f};
  p.prm = {0.3f, planet_kind::kStar, 0.02f, 0.0f};
  f.planets.push_back(p);
  f.sprites.push_back(glow({0, 0, 0}, 48.0f, rgba(star[0], 0.85f * star[1], 0.7f * star[2], 0.2f)));
  f.sprites.push_back(glow({0, 0, 0}, 26.0f, rgba(1.0f, 0.9f, 0.75f, 0.25f)));
  f.sprites.push_back(
      ring({0.0f, -0.5f, 0.0f}, render_len(sys.radius), rgba(0.25f, 0.4f, 0.7f, 0.5f), 0.004f));
}

void bodies(const Session& s, SceneFrame& f) {
  const System& sys = s.world.map.systems[s.viewed_system];
  for (std::size_t bi = 0; bi < sys.bodies.size(); ++bi) {
    const Body& b = sys.bodies[bi];
    const glm::vec3 c = session::render_point(b.pos.x, b.pos.y, 0.0f);
    const float r = render_len(b.radius);
    const float frac_seed = static_cast<float>(b.seed % 1000u) / 1000.0f;
    const BodyLook look = body_look(b.kind, frac_seed);
    PlanetInstance p;
    p.center = {c.x, 0.0f, c.z, r};
    p.c1 = rgba(look.c1, 1.0f);
    p.c2 = look.c2;
    p.prm = {static_cast<float>(b.seed % 100u), look.shader, 0.03f + 0.05f * mix01(b.seed), 0.0f};
    f.planets.push_back(p);
    const float atmosphere = look.c2[3];
    // The halo goes to kinds 0, 1, 3 and 4, whose strengths run from 0.5 to 0.9; kind 2 and the
    // default stay below the limit.
    if (atmosphere > 0.3f) {
      f.sprites.push_back(glow(c, 1.22f * r,
                               rgba(0.5f * look.c1.x + 0.25f, 0.5f * look.c1.y + 0.3f,
                                    0.5f * look.c1.z + 0.45f, 0.22f * atmosphere)));
    }
    // Two seeds in three give a kind 3 body its pair of rings. Both take the same angle, so they
    // stay aligned.
    if (b.kind == 3 && b.seed % 3u != 0) {
      const glm::vec3 q(0.8f * look.c1.x + 0.15f, 0.8f * look.c1.y + 0.12f,
                        0.8f * look.c1.z + 0.1f);
      const float angle = static_cast<float>(b.seed % 17u) * 0.37f;
      f.clouds.push_back(ring(c, 2.05f * r, rgba(q, 0.55f), 0.32f, angle));
      f.clouds.push_back(ring({c.x, 0.01f, c.z}, 1.62f * r, rgba(0.8f * q, 0.4f), 0.18f, angle));
    }
    f.sprites.push_back(
        ring({c.x, -0.2f, c.z}, r + render_len(kOrbitRingGap), rgba(0.3f, 0.45f, 0.6f, 0.35f), 0.02f));
    const auto body = static_cast<std::uint8_t>(bi);
    for (std::uint8_t m = 0; m < b.slots; ++m) {
      const Vec2 at = s.world.orbit_slot_position_single(s.viewed_system, body, m);
      const Vec4f colour = s.world.orbit_slot_free(s.viewed_system, body, m)
                               ? rgba(0.45f, 0.65f, 0.9f, 0.55f)
                               : rgba(0.3f, 0.45f, 0.6f, 0.15f);
      f.sprites.push_back(glow(session::render_point(at.x, at.y, -0.15f), 0.28f, colour));
    }
  }
}

void fields(const Session& s, SceneFrame& f) {
  const System& sys = s.world.map.systems[s.viewed_system];
  for (const AsteroidField& field : sys.fields) {
    const glm::vec3 c = session::render_point(field.pos.x, field.pos.y, 0.0f);
    const float r = render_len(field.radius);
    // An amount of 1000 gives 0.25. The floor of 0.15 keeps a nearly spent field visible.
    const float k = std::clamp(float_from_fixed(field.amount) / 4000.0f, 0.15f, 1.0f);
    const std::uint32_t sd = field.seed;
    if (field.is_gas == 1) {
      f.clouds.push_back(nebula(c, 1.3f * r, rgba(0.3f, 0.85f, 0.6f, 0.2f + 0.6f * k),
                                static_cast<float>(sd % 50u)));
      f.clouds.push_back(nebula({c.x, 1.0f, c.z}, r, rgba(0.5f, 1.0f, 0.75f, 0.1f + 0.4f * k),
                                static_cast<float>(sd % 37u + 3u)));
      continue;
    }
    // The count grows with area and fullness: r 10 and k 1 add 8 to the base of 6. Since each rock
    // depends on the seed and its own index, a shrinking field loses its last rocks and the rest
    // stay put.
    const std::uint32_t rocks = 6 + saturate_cast<std::uint32_t>(0.08 * r * r * k);
    for (std::uint32_t i = 0; i < rocks; ++i) {
      const float a = mix01(sd ^ (104729u * i) ^ 0x55u);
      const float b = mix01(sd ^ (7919u * i));
      const float cc = mix01(sd + 31u * i);
      // The square root spreads rocks evenly over the disc; a alone would crowd the centre. With a
      // at 0.25, d is half of r, the circle holding a quarter of the area.
      const float d = r * std::sqrt(a);
      const glm::vec3 at(c.x + d * std::cos(kTau * b), 2.0f * (cc - 0.5f), c.z + d * std::sin(kTau * b));
      const float scale = 1.1f * cc * cc + 0.25f;
      // Read from the right: scale, then spin, then move, so each rock turns about its own centre.
      const glm::mat4 model = glm::translate(glm::mat4(1.0f), at) *
                              rotation_xyz(6.0f * a + 0.2f * s.clock * (b - 0.5f), 6.0f * cc,
                                           0.15f * s.clock * (a - 0.5f)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(scale));
      f.asteroids.push_back(instance(model, rgba(0.5f, 0.45f, 0.4f, 1.0f), rgba(0, 0, 1, 0)));
    }
    f.clouds.push_back(nebula({c.x, -0.3f, c.z}, 1.2f * r, rgba(0.5f, 0.42f, 0.35f, 0.25f),
                              static_cast<float>(sd % 50u)));
  }
}

void nebulae(const Session& s, SceneFrame& f) {
  static constexpr glm::vec3 kColours[] = {
      {0.3f, 0.5f, 1.0f}, {1.0f, 0.45f, 0.2f}, {0.6f, 0.45f, 0.8f}, {0.7f, 0.9f, 1.0f}};
  const System& sys = s.world.map.systems[s.viewed_system];
  for (const Nebula& n : sys.nebulae) {
    const glm::vec3 c = session::render_point(n.pos.x, n.pos.y, 0.0f);
    const float r = render_len(n.radius);
    const Vec4f colour = rgba(kColours[static_cast<std::uint8_t>(n.kind) & 3u], 0.7f);
    const float seed = static_cast<float>(n.seed % 40u);
    const float o = 0.18f * r;
    // Three overlapping copies stand at 0, 2.1 and 4.2 radians around the centre, each 0.18 r out;
    // the long factors are those cosines and sines. Different heights and seeds keep the copies
    // from looking alike.
    f.clouds.push_back(nebula({c.x + o, -1.0f, c.z}, 0.95f * r, colour, seed));
    f.clouds.push_back(nebula({c.x - 0.504846f * o, 0.0f, c.z + 0.8632094f * o}, 0.95f * r,
                              colour, seed + 5.0f));
    f.clouds.push_back(nebula({c.x - 0.490261f * o, 1.0f, c.z - 0.8715757f * o}, 0.95f * r,
                              colour, seed + 10.0f));
  }
}

void lane_ends(const Session& s, SceneFrame& f) {
  for (const Lane& lane : s.world.map.lanes) {
    const Vec2* end = nullptr;
    // At most one end per lane is drawn; the a side wins if both are in this system.
    if (lane.a_system == s.viewed_system) {
      end = &lane.a_end;
    } else if (lane.b_system == s.viewed_system) {
      end = &lane.b_end;
    } else {
      continue;
    }
    const glm::vec3 p = session::render_point(end->x, end->y, 2.0f);
    f.sprites.push_back(sprite(sprite_kind::kWormhole, p, 9.0f, rgba(0.55f, 0.4f, 1.0f, 1.0f),
                               false, 0.0f, 0.0f));
    f.sprites.push_back(glow(p, 16.0f, rgba(0.35f, 0.25f, 0.8f, 0.6f)));
  }
}

void shroud_fields(const Session& s, SceneFrame& f) {
  const World& w = s.world;
  for (std::uint32_t slot = 0; slot < w.entities.size(); ++slot) {
    const Entity& e = w.entities[slot];
    if (!e.alive || e.system != s.viewed_system || !e.complete()) continue;
    if (w.def_of(e).category != UnitCategory::Shroud) continue;
    // Only shrouds allied to the local player are shown, with no test of sight, and the indices
    // are checked before the table is read. The player's own go through the same table, so they
    // show only if it marks a player as allied with itself.
    if (s.local_player >= kMaxPlayers || e.owner >= kMaxPlayers ||
        !w.alliances[s.local_player][e.owner]) {
      continue;
    }
    const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(slot) + 0.8f * s.clock);
    f.sprites.push_back(ring(session::render_point(e.pos.x, e.pos.y, 0.1f), 50.0f,
                             rgba(0.45f, 0.3f, 0.8f, 0.25f + 0.15f * pulse), 0.01f));
    f.clouds.push_back(dust_flat(session::render_point(e.pos.x, e.pos.y, 0.05f), 50.0f,
                                 rgba(0.05f, 0.02f, 0.1f, 0.18f)));
  }
}

void fog(const Session& s, SceneFrame& f) {
  if (!s.fog_enabled || s.viewed_system >= s.fog.size()) return;
  const FogGrid& grid = s.fog[s.viewed_system];
  const float e = grid.half_extent;
  const float cell = 2.0f * e / static_cast<float>(kFogSide);
  const float radius = float_from_fixed(s.world.map.systems[s.viewed_system].radius);
  std::vector<FogCell> cells(kFogCells);
  bool any = false;
  for (std::size_t i = 0; i < kFogCells; ++i) {
    if (grid.in_sight[i] != 0) continue;
    const float column = static_cast<float>(i % kFogSide);
    const float row = static_cast<float>(i / kFogSide);
    // The half step takes the cell's centre: with e 100 and 50 cells a side, cell is 4 and column
    // 0 lies at -98.
    const float cx = (column + 0.5f) * cell - e;
    const float cy = (row + 0.5f) * cell - e;
    const float d = std::sqrt(cx * cx + cy * cy);
    // Fog is full out to 0.92 of the system's radius and gone at 1.08, with about 0.5 left at the
    // edge itself.
    const float fade = std::clamp(1.0f - (d - 0.92f * radius) / (0.16f * radius), 0.0f, 1.0f);
    if (fade <= 0.0f) continue;
    // Sizes of 1.55 to 1.9 cells make neighbours overlap; the noise depends only on the index, so
    // it breaks up the grid without flickering.
    const float g =
        1.55f + 0.35f * frac(std::sin(12.9898f * static_cast<float>(i)) * 43758.5453f);
    cells[i] = {fade * (grid.explored[i] != 0 ? 0.2f : 0.48f), cell * session::kMetresToRender * g};
    any = true;
  }
  if (!any) return;
  f.fog.side = static_cast<std::uint32_t>(kFogSide);
  f.fog.half_extent = e * session::kMetresToRender;
  f.fog.height = 0.4f;
  f.fog.colour = {0.004f, 0.006f, 0.016f};
  f.fog.cells = std::move(cells);
}

}  // namespace qv::view::pass
