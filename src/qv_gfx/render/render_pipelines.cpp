// The renderer's shader modules, pipeline layouts, the render pipelines and the sRGB
// encoding pass for targets without sRGB encoding of their own.
#include <array>
#include <string>
#include <string_view>

#include "qv_gfx/render/renderer.h"
#include "qv_gfx/render/shaders.h"

namespace qv {

namespace {

// How a pipeline's output is combined with what the target already holds. blend_state() turns the
// value into factors, except that build() hands over no blend state at all for kReplace, so the
// output overwrites the target.
enum class Blend { kReplace, kAlpha, kPremultiplied, kAdditive };
// kBehind: drawn at the far end of the depth range where nothing was drawn yet.
//
// The stencil marks the pixels where a body that rises through the fog layer is the nearest thing
// drawn: bodies write the pass's stencil reference where they are drawn (kLessWriteMarks), meshes
// drawn in front of them take the mark away again (kLessWriteUnmarks), and the fog is drawn only
// where the stencil differs from the reference (kLessTestUnmarked). The fog lies flat a little
// above the ground, through the middle of every body; tested against depth alone it would darken
// the part of a body below it, a hard crescent along the body's lower edge, and leave the rest.
enum class Depth {
  // Gives the pipeline no depth-stencil state, so it fits only passes that have no depth
  // attachment.
  kNone,
  kBehind,
  // Hidden behind nearer things, but writes no depth, so see-through layers do not cut out one
  // another whatever order they are drawn in.
  kLessTest,
  kLessWriteMarks,
  kLessWriteUnmarks,
  kLessTestUnmarked,
};

// One row of the pipeline table. build() turns it into a pipeline but does not read pipe, module
// or software_only: those tell create_pipelines() where to store the result, which shader module
// to pass and whether to build at all.
struct PipelineDesc {
  Pipe pipe;
  const char* label;
  std::size_t module;  // index into the modules in creation order
  const char* fragment_entry;
  WGPUPipelineLayout layout;
  // Not owned: the layouts, and the attribute arrays they point to, must live until build()
  // returns. Empty when the pipeline takes no vertex buffer.
  std::span<const WGPUVertexBufferLayout> buffers;
  WGPUTextureFormat format;
  Blend blend;
  Depth depth;
  WGPUCullMode cull;
  // Has to equal the sample count of the attachments of the pass the pipeline is used in.
  std::uint32_t samples;
  const char* vertex_entry = "vs";
  bool software_only = false;  // made only for a software rasteriser
};

// Copies the "srgb frame" texel for texel into a target without sRGB encoding of its own:
// reading decodes to linear, so the shader encodes again (IEC 61966-2-1).
constexpr std::string_view kSrgbEncode = R"wgsl(
@group(1) @binding(0) var tex_a: texture_2d<f32>;

@vertex
fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0),
                                    vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[i], 0.0, 1.0);
}

fn encode(c: vec3<f32>) -> vec3<f32> {
  let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
  let low = x * 12.92;
  let high = 1.055 * pow(x, vec3<f32>(1.0 / 2.4)) - 0.055;
  return select(high, low, x <= vec3<f32>(0.0031308));
}

@fragment
fn fs(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  let c = textureLoad(tex_a, vec2<i32>(pos.xy), 0);
  return vec4<f32>(encode(c.rgb), c.a);
}
)wgsl";

// Module indices, in the order shaders::modules() lists them.
constexpr std::size_t kSky = 0, kMesh = 1, kPlanet = 2, kSprite = 3, kLine = 4, kUi = 5, kPost = 6,
                      kFog = 7;

// The target receives source * first factor + target * second factor, with separate factors for
// colour and alpha. With kAlpha, a colour of 0.8 at alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 *
// 0.75 = 0.5.
WGPUBlendState blend_state(Blend blend) {
  WGPUBlendState s;
  switch (blend) {
    case Blend::kAlpha:
      s.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha};
      // Source alpha is taken whole, not multiplied by itself, so that coverage builds up: 0.5
      // over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give only 0.5.
      s.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
      break;
    case Blend::kPremultiplied:
      // The shader has already multiplied colour by alpha, so it is not scaled again here. Colour
      // with an alpha of 0 is therefore purely added, which lets one pipeline both cover and glow.
      s.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
      s.alpha = s.color;
      break;
    case Blend::kAdditive:
    // Listed only to complete the switch: build() ignores the result for kReplace.
    case Blend::kReplace:
      s.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One};
      s.alpha = s.color;
      break;
  }
  return s;
}

