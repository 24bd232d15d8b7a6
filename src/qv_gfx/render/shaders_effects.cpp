// WGSL of the "sprite" and "line" modules: per-instance quads and ribbons built in the vertex stage.
#include <string>
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// Outputs are premultiplied: alpha 0 adds light, a positive alpha covers what lies behind.
//
// Each kind's look is its own function and the costly looks have fragment entry points of their
// own: a software rasteriser runs every branch of a shader for every pixel, so one shader for all
// kinds would make each glow pay for the noise of explosions and nebulae. `fs_plain` draws the
// cheap kinds (glow, ring, speck, disc). `vs_ring` lays a ring out as a band of RING_SEGMENTS
// quads around its circle instead of one quad, so the pixels inside it are not shaded at all.
constexpr std::string_view kSprite = R"wgsl(
struct SpriteIn {
  @location(0) pos: vec4<f32>,
  @location(1) color: vec4<f32>,
  @location(2) prm: vec4<f32>,
}

struct SpriteOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) @interpolate(flat, either) color: vec4<f32>,
  @location(2) @interpolate(flat, either) prm: vec4<f32>,
}

const TAU: f32 = 6.28318530718;

// The world position of the point q of the instance's square (corners at plus and minus 1).
fn sprite_world(s: SpriteIn, q: vec2<f32>) -> vec3<f32> {
  let size = s.pos.w;
  if (s.prm.y > 0.5) {
    // Flat in the XZ plane, turned by prm.w.
    let ca = cos(s.prm.w);
    let sa = sin(s.prm.w);
    let r = vec2<f32>(q.x * ca - q.y * sa, q.x * sa + q.y * ca);
    return s.pos.xyz + vec3<f32>(r.x, 0.0, r.y) * size;
  }
  let fwd = normalize(g.cam_pos.xyz - s.pos.xyz);
  let right = normalize(cross(vec3<f32>(0.0, 1.0, 0.0), fwd));
  let up = cross(fwd, right);
  return s.pos.xyz + (right * q.x + up * q.y) * size;
}

fn sprite_out(s: SpriteIn, q: vec2<f32>) -> SpriteOut {
  var o: SpriteOut;
  o.clip = g.view_proj * vec4<f32>(sprite_world(s, q), 1.0);
  o.uv = q;
  o.color = s.color;
  o.prm = s.prm;
  return o;
}

@vertex
fn vs(@builtin(vertex_index) i: u32, s: SpriteIn) -> SpriteOut {
  var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  return sprite_out(s, corners[i]);
}

fn ring_thickness(prm: vec4<f32>) -> f32 {
  return select(prm.z, 0.12, prm.z <= 0.0);
}

// Pixels on screen per unit of the square's radius, along `dir` at radius r; 0 where the point
// lies behind the camera.
fn pixels_per_unit(s: SpriteIn, dir: vec2<f32>, r: f32) -> f32 {
  let a = g.view_proj * vec4<f32>(sprite_world(s, dir * r), 1.0);
  let b = g.view_proj * vec4<f32>(sprite_world(s, dir * (r + 0.01)), 1.0);
  if (a.w <= 0.000001 || b.w <= 0.000001) {
    return 0.0;
  }
  let d = (b.xy / b.w - a.xy / a.w) * 0.5 * g.screen.xy;
  return length(d) / 0.01;
}

// Vertex i of the band: segment i / 6, two triangles from the inner to the outer edge. The band
// reaches a pixel beyond where the ring's light starts and ends (inside 1 - t - e, outside the
// unit circle), so every multisample of a lit pixel is covered as the whole quad would cover it.
// The outer corners sit on the circumscribed polygon, whose edges stay outside the circle.
@vertex
fn vs_ring(@builtin(vertex_index) i: u32, s: SpriteIn) -> SpriteOut {
  var sides = array<vec2<f32>, 6>(vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0),
                                  vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(0.0, 1.0));
  let side = sides[i % 6u];
  let step_angle = TAU / f32(RING_SEGMENTS);
  let a = (f32(i / 6u) + side.y) * step_angle;
  let dir = vec2<f32>(cos(a), sin(a));
  let t = ring_thickness(s.prm);
  let e = max(0.008, 0.35 * t);
  var r: f32;
  if (side.x < 0.5) {
    let edge = 1.0 - t - e;
    let px = pixels_per_unit(s, dir, max(edge, 0.0));
    r = select(0.0, max(edge - 1.0 / px, 0.0), px > 0.0);
  } else {
    let px = pixels_per_unit(s, dir, 1.0);
    r = select(2.0, 1.0 + 1.0 / px, px > 0.0);
    r = min(r, 2.0) / cos(0.5 * step_angle);
  }
  return sprite_out(s, dir * r);
}

