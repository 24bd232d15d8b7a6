// Orbital ring pieces: short curved deck sections in each faction's style, with the buildings,
// masts and end walls the play view lays along a planet's orbit slots.
#include <cmath>
#include <string>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/mesh_list.h"
#include "qv_gfx/meshgen/platform_parts.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

// A piece spans 7.5 degrees of a ring of radius 24 about y, centred on +x, in four steps. It has
// no end faces, so neighbouring pieces butt together.
constexpr float kRingRadius = 24.0f;
// Half of kSpan, 3.75 degrees; the two must change together or the piece is no longer centred on
// +x. At radius 24 the half span is about 1.57 units of arc, which is the room a detail has to
// either side along its local x.
constexpr float kHalfSpan = 0.06544985f;
constexpr float kSpan = 0.1308997f;
constexpr int kSteps = 4;
constexpr float kPieceStamp = 0.31f;
// Details are built with local x along the ring and local +z toward its centre.
constexpr Basis kDetailFrame{{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};

// Angle 0 is on +x and theta grows towards +z, the direction that local x of the detail frame also
// takes.
Vec3f on_ring(float r, float y, float theta) {
  return {r * std::cos(theta), y, r * std::sin(theta)};
}
// Valid for j from 0 to kSteps: -3.75, -1.875, 0, 1.875 and 3.75 degrees. Steps j and j + 1 share
// an edge because both compute it here.
float step_angle(int j) { return -kHalfSpan + static_cast<float>(j) * kSpan / kSteps; }

// Half the deck's extent across the ring, so a width of 1.4 covers radii 22.6 to 25.4. The rail
// decks use radii of their own; for the ark this value only places the masts.
float half_width(std::uint8_t style) {
  switch (style) {
    case style::kSleek:
      return 1.1f;
    case style::kArk:
    case style::kOrganic:
      return 0.7f;
    case style::kCrystal:
      return 0.5f;
    default:  // naval, industrial, spire
      return 1.4f;
  }
}

// The generator seed mixes the variant with the style string's length, not its letters.
std::uint32_t piece_seed(std::string_view style, std::uint32_t variant) {
  const auto len = static_cast<std::uint32_t>(style.size());
  // Clearing the low bit before the XOR with an odd constant makes every seed odd, hence never
  // zero. Variant 1 with a five-letter style gives 7919 + 655 = 8574, or 0x217E, and the seed
  // 0xBF49. Styles of equal length share a seed for the same variant.
  return ((variant * 0x1EEFu + len * 0x83u) & 0xFFFFFFFEu) ^ 0x9E37u;
}

BodyContext piece_context(std::string_view style, std::uint32_t variant) {
  BodyContext ctx;
  ctx.style = std::string(style);
  ctx.size_class = 4;
  ctx.palette = style_palette(style);
  ctx.size = 1.0f;
  // Each piece starts its own generator, so the draws depend on the style name and variant alone
  // and not on which pieces were built earlier.
  ctx.rng = piece_seed(style, variant);
  ctx.missiles = false;
  ctx.category = 17;
  return ctx;
}

// The curved box deck of the naval, sleek, industrial and spire pieces.
void box_deck(Mesh& mesh, BodyContext& ctx, std::uint8_t style, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  const bool sleek = style == style::kSleek;
  const float yb = sleek ? -0.156f : -0.26f;
  const float yt = sleek ? 0.084f : 0.14f;
  const float r_in = kRingRadius - w, r_out = kRingRadius + w;
  for (int j = 0; j < kSteps; ++j) {
    const float t0 = step_angle(j), t1 = step_angle(j + 1);
    const float phi = (t0 + t1) / 2.0f;
    const Vec3f radial{std::cos(phi), 0.0f, std::sin(phi)};
    // The middle of this step's box, handed to face_quad with every face as the point to face away
    // from. That lets top and bottom, or inner and outer wall, use one corner order.
    const Vec3f centre = on_ring(kRingRadius, (yt + yb) / 2.0f, phi);
    const auto band = [&](float r0, float r1, float y, const Material& material) {
      mesh.face_quad(on_ring(r0, y, t0), on_ring(r0, y, t1), on_ring(r1, y, t1), on_ring(r1, y, t0),
                     material, centre);
    };
    const auto wall = [&](float r, const Material& material) {
      mesh.face_quad(on_ring(r, yb, t0), on_ring(r, yb, t1), on_ring(r, yt, t1), on_ring(r, yt, t0),
                     material, centre);
    };
    band(r_in, r_out, yt, style == style::kSpire ? pm.hull : pm.trim);
    band(r_in, r_out, yb, pm.metal);
    wall(r_out, pm.hull);
    wall(r_in, pm.hull);
    // The stripes lie on top of the deck at slightly different heights (0.008, 0.01 and 0.012) so
    // that none shares a plane with the deck or with a stripe it overlaps: the sleek glow line
    // runs over the wider metal strip.
    band(kRingRadius + 0.78f * w, kRingRadius + 0.95f * w, yt + 0.01f, pm.team);
    band(kRingRadius - 0.2f * w, kRingRadius + 0.2f * w, yt + 0.008f, pm.metal);
    if (sleek) band(kRingRadius - 0.05f * w, kRingRadius + 0.05f * w, yt + 0.012f, pm.glow);
    if (style == style::kIndustrial && j % 2 == 0) {
      // The beam's x half extent is turned to the radial direction, so at 1.05 w it reaches past
      // both rims, by 0.07 for w = 1.4.
      bevel_box_along(mesh, on_ring(kRingRadius, yb - 0.1f, phi), radial, {1.05f * w, 0.08f, 0.06f},
                      0.0f, pm.metal);
    }
    if (style != style::kIndustrial) {
      const float mid = (yt + yb) / 2.0f;
      // The outer panel draws first, then the inner, which makes eight draws per deck. Adding,
      // removing or reordering one changes the seed of every light that follows, including the
      // lamp style_mesh adds.
      light_panel(mesh, on_ring(r_out, mid, phi), radial, 0.05f, pm.light, draw(ctx.rng));
      light_panel(mesh, on_ring(r_in, mid, phi), -radial, 0.05f, pm.light, draw(ctx.rng));
    }
  }
}

// The ark, organic and crystal decks: rails of tube, one length per step.
void rail_deck(Mesh& mesh, const BodyContext& ctx, std::uint8_t style) {
  const PaletteMaterials pm = materials(ctx.palette);
  for (int j = 0; j < kSteps; ++j) {
    const float t0 = step_angle(j), t1 = step_angle(j + 1);
    const auto rail = [&](float r, float y, float radius, std::uint32_t segments,
                          const Material& material, bool smooth) {
      // The tubes are straight chords, about 0.003 inside the true circle at mid-step. They stay
      // uncapped because the next step starts at the same ring point with the same radius.
      tube(mesh, on_ring(r, y, t0), on_ring(r, y, t1), radius, radius, segments, material, false,
           smooth);
    };
    if (style == style::kArk) {
      rail(23.7f, 0.0f, 0.32f, 10, pm.hull, true);
      rail(24.35f, 0.0f, 0.22f, 10, pm.trim, true);
    } else if (style == style::kOrganic) {
      rail(kRingRadius, 0.0f, 0.36f, 8, pm.hull, true);
      // Beads sit on steps 0 and 2 only, and are fatter than the 0.36 tube so that they show as
      // swellings.
      if (j % 2 == 0) {
        ellipsoid(mesh, on_ring(kRingRadius, 0.05f, (t0 + t1) / 2.0f), {0.55f, 0.42f, 0.55f}, 8,
                  pm.trim);
      }
    } else {
      rail(kRingRadius, 0.0f, 0.12f, 6, pm.trim, false);
      rail(24.4f, -0.05f, 0.05f, 6, pm.glow, false);
    }
  }
}

void beacon(Mesh& mesh) {
  blinking_light(mesh, {0.0f, 0.75f, 0.0f}, 0.09f, lamp(1.0f, 0.8f, 0.45f));
}

// Two masts across the deck, each with a blinking tip: warm to the outside, cool to the inside.
void masts(Mesh& mesh, const PaletteMaterials& pm, float w) {
  for (float z : {-0.8f * w, 0.8f * w}) {
    // The open top of the mast needs no cap: the light, centred 0.04 above it with radius 0.06,
    // swallows the 0.035 rim.
    tube(mesh, {0.0f, 0.0f, z}, {0.0f, 0.7f, z}, 0.05f, 0.035f, 6, pm.metal, false, false);
    blinking_light(mesh, {0.0f, 0.74f, z}, 0.06f,
                   z < 0.0f ? lamp(1.0f, 0.85f, 0.55f) : lamp(0.6f, 0.85f, 1.0f));
  }
}

// A wall across the deck's width with a beacon; `band` slips a hazard band in between.
void bulkhead(Mesh& mesh, BodyContext& ctx, float w, bool band) {
  style_module(mesh, ctx, {0.0f, 0.15f, 0.0f}, {0.22f, 0.4f, 1.1f * w}, materials(ctx.palette).hull,
               false);
  // Slightly larger than the wall, 0.02 in each direction it wraps, so the band shows on the
  // surface instead of being buried.
  if (band) bevel_box(mesh, {0.0f, 0.4f, 0.0f}, {0.24f, 0.06f, 1.12f * w}, 0.012f, kHazardPaint);
  beacon(mesh);
}

void hexagon_crystal(Mesh& mesh, const std::vector<LoftStation>& stations, const Material& glass,
                     const Basis& basis, Vec3f at) {
  Mesh shard = scratch_for(mesh);
  // Needs no caps, provided the first and last stations have zero scale and close to a point, as
  // those of the callers here do.
  loft(shard, stations, hexagon_profile(), glass, false, false);
  mesh.append(shard, basis, at);
}

void naval_detail(Mesh& m, BodyContext& ctx, std::uint32_t variant, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    // A centre height equal to the half height stands the block on local y = 0. The second storey
    // starts at 0.54, sunk 0.02 into the first, and the dome is centred on the roof so that its
    // upper half shows.
    block(m, ctx, {0.0f, 0.28f, 0.0f}, {0.9f, 0.28f, 0.7f}, pm.hull);
    block(m, ctx, {0.0f, 0.7f, 0.0f}, {0.55f, 0.16f, 0.45f}, pm.trim);
    ellipsoid(m, {0.0f, 0.86f, 0.0f}, {0.26f, 0.2f, 0.26f}, 12, pm.glass);
  } else if (variant == 2) {
    masts(m, pm, w);
  } else {
    bulkhead(m, ctx, w, false);
  }
}

