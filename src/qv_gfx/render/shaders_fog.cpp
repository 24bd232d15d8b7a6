// WGSL of the "fog" module: the fog of war over a grid of cells, drawn as one pass.
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// Each fogged cell darkens a soft disc around its centre, shaped as an asteroid speck's. Drawn
// as one speck per cell, the discs overlapped about ten deep everywhere; here each pixel reads
// the few cells that can reach it and is blended once. With one colour the discs darken in any
// order alike: n of them leave (1 - a1) ... (1 - an) of what lies behind.
constexpr std::string_view kFog = R"wgsl(
@group(1) @binding(0) var cells: texture_2d<f32>;

struct FogIn {
  @location(0) area: vec4<f32>,
  @location(1) color: vec4<f32>,
}

struct FogOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) xz: vec2<f32>,
  @location(1) @interpolate(flat, either) area: vec4<f32>,
  @location(2) @interpolate(flat, either) color: vec4<f32>,
}

// One quad over the grid and the two cells around it that its discs may reach. `area` holds the
// grid's half extent, its height, the side of a cell and the cells per row.
@vertex
fn vs(@builtin(vertex_index) i: u32, f: FogIn) -> FogOut {
  var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  let xz = corners[i] * (f.area.x + 2.0 * f.area.z);
  var o: FogOut;
  o.clip = g.view_proj * vec4<f32>(xz.x, f.area.y, xz.y, 1.0);
  o.xz = xz;
  o.area = f.area;
  o.color = f.color;
  return o;
}

// A disc reaches at most two cells from its centre, so of all the cells only the 4 x 4 around
// the pixel can darken it. A cell holds its alpha and its disc's radius.
@fragment
fn fs(v: FogOut) -> @location(0) vec4<f32> {
  let half_extent = v.area.x;
  let cell = v.area.z;
  let side = i32(v.area.w);
  let base = vec2<i32>(floor((v.xz + half_extent) / cell - 0.5));
  var clear = 1.0;
  for (var dz = -1; dz <= 2; dz++) {
    for (var dx = -1; dx <= 2; dx++) {
      let c = base + vec2<i32>(dx, dz);
      let inside = all(c >= vec2<i32>(0)) && all(c < vec2<i32>(side));
      let data = textureLoad(cells, clamp(c, vec2<i32>(0), vec2<i32>(side - 1)), 0);
      let centre = (vec2<f32>(c) + 0.5) * cell - half_extent;
      let r = length(v.xz - centre) / max(min(data.g, 2.0 * cell), 0.000001);
      let a = (1.0 - smoothstep(0.3, 1.0, r)) * data.r;
      clear = clear * (1.0 - select(0.0, a, inside));
    }
  }
  let a = 1.0 - clear;
  return vec4<f32>(min(v.color.rgb * a, vec3<f32>(32.0)), a);
}
)wgsl";

}  // namespace

std::string fog() { return with_prelude(kFog); }

}  // namespace qv::shaders
