// Scene helpers: the unit order and the uniform block the renderer applies to each frame, and the
// emptying of lists for looking at the rest alone.
#include "qv_gfx/render/scene.h"

#include <algorithm>

#include <glm/matrix.hpp>

namespace qv::scene {

namespace {

std::array<float, 16> columns(const glm::mat4& m) {
  std::array<float, 16> out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) out[static_cast<std::size_t>(c * 4 + r)] = m[c][r];
  }
  return out;
}

}  // namespace

void sort_units_by_mesh(std::vector<UnitInstance>& units) {
  if (units.size() < 2) return;
  std::stable_sort(units.begin(), units.end(), [](const UnitInstance& a, const UnitInstance& b) {
    return a.mesh_id < b.mesh_id;
  });
}

void strip(SceneFrame& frame, std::string_view letters) {
  const auto has = [letters](char c) { return letters.find(c) != std::string_view::npos; };
  if (has('u')) frame.units.clear();
  if (has('r')) frame.asteroids.clear();
  if (has('p')) frame.planets.clear();
  if (has('c')) {
    frame.clouds.clear();
    frame.fog = {};
  }
  if (has('s')) frame.sprites.clear();
  if (has('l')) frame.lines.clear();
}

Globals make_globals(const SceneFrame& frame, std::uint32_t width, std::uint32_t height,
                     float ui_scale) {
  Globals g;
  g.view_proj = columns(frame.view_proj);
  // A singular camera matrix gives non-finite values here; only the sky reads the inverse.
  g.inv_view_proj = columns(glm::inverse(frame.view_proj));
  g.cam_pos = {frame.cam_pos[0], frame.cam_pos[1], frame.cam_pos[2], 1.0f};
  // z is the bloom's tail weight, 1 but where the renderer cuts its chain short; w is unread.
  g.params = {frame.time, frame.sky_seed, 1.0f, 0.0f};
  g.star_color = {frame.star_color[0], frame.star_color[1], frame.star_color[2], 1.0f};
  g.screen = {static_cast<float>(width), static_cast<float>(height), ui_scale, 0.0f};
  return g;
}

}  // namespace qv::scene
