// WGSL of the "sky" and "planet" modules: the procedural backdrop and the planets and stars.
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// One triangle over the whole screen at the far end of the depth range, drawn after the opaque
// geometry where nothing covers it; the fragment stage turns its clip position back into a world
// direction through the inverse camera matrix.
//
// The nebula wash (two noise sums per pixel) is most of the sky's cost and depends on nothing but
// the direction and the sky seed. `fs` computes it for every pixel. On a software rasteriser the
// renderer computes it once per seed into a texture (`fs_wash`, one texel per direction of an
// octahedral map whose middle holds the lower half of the sky, the half a camera looking down
// sees) and `fs_washed` reads it from there, bilinearly; the stars stay computed per pixel.
constexpr std::string_view kSky = R"wgsl(
@group(1) @binding(0) var wash_map: texture_2d<f32>;
@group(1) @binding(2) var wash_sampler: sampler;

struct SkyOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) ndc: vec2<f32>,
}

@vertex
fn vs(@builtin(vertex_index) i: u32) -> SkyOut {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0),
                                    vec2<f32>(-1.0, 1.0));
  let p = corners[i];
  var o: SkyOut;
  o.clip = vec4<f32>(p, 1.0, 1.0);
  o.ndc = p;
  return o;
}

// Stars on a jittered lattice of `scale` cells per unit of direction; only cells whose hash passes
// `thresh` hold a lit star.
fn star_layer(dir: vec3<f32>, scale: f32, thresh: f32) -> vec3<f32> {
  let time = g.params.x;
  let seed = g.params.y;
  let p = dir * scale;
  let cell = floor(p);
  let h = hash33(cell + seed);
  let d = distance(p, cell + 0.15 + 0.7 * h);
  let bright = step(thresh, hash31(cell * 1.31 + seed));
  let twinkle = 0.75 + 0.25 * sin(time * (1.0 + 3.0 * h.x) + 30.0 * h.y);
  let core_v = exp(-90.0 * d * d) * bright * twinkle;
  let tint = mix(vec3<f32>(0.7, 0.8, 1.0), vec3<f32>(1.0, 0.85, 0.7), h.z);
  return tint * core_v;
}

fn view_direction(ndc: vec2<f32>) -> vec3<f32> {
  let far_p = g.inv_view_proj * vec4<f32>(ndc, 1.0, 1.0);
  let near_p = g.inv_view_proj * vec4<f32>(ndc, 0.0, 1.0);
  return normalize(far_p.xyz / far_p.w - near_p.xyz / near_p.w);
}

// The two noise sums of the nebula wash in one direction.
fn nebula_wash(dir: vec3<f32>) -> vec2<f32> {
  let seed = g.params.y;
  return vec2<f32>(fbm(3.0 * dir + 7.0 * seed), fbm(6.0 * dir - 3.0 * seed));
}

fn sky_color(dir: vec3<f32>, wash: vec2<f32>) -> vec4<f32> {
  let seed = g.params.y;
  var c = vec3<f32>(0.006, 0.008, 0.02);
  c = c + star_layer(dir, 120.0, 0.88) * 1.4;
  c = c + star_layer(dir, 260.0, 0.80) * 0.8;
  c = c + star_layer(dir, 40.0, 0.985) * 2.5;

  // Galactic band: a wavy great circle near the horizon.
  let bd = 2.2 * dir.y + 0.35 * sin(2.0 * dir.x + seed);
  let band = exp(-(bd * bd));

  // Nebula wash, strongest inside the band.
  let n = wash.x;
  let nb = wash.y;
  c = c + mix(vec3<f32>(0.25, 0.1, 0.35), vec3<f32>(0.05, 0.18, 0.3), nb) * (n * n * n) * 0.55
          * (0.4 + band);
  c = c + vec3<f32>(0.08, 0.07, 0.1) * band * n * 0.5;
  return vec4<f32>(min(c, vec3<f32>(32.0)), 1.0);
}

@fragment
fn fs(v: SkyOut) -> @location(0) vec4<f32> {
  let dir = view_direction(v.ndc);
  return sky_color(dir, nebula_wash(dir));
}