// Builds one pipeline from a table row, with both shader stages taken from the same module. The
// descriptor points at the locals blend, target, fragment and depth, so all of them have to stay
// in scope until the create call at the end.
gpu::RenderPipeline build(const gpu::Gpu& gpu, const PipelineDesc& desc, WGPUShaderModule module) {
  const WGPUBlendState blend = blend_state(desc.blend);
  WGPUColorTargetState target;
  target.format = desc.format;
  // A null blend state switches blending off, which is also what a format that cannot be blended
  // requires.
  target.blend = desc.blend == Blend::kReplace ? nullptr : &blend;
  target.writeMask = WGPUColorWriteMask_All;

  WGPUFragmentState fragment;
  fragment.module = module;
  fragment.entryPoint = gpu::text(desc.fragment_entry);
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPUDepthStencilState depth;
  depth.format = kDepthFormat;
  switch (desc.depth) {
    case Depth::kNone:
      break;
    case Depth::kBehind:
      depth.depthWriteEnabled = WGPUOptionalBool_False;
      // LessEqual, because a fragment at the far end has depth 1, the same as a pixel cleared to 1
      // and not drawn since; Less would reject it there.
      depth.depthCompare = WGPUCompareFunction_LessEqual;
      break;
    case Depth::kLessTest:
      depth.depthWriteEnabled = WGPUOptionalBool_False;
      depth.depthCompare = WGPUCompareFunction_Less;
      break;
    case Depth::kLessWriteMarks:
    case Depth::kLessWriteUnmarks:
      depth.depthWriteEnabled = WGPUOptionalBool_True;
      depth.depthCompare = WGPUCompareFunction_Less;
      // The stencil test lets everything through, so the depth test alone decides. passOp runs
      // only for fragments that pass both, so a body or mesh hidden behind something nearer
      // changes no mark. Unmarking writes 0, hence the pass's stencil reference must not be 0, or
      // unmarked pixels would count as marked.
      depth.stencilFront.compare = WGPUCompareFunction_Always;
      depth.stencilFront.passOp = desc.depth == Depth::kLessWriteMarks
                                      ? WGPUStencilOperation_Replace
                                      : WGPUStencilOperation_Zero;
      // Back faces need the same operations, since meshes are drawn without culling and either
      // side may be the one that is seen.
      depth.stencilBack = depth.stencilFront;
      break;
    case Depth::kLessTestUnmarked:
      depth.depthWriteEnabled = WGPUOptionalBool_False;
      depth.depthCompare = WGPUCompareFunction_Less;
      // Compared with the pass's stencil reference: a pixel still holding it shows a body, and the
      // fog is rejected there.
      depth.stencilFront.compare = WGPUCompareFunction_NotEqual;
      depth.stencilBack = depth.stencilFront;
      break;
  }

  WGPURenderPipelineDescriptor descriptor;
  descriptor.label = gpu::text(desc.label);
  descriptor.layout = desc.layout;
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = gpu::text(desc.vertex_entry);
  descriptor.vertex.bufferCount = desc.buffers.size();
  descriptor.vertex.buffers = desc.buffers.data();
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  // Matters where a row culls back faces, as the planet rows do: their triangles must run
  // counter-clockwise seen from outside, or the near side would vanish.
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = desc.cull;
  // The pipeline's depth-stencil state must agree with the pass, so kNone passes null and the
  // struct filled above goes unused.
  descriptor.depthStencil = desc.depth == Depth::kNone ? nullptr : &depth;
  descriptor.multisample.count = desc.samples;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.multisample.alphaToCoverageEnabled = 0;
  descriptor.fragment = &fragment;
  return gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(gpu.device.get(), &descriptor));
}

// A layout's position in groups is its @group number in the shaders. The globals layout therefore
// comes first in each list, as group 0, and textures follow as group 1, where the encode shader
// declares tex_a.
gpu::PipelineLayout pipeline_layout(const gpu::Gpu& gpu, const char* label,
                                    std::span<const WGPUBindGroupLayout> groups) {
  WGPUPipelineLayoutDescriptor descriptor;
  descriptor.label = gpu::text(label);
  descriptor.bindGroupLayoutCount = groups.size();
  descriptor.bindGroupLayouts = groups.data();
  return gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(gpu.device.get(), &descriptor));
}

