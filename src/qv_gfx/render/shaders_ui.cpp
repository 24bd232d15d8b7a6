// WGSL of the "ui" module (the 2D batch) and the "post" module (bloom, composite, icon tone-map).
#include <string_view>

#include "qv_gfx/render/shaders.h"

namespace qv::shaders {

namespace {

// uv.x picks the texture: below 1.5 the glyph atlas, from 1.5 the icon atlas shifted by 2, from
// 3.5 the portraits texture shifted by 4. Only the chosen one is sampled, at its one level (which
// may be chosen per pixel, unlike a sample whose level follows the derivatives).
constexpr std::string_view kUi = R"wgsl(
@group(1) @binding(0) var atlas: texture_2d<f32>;
@group(1) @binding(1) var samp: sampler;
@group(1) @binding(2) var icons: texture_2d<f32>;
@group(1) @binding(3) var portraits: texture_2d<f32>;

struct UiIn {
  @location(0) pos: vec2<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
}

struct UiOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
}

@vertex
fn vs(v: UiIn) -> UiOut {
  var o: UiOut;
  o.clip = vec4<f32>(v.pos.x / g.screen.x * 2.0 - 1.0, 1.0 - v.pos.y / g.screen.y * 2.0, 0.0, 1.0);
  o.uv = v.uv;
  o.color = v.color;
  return o;
}

@fragment
fn fs(v: UiOut) -> @location(0) vec4<f32> {
  let c = v.color;
  if (v.uv.x >= 3.5) {
    // Painted frames are opaque, tinted by the colour.
    let portrait = textureSampleLevel(portraits, samp, v.uv - vec2<f32>(4.0, 0.0), 0.0);
    return vec4<f32>(portrait.rgb * c.rgb * c.a, c.a);
  }
  if (v.uv.x >= 1.5) {
    // Icons are stored premultiplied.
    let icon = textureSampleLevel(icons, samp, v.uv - vec2<f32>(2.0, 0.0), 0.0);
    return vec4<f32>(icon.rgb * c.rgb * c.a, icon.a * c.a);
  }
  let a = c.a * textureSampleLevel(atlas, samp, v.uv, 0.0).r;
  return vec4<f32>(c.rgb * a, a);
}
)wgsl";

// Full-screen passes. uv (0, 0) is the top-left of the target; every sample is taken at mip 0.
constexpr std::string_view kPost = R"wgsl(
@group(1) @binding(0) var tex_a: texture_2d<f32>;
@group(1) @binding(1) var tex_b: texture_2d<f32>;
@group(1) @binding(2) var samp: sampler;

struct PostOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs(@builtin(vertex_index) i: u32) -> PostOut {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0),
                                    vec2<f32>(-1.0, 3.0));
  let p = corners[i];
  var o: PostOut;
  o.clip = vec4<f32>(p, 0.0, 1.0);
  o.uv = vec2<f32>(0.5 * p.x + 0.5, 0.5 - 0.5 * p.y);
  return o;
}

fn texel_a() -> vec2<f32> {
  return 1.0 / vec2<f32>(textureDimensions(tex_a));
}

fn sa(uv: vec2<f32>) -> vec3<f32> {
  return textureSampleLevel(tex_a, samp, uv, 0.0).rgb;
}

// 13-tap downsampling filter: a box of four bilinear taps around the centre plus a wider ring,
// which keeps single bright pixels from flickering as the image moves.
fn down13(uv: vec2<f32>) -> vec3<f32> {
  let p = texel_a();
  let a = sa(uv + p * vec2<f32>(-2.0, -2.0));
  let b = sa(uv + p * vec2<f32>(0.0, -2.0));
  let c = sa(uv + p * vec2<f32>(2.0, -2.0));
  let d = sa(uv + p * vec2<f32>(-2.0, 0.0));
  let e = sa(uv);
  let f = sa(uv + p * vec2<f32>(2.0, 0.0));
  let gg = sa(uv + p * vec2<f32>(-2.0, 2.0));
  let h = sa(uv + p * vec2<f32>(0.0, 2.0));
  let i = sa(uv + p * vec2<f32>(2.0, 2.0));
  let j = sa(uv + p * vec2<f32>(-1.0, -1.0));
  let k = sa(uv + p * vec2<f32>(1.0, -1.0));
  let l = sa(uv + p * vec2<f32>(-1.0, 1.0));
  let m = sa(uv + p * vec2<f32>(1.0, 1.0));
  return 0.125 * e + 0.03125 * (a + c + gg + i) + 0.0625 * (b + d + f + h)
         + 0.125 * (j + k + l + m);
}

