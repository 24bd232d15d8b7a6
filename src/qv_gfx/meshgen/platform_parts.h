// The platform bodies and the pieces they share: style towers, station rings, tanks, solar panels,
// blinking lights and the plan of each platform kind. Each only appends to the mesh it is given.
#pragma once

#include "qv_gfx/meshgen/body_context.h"
#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/primitives.h"

namespace qv::meshgen {

// --- Fixed colours of the platforms -----------------------------------------------------------

inline constexpr Material kAmberLight{{1.0f, 0.75f, 0.35f}, paint::kLight};
inline constexpr Material kGreenLight{{0.3f, 1.0f, 0.45f}, paint::kLight};
inline constexpr Material kRedLight{{1.0f, 0.25f, 0.2f}, paint::kLight};
inline constexpr Material kVioletLight{{0.7f, 0.5f, 1.0f}, paint::kLight};
inline constexpr Material kPanelBlue{{0.08f, 0.12f, 0.24f}, paint::kMetal};

// A light colour of the platform plans: fixed colours are lights unless named otherwise.
constexpr Material lamp(float r, float g, float b) { return {{r, g, b}, paint::kLight}; }

// The two extra loft cross-sections of the platforms, (z, y) points.
const Profile& platform_keel_profile();  // the naval keel: flat deck, rounded bilge
const Profile& circle14_profile();       // 14 points, none on the axes

// --- Shared pieces ----------------------------------------------------------------------------

// A light ellipsoid stamped 200, so it blinks; the mesh's stamp is left as it was.
void blinking_light(Mesh& mesh, Vec3f centre, float radius, const Material& material);

// A faction-shaped tower standing on base and rising height along +y; returns its top, where the
// caller crowns it (the organic stalk bends, so its top is off the axis).
Vec3f style_tower(Mesh& mesh, BodyContext& ctx, Vec3f base, float height, float radius);

// A style-shaped ring of radius R and thickness t about `axis`; the lit styles take one draw per
// light pair.
void station_ring(Mesh& mesh, BodyContext& ctx, Vec3f centre, Vec3f axis, float radius,
                  float thickness);
// A style-shaped tank at centre; `length` matters only to the industrial and ark tanks.
void style_tank(Mesh& mesh, const BodyContext& ctx, Vec3f centre, float radius, float length);
// A flat panel of half length a (x) and half width b (z) with a trim strip across it.
void solar_panel(Mesh& mesh, const Palette& palette, Vec3f centre, float a, float b);

// --- Platform plans (S = ctx.size) --------------------------------------------------------------

// The command hub: a plan of its own per style.
void hub_body(Mesh& mesh, BodyContext& ctx);
// Two strut-and-pod side arms, first at -x then at +x.
void hub_side_arms(Mesh& mesh, BodyContext& ctx, float size);

void refinery_body(Mesh& mesh, BodyContext& ctx);
void habitat_body(Mesh& mesh, BodyContext& ctx);
void shipyard_body(Mesh& mesh, BodyContext& ctx, bool heavy);
void depot_body(Mesh& mesh, BodyContext& ctx);

void research_lab_body(Mesh& mesh, BodyContext& ctx);
void sensor_array_body(Mesh& mesh, BodyContext& ctx);
void turret_platform_body(Mesh& mesh, BodyContext& ctx);
void siege_battery_body(Mesh& mesh, BodyContext& ctx);
void jump_gate_body(Mesh& mesh, BodyContext& ctx);
void shroud_body(Mesh& mesh, BodyContext& ctx);

// What every platform body ends with: solar wings (ark), tentacles after a noise pass (organic),
// hanging shards (crystal); nothing for the other styles.
void platform_finish(Mesh& mesh, BodyContext& ctx);

}  // namespace qv::meshgen