// Compiles one WGSL source text into a module.
gpu::ShaderModule shader_module(const gpu::Gpu& gpu, std::string_view label,
                                const std::string& source) {
  WGPUShaderSourceWGSL wgsl;
  wgsl.code = gpu::text(source);
  WGPUShaderModuleDescriptor descriptor;
  // The descriptor itself carries only the label; the source text hangs on its chain, so wgsl and
  // source must both outlive the create call.
  descriptor.nextInChain = &wgsl.chain;
  descriptor.label = gpu::text(label);
  return gpu::ShaderModule(wgpuDeviceCreateShaderModule(gpu.device.get(), &descriptor));
}

// Binds the renderer's globals buffer as binding 0. Both r.globals and r.globals_layout must exist
// before this is called.
gpu::BindGroup globals_group(const gpu::Gpu& gpu, const Renderer& r) {
  WGPUBindGroupEntry entry;
  entry.binding = 0;
  entry.buffer = r.globals.get();
  entry.offset = 0;
  // The binding covers one Globals record from the start of the buffer, which must be at least
  // that large.
  entry.size = sizeof(Globals);
  WGPUBindGroupDescriptor descriptor;
  descriptor.label = gpu::text("globals");
  descriptor.layout = r.globals_layout.get();
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  return gpu::BindGroup(wgpuDeviceCreateBindGroup(gpu.device.get(), &descriptor));
}

}  // namespace

