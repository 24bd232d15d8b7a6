// Test rig for the WGSL modules: device, layouts, one-pass draws and read-back.
#include "shader_rig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "qv_math/convert.h"

namespace qv::test {

namespace {

using gpu::text;

// Callers pass byte offsets into one vertex or instance and the shader location, so both must
// agree with the struct the test uploads and with the WGSL inputs.
WGPUVertexAttribute attribute(WGPUVertexFormat format, std::uint64_t offset,
                              std::uint32_t location) {
  WGPUVertexAttribute a;
  a.format = format;
  a.offset = offset;
  a.shaderLocation = location;
  return a;
}

// The vertex buffers of one module, as the renderer lays them out.
struct VertexBuffers {
  // Entry i holds the attributes of layout i. The layouts carry raw pointers into these inner
  // vectors, so this object must outlive any descriptor that uses them.
  std::vector<std::vector<WGPUVertexAttribute>> attributes;
  std::vector<WGPUVertexBufferLayout> layouts;

  // The order of calls is the slot order: draw binds in.buffers[0] to the first layout added. A
  // layout has no attributes until finish runs.
  void add(WGPUVertexStepMode step, std::uint64_t stride, std::vector<WGPUVertexAttribute> attrs) {
    attributes.push_back(std::move(attrs));
    WGPUVertexBufferLayout l;
    l.stepMode = step;
    l.arrayStride = stride;
    layouts.push_back(l);
  }
  // Pointers are set last: the vectors above may move while growing.
  void finish() {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      layouts[i].attributeCount = attributes[i].size();
      layouts[i].attributes = attributes[i].data();
    }
  }
};

// Picks the buffers by module label. Labels not listed, such as "post" and "sky", get no vertex
// buffers, and their pipelines are drawn with none bound.
VertexBuffers buffers_for(std::string_view label) {
  const auto f1 = WGPUVertexFormat_Float32;
  const auto f2 = WGPUVertexFormat_Float32x2;
  const auto f3 = WGPUVertexFormat_Float32x3;
  const auto f4 = WGPUVertexFormat_Float32x4;
  // Three vec3s at 0, 12 and 24, then single floats at 36, 40 and 44, fill the 48-byte stride
  // exactly. The floats sit at locations 3, 10 and 11 because 4 to 9 belong to the mesh instance.
  const std::vector<WGPUVertexAttribute> mesh_vertex = {
      attribute(f3, 0, 0),  attribute(f3, 12, 1),  attribute(f3, 24, 2),
      attribute(f1, 36, 3), attribute(f1, 40, 10), attribute(f1, 44, 11)};
  VertexBuffers b;
  if (label == "mesh") {
    b.add(WGPUVertexStepMode_Vertex, 48, mesh_vertex);
    // Slot 1 advances once per instance: six vec4s of 16 bytes make the 96-byte stride.
    b.add(WGPUVertexStepMode_Instance, 96,
          {attribute(f4, 0, 4), attribute(f4, 16, 5), attribute(f4, 32, 6), attribute(f4, 48, 7),
           attribute(f4, 64, 8), attribute(f4, 80, 9)});
  } else if (label == "planet") {
    b.add(WGPUVertexStepMode_Vertex, 48, mesh_vertex);
    b.add(WGPUVertexStepMode_Instance, 64,
          {attribute(f4, 0, 4), attribute(f4, 16, 5), attribute(f4, 32, 6), attribute(f4, 48, 7)});
  } else if (label == "sprite" || label == "line") {
    // Only per-instance data here: the six vertices of a quad share one instance record and carry
    // no data of their own.
    b.add(WGPUVertexStepMode_Instance, 48,
          {attribute(f4, 0, 0), attribute(f4, 16, 1), attribute(f4, 32, 2)});
  } else if (label == "fog") {
    b.add(WGPUVertexStepMode_Instance, 32, {attribute(f4, 0, 0), attribute(f4, 16, 1)});
  } else if (label == "ui") {
    b.add(WGPUVertexStepMode_Vertex, 32,
          {attribute(f2, 0, 0), attribute(f2, 8, 1), attribute(f4, 16, 2)});
  }
  // Must come after the last add. Returning b afterwards keeps the pointers good, since moving the
  // outer vector leaves the inner arrays where they are; a copy would still point into the
  // original.
  b.finish();
  return b;
}

// Float here means filterable, which lets the shader read the texture through the linear sampler.
// Only the fragment stage may use it.
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry e;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.texture.sampleType = WGPUTextureSampleType_Float;
  e.texture.viewDimension = WGPUTextureViewDimension_2D;
  return e;
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry e;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.sampler.type = WGPUSamplerBindingType_Filtering;
  return e;
}

