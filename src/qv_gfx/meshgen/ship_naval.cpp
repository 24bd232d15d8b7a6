// The naval ship plan: a wet-navy warship with a lofted keel hull, stepped superstructure, deck
// guns that multiply with size, sponsons and point defence on big hulls, and a block of engines.
#include <array>
#include <cmath>
#include <vector>

#include "qv_gfx/meshgen/hull_parts.h"
#include "qv_gfx/meshgen/shorthand.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_sim/defs.h"

namespace qv::meshgen {

namespace {

// Aft guns are turned half a turn about y.
constexpr Basis kTurnedAft{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
// The point-defence dome's axis turned to +y.
constexpr Basis kDomeUp{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};

// A section with a flat deck and a narrower bottom. Its y runs from exactly -1 to 1, which is why
// a station's top can be taken as y_centre + y_scale when the deck height is worked out.
const Profile& keel_profile() {
  static const Profile p = {{1.0f, 0.55f},   {0.82f, 1.0f},    {-0.82f, 1.0f}, {-1.0f, 0.55f},
                            {-1.0f, -0.1f},  {-0.72f, -0.72f}, {-0.3f, -1.0f}, {0.3f, -1.0f},
                            {0.72f, -0.72f}, {1.0f, -0.1f}};
  return p;
}

// Sizes worked out once per ship and passed read-only to the steps below. The hull stations are
// kept here because the loft and deck() both read them, so fittings placed by deck() follow any
// change to the hull's shape.
struct Measures {
  float S, W, H, bx;
  std::uint64_t cls;
  std::vector<LoftStation> hull;

  // Height of the hull's top at x, linear between the stations that enclose it.
  float deck(float x) const {
    const auto top = [](const LoftStation& s) { return s.y_centre + s.y_scale; };
    // Written as a negation so that a NaN x also ends here. Positions behind the stern station
    // take its height, as those past the bow take the last one's.
    if (!(x > hull.front().x)) return top(hull.front());
    // Relies on stations in ascending x. For x = 0.24 S the pair is 0.12 S (top H) and 0.3 S (top
    // 0.96 H), so t is 2/3 and the deck is at about 0.973 H.
    for (std::size_t i = 1; i < hull.size(); ++i) {
      const LoftStation& a = hull[i - 1];
      const LoftStation& b = hull[i];
      if (x <= b.x) {
        const float span = b.x - a.x;
        // Two stations at the same x would divide by zero; t = 1 takes the later one instead.
        const float t = span > 0.0f ? (x - a.x) / span : 1.0f;
        return top(a) + (top(b) - top(a)) * t;
      }
    }
    return top(hull.back());
  }
};

Measures measures(const BodyContext& ctx) {
  Measures m;
  m.S = ctx.size;
  m.W = hull_half_width(ctx);
  m.H = 0.62f * m.W;
  // Categories up to 2 carry the superstructure further aft.
  m.bx = ctx.category <= 2 ? -0.2f * m.S : -0.12f * m.S;
  m.cls = ctx.size_class;
  const float S = m.S, W = m.W, H = m.H;
  // Stern to bow, in the ascending x that deck() needs. Towards the bow the centre rises while the
  // section shrinks, so the keel lifts from -H to -0.12 H but the deck drops only to 0.56 H.
  m.hull = {{-0.5f * S, 0.0f, 0.84f * W, 0.86f * H},
            {-0.45f * S, 0.0f, 0.96f * W, 0.97f * H},
            {-0.3f * S, 0.0f, W, H},
            {0.12f * S, 0.0f, W, H},
            {0.3f * S, 0.04f * H, 0.8f * W, 0.92f * H},
            {0.42f * S, 0.12f * H, 0.46f * W, 0.7f * H},
            {0.5f * S, 0.22f * H, 0.08f * W, 0.34f * H}};
  return m;
}

// Gates the deck guns only. The sponson turrets of big hulls depend on size class and appear in
// unarmed categories too.
bool armed(std::uint8_t category) { return category >= 4 && category != 6; }

// A gun's place along the hull. A raised gun stands on a pedestal, and an aft one faces the stern.
struct DeckGun {
  float x;
  bool raised;
  bool aft;
};

// Ordered from bow to stern. Where two guns share an end, the inner one is raised to stand above
// its outer neighbour. Class 0 and classes above 4 get an empty list, so no deck guns.
std::vector<DeckGun> deck_guns(std::uint64_t cls, float S) {
  switch (cls) {
    case 1:
      return {{0.24f * S, false, false}};
    case 2:
      return {{0.24f * S, false, false}, {-0.33f * S, false, true}};
    case 3:
      return {{0.27f * S, false, false}, {0.13f * S, true, false}, {-0.33f * S, false, true}};
    case 4:
      return {{0.3f * S, false, false},
              {0.17f * S, true, false},
              {-0.31f * S, true, true},
              {-0.43f * S, false, true}};
    default:
      return {};
  }
}

void hull_and_decks(Mesh& mesh, BodyContext& ctx, const Measures& m, const PaletteMaterials& pm) {
  const float S = m.S, W = m.W, H = m.H;
  mesh.stamp = 0.11f;
  loft(mesh, m.hull, keel_profile(), pm.hull, true, true);

  mesh.stamp = 0.37f;
  for (float sg : kSides) {
    // Spans 0.93 W to 1.05 W, so the belt is sunk in the flank and stands 0.05 W proud of it.
    bevel_box(mesh, {-0.06f * S, 0.02f * H, 0.99f * W * sg}, {0.34f * S, 0.3f * H, 0.06f * W},
              0.04f * W, pm.trim);
    bevel_box(mesh, {0.33f * S, 0.3f * H, 0.78f * W * sg}, {0.022f * S, 0.42f * H, 0.05f * W},
              0.02f * W, pm.team);
  }
  bevel_box(mesh, {-0.08f * S, 1.06f * H, 0.0f}, {0.3f * S, 0.1f * H, 0.42f * W}, 0.05f * H,
            pm.trim);
  for (float x : {-0.36f * S, -0.16f * S, 0.04f * S, 0.24f * S}) {
    // One draw per station, so the port and starboard plates there share a stamp.
    mesh.stamp = draw(ctx.rng);
    // With a half height of 0.04 H the plate reaches from 0.01 H below the deck to 0.07 H above
    // it, so no gap shows where the deck slopes gently.
    const float y = m.deck(x) + 0.03f * H;
    for (float z : {0.6f * W, -0.6f * W}) {
      bevel_box(mesh, {x, y, z}, {0.06f * S, 0.04f * H, 0.16f * W}, 0.02f * H, pm.hull);
    }
  }
}

void superstructure(Mesh& mesh, BodyContext& ctx, const Measures& m, const PaletteMaterials& pm) {
  const float S = m.S, W = m.W, H = m.H, bx = m.bx;
  mesh.stamp = 0.63f;
  // The tiers overlap slightly so that no seam opens between them. The deck strip ends at 1.16 H,
  // the lower block spans 1.12 H to 1.96 H, the upper 1.94 H to 2.46 H, and the trim block on top
  // starts at 2.45 H. Changing one height means moving the tiers above it.
  const Vec3f lower_c{bx, 1.54f * H, 0.0f}, lower_h{0.11f * S, 0.42f * H, 0.5f * W};
  const Vec3f upper_c{bx - 0.015f * S, 2.2f * H, 0.0f}, upper_h{0.075f * S, 0.26f * H, 0.4f * W};
  bevel_box(mesh, lower_c, lower_h, 0.12f * H, pm.hull);
  bevel_box(mesh, upper_c, upper_h, 0.1f * H, pm.hull);
  bevel_box(mesh, {bx + 0.012f * S, 2.62f * H, 0.0f}, {0.05f * S, 0.17f * H, 0.46f * W}, 0.06f * H,
            pm.trim);
  // Centred on the front face of the trim block, bx + 0.012 S + 0.05 S, so half its thickness
  // stands out.
  bevel_box(mesh, {bx + 0.062f * S, 2.64f * H, 0.0f}, {0.006f * S, 0.07f * H, 0.42f * W}, 0.0f,
            pm.glass);
  flank_windows(mesh, lower_c, lower_h, 2, ctx.palette, ctx.rng);
  flank_windows(mesh, upper_c, upper_h, 1, ctx.palette, ctx.rng);

  // Class 0 stops here, with neither mast nor dish.
  if (m.cls == 0) return;
  // From 1.45 H in class 1 to 2.2 H in class 4.
  const float mast = (1.2f + 0.25f * static_cast<float>(m.cls)) * H;
  antenna_mast(mesh, {bx - 0.035f * S, 2.78f * H, 0.0f}, mast, ctx.palette);
  if (m.cls >= 2) {
    dish(mesh, {bx - 0.07f * S, 2.52f * H, 0.25f * W}, {-0.3f, 1.0f, 0.4f}, 0.32f * H, ctx.palette);
  }
}

void guns(Mesh& mesh, BodyContext& ctx, const Measures& m, const PaletteMaterials& pm) {
  const float W = m.W, H = m.H;
  const float size = 0.42f * W;
  const std::uint32_t barrels = m.cls >= 3 ? 3 : 2;
  for (const DeckGun& g : deck_guns(m.cls, m.S)) {
    // The deck height is read at the gun's own x, so guns near the bow sit lower with the falling
    // deck.
    Vec3f at{g.x, m.deck(g.x), 0.0f};
    // The pedestal's top becomes the mounting point, whichever weapon follows.
    if (g.raised) {
      const Vec3f top = at + Vec3f{0.0f, 0.32f * H, 0.0f};
      tube(mesh, at, top, 0.252f * W, 0.252f * W, 12, pm.trim, false, false);
      at = top;
    }
    if (g.aft) {
      if (ctx.missiles) {
        missile_block_at(mesh, at, kTurnedAft, size, ctx.palette);
      } else {
        turret_at(mesh, at, kTurnedAft, size, barrels, 2.0f, ctx.palette);
      }
    } else if (ctx.missiles) {
      missile_block(mesh, at, size, ctx.palette);
    } else {
      turret(mesh, at, size, barrels, 2.0f, ctx.palette);
    }
  }
}

// Sponson batteries (guns even on missile ships), point-defence mounts and radiator fins.
void big_hull_batteries(Mesh& mesh, BodyContext& ctx, const Measures& m,
                        const PaletteMaterials& pm) {
  const float S = m.S, W = m.W, H = m.H;
  std::vector<float> sponsons = {0.02f * S, -0.13f * S};
  if (m.cls == 4) sponsons.push_back(-0.28f * S);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // Turned 0.5 rad outward about y on each side, so the barrels point forward and out.
  const Basis port_turn{{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}};
  // The first vector is where the barrels point: about (0.88, 0, 0.48), leaning to +z, the side
  // where sg is positive. The port basis is its mirror in z.
  const Basis starboard_turn{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}};
  for (float x : sponsons) {
    for (float sg : kSides) {
      bevel_box(mesh, {x, 0.35f * H, 1.02f * W * sg}, {0.22f * W, 0.12f * H, 0.14f * W}, 0.04f * H,
                pm.trim);
      // The shelf's top is at 0.47 H, so the turret is set 0.02 H into it.
      turret_at(mesh, {x, 0.45f * H, 1.02f * W * sg}, sg < 0.0f ? port_turn : starboard_turn,
                0.231f * W, 2, 1.8f, ctx.palette);
    }
  }

  // Pairs of distance along the axis and radius. The last radius is zero, which closes the dome at
  // 0.076 W.
  const Profile dome = {
      {0.0f, 0.08f * W}, {0.032f * W, 0.072f * W}, {0.064f * W, 0.04f * W}, {0.076f * W, 0.0f}};
  for (float x : {0.2f * S, 0.03f * S, -0.14f * S, -0.31f * S}) {
    const float y = m.deck(x);
    for (float sg : kSides) {
      const float z = 0.82f * W * sg;
      // The dome is revolved about +x, so it is built apart, then stood upright by kDomeUp and
      // moved to the deck as it is appended.
      Mesh part = scratch_for(mesh);
      revolve(part, dome, 8, pm.metal, true);
      mesh.append(part, kDomeUp, {x, y, z});
      // Starts on the dome's axis so its root is hidden. At this height the dome's radius is 0.056
      // W, which leaves 0.072 W of barrel showing.
      tube(mesh, {x, y + 0.048f * W, z}, {x + 0.128f * W, y + 0.048f * W, z}, 0.0112f * W,
           0.0096f * W, 5, pm.metal, true, true);
    }
  }

  for (float sg : kSides) {
    for (float x : {-0.26f * S, -0.35f * S}) {
      bevel_box(mesh, {x, 0.55f * H, 1.38f * W * sg}, {0.035f * S, 0.03f * H, 0.36f * W}, 0.0f,
                pm.metal);
    }
  }
}

void stern_and_engines(Mesh& mesh, BodyContext& ctx, const Measures& m,
                       const PaletteMaterials& pm) {
  const float S = m.S, W = m.W, H = m.H;
  // Spans -0.55 S to -0.49 S: it overlaps the hull's end at -0.5 S, and its rear face is where the
  // nozzles are placed.
  bevel_box(mesh, {-0.52f * S, 0.0f, 0.0f}, {0.03f * S, 0.78f * H, 0.84f * W}, 0.1f * H, pm.trim);

  const float x = -0.55f * S;
  std::vector<Vec3f> nozzles;
  float radius = 0.3f * W;
  // Class 3 keeps the 0.3 W set above, as do the four nozzles in two rows of the default case. The
  // single engine of class 0 takes the hull's half height.
  switch (m.cls) {
    case 0:
      nozzles = {{x, 0.0f, 0.0f}};
      radius = H;
      break;
    case 1:
    case 2:
      nozzles = {{x, 0.0f, -0.42f * W}, {x, 0.0f, 0.42f * W}};
      radius = 0.36f * W;
      break;
    case 3:
      nozzles = {{x, 0.0f, -0.58f * W}, {x, 0.0f, 0.0f}, {x, 0.0f, 0.58f * W}};
      break;
    default:
      nozzles = {{x, 0.36f * H, -0.42f * W},
                 {x, 0.36f * H, 0.42f * W},
                 {x, -0.4f * H, -0.42f * W},
                 {x, -0.4f * H, 0.42f * W}};
      break;
  }
  for (const Vec3f& p : nozzles) engine_nozzle(mesh, p, radius, ctx.palette);

  // One height for the whole vent row, read at its first vent.
  const float vx = -0.44f * S;
  const float y = m.deck(vx) + 0.005f;
  for (float z : {0.55f * W, -0.55f * W}) {
    for (float dx : {0.0f, 0.192f * W, 0.384f * W}) {
      bevel_box(mesh, {vx + dx, y, z}, {0.072f * W, 0.0144f * W, 0.036f * W}, 0.0096f * W,
                pm.metal);
    }
  }
}

}  // namespace

// The steps share ctx.rng and mesh.stamp, so their order is part of the result: moving or dropping
// one that draws changes the stamps and windows made after it for the same seed.
void naval_ship(Mesh& mesh, BodyContext& ctx) {
  const Measures m = measures(ctx);
  const PaletteMaterials pm = materials(ctx.palette);
  const float S = m.S, W = m.W, H = m.H;

  hull_and_decks(mesh, ctx, m, pm);
  superstructure(mesh, ctx, m, pm);
  if (armed(ctx.category)) guns(mesh, ctx, m, pm);
  if (m.cls >= 3) big_hull_batteries(mesh, ctx, m, pm);
  if (m.cls >= 2) {
    // The centre is about 0.17 H below the keel at this x, so the upper part is buried in the hull
    // and the rest bulges out beneath.
    ellipsoid(mesh, {0.38f * S, -0.85f * H, 0.0f}, {0.07f * S, 0.3f * H, 0.22f * W}, 10, pm.trim);
  }
  if (m.cls == 4) {
    bevel_box(mesh, {0.12f * S, -0.98f * H, 0.0f}, {0.12f * S, 0.05f * H, 0.42f * W}, 0.0f,
              pm.metal);
    for (float sg : kSides) {
      window_row(mesh, {0.0f, -1.04f * H, 0.44f * W * sg}, kAlongX, {0.0f, -1.0f, 0.0f}, 9,
                 0.03f * S, 0.02f * S, 0.02f * S, ctx.palette, ctx.rng);
    }
  }
  // H is passed as both half height and deck height, because the deck amidships lies at exactly H.
  role_equipment(mesh, ctx, W, H, H);
  ship_armament(mesh, ctx, W, H, H);
  stern_and_engines(mesh, ctx, m, pm);
  navigation_lights(mesh, {0.05f * S, H, -W}, {0.05f * S, H, W}, 0.05f * W);
}

}  // namespace qv::meshgen