// The octahedral map: a direction's place in the unit square (texture coordinates, v down), and
// back. The middle diamond holds the directions below the horizon.
fn wash_place(dir: vec3<f32>) -> vec2<f32> {
  let n = dir / (abs(dir.x) + abs(dir.y) + abs(dir.z));
  var p = n.xz;
  if (n.y > 0.0) {
    p = (1.0 - abs(p.yx)) * select(vec2<f32>(-1.0), vec2<f32>(1.0), p >= vec2<f32>(0.0));
  }
  return p * 0.5 + 0.5;
}

fn wash_direction(place: vec2<f32>) -> vec3<f32> {
  let p = place * 2.0 - 1.0;
  var n = vec3<f32>(p.x, -(1.0 - abs(p.x) - abs(p.y)), p.y);
  let t = max(n.y, 0.0);
  n.x = n.x + select(t, -t, n.x >= 0.0);
  n.z = n.z + select(t, -t, n.z >= 0.0);
  return normalize(n);
}

@fragment
fn fs_wash(v: SkyOut) -> @location(0) vec4<f32> {
  let place = vec2<f32>(0.5 * v.ndc.x + 0.5, 0.5 - 0.5 * v.ndc.y);
  return vec4<f32>(nebula_wash(wash_direction(place)), 0.0, 1.0);
}

@fragment
fn fs_washed(v: SkyOut) -> @location(0) vec4<f32> {
  let dir = view_direction(v.ndc);
  return sky_color(dir, textureSampleLevel(wash_map, wash_sampler, wash_place(dir), 0.0).xy);
}
)wgsl";

// Planets and stars on the unit sphere mesh. The surface pattern is taken from the unrotated mesh
// normal turned by the spin, so the pattern turns while the lighting stays fixed to the star.
//
// Each look has its own fragment entry point (fs_star, fs_lava, fs_gas, fs_ocean, fs_rocky for
// the rocky and the icy): a software rasteriser runs every branch of a shader for every pixel,
// so one shader for all looks would make a star pay for the noise of every planet kind.
constexpr std::string_view kPlanet = R"wgsl(
struct PlanetIn {
  @location(0) pos: vec3<f32>,
  @location(1) normal: vec3<f32>,
  @location(2) color: vec3<f32>,
  @location(3) paint: f32,
  @location(4) center: vec4<f32>,
  @location(5) c1: vec4<f32>,
  @location(6) c2: vec4<f32>,
  @location(7) prm: vec4<f32>,
}

struct PlanetOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) wpos: vec3<f32>,
  @location(1) onorm: vec3<f32>,
  @location(2) @interpolate(flat, either) c1: vec4<f32>,
  @location(3) @interpolate(flat, either) c2: vec4<f32>,
  @location(4) @interpolate(flat, either) prm: vec4<f32>,
  @location(5) @interpolate(flat, either) centre: vec3<f32>,
}

@vertex
fn vs(v: PlanetIn) -> PlanetOut {
  let world = v.center.xyz + v.pos * v.center.w;
  var o: PlanetOut;
  o.clip = g.view_proj * vec4<f32>(world, 1.0);
  o.wpos = world;
  o.onorm = v.normal;
  o.c1 = v.c1;
  o.c2 = v.c2;
  o.prm = v.prm;
  o.centre = v.center.xyz;
  return o;
}

fn powp(x: f32, k: f32) -> f32 {
  return pow(max(x, 0.0), k);
}

// What every look starts from: the surface normal, the direction to the camera and the point p
// of the turning surface pattern.
struct Surface {
  n: vec3<f32>,
  view: vec3<f32>,
  on: vec3<f32>,
  p: vec3<f32>,
}

fn surface_of(v: PlanetOut) -> Surface {
  let time = g.params.x;
  var s: Surface;
  s.n = normalize(v.wpos - v.centre);
  s.view = normalize(g.cam_pos.xyz - v.wpos);
  let rot = time * v.prm.z;
  let cr = cos(rot);
  let sr = sin(rot);
  s.on = vec3<f32>(v.onorm.x * cr - v.onorm.z * sr, v.onorm.y, v.onorm.x * sr + v.onorm.z * cr);
  s.p = 3.0 * s.on + 13.0 * v.prm.x;
  return s;
}