gpu::BindGroupLayout bind_group_layout(const gpu::Gpu& g, std::string_view label,
                                       std::span<const WGPUBindGroupLayoutEntry> entries) {
  WGPUBindGroupLayoutDescriptor d;
  d.label = text(label);
  d.entryCount = entries.size();
  d.entries = entries.data();
  return gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(g.device.get(), &d));
}

gpu::PipelineLayout pipeline_layout(const gpu::Gpu& g, std::string_view label,
                                    std::span<const WGPUBindGroupLayout> groups) {
  WGPUPipelineLayoutDescriptor d;
  d.label = text(label);
  d.bindGroupLayoutCount = groups.size();
  d.bindGroupLayouts = groups.data();
  return gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(g.device.get(), &d));
}

// Returns null when no headless device starts. The bind group layouts have to exist before the
// pipeline layouts that refer to them.
std::unique_ptr<ShaderRig> make_rig(std::string* why_not) {
  std::optional<gpu::Gpu> started = gpu::start_headless(why_not);
  if (!started) return nullptr;
  auto rig = std::make_unique<ShaderRig>();
  rig->gpu = std::move(*started);
  const gpu::Gpu& g = rig->gpu;

  WGPUBindGroupLayoutEntry uniform;
  uniform.binding = 0;
  // Both stages read the globals, unlike the textures and the sampler, which only the fragment
  // stage sees.
  uniform.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  uniform.buffer.type = WGPUBufferBindingType_Uniform;
  const WGPUBindGroupLayoutEntry globals[] = {uniform};
  // The sampler sits at binding 1 between the textures here but last, at 2, in the post layout.
  // The sampler_binding chosen in draw must follow any change to either list.
  const WGPUBindGroupLayoutEntry atlas[] = {texture_entry(0), sampler_entry(1), texture_entry(2),
                                            texture_entry(3)};
  const WGPUBindGroupLayoutEntry post[] = {texture_entry(0), texture_entry(1), sampler_entry(2)};
  rig->globals_layout = bind_group_layout(g, "globals", globals);
  rig->atlas_layout = bind_group_layout(g, "atlas", atlas);
  rig->post_layout = bind_group_layout(g, "post", post);
  WGPUBindGroupLayoutEntry cells = texture_entry(0);
  // The fog cells are an RGBA32Float texture, a format WebGPU does not treat as filterable by
  // default, so this layout asks for unfiltered reads and has no sampler.
  cells.texture.sampleType = WGPUTextureSampleType_UnfilterableFloat;
  rig->fog_layout = bind_group_layout(g, "fog", std::span(&cells, 1));

  // A layout's position in these arrays is its group number: globals are group 0 throughout, and
  // the textures, where there are any, are group 1.
  const WGPUBindGroupLayout scene_groups[] = {rig->globals_layout.get()};
  const WGPUBindGroupLayout ui_groups[] = {rig->globals_layout.get(), rig->atlas_layout.get()};
  const WGPUBindGroupLayout post_groups[] = {rig->globals_layout.get(), rig->post_layout.get()};
  rig->scene_pipeline_layout = pipeline_layout(g, "3d", scene_groups);
  rig->ui_pipeline_layout = pipeline_layout(g, "ui", ui_groups);
  rig->post_pipeline_layout = pipeline_layout(g, "post", post_groups);
  const WGPUBindGroupLayout fog_groups[] = {rig->globals_layout.get(), rig->fog_layout.get()};
  rig->fog_pipeline_layout = pipeline_layout(g, "fog", fog_groups);

  WGPUSamplerDescriptor s;
  s.label = text("sampler");
  s.magFilter = WGPUFilterMode_Linear;
  s.minFilter = WGPUFilterMode_Linear;
  rig->sampler.reset(wgpuDeviceCreateSampler(g.device.get(), &s));
  return rig;
}

}  // namespace