void sleek_detail(Mesh& m, BodyContext& ctx, std::uint32_t variant, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    block(m, ctx, {0.0f, 0.25f, 0.0f}, {0.7f, 0.25f, 0.5f}, pm.hull);
    bevel_box(m, {0.2f, 0.95f, 0.0f}, {0.5f, 0.38f, 0.03f}, 0.0f, pm.metal);
    // The glowing face reaches z = 0.045, in front of the metal's 0.03, and is 0.06 smaller on
    // each side, which leaves a frame. Local +z points to the ring's centre, so the screen is read
    // from inside.
    bevel_box(m, {0.2f, 0.95f, 0.035f}, {0.44f, 0.32f, 0.01f}, 0.0f, pm.glow);
    tube(m, {0.2f, 0.5f, 0.0f}, {0.2f, 0.6f, 0.0f}, 0.04f, 0.04f, 6, pm.metal, false, false);
  } else if (variant == 2) {
    masts(m, pm, w);
  } else {
    bulkhead(m, ctx, w, false);
  }
}

void industrial_detail(Mesh& m, BodyContext& ctx, std::uint32_t variant, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    block(m, ctx, {0.0f, 0.22f, 0.0f}, {0.85f, 0.22f, 0.6f}, pm.hull);
    for (float x : {-0.45f, 0.45f}) capsule(m, {x, 0.4f, 0.0f}, {x, 1.15f, 0.0f}, 0.28f, pm.trim);
    // Straddles the block's top edge at 0.44 and stands 0.01 proud of its sides.
    bevel_box(m, {0.0f, 0.46f, 0.0f}, {0.86f, 0.04f, 0.61f}, 0.008f, kHazardPaint);
  } else if (variant == 2) {
    masts(m, pm, w);
    bevel_box(m, {0.0f, 0.18f, 0.0f}, {0.35f, 0.18f, 0.4f}, 0.02f, pm.hull);
    bevel_box(m, {0.0f, 0.3f, 0.0f}, {0.36f, 0.04f, 0.41f}, 0.008f, kHazardPaint);
  } else {
    bulkhead(m, ctx, w, true);
  }
}