// Infinity and NaN become 0, tested on the exponent bits: a NaN need not compare unequal to itself
// once the GPU compiler has optimised.
fn finite1(x: f32) -> f32 {
  return select(x, 0.0, (bitcast<u32>(x) & 0x7f800000u) == 0x7f800000u);
}

fn finite3(v: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(finite1(v.x), finite1(v.y), finite1(v.z));
}

// The usual fitted ACES filmic curve.
fn aces(x: vec3<f32>) -> vec3<f32> {
  return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), vec3<f32>(0.0),
               vec3<f32>(1.0));
}

// Bright pass: threshold 1.0 with a soft knee of 0.5.
@fragment
fn fs_prefilter(v: PostOut) -> @location(0) vec4<f32> {
  let c = min(finite3(down13(v.uv)), vec3<f32>(40.0));
  let br = max(c.r, max(c.g, c.b));
  var soft = clamp(br - 1.0 + 0.5, 0.0, 1.0);
  soft = soft * soft / (4.0 * 0.5 + 0.0001);
  let w = max(soft, br - 1.0) / max(br, 0.0001);
  return vec4<f32>(c * w, 1.0);
}

@fragment
fn fs_down(v: PostOut) -> @location(0) vec4<f32> {
  return vec4<f32>(down13(v.uv), 1.0);
}

// 3 x 3 tent; the additive blend lays it onto the larger level's own light.
fn tent(uv: vec2<f32>) -> vec3<f32> {
  let p = texel_a();
  var s = 4.0 * sa(uv);
  s = s + 2.0 * (sa(uv + vec2<f32>(-p.x, 0.0)) + sa(uv + vec2<f32>(p.x, 0.0))
                 + sa(uv + vec2<f32>(0.0, -p.y)) + sa(uv + vec2<f32>(0.0, p.y)));
  s = s + sa(uv + vec2<f32>(-p.x, -p.y)) + sa(uv + vec2<f32>(p.x, -p.y))
        + sa(uv + vec2<f32>(-p.x, p.y)) + sa(uv + vec2<f32>(p.x, p.y));
  return s / 16.0;
}

@fragment
fn fs_up(v: PostOut) -> @location(0) vec4<f32> {
  return vec4<f32>(tent(v.uv), 1.0);
}

// The smallest level, with the light of the levels a chain cut short leaves out (params.z; 1 for a
// whole chain).
@fragment
fn fs_up_tail(v: PostOut) -> @location(0) vec4<f32> {
  return vec4<f32>(g.params.z * tent(v.uv), 1.0);
}

// A scene colour (tex_a at uv) plus bloom level 0 (tex_b), tone-mapped into the output format.
fn composite(scene: vec3<f32>, uv: vec2<f32>) -> vec4<f32> {
  let hdr = min(finite3(scene), vec3<f32>(64.0));
  let bloom = finite3(textureSampleLevel(tex_b, samp, uv, 0.0).rgb);
  var c = (hdr + 0.09 * bloom) * 0.9;
  c = aces(c);
  let d = uv - vec2<f32>(0.5, 0.5);
  c = c * (1.0 - 0.5 * dot(d, d));
  // Dither by under half a step of 8-bit output, so smooth gradients do not band.
  let n = fract(sin(dot(1000.0 * uv + g.params.x, vec2<f32>(12.9898, 78.233))) * 43758.5453);
  c = c + (n - 0.5) / 255.0;
  return vec4<f32>(c, 1.0);
}

@fragment
fn fs_composite(v: PostOut) -> @location(0) vec4<f32> {
  return composite(textureSampleLevel(tex_a, samp, v.uv, 0.0).rgb, v.uv);
}

