// The cross-sections that several hull parts and ship plans loft.
#include "qv_gfx/meshgen/hull_parts.h"

namespace qv::meshgen {

// Supplies cross-sections in unit scale for loft, which takes a point's x as z and its y as height
// and multiplies them by each station's scales. Loft joins the last point back to the first, so no
// list repeats its start. Each table is a function-local static, built once even when several mesh
// threads ask first.
const Profile& lens_profile() {
  static const Profile p = {{1.0f, 0.0f},    {0.6f, 0.42f},  {0.16f, 1.0f},    {-0.16f, 1.0f},
                            {-0.6f, 0.42f},  {-1.0f, 0.0f},  {-0.62f, -0.38f}, {-0.18f, -0.68f},
                            {0.18f, -0.68f}, {0.62f, -0.38f}};
  return p;
}

const Profile& hexagon_profile() {
  // Corners lie on the unit circle with one at the top, so the section fills the y scale but only
  // 0.866 of the z scale.
  static const Profile p = {{0.866f, 0.5f},   {0.0f, 1.0f},  {-0.866f, 0.5f},
                            {-0.866f, -0.5f}, {0.0f, -1.0f}, {0.866f, -0.5f}};
  return p;
}

const Profile& arch_profile() {
  static const Profile p = {{0.0f, 1.0f},   {-0.42f, 0.78f}, {-0.82f, 0.38f}, {-1.0f, -0.2f},
                            {-0.8f, -0.8f}, {-0.3f, -1.0f},  {0.3f, -1.0f},   {0.8f, -0.8f},
                            {1.0f, -0.2f},  {0.82f, 0.38f},  {0.42f, 0.78f}};
  return p;
}

const Profile& turret_profile() {
  static const Profile p = {{1.0f, 0.7f},   {0.7f, 1.0f},   {-0.7f, 1.0f}, {-1.0f, 0.7f},
                            {-1.0f, -0.7f}, {-0.7f, -1.0f}, {0.7f, -1.0f}, {1.0f, -0.7f}};
  return p;
}

const Profile& octagon_profile() {
  static const Profile p = {{1.0f, 0.65f},   {0.65f, 1.0f},   {-0.65f, 1.0f}, {-1.0f, 0.65f},
                            {-1.0f, -0.65f}, {-0.65f, -1.0f}, {0.65f, -1.0f}, {1.0f, -0.65f}};
  return p;
}

}  // namespace qv::meshgen
