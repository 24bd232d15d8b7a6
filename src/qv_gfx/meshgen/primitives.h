// The solid shapes every mesh is assembled from: surfaces of revolution, tubes and cones,
// ellipsoids, lofted prisms, bevelled boxes and rings of chamfered section.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_gfx/meshgen/mesh.h"
#include "qv_gfx/meshgen/vec3f.h"

namespace qv {

// A list of 2D points: (axial x, radius) for revolve, a closed cross-section polygon for loft.
using Profile = std::vector<Vec2f>;

// A cross-section of a loft: a profile point (u, v) goes to (x, y_centre + v y_scale, u z_scale).
struct LoftStation {
  float x = 0.0f;
  float y_centre = 0.0f;
  float z_scale = 1.0f;
  float y_scale = 1.0f;
};

}  // namespace qv

namespace qv::meshgen {

// The frame that turns local +x onto `direction`: X = d, Z = side = d x up, Y = side x d, with up
// = +y unless d is nearly vertical (then +z). Identity for +x.
Basis axis_basis(Vec3f direction);

// Surface of revolution about +x; smooth shares normals along each ring, faceted gives every band
// flat quads.
void revolve(Mesh& mesh, const Profile& profile, std::uint32_t segments, const Material& material,
             bool smooth);
// revolve with its axis along `axis`, starting at `origin`.
void revolve_along(Mesh& mesh, Vec3f origin, Vec3f axis, const Profile& profile,
                   std::uint32_t segments, const Material& material, bool smooth);
// Tube or cone from a to b; caps close the ends of non-zero radius.
void tube(Mesh& mesh, Vec3f a, Vec3f b, float radius_a, float radius_b, std::uint32_t segments,
          const Material& material, bool caps, bool smooth);
// Ellipsoid with its poles on the x axis (radii.x is the half length between them).
void ellipsoid(Mesh& mesh, Vec3f centre, Vec3f radii, std::uint32_t segments,
               const Material& material);
// The rectangle (±w, ±h) with its corners cut by c (four points when c is zero).
Profile chamfer_rect(float half_width, float half_height, float chamfer);
// A prism through the stations; every side face flat, faces turned outward.
void loft(Mesh& mesh, const std::vector<LoftStation>& stations, const Profile& profile,
          const Material& material, bool cap_first, bool cap_last);
// An axis-aligned box with every edge cut at 45 degrees by `bevel` (at most 0.45 of the smallest
// half extent).
void bevel_box(Mesh& mesh, Vec3f centre, Vec3f half_extents, float bevel, const Material& material);
// bevel_box with its x half extent along `axis`.
void bevel_box_along(Mesh& mesh, Vec3f centre, Vec3f axis, Vec3f half_extents, float bevel,
                     const Material& material);
// A flat-faceted torus of chamfered-rectangle section round `axis`.
void lathe_ring(Mesh& mesh, Vec3f centre, Vec3f axis, float radius, float radial_half,
                float axial_half, std::uint32_t segments, const Material& material);

}  // namespace qv::meshgen
