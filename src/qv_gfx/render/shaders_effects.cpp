// WGSL of the "sprite" and "line" modules: per-instance quads and ribbons built in the vertex stage.
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// Outputs are premultiplied: alpha 0 adds light, a positive alpha covers what lies behind.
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

@vertex
fn vs(@builtin(vertex_index) i: u32, s: SpriteIn) -> SpriteOut {
  var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  let q = corners[i];
  let size = s.pos.w;
  var world: vec3<f32>;
  if (s.prm.y > 0.5) {
    // Flat in the XZ plane, turned by prm.w.
    let ca = cos(s.prm.w);
    let sa = sin(s.prm.w);
    let r = vec2<f32>(q.x * ca - q.y * sa, q.x * sa + q.y * ca);
    world = s.pos.xyz + vec3<f32>(r.x, 0.0, r.y) * size;
  } else {
    let fwd = normalize(g.cam_pos.xyz - s.pos.xyz);
    let right = normalize(cross(vec3<f32>(0.0, 1.0, 0.0), fwd));
    let up = cross(fwd, right);
    world = s.pos.xyz + (right * q.x + up * q.y) * size;
  }
  var o: SpriteOut;
  o.clip = g.view_proj * vec4<f32>(world, 1.0);
  o.uv = q;
  o.color = s.color;
  o.prm = s.prm;
  return o;
}

fn powp(x: f32, k: f32) -> f32 {
  return pow(max(x, 0.0), k);
}

@fragment
fn fs(v: SpriteOut) -> @location(0) vec4<f32> {
  let r = length(v.uv);
  if (r > 1.0) {
    discard;
  }
  let time = g.params.x;
  let rgb = v.color.rgb;
  let alpha = v.color.a;
  let kind = v.prm.x;
  var o: vec4<f32>;
  if (kind < 0.5) {
    // Soft glow.
    let a = powp(1.0 - r, 2.2);
    o = vec4<f32>(rgb * a * alpha, 0.0);
  } else if (kind < 1.5) {
    // Ring of relative thickness t with soft edges.
    var t = v.prm.z;
    if (t <= 0.0) {
      t = 0.12;
    }
    let e = max(0.008, 0.35 * t);
    let a = smoothstep(1.0 - t - e, 1.0 - t, r) * (1.0 - smoothstep(1.0 - e, 1.0, r));
    o = vec4<f32>(rgb * a * alpha, 0.0);
  } else if (kind < 2.5) {
    // Explosion of age t: a noisy expanding shell around a fading hot core.
    let t = v.prm.z;
    let n = fbm(vec3<f32>(3.0 * v.uv, 2.0 * t + v.prm.w));
    let shell = smoothstep(0.9 * t - 0.3, 0.9 * t, r + 0.3 * n)
                * (1.0 - smoothstep(0.9 * t, 0.9 * t + 0.15, r));
    // The core fades out at radius t; without the clamp the square would grow again beyond it
    // and a young explosion would fill its whole quad.
    let k = max(1.0 - r / max(t, 0.05), 0.0);
    let core_v = k * k * (1.0 - t);
    let a = (0.8 * shell + core_v) * (1.0 - t);
    let hot = mix(vec3<f32>(1.0, 0.9, 0.65), rgb, t) * 1.3;
    o = vec4<f32>(hot * a * alpha, 0.0);
  } else if (kind < 3.5) {
    // Nebula cloud, drifting slowly.
    let n = fbm(vec3<f32>(2.2 * v.uv + v.prm.w, 0.01 * time));
    let nb = fbm(vec3<f32>(4.5 * v.uv - v.prm.w, 3.0));
    let a = smoothstep(0.35, 0.8, n * (1.0 - r * r)) * (0.6 + 0.4 * nb);
    o = vec4<f32>(rgb * a * alpha, a * alpha * 0.6);
  } else if (kind < 4.5) {
    // Wormhole: a swirling ring around a dark hole.
    let ang = atan2(v.uv.y, v.uv.x);
    let sw = sin(3.0 * ang + 12.0 * r - 2.0 * time);
    let ring = smoothstep(0.25, 0.6, r) * (1.0 - smoothstep(0.85, 1.0, r));
    let a = ring * (0.55 + 0.45 * sw);
    let hole = 1.0 - smoothstep(0.0, 0.3, r);
    o = vec4<f32>(rgb * a * 0.45, 0.95 * hole + 0.2 * a);
  } else if (kind < 5.5) {
    // Asteroid speck or dust.
    let a = (1.0 - smoothstep(0.3, 1.0, r)) * alpha;
    o = vec4<f32>(rgb * a, a);
  } else {
    // Solid disc.
    let a = 1.0 - smoothstep(0.85, 1.0, r);
    o = vec4<f32>(rgb * a * alpha, a * alpha);
  }
  return vec4<f32>(min(o.rgb, vec3<f32>(32.0)), o.a);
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

std::string sprite() { return with_prelude(kSprite); }
std::string line() { return with_prelude(kLine); }

}  // namespace qv::shaders