void ark_detail(Mesh& m, BodyContext& ctx, std::uint32_t variant, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    ellipsoid(m, {0.0f, 0.55f, 0.0f}, {0.75f, 0.42f, 0.42f}, 14, pm.hull);
    // The hoop's radius of 0.43 just exceeds the hull's 0.42, so it wraps the waist.
    lathe_ring(m, {0.0f, 0.55f, 0.0f}, kAlongX, 0.43f, 0.05f, 0.12f, 16, pm.team);
    solar_panel(m, ctx.palette, {0.0f, 1.25f, 0.0f}, 0.7f, 0.35f);
    tube(m, {0.0f, 0.9f, 0.0f}, {0.0f, 1.22f, 0.0f}, 0.03f, 0.03f, 5, pm.metal, false, false);
    blinking_light(m, {0.7f, 0.6f, 0.0f}, 0.06f, lamp(1.0f, 0.7f, 0.35f));
  } else if (variant == 2) {
    masts(m, pm, w);
  } else {
    ellipsoid(m, {}, {0.4f, 0.5f, 0.9f}, 12, pm.hull);
    // The hoop is round but the hull is not: it clears the 0.5 half height and sinks into the 0.9
    // half width.
    lathe_ring(m, {}, kAlongX, 0.62f, 0.06f, 0.15f, 16, pm.team);
    beacon(m);
  }
}