// The scene at uv (the pixel at `pixel`) with its stair-stepped edges smoothed, for a scene drawn
// with one sample per pixel. Two gathers of the green channel, as brightness the eye sees (its
// square root), give the pixel and six neighbours; where they barely differ the pixel stays as
// drawn. Elsewhere their gradient gives the edge's direction, and the pixel becomes the mean of
// two bilinear taps a little way along the edge either side (across it, the taps would blur it),
// as four samples per pixel would have mixed it. Thin lights one pixel wide spread along their
// length the same way, so they crawl less as the camera moves.
//
// Every tap is taken for every pixel: a software rasteriser runs both sides of a branch anyway,
// so choosing afterwards costs no more than skipping would.
fn smoothed_scene(uv: vec2<f32>, pixel: vec2<f32>) -> vec3<f32> {
  let p = texel_a();
  let m = textureLoad(tex_a, vec2<i32>(pixel), 0).rgb;
  // Up and left of the pixel: (w, m, n, nw); down and right: (s, se, e, m).
  let a = sqrt(textureGather(1, tex_a, samp, uv - 0.5 * p));
  let b = sqrt(textureGather(1, tex_a, samp, uv + 0.5 * p));
  let lm = a.y;
  let lo = min(lm, min(min(a.x, a.z), min(b.x, b.z)));
  let hi = max(lm, max(max(a.x, a.z), max(b.x, b.z)));
  // The brightness of the four 2 x 2 blocks around the pixel's corners (the two the gathers miss
  // a pixel of stand in with the middle one).
  let nw = 0.25 * (a.x + a.y + a.z + a.w);
  let se = 0.25 * (b.x + b.y + b.z + b.w);
  let ne = 0.25 * (a.z + b.z + 2.0 * lm);
  let sw = 0.25 * (a.x + b.x + 2.0 * lm);
  var dir = vec2<f32>((sw + se) - (nw + ne), (nw + sw) - (ne + se));
  let reduce = max((nw + ne + sw + se) / 32.0, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2<f32>(-8.0), vec2<f32>(8.0)) * p;
  let along = 0.5 * (sa(uv - dir / 6.0) + sa(uv + dir / 6.0));
  return select(along, m, hi - lo < max(1.0 / 16.0, hi / 8.0));
}

@fragment
fn fs_composite_smoothed(v: PostOut) -> @location(0) vec4<f32> {
  return composite(smoothed_scene(v.uv, v.clip.xy), v.uv);
}

// An icon's premultiplied HDR render: un-premultiplied, exposed, tone-mapped, premultiplied again.
// The icon atlas is sRGB, so the encoding happens on write.
@fragment
fn fs_icon(v: PostOut) -> @location(0) vec4<f32> {
  let s = textureSampleLevel(tex_a, samp, v.uv, 0.0);
  let a = clamp(s.a, 0.0, 1.0);
  let c = aces(s.rgb / max(a, 0.001) * 1.05) * a;
  return vec4<f32>(c, a);
}
)wgsl";

}  // namespace

// Positions arrive in pixels with y down: on a screen 1920 wide, x = 960 becomes clip 0, and y = 0
// becomes the top edge at +1. The texture choice travels inside uv.x, so an icon at u = 0.25 is
// sent as 2.25 and a portrait at the same place as 4.25. All vertices of a triangle must use the
// same shift, or interpolation would sweep through another texture's range. The thresholds lie
// half a unit below each shift, which leaves room for coordinates slightly under zero.
std::string ui() { return with_prelude(kUi); }
// The bloom passes share one set of bindings: `tex_a` is the level being read, and its size sets
// the tap spacing. The weights of `down13` and of the tent each sum to 1, so an even image keeps
// its brightness from level to level. `fs_prefilter` must come first, since it removes infinities
// and NaN before the wide filters could spread them. Its knee meets the plain threshold without a
// step: brightness 0.5 passes nothing, 1.0 keeps about an eighth, and at 1.5 both formulas give
// 0.5. All channels are scaled alike, so the hue survives.
std::string post() { return with_prelude(kPost); }

}  // namespace qv::shaders
