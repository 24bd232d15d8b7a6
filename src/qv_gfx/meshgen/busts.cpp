// The nine dialogue busts: head-and-shoulders figures facing +z, about 1.4 units tall.
#include <cmath>
#include <limits>

#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/meshgen/shorthand.h"

namespace qv::meshgen {

namespace {

constexpr Material kUniform{{0.35f, 0.38f, 0.45f}, paint::kHull};
constexpr Material kSkin{{0.8f, 0.75f, 0.7f}, paint::kHull};
constexpr Material kDark{{0.15f, 0.15f, 0.17f}, paint::kMetal};
// Team paint, so insignia take the speaker's team tint.
constexpr Material kGold{{0.9f, 0.75f, 0.35f}, paint::kTeam};
constexpr Material kHazardYellow{{0.95f, 0.72f, 0.1f}, paint::kHazard};

// Lofts are built along +x; this stands them up along +y with their y scale across the shoulders.
constexpr float kNoLimit = std::numeric_limits<float>::max();

// A hood or helmet with its front pressed back toward z0 (by `factor`) between y_lo and y_hi, to
// open the face.
void pressed_shell(Mesh& m, Vec3f centre, Vec3f radii, const Material& material, float z0,
                   float y_lo, float y_hi, float factor) {
  Mesh shell;
  shell.stamp = m.stamp;
  ellipsoid(shell, centre, radii, 18, material);
  for (MeshVertex& v : shell.vertices) {
    if (v.pos.z > z0 && v.pos.y > y_lo && v.pos.y < y_hi) v.pos.z = z0 + (v.pos.z - z0) * factor;
  }
  m.merge(shell);
}

void standard_figure(Mesh& m) {
  Mesh torso;
  torso.stamp = m.stamp;
  loft(torso,
       {{-0.75f, 0.0f, 0.26f, 0.6f},
        {-0.3f, 0.0f, 0.25f, 0.6f},
        {-0.08f, 0.0f, 0.2f, 0.5f},
        {0.0f, 0.0f, 0.12f, 0.2f}},
       chamfer_rect(1.0f, 1.0f, 0.45f), kUniform, true, true);
  m.append(torso, kUpright, Vec3f{});

  tube(m, {0.0f, -0.02f, 0.0f}, {0.0f, 0.12f, 0.0f}, 0.13f, 0.11f, 14, kUniform, false, true);
  tube(m, {0.0f, 0.05f, 0.0f}, {0.0f, 0.24f, 0.02f}, 0.085f, 0.08f, 12, kSkin, false, true);
  ellipsoid(m, {0.0f, 0.42f, 0.0f}, {0.17f, 0.2f, 0.19f}, 18, kSkin);     // head
  ellipsoid(m, {0.0f, 0.33f, 0.04f}, {0.14f, 0.12f, 0.15f}, 14, kSkin);   // jaw
  ellipsoid(m, {0.0f, 0.45f, 0.165f}, {0.13f, 0.03f, 0.04f}, 10, kSkin);  // brow
  ellipsoid(m, {0.0f, 0.39f, 0.19f}, {0.025f, 0.05f, 0.04f}, 8, kSkin);   // nose
  for (float s : kSides) {
    ellipsoid(m, {0.17f * s, 0.41f, 0.0f}, {0.025f, 0.05f, 0.035f}, 8, kSkin);    // ear
    ellipsoid(m, {0.06f * s, 0.42f, 0.155f}, {0.03f, 0.015f, 0.015f}, 6, kDark);  // eye
  }
}

// The officer: peaked cap, shoulder boards, collar tabs and ribbons.
void officer(Mesh& m) {
  const Vec3f up{0.0f, 1.0f, 0.0f};
  tube(m, {0.0f, 0.52f, -0.01f}, {0.0f, 0.6f, -0.01f}, 0.18f, 0.21f, 18, kUniform, true, true);
  lathe_ring(m, {0.0f, 0.53f, -0.01f}, up, 0.18f, 0.012f, 0.03f, 18, kGold);
  ellipsoid(m, {0.0f, 0.515f, 0.15f}, {0.15f, 0.012f, 0.09f}, 12, kDark);
  bevel_box(m, {0.0f, 0.56f, 0.19f}, {0.025f, 0.025f, 0.01f}, 0.005f, kGold);
  for (float s : kSides) {
    bevel_box(m, {0.42f * s, -0.02f, 0.0f}, {0.13f, 0.025f, 0.11f}, 0.01f, kGold);
    bevel_box(m, {0.14f * s, 0.05f, 0.13f}, {0.06f, 0.04f, 0.01f}, 0.005f, kGold);
  }
  const Material ribbon{{0.9f, 0.3f, 0.3f}, paint::kTeam};
  for (float x : {-0.24f, -0.18f, -0.12f}) {
    bevel_box(m, {x, -0.18f, 0.245f}, {0.025f, 0.012f, 0.01f}, 0.0f, ribbon);
  }
}

// The engineer: hard hat with lamp, headset boom and a hazard sash.
void engineer(Mesh& m) {
  const Vec3f up{0.0f, 1.0f, 0.0f};
  const Material hat{{0.95f, 0.7f, 0.15f}, paint::kTeam};
  revolve_along(m, {0.0f, 0.5f, 0.0f}, up,
                {{0.0f, 0.205f}, {0.06f, 0.2f}, {0.14f, 0.13f}, {0.17f, 0.0f}}, 16, hat, true);
  lathe_ring(m, {0.0f, 0.5f, 0.02f}, up, 0.22f, 0.05f, 0.01f, 18, hat);
  tube(m, {0.0f, 0.58f, 0.17f}, {0.0f, 0.58f, 0.22f}, 0.035f, 0.04f, 10,
       Material{{1.0f, 0.9f, 0.6f}, paint::kGlow}, true, true);
  tube(m, {0.18f, 0.4f, 0.0f}, {0.12f, 0.32f, 0.17f}, 0.012f, 0.012f, 5, kDark, true, false);
  ellipsoid(m, {0.12f, 0.32f, 0.17f}, all(0.022f), 6, kDark);
  bevel_box_along(m, {0.0f, -0.3f, 0.27f}, {1.0f, -0.8f, 0.0f}, {0.38f, 0.05f, 0.01f}, 0.0f,
                  kHazardYellow);
}

// The raider: hood pressed open at the face, visor, shoulder spikes and a mask.
void raider(Mesh& m) {
  pressed_shell(m, {0.0f, 0.46f, -0.03f}, {0.23f, 0.27f, 0.25f}, kUniform, 0.12f, -kNoLimit, 0.55f,
                0.2f);
  bevel_box(m, {0.0f, 0.43f, 0.17f}, {0.16f, 0.035f, 0.03f}, 0.01f,
            Material{{0.9f, 0.3f, 0.9f}, paint::kGlass});
  for (float s : kSides) {
    tube(m, {0.38f * s, 0.0f, 0.0f}, {0.62f * s, 0.22f, -0.05f}, 0.05f, 0.0f, 6, kDark, true,
         false);
  }
  bevel_box(m, {0.0f, 0.25f, 0.14f}, {0.12f, 0.08f, 0.06f}, 0.03f, kUniform);
}

// The pilot: open-faced flight helmet, visor, crest and headset.
void pilot(Mesh& m) {
  pressed_shell(m, {0.0f, 0.45f, -0.01f}, {0.21f, 0.23f, 0.22f},
                Material{{0.85f, 0.87f, 0.9f}, paint::kHull}, 0.08f, 0.26f, 0.5f, 0.15f);
  ellipsoid(m, {0.0f, 0.6f, 0.1f}, {0.17f, 0.05f, 0.11f}, 12,
            Material{{0.3f, 0.55f, 0.8f}, paint::kGlass});
  bevel_box(m, {0.0f, 0.62f, -0.05f}, {0.03f, 0.06f, 0.15f}, 0.01f,
            Material{{0.9f, 0.3f, 0.25f}, paint::kTeam});
  lathe_ring(m, {0.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.15f, 0.03f, 0.03f, 16, kDark);
  tube(m, {0.19f, 0.4f, 0.03f}, {0.08f, 0.31f, 0.18f}, 0.01f, 0.01f, 5, kDark, true, false);
  ellipsoid(m, {0.08f, 0.31f, 0.18f}, all(0.018f), 6, kDark);
  for (float s : kSides) {
    bevel_box(m, {0.3f * s, -0.12f, 0.22f}, {0.08f, 0.05f, 0.02f}, 0.01f, kGold);
  }
  bevel_box(m, {0.0f, -0.3f, 0.255f}, {0.025f, 0.12f, 0.005f}, 0.0f, kHazardYellow);
}

// The executive: high dark collar, hair, lapels and a glowing pin.
void executive(Mesh& m) {
  const Material suit{{0.12f, 0.12f, 0.14f}, paint::kHull};
  tube(m, {0.0f, -0.05f, 0.0f}, {0.0f, 0.2f, 0.0f}, 0.16f, 0.14f, 16, suit, false, true);
  ellipsoid(m, {0.0f, 0.5f, -0.04f}, {0.175f, 0.13f, 0.19f}, 16,
            Material{{0.25f, 0.22f, 0.2f}, paint::kHull});
  for (float s : kSides) {
    bevel_box_along(m, {0.13f * s, -0.2f, 0.22f}, {0.5f * s, -1.0f, 0.0f}, {0.2f, 0.06f, 0.01f},
                    0.0f, suit);
  }
  ellipsoid(m, {-0.15f, -0.12f, 0.25f}, all(0.022f), 8,
            Material{{1.0f, 0.8f, 0.35f}, paint::kGlow});
}

// The scholar: coat collar, white beard and hair, spectacles.
void scholar(Mesh& m) {
  const Material white{{0.85f, 0.85f, 0.82f}, paint::kHull};
  tube(m, {0.0f, -0.02f, 0.0f}, {0.0f, 0.2f, -0.02f}, 0.2f, 0.16f, 18,
       Material{{0.3f, 0.32f, 0.42f}, paint::kHull}, false, true);
  ellipsoid(m, {0.0f, 0.3f, 0.1f}, {0.12f, 0.09f, 0.1f}, 12, white);
  for (float s : kSides) {
    ellipsoid(m, {0.15f * s, 0.47f, -0.04f}, {0.05f, 0.07f, 0.1f}, 10, white);
    lathe_ring(m, {0.065f * s, 0.43f, 0.165f}, {0.0f, 0.0f, 1.0f}, 0.04f, 0.006f, 0.006f, 14,
               kGold);
    bevel_box_along(m, {0.17f * s, 0.2f, 0.22f}, {0.0f, -1.0f, 0.15f}, {0.3f, 0.02f, 0.015f}, 0.0f,
                    kGold);
  }
  bevel_box(m, {0.0f, 0.435f, 0.17f}, {0.025f, 0.004f, 0.004f}, 0.0f, kGold);
}

// The mystic: deep hood, mask, glowing pendant and stole.
void mystic(Mesh& m) {
  const Material robe{{0.22f, 0.2f, 0.24f}, paint::kHull};
  pressed_shell(m, {0.0f, 0.47f, -0.04f}, {0.25f, 0.3f, 0.27f}, robe, 0.1f, -kNoLimit, 0.6f, 0.15f);
  bevel_box(m, {0.0f, 0.33f, 0.14f}, {0.13f, 0.09f, 0.05f}, 0.04f,
            Material{{0.55f, 0.5f, 0.45f}, paint::kHull});
  ellipsoid(m, {0.0f, 0.14f, 0.11f}, {0.05f, 0.03f, 0.03f}, 8,
            Material{{0.6f, 1.0f, 0.35f}, paint::kGlow});
  for (float s : kSides) {
    bevel_box_along(m, {0.3f * s, -0.3f, 0.12f}, {0.3f * s, -1.0f, 0.0f}, {0.35f, 0.08f, 0.06f},
                    0.03f, robe);
  }
}

// The crystal being: a six-sided spire with a glowing core, a crown of shards and a halo.
void crystal_figure(Mesh& m) {
  const Material crystal{{0.5f, 0.9f, 1.0f}, paint::kGlass};
  Profile hexagon;
  for (float deg : {30.0f, 90.0f, 150.0f, 210.0f, 270.0f, 330.0f}) {
    const float a = deg * kPi / 180.0f;
    hexagon.push_back({std::cos(a), std::sin(a)});
  }
  Mesh spire;
  spire.stamp = m.stamp;
  loft(spire,
       {{0.0f, 0.0f, 0.0f, 0.0f},
        {0.18f, 0.0f, 0.2f, 0.2f},
        {0.42f, 0.0f, 0.17f, 0.17f},
        {0.62f, 0.0f, 0.0f, 0.0f}},
       hexagon, crystal, false, false);
  m.append(spire, kUpright, {0.0f, 0.05f, 0.0f});

  ellipsoid(m, {0.0f, 0.28f, 0.0f}, all(0.07f), 10, Material{{0.6f, 0.95f, 1.0f}, paint::kGlow});

  Mesh shard;
  shard.stamp = m.stamp;
  loft(shard, {{-0.12f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.05f, 0.05f}, {0.14f, 0.0f, 0.0f, 0.0f}},
       hexagon, crystal, false, false);
  for (int k = 0; k < 6; ++k) {
    const float a = 60.0f * static_cast<float>(k) * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // Tilted 45 degrees outward, alternating low and high.
    const float y = k % 2 == 0 ? -0.15f : 0.05f;
    m.append(shard, axis_basis({c, 1.0f, s}), {0.45f * c, y, 0.45f * s});
  }

  lathe_ring(m, {0.0f, -0.05f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.42f, 0.02f, 0.02f, 6, kGold);
}

// The insectoid: body, carapace, compound eyes, mandibles, antennae and side segments.
void insectoid_figure(Mesh& m) {
  const Material green{{0.3f, 0.36f, 0.2f}, paint::kHull};
  const Material shell{{0.6f, 0.55f, 0.4f}, paint::kHull};
  ellipsoid(m, {0.0f, 0.25f, -0.05f}, {0.26f, 0.22f, 0.32f}, 16, green);
  ellipsoid(m, {0.0f, 0.42f, -0.12f}, {0.2f, 0.12f, 0.25f}, 12, shell);
  for (float s : kSides) {
    ellipsoid(m, {0.17f * s, 0.3f, 0.17f}, {0.09f, 0.1f, 0.08f}, 12,
              Material{{0.6f, 1.0f, 0.3f}, paint::kGlow});
    tube(m, {0.09f * s, 0.14f, 0.24f}, {0.14f * s, -0.02f, 0.36f}, 0.035f, 0.006f, 8, shell, true,
         true);
    tube(m, {0.08f * s, 0.45f, 0.1f}, {0.35f * s, 0.85f, 0.25f}, 0.012f, 0.004f, 5, kDark, true,
         false);
    ellipsoid(m, {0.18f * s, -0.1f, 0.0f}, {0.16f, 0.07f, 0.2f}, 10, green);
    ellipsoid(m, {0.21f * s, -0.27f, 0.0f}, {0.16f, 0.07f, 0.2f}, 10, shell);
    ellipsoid(m, {0.24f * s, -0.44f, 0.0f}, {0.16f, 0.07f, 0.2f}, 10, green);
  }
}

}  // namespace

Mesh bust_mesh(std::uint32_t index) {
  Mesh m;
  switch (index) {
    case 3:
      crystal_figure(m);
      break;
    case 6:
      insectoid_figure(m);
      break;
    default:
      standard_figure(m);
      break;
  }
  switch (index) {
    case 0:
      officer(m);
      break;
    case 1:
      engineer(m);
      break;
    case 2:
      raider(m);
      break;
    case 4:
      pilot(m);
      break;
    case 5:
      executive(m);
      break;
    case 7:
      scholar(m);
      break;
    case 8:
      mystic(m);
      break;
    default:
      break;
  }
  // Coincident vertices of all parts share one normal, which also rounds the box and loft edges.
  m.smooth_normals();
  return m;
}

}  // namespace qv::meshgen