// The star's lighting of the looks that do not glow by themselves: surface colour, the share of
// specular light, and city lights on the night side.
fn lit(v: PlanetOut, s: Surface, surface: vec3<f32>, spec_amount: f32, city: f32) -> vec4<f32> {
  let star = g.star_color.rgb;
  let to_star = normalize(-v.wpos);
  let diff = max(dot(s.n, to_star), 0.0);
  let spec = powp(dot(s.n, normalize(to_star + s.view)), 30.0) * spec_amount;
  let rim = powp(1.0 - max(dot(s.n, s.view), 0.0), 4.0);
  var c = surface * (1.1 * diff + 0.03) * star + spec * star;
  // City lights show on the night side only.
  c = c + city * (1.0 - smoothstep(0.0, 0.18, diff)) * vec3<f32>(1.4, 0.95, 0.5);
  c = c + v.c2.a * rim * mix(v.c1.rgb, vec3<f32>(0.5, 0.7, 1.0), 0.6) * (0.2 + diff);
  return vec4<f32>(min(c, vec3<f32>(32.0)), 1.0);
}

// A star glows by itself: granulation and a darkened limb, no lighting.
@fragment
fn fs_star(v: PlanetOut) -> @location(0) vec4<f32> {
  let s = surface_of(v);
  let gran = fbm(2.5 * s.p + 0.1 * g.params.x);
  let limb = powp(dot(s.n, s.view), 0.5);
  let c = v.c1.rgb * (0.7 + 0.9 * gran) * (0.45 + 0.55 * limb) * vec3<f32>(1.0, 0.82, 0.62) * 0.85;
  return vec4<f32>(min(c, vec3<f32>(32.0)), 1.0);
}

// Lava: lit crust with glowing cracks that do not need the star.
@fragment
fn fs_lava(v: PlanetOut) -> @location(0) vec4<f32> {
  let s = surface_of(v);
  let h = fbm(1.3 * s.p);
  let crack = smoothstep(0.62, 0.66, h);
  let surface = mix(v.c1.rgb, v.c2.rgb, h);
  let diff = max(dot(s.n, normalize(-v.wpos)), 0.0);
  let c = surface * (diff + 0.05) * g.star_color.rgb + crack * vec3<f32>(2.0, 0.6, 0.1);
  return vec4<f32>(min(c, vec3<f32>(32.0)), 1.0);
}

@fragment
fn fs_gas(v: PlanetOut) -> @location(0) vec4<f32> {
  let s = surface_of(v);
  let band = sin(14.0 * s.on.y + 4.0 * fbm(1.5 * s.p));
  return lit(v, s, mix(v.c1.rgb, v.c2.rgb, 0.5 + 0.5 * band), 0.0, 0.0);
}

@fragment
fn fs_ocean(v: PlanetOut) -> @location(0) vec4<f32> {
  let s = surface_of(v);
  let h = fbm(s.p);
  let land = smoothstep(0.48, 0.52, h);
  var surface = mix(v.c1.rgb, v.c2.rgb, land);
  let cloud = smoothstep(0.55, 0.75, fbm(1.7 * s.p + 0.02 * g.params.x));
  surface = mix(surface, vec3<f32>(0.95), 0.8 * cloud);
  let city = land * smoothstep(0.58, 0.68, fbm(7.0 * s.p + 5.0)) * (1.0 - 0.8 * cloud) * v.c2.a;
  return lit(v, s, surface, 0.5 * (1.0 - land), city);
}

// Rocky, and ice with its own colours.
@fragment
fn fs_rocky(v: PlanetOut) -> @location(0) vec4<f32> {
  let s = surface_of(v);
  let h = fbm(s.p);
  let crater = smoothstep(0.7, 0.72, fbm(3.0 * s.p));
  return lit(v, s, mix(v.c1.rgb, v.c2.rgb, h) * (1.0 - 0.25 * crater), 0.0, 0.0);
}
)wgsl";

}  // namespace

std::string sky() { return with_prelude(kSky); }
std::string planet() { return with_prelude(kPlanet); }

}  // namespace qv::shaders