// The device is started once, on the first call, and shared by later callers. A failure is
// remembered too: later calls return null with the same reason instead of trying again. The
// pointer stays owned by the static, so callers must not delete it.
ShaderRig* shader_rig(std::string* why_not) {
  static std::string reason;
  static std::unique_ptr<ShaderRig> rig = make_rig(&reason);
  if (why_not != nullptr) *why_not = reason;
  return rig.get();
}

gpu::ShaderModule compile(const ShaderRig& rig, std::string_view label, const std::string& source,
                          std::optional<std::string>* error) {
  // The descriptor reaches the source through this chained struct, so wgsl and source must both
  // live until the module is created.
  WGPUShaderSourceWGSL wgsl;
  wgsl.code = text(source);
  WGPUShaderModuleDescriptor d;
  d.nextInChain = &wgsl.chain;
  d.label = text(label);
  // WebGPU hands back an object even when creation fails validation, so a non-null handle proves
  // nothing. The scope catches the message; *error is overwritten on each call and is empty when
  // nothing was caught.
  gpu::push_error_scope(rig.gpu);
  gpu::ShaderModule module(wgpuDeviceCreateShaderModule(rig.gpu.device.get(), &d));
  *error = gpu::pop_error_scope(rig.gpu);
  return module;
}

// The label picks the vertex buffers and, if layout is empty, the bind groups as well. Passing
// "fog" with layout "post" keeps fog's instance buffer but binds two textures and a sampler in
// group 1.
gpu::RenderPipeline make_pipeline(const ShaderRig& rig, std::string_view label,
                                  WGPUShaderModule module, std::string_view fs,
                                  WGPUTextureFormat format, std::optional<std::string>* error,
                                  std::string_view vs, std::string_view layout) {
  // Kept in a named local because the descriptor points into it until the pipeline is created.
  const VertexBuffers buffers = buffers_for(label);
  WGPURenderPipelineDescriptor d;
  d.label = text(label);
  const std::string_view groups = layout.empty() ? label : layout;
  // Names other than these three, such as "mesh", "sprite" and "sky", fall through to the scene
  // layout, which has the globals only.
  d.layout = groups == "ui"     ? rig.ui_pipeline_layout.get()
             : groups == "post" ? rig.post_pipeline_layout.get()
             : groups == "fog"  ? rig.fog_pipeline_layout.get()
                                : rig.scene_pipeline_layout.get();
  d.vertex.module = module;
  d.vertex.entryPoint = text(vs);
  d.vertex.bufferCount = buffers.layouts.size();
  d.vertex.buffers = buffers.layouts.data();
  WGPUColorTargetState target;
  target.format = format;
  WGPUFragmentState fragment;
  fragment.module = module;
  fragment.entryPoint = text(fs);
  fragment.targetCount = 1;
  fragment.targets = &target;
  d.fragment = &fragment;
  gpu::push_error_scope(rig.gpu);
  gpu::RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(rig.gpu.device.get(), &d));
  *error = gpu::pop_error_scope(rig.gpu);
  return pipeline;
}