fn powp(x: f32, k: f32) -> f32 {
  return pow(max(x, 0.0), k);
}

// The looks, each given r = length(uv) and returning premultiplied colour.
fn look_glow(r: f32, c: vec4<f32>) -> vec4<f32> {
  let a = powp(1.0 - r, 2.2);
  return vec4<f32>(c.rgb * a * c.a, 0.0);
}

// A ring of relative thickness t with soft edges.
fn look_ring(r: f32, c: vec4<f32>, prm: vec4<f32>) -> vec4<f32> {
  let t = ring_thickness(prm);
  let e = max(0.008, 0.35 * t);
  let a = smoothstep(1.0 - t - e, 1.0 - t, r) * (1.0 - smoothstep(1.0 - e, 1.0, r));
  return vec4<f32>(c.rgb * a * c.a, 0.0);
}

// An explosion of age t: a noisy expanding shell around a fading hot core.
fn look_explosion(uv: vec2<f32>, r: f32, c: vec4<f32>, prm: vec4<f32>) -> vec4<f32> {
  let t = prm.z;
  let n = fbm(vec3<f32>(3.0 * uv, 2.0 * t + prm.w));
  let shell = smoothstep(0.9 * t - 0.3, 0.9 * t, r + 0.3 * n)
              * (1.0 - smoothstep(0.9 * t, 0.9 * t + 0.15, r));
  // The core fades out at radius t; without the clamp the square would grow again beyond it
  // and a young explosion would fill its whole quad.
  let k = max(1.0 - r / max(t, 0.05), 0.0);
  let core_v = k * k * (1.0 - t);
  let a = (0.8 * shell + core_v) * (1.0 - t);
  let hot = mix(vec3<f32>(1.0, 0.9, 0.65), c.rgb, t) * 1.3;
  return vec4<f32>(hot * a * c.a, 0.0);
}

// A nebula cloud, drifting slowly.
fn look_nebula(uv: vec2<f32>, r: f32, c: vec4<f32>, prm: vec4<f32>) -> vec4<f32> {
  let n = fbm(vec3<f32>(2.2 * uv + prm.w, 0.01 * g.params.x));
  let nb = fbm(vec3<f32>(4.5 * uv - prm.w, 3.0));
  let a = smoothstep(0.35, 0.8, n * (1.0 - r * r)) * (0.6 + 0.4 * nb);
  return vec4<f32>(c.rgb * a * c.a, a * c.a * 0.6);
}

// A wormhole: a swirling ring around a dark hole.
fn look_wormhole(uv: vec2<f32>, r: f32, c: vec4<f32>) -> vec4<f32> {
  let ang = atan2(uv.y, uv.x);
  let sw = sin(3.0 * ang + 12.0 * r - 2.0 * g.params.x);
  let ring = smoothstep(0.25, 0.6, r) * (1.0 - smoothstep(0.85, 1.0, r));
  let a = ring * (0.55 + 0.45 * sw);
  let hole = 1.0 - smoothstep(0.0, 0.3, r);
  return vec4<f32>(c.rgb * a * 0.45, 0.95 * hole + 0.2 * a);
}

// An asteroid speck or dust.
fn look_speck(r: f32, c: vec4<f32>) -> vec4<f32> {
  let a = (1.0 - smoothstep(0.3, 1.0, r)) * c.a;
  return vec4<f32>(c.rgb * a, a);
}

fn look_disc(r: f32, c: vec4<f32>) -> vec4<f32> {
  let a = 1.0 - smoothstep(0.85, 1.0, r);
  return vec4<f32>(c.rgb * a * c.a, a * c.a);
}

fn capped(o: vec4<f32>) -> vec4<f32> {
  return vec4<f32>(min(o.rgb, vec3<f32>(32.0)), o.a);
}

// The distance from the middle of the square, whose corners are plus and minus 1; nothing is
// drawn beyond 1.
fn radius_within(uv: vec2<f32>) -> f32 {
  let r = length(uv);
  if (r > 1.0) {
    discard;
  }
  return r;
}