void organic_detail(Mesh& m, const BodyContext& ctx, std::uint32_t variant) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    const Vec3f pods[] = {{-0.4f, 0.1f, 0.35f}, {0.1f, -0.2f, 0.42f}, {0.5f, 0.2f, 0.3f}};
    for (const Vec3f& pod : pods) {
      // The triples are not positions: pod.y is the offset across the deck and pod.z the radius. A
      // pod centred at 0.8 rho with half height 1.2 rho dips 0.4 rho below the surface, so it
      // looks rooted.
      const float x = pod.x, z = pod.y, rho = pod.z;
      ellipsoid(m, {x, 0.8f * rho, z}, {rho, 1.2f * rho, rho}, 10, pm.trim);
      ellipsoid(m, {x, 0.95f * rho, z}, all(0.55f * rho), 6, pm.glow);
    }
  } else if (variant == 2) {
    for (float sg : {-1.0f, 1.0f}) {
      tube(m, {0.0f, 0.0f, 0.4f * sg}, {0.15f, 0.8f, 0.56f * sg}, 0.12f, 0.04f, 6, pm.trim, false,
           true);
      // The bead of 0.08 hides the open 0.04 end of the stalk.
      ellipsoid(m, {0.15f, 0.82f, 0.56f * sg}, all(0.08f), 5, pm.glow);
    }
  } else {
    ellipsoid(m, {}, {0.45f, 0.6f, 0.9f}, 10, pm.trim);
    ellipsoid(m, {0.0f, 0.4f, 0.0f}, all(0.22f), 6, pm.glow);
    beacon(m);
  }
}

void crystal_detail(Mesh& m, const BodyContext& ctx, std::uint32_t variant) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    struct Shard {
      float length;
      Vec3f direction, base;
    };
    // The directions are not unit length, so they are normalised; size comes from length alone.
    // The leans follow the bases, left to the left and right to the right, so the cluster fans
    // out.
    const Shard shards[] = {{1.1f, {-0.25f, 1.0f, -0.125f}, {-0.3f, 0.0f, 0.0f}},
                            {1.6f, {0.1f, 1.0f, 0.05f}, {0.15f, 0.0f, 0.0f}},
                            {0.9f, {0.3f, 1.0f, 0.15f}, {0.45f, 0.0f, 0.0f}}};
    for (const Shard& s : shards) {
      hexagon_crystal(
          m, {{0.0f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.18f, 0.18f}, {s.length, 0.0f, 0.0f, 0.0f}},
          pm.glass, axis_basis(normalise_or_zero(s.direction)), s.base);
    }
    lathe_ring(m, {0.0f, 0.05f, 0.0f}, kUp, 0.55f, 0.08f, 0.1f, 6, pm.trim);
  } else if (variant == 2) {
    hexagon_crystal(
        m, {{0.0f, 0.0f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.12f, 0.12f}, {0.7f, 0.0f, 0.0f, 0.0f}},
        pm.glass, kUpright, {0.0f, 0.5f, 0.0f});
    // The ball ends at 0.45 and the crystal's lower tip starts at 0.5, so the crystal hovers above
    // it.
    ellipsoid(m, {0.0f, 0.35f, 0.0f}, all(0.1f), 6, pm.glow);
  } else {
    lathe_ring(m, {}, kAlongX, 0.55f, 0.08f, 0.12f, 6, pm.trim);
    ellipsoid(m, {}, all(0.18f), 6, pm.glow);
    beacon(m);
  }
}