// Draws once into a fresh size x size target and returns size * size * 4 floats, RGBA, row by row.
// On failure it returns an empty vector and sets *error; on success *error is left alone.
std::vector<float> draw(const ShaderRig& rig, WGPURenderPipeline pipeline, const DrawInputs& in,
                        std::uint32_t size, std::string* error) {
  const gpu::Gpu& g = rig.gpu;
  // One scope covers everything from the uniform buffer to the read-back, so a mistake in any of
  // these steps is reported by the single pop near the end.
  gpu::push_error_scope(g);

  const Globals globals = in.globals;
  const gpu::Buffer uniform =
      gpu::create_buffer_with(g, "globals", std::as_bytes(std::span(&globals, 1)),
                              WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  WGPUBindGroupEntry uniform_entry;
  uniform_entry.binding = 0;
  uniform_entry.buffer = uniform.get();
  uniform_entry.size = sizeof(Globals);
  WGPUBindGroupDescriptor globals_group;
  globals_group.layout = rig.globals_layout.get();
  globals_group.entryCount = 1;
  globals_group.entries = &uniform_entry;
  const gpu::BindGroup group0(wgpuDeviceCreateBindGroup(g.device.get(), &globals_group));

  // Group 1: "ui" binds three textures with the sampler at 1, "post" two with the sampler at 2,
  // "fog" its one texture of cells.
  gpu::BindGroup group1;
  // The number of textures alone selects the group layout: one is fog, three is ui, otherwise
  // post. It must match the layout the pipeline was made with, which is why tests that need only
  // one map under "post" bind the same view twice.
  if (in.textures.size() == 1) {
    WGPUBindGroupEntry e;
    e.binding = 0;
    e.textureView = in.textures[0];
    WGPUBindGroupDescriptor d;
    d.layout = rig.fog_layout.get();
    d.entryCount = 1;
    d.entries = &e;
    group1.reset(wgpuDeviceCreateBindGroup(g.device.get(), &d));
  } else if (!in.textures.empty()) {
    const bool ui = in.textures.size() == 3;
    std::vector<WGPUBindGroupEntry> entries;
    const std::uint32_t sampler_binding = ui ? 1 : 2;
    std::size_t next_texture = 0;
    // Runs once more than there are textures, to fit the sampler in. For ui the bindings become
    // texture 0, sampler, texture 1, texture 2; for post they are texture 0, texture 1, sampler.
    for (std::uint32_t b = 0; b < in.textures.size() + 1; ++b) {
      WGPUBindGroupEntry e;
      e.binding = b;
      if (b == sampler_binding) {
        e.sampler = rig.sampler.get();
      } else {
        e.textureView = in.textures[next_texture++];
      }
      entries.push_back(e);
    }
    WGPUBindGroupDescriptor d;
    d.layout = ui ? rig.atlas_layout.get() : rig.post_layout.get();
    d.entryCount = entries.size();
    d.entries = entries.data();
    group1.reset(wgpuDeviceCreateBindGroup(g.device.get(), &d));
  }

  std::vector<gpu::Buffer> vertex_buffers;
  for (const auto& bytes : in.buffers) {
    vertex_buffers.push_back(gpu::create_buffer_with(g, "vertices", bytes, WGPUBufferUsage_Vertex));
  }

  gpu::TextureDesc desc;
  desc.label = "target";
  // Pipelines passed in must have been made for this same format, or the pass fails validation.
  desc.format = WGPUTextureFormat_RGBA16Float;
  desc.width = size;
  desc.height = size;
  desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  const gpu::Texture target = gpu::create_texture(g, desc);
  const gpu::TextureView view = gpu::default_view(target.get());

  WGPUCommandEncoderDescriptor encoder_descriptor;
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(g.device.get(), &encoder_descriptor));
  WGPURenderPassColorAttachment color;
  color.view = view.get();
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  // Pixels the draw does not touch read back as zero in all four channels, which the ring test
  // relies on outside the ring.
  color.clearValue = {0, 0, 0, 0};
  WGPURenderPassDescriptor pass_descriptor;
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor);
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group0.get(), 0, nullptr);
  if (group1) wgpuRenderPassEncoderSetBindGroup(pass, 1, group1.get(), 0, nullptr);
  for (std::size_t slot = 0; slot < vertex_buffers.size(); ++slot) {
    wgpuRenderPassEncoderSetVertexBuffer(pass, static_cast<std::uint32_t>(slot),
                                         vertex_buffers[slot].get(), 0, WGPU_WHOLE_SIZE);
  }
  wgpuRenderPassEncoderDraw(pass, in.vertex_count, in.instance_count, 0, 0);
  // The pass must be ended before the encoder is finished and submitted. It is a raw handle, so it
  // is released by hand.
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  gpu::submit(g, std::move(encoder), "draw");

  // 8 is the bytes per texel: four 16-bit halves.
  const auto pixels = gpu::read_texture(g, target.get(), size, size, 8);
  // Popped before the pixels are looked at, so the scope is closed on each path and a validation
  // message wins over the plain read-back failure.
  if (const auto failure = gpu::pop_error_scope(g)) {
    *error = *failure;
    return {};
  }
  if (!pixels) {
    *error = "read-back failed";
    return {};
  }
  // Two bytes make one float, low byte first: 0x00, 0x3C joins to 0x3C00, which is 1.0. A target
  // of size 8 gives 512 bytes and 256 floats.
  std::vector<float> out(pixels->size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = from_half(static_cast<std::uint16_t>((*pixels)[2 * i] | ((*pixels)[2 * i + 1] << 8)));
  }
  return out;
}

