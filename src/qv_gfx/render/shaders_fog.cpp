// WGSL of the "fog" module: the fog of war over a grid of cells, drawn as one pass.
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// Each fogged cell darkens a soft disc around its centre, shaped as an asteroid speck's. Drawn
// as one speck per cell, the discs overlapped about ten deep everywhere; here each pixel reads
// the few cells that can reach it and is blended once. With one colour the discs darken in any
// order alike: n of them leave (1 - a1) ... (1 - an) of what lies behind.
//
// `fs` does so for every pixel. On a software rasteriser the renderer draws the cover once into
// a map over the grid whenever the cells change (`vs_bake` / `fs_bake`) and `fs_mapped` reads it
// from there, bilinearly.
constexpr std::string_view kFog = R"wgsl(
@group(1) @binding(0) var cells: texture_2d<f32>;
@group(1) @binding(1) var cover_map: texture_2d<f32>;
@group(1) @binding(2) var cover_sampler: sampler;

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

// How far the grid's discs reach from its middle: its half extent and two cells. `area` holds
// the grid's half extent, its height, the side of a cell and the cells per row.
fn reach(area: vec4<f32>) -> f32 {
  return area.x + 2.0 * area.z;
}

fn fog_out(clip: vec4<f32>, xz: vec2<f32>, f: FogIn) -> FogOut {
  var o: FogOut;
  o.clip = clip;
  o.xz = xz;
  o.area = f.area;
  o.color = f.color;
  return o;
}

fn corner(i: u32) -> vec2<f32> {
  var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  return corners[i];
}

// One quad over everything the discs reach, in the world.
@vertex
fn vs(@builtin(vertex_index) i: u32, f: FogIn) -> FogOut {
  let xz = corner(i) * reach(f.area);
  return fog_out(g.view_proj * vec4<f32>(xz.x, f.area.y, xz.y, 1.0), xz, f);
}

// The same square over the whole cover map, texture row 0 at -z.
@vertex
fn vs_bake(@builtin(vertex_index) i: u32, f: FogIn) -> FogOut {
  let q = corner(i);
  return fog_out(vec4<f32>(q, 0.0, 1.0), vec2<f32>(q.x, -q.y) * reach(f.area), f);
}

// How much of what lies behind the fog hides at xz. A disc reaches at most two cells from its
// centre, so of all the cells only the 4 x 4 around the point can darken it. A cell holds its
// alpha and its disc's radius.
fn cover(xz: vec2<f32>, area: vec4<f32>) -> f32 {
  let half_extent = area.x;
  let cell = area.z;
  let side = i32(area.w);
  let base = vec2<i32>(floor((xz + half_extent) / cell - 0.5));
  var clear = 1.0;
  for (var dz = -1; dz <= 2; dz++) {
    for (var dx = -1; dx <= 2; dx++) {
      let c = base + vec2<i32>(dx, dz);
      let inside = all(c >= vec2<i32>(0)) && all(c < vec2<i32>(side));
      let data = textureLoad(cells, clamp(c, vec2<i32>(0), vec2<i32>(side - 1)), 0);
      let centre = (vec2<f32>(c) + 0.5) * cell - half_extent;
      let r = length(xz - centre) / max(min(data.g, 2.0 * cell), 0.000001);
      let a = (1.0 - smoothstep(0.3, 1.0, r)) * data.r;
      clear = clear * (1.0 - select(0.0, a, inside));
    }
  }
  return 1.0 - clear;
}

fn darkened(color: vec4<f32>, a: f32) -> vec4<f32> {
  return vec4<f32>(min(color.rgb * a, vec3<f32>(32.0)), a);
}

@fragment
fn fs(v: FogOut) -> @location(0) vec4<f32> {
  return darkened(v.color, cover(v.xz, v.area));
}

@fragment
fn fs_bake(v: FogOut) -> @location(0) vec4<f32> {
  return vec4<f32>(cover(v.xz, v.area), 0.0, 0.0, 1.0);
}

@fragment
fn fs_mapped(v: FogOut) -> @location(0) vec4<f32> {
  let place = v.xz / reach(v.area) * 0.5 + 0.5;
  return darkened(v.color, textureSampleLevel(cover_map, cover_sampler, place, 0.0).r);
}
)wgsl";

}  // namespace

std::string fog() { return with_prelude(kFog); }

}  // namespace qv::shaders