// Glow below 0.5, ring below 1.5, speck below 5.5 and disc above: the kinds in between have
// their own entry points.
@fragment
fn fs_plain(v: SpriteOut) -> @location(0) vec4<f32> {
  let r = radius_within(v.uv);
  let kind = v.prm.x;
  var o: vec4<f32>;
  if (kind < 0.5) {
    o = look_glow(r, v.color);
  } else if (kind < 1.5) {
    o = look_ring(r, v.color, v.prm);
  } else if (kind < 5.5) {
    o = look_speck(r, v.color);
  } else {
    o = look_disc(r, v.color);
  }
  return capped(o);
}

@fragment
fn fs_explosion(v: SpriteOut) -> @location(0) vec4<f32> {
  let r = radius_within(v.uv);
  return capped(look_explosion(v.uv, r, v.color, v.prm));
}

@fragment
fn fs_nebula(v: SpriteOut) -> @location(0) vec4<f32> {
  let r = radius_within(v.uv);
  return capped(look_nebula(v.uv, r, v.color, v.prm));
}

@fragment
fn fs_wormhole(v: SpriteOut) -> @location(0) vec4<f32> {
  let r = radius_within(v.uv);
  return capped(look_wormhole(v.uv, r, v.color));
}
)wgsl";

// A camera-facing ribbon from a to b whose width follows a.w and b.w; it only adds light.
constexpr std::string_view kLine = R"wgsl(
struct LineIn {
  @location(0) a: vec4<f32>,
  @location(1) b: vec4<f32>,
  @location(2) color: vec4<f32>,
}

struct LineOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) @interpolate(flat, either) color: vec4<f32>,
}

@vertex
fn vs(@builtin(vertex_index) i: u32, l: LineIn) -> LineOut {
  var corners = array<vec2<f32>, 6>(vec2<f32>(0.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(0.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(0.0, 1.0));
  let q = corners[i];
  let p = mix(l.a.xyz, l.b.xyz, q.x);
  // The tiny +X bias gives a line whose ends coincide a finite direction.
  let dir = normalize(l.b.xyz - l.a.xyz + vec3<f32>(0.00001, 0.0, 0.0));
  let to_cam = normalize(g.cam_pos.xyz - p);
  let side = normalize(cross(dir, to_cam));
  let width = mix(l.a.w, l.b.w, q.x);
  var o: LineOut;
  o.clip = g.view_proj * vec4<f32>(p + side * width * q.y, 1.0);
  o.uv = q;
  o.color = l.color;
  return o;
}

@fragment
fn fs(v: LineOut) -> @location(0) vec4<f32> {
  let a = pow(max(1.0 - abs(v.uv.y), 0.0), 1.5);
  return vec4<f32>(min(v.color.rgb * a * v.color.a, vec3<f32>(32.0)), 0.0);
}
)wgsl";

}  // namespace

// The two vertex stages feed the same SpriteOut, so a ring differs from the other kinds only in
// the shape that is shaded. With 32 segments vs_ring takes 192 vertices; vertex 7 is segment 1,
// side (1, 0), so it lies on the outer edge at 11.25 degrees. A default thickness of 0.12 gives e
// = 0.042 and an inner edge at 0.838, less one pixel. At 100 pixels per unit the outer corner lies
// at 1.01 / cos(5.625 degrees), about 1.015, and radius_within discards what falls beyond 1. The
// pixel margin relies on g.screen holding the target's size in pixels.
std::string sprite() {
  // The segment count is written into the WGSL from kRingSegments, here as "const RING_SEGMENTS:
  // u32 = 32u;", so the shader's step angle follows the C++ constant. A ring draw must use 6 x
  // kRingSegments vertices: fewer leave a gap in the circle, and more go round again and add the
  // light twice. The u suffix makes the literal unsigned, as the declared type is. kSprite is
  // copied into a std::string so that it can be joined with +. The joined text is a temporary that
  // lives until with_prelude has copied it into its result, so the view passed in does not dangle.
  return with_prelude("const RING_SEGMENTS: u32 = " + std::to_string(kRingSegments) + "u;\n" +
                      std::string(kSprite));
}
// The ribbon needs nothing from C++ but the prelude, whose g supplies the camera position and
// matrix. Its uv.x runs 0 to 1 from a to b and uv.y runs -1 to 1 across, so half-widths of 2 at a
// and 4 at b give 3 midway. Brightness is full on the centre line, about 0.35 halfway to the edge
// (0.5 to the power 1.5) and 0 at the edge. When both ends coincide the +X bias sets the
// direction, and all six vertices fall on one line, so the quad has no area and draws nothing. The
// cap of 32 applies after the fade and the alpha.
std::string line() { return with_prelude(kLine); }

}  // namespace qv::shaders