// Fills each texel with the same colour. Give four values; R8Unorm uses only the first, and
// formats other than the two named here are written as four 8-bit channels.
gpu::Texture solid_texture(const ShaderRig& rig, WGPUTextureFormat format, std::uint32_t size,
                           std::span<const float> rgba) {
  gpu::TextureDesc desc;
  desc.label = "input";
  desc.format = format;
  desc.width = size;
  desc.height = size;
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
  gpu::Texture texture = gpu::create_texture(rig.gpu, desc);
  std::vector<std::uint8_t> texel;
  // Halves keep NaN, infinity and light above 1, which the bloom and composite tests feed in.
  if (format == WGPUTextureFormat_RGBA16Float) {
    for (float c : rgba) {
      const std::uint16_t h = to_half(c);
      texel.push_back(static_cast<std::uint8_t>(h & 0xFF));
      texel.push_back(static_cast<std::uint8_t>(h >> 8));
    }
  } else {
    const std::size_t channels = format == WGPUTextureFormat_R8Unorm ? 1 : 4;
    for (std::size_t i = 0; i < channels; ++i) {
      // 8-bit formats hold 0 to 1 only, so the value is clamped before scaling: 0.2 becomes 51,
      // and 3.0 becomes 255.
      texel.push_back(qv::nearest<std::uint8_t>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0));
    }
  }
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < size * size; ++i)
    pixels.insert(pixels.end(), texel.begin(), texel.end());
  // The texel's byte count, 8, 4 or 1, doubles as the bytes per pixel of the upload.
  gpu::write_texture(rig.gpu, texture.get(), 0, 0, size, size,
                     static_cast<std::uint32_t>(texel.size()), pixels);
  return texture;
}

// Normal values lose their low 13 mantissa bits, so they round toward zero: 0.1 becomes 0x2E66,
// about 0.09998. Tests comparing against such inputs need a tolerance.
std::uint16_t to_half(float f) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
  // Has to come first: comparisons with NaN are false, so it would reach the normal path, where
  // its exponent overflows the field and a quiet NaN would turn into 1.5. The sign is dropped.
  if (std::isnan(f)) return 0x7E00;
  const float a = std::fabs(f);
  if (a >= 65520.0f)
    return static_cast<std::uint16_t>(sign | 0x7C00);  // beyond the largest half: infinity
  // The bound is 2^-14, the smallest normal half. A value just below it may round up to 1024, or
  // 0x400, which is the correct encoding of 2^-14. Zero also passes here and keeps its sign.
  if (a < 6.1035156e-05f) {                            // subnormal halves: multiples of 2^-24
    return static_cast<std::uint16_t>(sign | qv::nearest<std::uint16_t>(a * 16777216.0));
  }
  // Moves the exponent from bias 127 to bias 15, so 1.0 gives 15 and 0x3C00. The two range checks
  // above keep the result within 1 to 30, so it cannot spill into the sign bit.
  const std::uint32_t exponent = ((bits >> 23) & 0xFF) - 127 + 15;
  const std::uint32_t mantissa = (bits >> 13) & 0x3FF;
  return static_cast<std::uint16_t>(sign | (exponent << 10) | mantissa);
}

// Exact, since a float can hold each half value.
float from_half(std::uint16_t h) {
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  // Zero and subnormals have no implicit leading bit: the value is the mantissa times 2^-24.
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  if (exponent == 31) {
    return mantissa == 0 ? sign * INFINITY : std::numeric_limits<float>::quiet_NaN();
  }
  // Adding 1024 restores the implicit leading bit; 25 is the bias 15 plus the 10 mantissa bits.
  // For 0x3C00 this is 1024 * 2^-10 = 1.0.
  return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

}  // namespace qv::test
