// WGSL of the "mesh" module: every ship, platform, ring piece, bust and asteroid, lit by the star.
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// The per-instance values and the per-primitive paint and seed are the same at every vertex of a
// triangle; flat interpolation keeps them exact, which matters because the seed feeds hashes.
constexpr std::string_view kMesh = R"wgsl(
struct MeshIn {
  @location(0) pos: vec3<f32>,
  @location(1) normal: vec3<f32>,
  @location(2) color: vec3<f32>,
  @location(3) paint: f32,
  @location(10) ao: f32,
  @location(11) seed: f32,
  @location(4) m0: vec4<f32>,
  @location(5) m1: vec4<f32>,
  @location(6) m2: vec4<f32>,
  @location(7) m3: vec4<f32>,
  @location(8) team: vec4<f32>,
  @location(9) extra: vec4<f32>,
}

struct MeshOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) wpos: vec3<f32>,
  @location(1) wnorm: vec3<f32>,
  @location(2) color: vec3<f32>,
  @location(3) @interpolate(flat, either) paint: f32,
  @location(4) @interpolate(flat, either) team: vec3<f32>,
  @location(5) @interpolate(flat, either) extra: vec4<f32>,
  @location(6) lpos: vec3<f32>,
  @location(7) lnorm: vec3<f32>,
  @location(8) ao: f32,
  @location(9) @interpolate(flat, either) seed: f32,
}

const PI: f32 = 3.14159265;

@vertex
fn vs(v: MeshIn) -> MeshOut {
  let m = mat4x4<f32>(v.m0, v.m1, v.m2, v.m3);
  let world = m * vec4<f32>(v.pos, 1.0);
  // A zero normal stays zero (instead of NaN) so the fragment stage can replace it with +Y.
  let wn = (m * vec4<f32>(v.normal, 0.0)).xyz;
  let wl = dot(wn, wn);
  var o: MeshOut;
  o.clip = g.view_proj * world;
  o.wpos = world.xyz;
  o.wnorm = select(vec3<f32>(0.0), wn * inverseSqrt(wl), wl > 0.0);
  o.color = v.color;
  o.paint = v.paint;
  o.team = v.team.rgb;
  o.extra = v.extra;
  o.lpos = v.pos;
  o.lnorm = v.normal;
  o.ao = v.ao;
  o.seed = v.seed;
  return o;
}

fn h11(x: f32) -> f32 {
  return fract(sin(91.3458 * x) * 47453.5453);
}

fn h21(p: vec2<f32>) -> f32 {
  return fract(sin(dot(p, vec2<f32>(127.1, 311.7))) * 43758.5453);
}

// Unit vector, or +Y for a vector of (nearly) no length or a NaN one.
fn normal_or_up(v: vec3<f32>) -> vec3<f32> {
  let l2 = dot(v, v);
  return select(vec3<f32>(0.0, 1.0, 0.0), v * inverseSqrt(max(l2, 0.000001)), l2 > 0.000001);
}

// Distance in screen pixels from a cell's nearest edge, given the cell position and its width.
fn edge_pixels(f: vec2<f32>, fw: vec2<f32>) -> f32 {
  return min(min(f.x, 1.0 - f.x) / fw.x, min(f.y, 1.0 - f.y) / fw.y);
}

// A dim sky for ambient light and reflections: brighter above, a faint violet band at the horizon.
fn env_light(r: vec3<f32>, rough: f32) -> vec3<f32> {
  let up = clamp(0.5 * r.y + 0.5, 0.0, 1.0);
  var c = mix(vec3<f32>(0.010, 0.012, 0.020), vec3<f32>(0.055, 0.062, 0.085), up);
  let hb = 3.0 * r.y - 0.4;
  c = c + vec3<f32>(0.035, 0.022, 0.05) * exp(-(hb * hb)) * (1.0 - 0.5 * rough);
  return c;
}

fn powp(x: f32, k: f32) -> f32 {
  return pow(max(x, 0.0), k);
}