// Fills the renderer's pipeline layouts, pipelines and globals bind groups. The configuration, the
// globals buffer and the bind group layouts for globals, atlas, post and fog must be in place
// already, because they are read here. Pipeline layouts are made before the table, whose rows hold
// their raw handles.
void create_pipelines(Renderer& r, const gpu::Gpu& gpu) {
  // One slot for each module index from kSky to kFog. The modules are needed only while pipelines
  // are being created, so they may go when this function returns.
  std::array<gpu::ShaderModule, 8> modules;
  const auto listed = shaders::modules();
  for (std::size_t i = 0; i < modules.size() && i < listed.size(); ++i) {
    modules[i] = shader_module(gpu, listed[i].label, listed[i].source());
  }

  // Pipelines using this layout can reach the globals and nothing else; a shader that reads a
  // texture needs one of the two-group layouts.
  const std::array<WGPUBindGroupLayout, 1> groups_3d = {r.globals_layout.get()};
  const std::array<WGPUBindGroupLayout, 2> groups_ui = {r.globals_layout.get(),
                                                        r.atlas_layout.get()};
  const std::array<WGPUBindGroupLayout, 2> groups_post = {r.globals_layout.get(),
                                                          r.post_layout.get()};
  r.layout_3d = pipeline_layout(gpu, "3d", groups_3d);
  r.layout_ui = pipeline_layout(gpu, "ui", groups_ui);
  r.layout_post = pipeline_layout(gpu, "post", groups_post);
  const std::array<WGPUBindGroupLayout, 2> groups_fog = {r.globals_layout.get(),
                                                         r.fog_layout.get()};
  r.layout_fog = pipeline_layout(gpu, "fog", groups_fog);

  // Vertex-buffer layouts; the records are MeshVertex, MeshInstance, PlanetInstance,
  // SpriteInstance / LineInstance and UiVertex.
  const std::array<WGPUVertexAttribute, 6> mesh_vertex_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x3, 0, 0},
      {nullptr, WGPUVertexFormat_Float32x3, 12, 1},
      {nullptr, WGPUVertexFormat_Float32x3, 24, 2},
      {nullptr, WGPUVertexFormat_Float32, 36, 3},
      {nullptr, WGPUVertexFormat_Float32, 40, 10},
      {nullptr, WGPUVertexFormat_Float32, 44, 11},
  }};
  // The entries give format, byte offset and shader location. Locations 4 to 9 fill the gap
  // between 0 to 3 and 10 to 11 of the mesh vertex, because both buffers feed the same vertex
  // shader and no location may occur twice. The offsets rise by 16, the size of four floats, and
  // must follow the field order of the record.
  const std::array<WGPUVertexAttribute, 6> mesh_instance_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x4, 0, 4},
      {nullptr, WGPUVertexFormat_Float32x4, 16, 5},
      {nullptr, WGPUVertexFormat_Float32x4, 32, 6},
      {nullptr, WGPUVertexFormat_Float32x4, 48, 7},
      {nullptr, WGPUVertexFormat_Float32x4, 64, 8},
      {nullptr, WGPUVertexFormat_Float32x4, 80, 9},
  }};
  // Starts at location 4 like the mesh instance, since planets are drawn with the same mesh vertex
  // buffer in front.
  const std::array<WGPUVertexAttribute, 4> planet_instance_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x4, 0, 4},
      {nullptr, WGPUVertexFormat_Float32x4, 16, 5},
      {nullptr, WGPUVertexFormat_Float32x4, 32, 6},
      {nullptr, WGPUVertexFormat_Float32x4, 48, 7},
  }};
  // Sprites and lines have no vertex buffer beside the instances, so locations can begin at 0.
  const std::array<WGPUVertexAttribute, 3> quad_instance_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x4, 0, 0},
      {nullptr, WGPUVertexFormat_Float32x4, 16, 1},
      {nullptr, WGPUVertexFormat_Float32x4, 32, 2},
  }};
  const std::array<WGPUVertexAttribute, 2> fog_instance_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x4, 0, 0},
      {nullptr, WGPUVertexFormat_Float32x4, 16, 1},
  }};
  const std::array<WGPUVertexAttribute, 3> ui_vertex_attributes = {{
      {nullptr, WGPUVertexFormat_Float32x2, 0, 0},
      {nullptr, WGPUVertexFormat_Float32x2, 8, 1},
      {nullptr, WGPUVertexFormat_Float32x4, 16, 2},
  }};
  // The stride is the size of the whole record, so a record may hold trailing fields that no
  // attribute reads. The layout only points at the attribute array, which must stay alive until
  // the last build() below.
  const WGPUVertexBufferLayout mesh_vertex{nullptr, WGPUVertexStepMode_Vertex, sizeof(MeshVertex),
                                          mesh_vertex_attributes.size(),
                                          mesh_vertex_attributes.data()};
  // Advances once per instance, while the mesh vertex buffer advances once per vertex.
  const WGPUVertexBufferLayout mesh_instance{nullptr, WGPUVertexStepMode_Instance,
                                            sizeof(MeshInstance), mesh_instance_attributes.size(),
                                            mesh_instance_attributes.data()};
  const WGPUVertexBufferLayout planet_instance{
      nullptr, WGPUVertexStepMode_Instance, sizeof(PlanetInstance),
      planet_instance_attributes.size(), planet_instance_attributes.data()};
  const WGPUVertexBufferLayout quad_instance{nullptr, WGPUVertexStepMode_Instance,
                                            sizeof(SpriteInstance), quad_instance_attributes.size(),
                                            quad_instance_attributes.data()};
  const WGPUVertexBufferLayout fog_instance{nullptr, WGPUVertexStepMode_Instance,
                                           sizeof(FogInstance), fog_instance_attributes.size(),
                                           fog_instance_attributes.data()};
  const WGPUVertexBufferLayout ui_vertex{nullptr, WGPUVertexStepMode_Vertex, sizeof(UiVertex),
                                        ui_vertex_attributes.size(), ui_vertex_attributes.data()};
  // Lines are drawn through quad_instance, whose stride is that of a sprite. With another size,
  // each line after the first would be read from the wrong offset. The check covers the size only,
  // not the order of the fields.
  static_assert(sizeof(LineInstance) == sizeof(SpriteInstance));

  // The position in the array is the vertex buffer slot: vertices go in slot 0 and instances in
  // slot 1, and draw code has to bind them that way.
  const std::array<WGPUVertexBufferLayout, 2> mesh_buffers = {mesh_vertex, mesh_instance};
  const std::array<WGPUVertexBufferLayout, 2> planet_buffers = {mesh_vertex, planet_instance};
  const std::array<WGPUVertexBufferLayout, 1> quad_buffers = {quad_instance};
  const std::array<WGPUVertexBufferLayout, 1> ui_buffers = {ui_vertex};
  const std::array<WGPUVertexBufferLayout, 1> fog_buffers = {fog_instance};

  const WGPUTextureFormat hdr = r.config.hdr_format;
  // Format that the ui and composite pipelines draw into. The encode pass below writes to
  // config.surface_format instead.
  const WGPUTextureFormat surface = r.output_format();
  const std::uint32_t s = r.config.samples;
  const WGPUPipelineLayout l3d = r.layout_3d.get();
  const WGPUPipelineLayout lui = r.layout_ui.get();
  const WGPUPipelineLayout lpost = r.layout_post.get();
  const std::span<const WGPUVertexBufferLayout> none;
  constexpr WGPUCullMode kNoCull = WGPUCullMode_None;

  // Rows that test depth belong to the 3D scene and use the hdr format with s samples; rows with
  // Depth::kNone draw with one sample. The order of rows is free, since pipe selects the slot.
  // Raising kPipeCount without adding a row still compiles: the last row is then zeroed and would
  // be built as the Pipe of value 0.
  const std::array<PipelineDesc, kPipeCount> descs = {{
      {Pipe::kSky, "sky", kSky, "fs", l3d, none, hdr, Blend::kReplace, Depth::kBehind,
       kNoCull, s},
      {Pipe::kMesh, "mesh", kMesh, "fs", l3d, mesh_buffers, hdr, Blend::kReplace,
       Depth::kLessWriteUnmarks, kNoCull, s},
      {Pipe::kMeshGhost, "mesh_ghost", kMesh, "fs", l3d, mesh_buffers, hdr, Blend::kAlpha,
       Depth::kLessTest, kNoCull, s},
      {Pipe::kStar, "star", kPlanet, "fs_star", l3d, planet_buffers, hdr, Blend::kReplace,
       Depth::kLessWriteMarks, WGPUCullMode_Back, s},
      {Pipe::kLava, "lava planet", kPlanet, "fs_lava", l3d, planet_buffers, hdr, Blend::kReplace,
       Depth::kLessWriteMarks, WGPUCullMode_Back, s},
      {Pipe::kGasPlanet, "gas planet", kPlanet, "fs_gas", l3d, planet_buffers, hdr,
       Blend::kReplace, Depth::kLessWriteMarks, WGPUCullMode_Back, s},
      {Pipe::kOceanPlanet, "ocean planet", kPlanet, "fs_ocean", l3d, planet_buffers, hdr,
       Blend::kReplace, Depth::kLessWriteMarks, WGPUCullMode_Back, s},
      {Pipe::kRockyPlanet, "rocky planet", kPlanet, "fs_rocky", l3d, planet_buffers, hdr,
       Blend::kReplace, Depth::kLessWriteMarks, WGPUCullMode_Back, s},
      {Pipe::kSprite, "sprite", kSprite, "fs_plain", l3d, quad_buffers, hdr,
       Blend::kPremultiplied, Depth::kLessTest, kNoCull, s},
      {Pipe::kRing, "ring", kSprite, "fs_plain", l3d, quad_buffers, hdr, Blend::kPremultiplied,
       Depth::kLessTest, kNoCull, s, "vs_ring"},
      {Pipe::kExplosion, "explosion", kSprite, "fs_explosion", l3d, quad_buffers, hdr,
       Blend::kPremultiplied, Depth::kLessTest, kNoCull, s},
      {Pipe::kNebula, "nebula", kSprite, "fs_nebula", l3d, quad_buffers, hdr,
       Blend::kPremultiplied, Depth::kLessTest, kNoCull, s},
      {Pipe::kWormhole, "wormhole", kSprite, "fs_wormhole", l3d, quad_buffers, hdr,
       Blend::kPremultiplied, Depth::kLessTest, kNoCull, s},
      {Pipe::kLine, "line", kLine, "fs", l3d, quad_buffers, hdr, Blend::kPremultiplied,
       Depth::kLessTest, kNoCull, s},
      {Pipe::kFog, "fog", kFog, "fs", r.layout_fog.get(), fog_buffers, hdr, Blend::kPremultiplied,
       Depth::kLessTestUnmarked, kNoCull, s},
      {Pipe::kSkyWash, "sky wash", kSky, "fs_wash", l3d, none, WGPUTextureFormat_RGBA8Unorm,
       Blend::kReplace, Depth::kNone, kNoCull, 1, "vs", true},
      {Pipe::kSkyWashed, "sky", kSky, "fs_washed", lpost, none, hdr, Blend::kReplace,
       Depth::kBehind, kNoCull, s, "vs", true},
      {Pipe::kFogCover, "fog cover", kFog, "fs_bake", r.layout_fog.get(), fog_buffers,
       WGPUTextureFormat_RGBA8Unorm, Blend::kReplace, Depth::kNone, kNoCull, 1, "vs_bake", true},
      {Pipe::kFogMapped, "fog", kFog, "fs_mapped", lpost, fog_buffers, hdr, Blend::kPremultiplied,
       Depth::kLessTestUnmarked, kNoCull, s, "vs", true},
      {Pipe::kUi, "ui", kUi, "fs", lui, ui_buffers, surface, Blend::kPremultiplied, Depth::kNone,
       kNoCull, 1},
      {Pipe::kBloomPrefilter, "bloom prefilter", kPost, "fs_prefilter", lpost, none, hdr,
       Blend::kReplace, Depth::kNone, kNoCull, 1},
      {Pipe::kBloomDown, "bloom down", kPost, "fs_down", lpost, none, hdr, Blend::kReplace,
       Depth::kNone, kNoCull, 1},
      {Pipe::kBloomUp, "bloom up", kPost, "fs_up", lpost, none, hdr, Blend::kAdditive,
       Depth::kNone, kNoCull, 1},
      {Pipe::kBloomUpTail, "bloom up", kPost, "fs_up_tail", lpost, none, hdr, Blend::kAdditive,
       Depth::kNone, kNoCull, 1},
      {Pipe::kComposite, "composite", kPost, "fs_composite", lpost, none, surface,
       Blend::kReplace, Depth::kNone, kNoCull, 1},
      {Pipe::kCompositeSmoothed, "composite", kPost, "fs_composite_smoothed", lpost, none,
       surface, Blend::kReplace, Depth::kNone, kNoCull, 1, "vs", true},
      {Pipe::kIcon, "icon", kPost, "fs_icon", lpost, none, WGPUTextureFormat_RGBA8UnormSrgb,
       Blend::kReplace, Depth::kNone, kNoCull, 1},
  }};

  for (const PipelineDesc& desc : descs) {
    // The slots of these pipelines stay unfilled on other devices, so draw code may use them only
    // when config.software is set.
    if (desc.software_only && !r.config.software) continue;
    const auto index = static_cast<std::size_t>(desc.pipe);
    // Stored by enum value, not by row number.
    r.pipelines[index] = build(gpu, desc, modules[desc.module].get());
    // Groups share the index of their pipeline; each binds the same globals buffer.
    r.globals_groups[index] = globals_group(gpu, r);
  }

  // Without sRGB encoding in the surface format, the finished frame goes through one more pass
  // that encodes it while copying. It is kept outside the table because it depends on the surface
  // format and has a module of its own.
  if (!is_srgb(r.config.surface_format)) {
    // The shader needs no vertex buffer: it makes one triangle with corners (-1, -1), (3, -1) and
    // (-1, 3), which covers the whole clip square from -1 to 1, so the draw takes three vertices.
    const gpu::ShaderModule encode = shader_module(gpu, "srgb encode", std::string(kSrgbEncode));
    // Pipe::kComposite and module 0 are mere fillers: build() reads neither, and the result goes
    // to encode_pipeline, leaving the real composite pipeline alone.
    const PipelineDesc desc{Pipe::kComposite, "srgb encode", 0, "fs", lpost, none,
                            r.config.surface_format, Blend::kReplace, Depth::kNone, kNoCull, 1};
    r.encode_pipeline = build(gpu, desc, encode.get());
    // The encode shader reads nothing from group 0, but the post layout includes the globals
    // there, so a group must still be bound for the draw.
    r.encode_globals = globals_group(gpu, r);
  }
}

// Makes the texture that the encode pass reads, and its bind group. It takes its size from the
// configuration, so it has to be called again after width, height or surface format change. The
// post layout and the sampler must exist first.
void create_encode_source(Renderer& r, const gpu::Gpu& gpu) {
  // Cleared before the check below, so that an sRGB surface ends up with neither and nothing of an
  // earlier size or format stays behind.
  r.encode_source.reset();
  r.encode_group.reset();
  if (is_srgb(r.config.surface_format)) return;
  // Same size as the configured frame, because the shader loads the texel at the pixel's own
  // position without scaling.
  r.encode_source = create_target(gpu, "srgb frame", r.output_format(), 1, r.config.width,
                                  r.config.height, true);
  const WGPUTextureView view = r.encode_source->view.get();
  // The view is passed twice to fill both texture parameters; the encode shader reads only tex_a.
  r.encode_group = post_bind_group(gpu, "post", r.post_layout.get(), view, view, r.sampler.get());
}

}  // namespace qv
