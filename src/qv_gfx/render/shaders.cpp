// The shared WGSL prelude and the list of shader modules.
#include "qv_gfx/render/shaders.h"

#include <array>

namespace qv::shaders {

namespace {

// Same field order and offsets as qv::Globals (scene.h).
constexpr std::string_view kPrelude = R"wgsl(
struct Globals {
  view_proj: mat4x4<f32>,
  inv_view_proj: mat4x4<f32>,
  cam_pos: vec4<f32>,
  params: vec4<f32>,
  star_color: vec4<f32>,
  screen: vec4<f32>,
}

@group(0) @binding(0) var<uniform> g: Globals;

fn hash31(p: vec3<f32>) -> f32 {
  var q = fract(p * 0.1031);
  q = q + dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

fn hash33(p: vec3<f32>) -> vec3<f32> {
  var q = fract(p * vec3<f32>(0.1031, 0.1030, 0.0973));
  q = q + dot(q, q.yxz + 33.33);
  return fract((q.xxy + q.yxx) * q.zyx);
}

// Value noise: hashed lattice corners blended trilinearly with a cubic fade.
fn noise3(p: vec3<f32>) -> f32 {
  let i = floor(p);
  let f = fract(p);
  let u = f * f * (3.0 - 2.0 * f);
  let n000 = hash31(i);
  let n100 = hash31(i + vec3<f32>(1.0, 0.0, 0.0));
  let n010 = hash31(i + vec3<f32>(0.0, 1.0, 0.0));
  let n110 = hash31(i + vec3<f32>(1.0, 1.0, 0.0));
  let n001 = hash31(i + vec3<f32>(0.0, 0.0, 1.0));
  let n101 = hash31(i + vec3<f32>(1.0, 0.0, 1.0));
  let n011 = hash31(i + vec3<f32>(0.0, 1.0, 1.0));
  let n111 = hash31(i + vec3<f32>(1.0, 1.0, 1.0));
  let x00 = mix(n000, n100, u.x);
  let x10 = mix(n010, n110, u.x);
  let x01 = mix(n001, n101, u.x);
  let x11 = mix(n011, n111, u.x);
  let y0 = mix(x00, x10, u.y);
  let y1 = mix(x01, x11, u.y);
  return mix(y0, y1, u.z);
}

fn fbm(p_in: vec3<f32>) -> f32 {
  var p = p_in;
  var sum = 0.0;
  var amp = 0.5;
  for (var octave = 0; octave < 5; octave++) {
    sum = sum + amp * noise3(p);
    p = p * 2.03 + vec3<f32>(1.7, 9.2, 3.1);
    amp = amp * 0.5;
  }
  return sum;
}
)wgsl";

// The entries hold function addresses, so no source text is built until a caller invokes source(),
// and each call builds it anew. The count 8 is written out: a ninth entry without raising it does
// not compile, while raising it without an entry leaves a null source pointer at the end of the
// list.
constexpr std::array<Module, 8> kModules = {{
    {"sky", &sky},
    {"mesh", &mesh},
    {"planet", &planet},
    {"sprite", &sprite},
    {"line", &line},
    {"ui", &ui},
    {"post", &post},
    {"fog", &fog},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view prelude() { return kPrelude; }

// The prelude's declarations come first, so a body cannot open with a WGSL directive such as
// enable, which must precede every declaration.
std::string with_prelude(std::string_view body) {
  std::string text;
  text.reserve(kPrelude.size() + body.size());
  // No separator is needed: the prelude ends in a line break, so the body starts on its own line.
  text.append(kPrelude);
  text.append(body);
  return text;
}

// The span covers a constant array with static storage, so callers may keep it.
std::span<const Module> modules() { return kModules; }

}  // namespace qv::shaders