void spire_detail(Mesh& m, BodyContext& ctx, std::uint32_t variant, float w) {
  const PaletteMaterials pm = materials(ctx.palette);
  if (variant == 1) {
    block(m, ctx, {0.0f, 0.3f, 0.0f}, {0.75f, 0.3f, 0.32f}, pm.hull);
    // revolve_along adds no end disc; the open foot at 0.55 is hidden inside the block, whose top
    // is at 0.6. The spike ends at 1.55, where the light of radius 0.05 centred at 1.6 touches it.
    revolve_along(m, {0.5f, 0.55f, 0.0f}, kUp, {{0.0f, 0.16f}, {0.5f, 0.1f}, {1.0f, 0.0f}}, 6,
                  pm.trim, false);
    blinking_light(m, {0.5f, 1.6f, 0.0f}, 0.05f, lamp(1.0f, 0.55f, 0.3f));
  } else if (variant == 2) {
    masts(m, pm, w);
    bevel_box(m, {0.0f, 0.45f, 0.0f}, {0.08f, 0.45f, 0.5f}, 0.02f, pm.hull);
    // Thicker than the slab, 0.12 against 0.08, so it bulges out of both faces.
    ellipsoid(m, {0.0f, 0.55f, 0.0f}, {0.12f, 0.16f, 0.12f}, 8, pm.trim);
  } else {
    bulkhead(m, ctx, w, false);
  }
}

// Variants 1 to 3 only: built in the detail frame, then laid on the piece's middle.
void detail(Mesh& mesh, BodyContext& ctx, std::uint8_t style, std::uint32_t variant, float w) {
  Mesh m = scratch_for(mesh);
  switch (style) {
    case style::kNaval:
      naval_detail(m, ctx, variant, w);
      break;
    case style::kSleek:
      sleek_detail(m, ctx, variant, w);
      break;
    case style::kIndustrial:
      industrial_detail(m, ctx, variant, w);
      break;
    case style::kArk:
      ark_detail(m, ctx, variant, w);
      break;
    case style::kOrganic:
      organic_detail(m, ctx, variant);
      break;
    case style::kCrystal:
      crystal_detail(m, ctx, variant);
      break;
    default:
      spire_detail(m, ctx, variant, w);
      break;
  }
  // The end wall stands on the deck's mid-height; the others on its top.
  const float h = variant == 3 ? 0.0f : 0.14f;
  // The frame takes local (x, y, z) to (24 - z, h + y, x): a mast at z = 1.12 lands at radius
  // 22.88. Details are laid flat on the tangent at the piece's middle and are not bent along the
  // ring.
  mesh.append(m, kDetailFrame, {kRingRadius, h, 0.0f});
}

}  // namespace

// Variant 0 is the plain deck, 1 and 2 add a detail to it, and 3 is the end wall without a deck.
// Any higher number gives a deck with neither lamp nor detail.
Mesh style_mesh(std::string_view style_name, std::uint32_t variant) {
  BodyContext ctx = piece_context(style_name, variant);
  const std::uint8_t style = style_index(style_name);
  const float w = half_width(style);
  Mesh mesh;
  // Set before any geometry, since vertices copy the stamp as they are made; blinking lights
  // replace it for themselves and put it back.
  mesh.stamp = kPieceStamp;

  if (variant != 3) {
    if (style == style::kArk || style == style::kOrganic || style == style::kCrystal) {
      rail_deck(mesh, ctx, style);
    } else {
      box_deck(mesh, ctx, style, w);
    }
  }
  if (variant == 0 && (style == style::kNaval || style == style::kSleek || style == style::kArk)) {
    light_panel(mesh, {kRingRadius, 0.16f, 0.0f}, kUp, 0.08f, materials(ctx.palette).light,
                draw(ctx.rng));
  }
  if (variant >= 1 && variant <= 3) detail(mesh, ctx, style, variant, w);

  // Both passes work on the finished mesh, so new geometry has to be added above them.
  mesh.smooth_normals();
  mesh.bake_ao();
  return mesh;
}

}  // namespace qv::meshgen