@fragment
fn fs(v: MeshOut) -> @location(0) vec4<f32> {
  let time = g.params.x;
  let seed = v.seed;
  let color = v.color;
  let team = v.team;

  // Plating pattern in model space, projected on the dominant axis of the model normal. It stays
  // free of branches up to the derivatives: fwidth needs uniform control flow. Seams and
  // sub-panels fade out where their cells shrink toward a pixel, so they never alias.
  let ln = normal_or_up(v.lnorm);
  let an = abs(ln);
  let uv = select(select(v.lpos.xy, v.lpos.xz, an.y > an.z), v.lpos.zy,
                  an.x > an.y && an.x > an.z);

  var q = uv * vec2<f32>(2.6, 3.8);
  let row = floor(q.y);
  q.x = q.x + h11(row + 13.0 * seed) * 0.7;
  let cell = floor(q);
  let fw = max(fwidth(q), vec2<f32>(0.0001));
  let edge = edge_pixels(fract(q), fw);
  let fade = 1.0 - smoothstep(0.2, 0.55, max(fw.x, fw.y));
  let seam = (1.0 - smoothstep(0.5, 1.5, edge)) * fade;
  let tone = h21(cell + vec2<f32>(7.0 * seed, 3.0 * seed));

  let q2 = 10.0 * uv;
  let fw2 = max(fwidth(q2), vec2<f32>(0.0001));
  let e2 = edge_pixels(fract(q2), fw2);
  let sub = (1.0 - smoothstep(0.5, 1.5, e2)) * (1.0 - smoothstep(0.15, 0.45, max(fw2.x, fw2.y)))
            * step(0.6, h21(floor(q2) + vec2<f32>(3.1, 1.7)));

  let hz = step(0.5, fract((v.lpos.x + v.lpos.y + v.lpos.z) * 5.0));

  // Lighting vectors; the star is at the origin, the key light a little above it.
  let n = normal_or_up(v.wnorm);
  let view = normalize(g.cam_pos.xyz - v.wpos);
  let to_light = normalize(-v.wpos + vec3<f32>(0.0, 30.0, 0.0));
  let half_v = normalize(to_light + view);

  // Material by paint code.
  let paint = v.paint;
  var base = color;
  var metal = 0.3;
  var rough = 0.5;
  var emissive = vec3<f32>(0.0);
  if (paint < 0.5) {
    base = color * (0.86 + 0.26 * tone) * (1.0 - 0.4 * seam) * (1.0 - 0.12 * sub);
    metal = 0.35;
    rough = 0.38 + 0.22 * tone;
  } else if (paint < 1.5) {
    base = mix(color, team, 0.92) * (1.0 - 0.4 * seam);
    metal = 0.1;
    rough = 0.3;
  } else if (paint < 2.5) {
    emissive = mix(color, team, 0.25) * (5.5 + 0.8 * sin(7.0 * time + 20.0 * seed));
    base = vec3<f32>(0.0);
  } else if (paint < 3.5) {
    var k = step(0.3, h11(100.0 * seed + 0.37)) * (0.55 + 0.7 * h11(57.0 * seed));
    if (seed > 100.0) {
      k = step(0.55, fract(0.7 * time));
    }
    emissive = color * 2.4 * k;
    base = color * 0.04;
    metal = 0.0;
  } else if (paint < 4.5) {
    base = color * (0.85 + 0.3 * tone) * (1.0 - 0.3 * seam);
    metal = 0.7;
    rough = 0.36;
  } else if (paint < 5.5) {
    let ndv0 = max(dot(n, view), 0.0);
    let facet = h11(dot(floor(3.0 * n + 0.5), vec3<f32>(1.0, 7.0, 13.0)) + 5.0 * seed);
    base = color * 0.08;
    metal = 0.0;
    rough = 0.04;
    emissive = color * (0.06 + 0.22 * facet + 0.55 * powp(1.0 - ndv0, 2.5));
  } else if (paint < 6.5) {
    base = mix(vec3<f32>(0.03), color, hz) * (1.0 - 0.3 * seam);
    metal = 0.1;
    rough = 0.5;
  } else {
    let m1 = h21(floor(9.0 * v.lpos.xz) + vec2<f32>(3.0 * seed, 1.0));
    let m2 = h21(floor(23.0 * v.lpos.xy) + vec2<f32>(2.0, seed));
    base = color * (0.62 + 0.3 * m1 + 0.18 * m2);
    metal = 0.0;
    rough = 0.92;
  }

  // Direct light: Cook-Torrance with the GGX distribution. The lobe's roughness is floored at 0.12
  // because a near-mirror peak overflows the 16-bit float target.
  let ndl = max(dot(n, to_light), 0.0);
  let ndv = max(dot(n, view), 0.001);
  let ndh = max(dot(n, half_v), 0.0);
  let vdh = max(dot(view, half_v), 0.0);
  let ra = max(rough, 0.12) * max(rough, 0.12);
  let a2 = ra * ra;
  let dd = ndh * ndh * (a2 - 1.0) + 1.0;
  let d_term = a2 / (PI * dd * dd);
  let kk = (rough + 1.0) * (rough + 1.0) / 8.0;
  let g_term = ndl / (ndl * (1.0 - kk) + kk) * ndv / (ndv * (1.0 - kk) + kk);
  let f0 = mix(vec3<f32>(0.04), base, metal);
  let f_term = f0 + (1.0 - f0) * powp(1.0 - vdh, 5.0);
  let specular = d_term * g_term * f_term / (4.0 * ndl * ndv + 0.001);
  let kd = (1.0 - f_term) * (1.0 - metal);
  var c = (kd * base / PI + specular) * g.star_color.rgb * 4.2 * ndl * mix(0.45, 1.0, v.ao);

  // Cool fill light from the camera's upper side, so the unlit side keeps its shape.
  let l2 = normalize(view + vec3<f32>(0.0, 0.9, 0.0));
  c = c + base * (1.0 - 0.5 * metal) * max(dot(n, l2), 0.0) * vec3<f32>(0.09, 0.11, 0.15) * v.ao;

  // Ambient and reflections of the dim environment.
  let fr = f0 + (max(vec3<f32>(1.0 - rough), f0) - f0) * powp(1.0 - ndv, 5.0);
  let r = reflect(-view, n);
  c = c + base * (1.0 - metal) * env_light(n, 1.0) * 1.6 * v.ao;
  c = c + env_light(r, rough) * fr * v.ao * 2.2;

  // Rim light, except on engine glow and lights, which are emissive only.
  if (!(paint > 1.5 && paint < 3.5)) {
    c = c + powp(1.0 - ndv, 4.0) * 0.22 * v.ao * mix(vec3<f32>(0.25, 0.35, 0.5), team, 0.35);
  }

  c = c + emissive;
  c = c + vec3<f32>(1.0, 0.6, 0.3) * v.extra.y * 0.7;
  c = c + team * 0.12 * v.extra.x;

  // The comms hologram wins over the construction look.
  if (v.extra.w > 0.5) {
    let ndv_h = max(dot(n, view), 0.0);
    let fres = powp(1.0 - ndv_h, 1.6);
    let scan = 0.72 + 0.28 * sin(140.0 * v.lpos.y);
    let lum = clamp(dot(c, vec3<f32>(0.3, 0.5, 0.2)), 0.0, 1.5);
    return vec4<f32>(min(team * (0.18 + 1.4 * fres + 0.75 * lum) * scan, vec3<f32>(32.0)), 1.0);
  }
  if (v.extra.z < 0.999) {
    let scan = 0.5 + 0.5 * sin(30.0 * v.wpos.y + 6.0 * time);
    // 1 where this height of the model has not been built yet.
    let cut = step(v.extra.z, fract(0.5 * v.lpos.y + 0.5));
    c = mix(c, team * (0.4 + 0.5 * scan), 0.6 + 0.4 * cut);
    return vec4<f32>(min(0.6 * c, vec3<f32>(32.0)), 0.6);
  }
  return vec4<f32>(min(c, vec3<f32>(32.0)), 1.0);
}
)wgsl";

}  // namespace

// `with_prelude` has to supply the camera, time and star values that the mesh text reads through
// `g`, since `kMesh` does not declare them. The locations in `MeshIn` are a contract with the
// pipeline's vertex layout: 4 to 7 are the four columns of the model matrix, 8 and 9 the other
// per-instance values. Normals go through that same matrix with w = 0, so translation drops out,
// and they stay perpendicular to the surface under rotation and uniform scale. Interpolation
// shortens them between vertices, so `fs` normalises them again through `normal_or_up` before any
// lighting.
std::string mesh() { return with_prelude(kMesh); }

}  // namespace qv::shaders
