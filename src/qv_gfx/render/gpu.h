// Our thin layer over the WebGPU C library: owning handles, device start-up (headless or for an
// X11 window), buffers, textures, read-back, error scopes and polling.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_gfx/render/native_window.h"
#include "qv_gfx/render/webgpu.h"

namespace qv::gpu {

// Owns one reference to a library object and drops it when destroyed.
template <typename T, void (*Release)(T)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T raw) : raw_(raw) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.raw_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }

  T get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset(T raw = nullptr) {
    if (raw_ != nullptr) Release(raw_);
    raw_ = raw;
  }

 private:
  T raw_ = nullptr;
};

using Instance = Handle<WGPUInstance, wgpuInstanceRelease>;
using Adapter = Handle<WGPUAdapter, wgpuAdapterRelease>;
using Device = Handle<WGPUDevice, wgpuDeviceRelease>;
using Queue = Handle<WGPUQueue, wgpuQueueRelease>;
using Surface = Handle<WGPUSurface, wgpuSurfaceRelease>;
using Buffer = Handle<WGPUBuffer, wgpuBufferRelease>;
using Texture = Handle<WGPUTexture, wgpuTextureRelease>;
using TextureView = Handle<WGPUTextureView, wgpuTextureViewRelease>;
using Sampler = Handle<WGPUSampler, wgpuSamplerRelease>;
using BindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using BindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease>;
using PipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using ShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease>;
using RenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using CommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using CommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease>;
using RenderPass = Handle<WGPURenderPassEncoder, wgpuRenderPassEncoderRelease>;

// A label or WGSL text for the library: pointer and length, no terminating zero needed.
inline WGPUStringView text(std::string_view s) { return {s.data(), s.size()}; }

// Errors nobody captured in a scope. The library reports them from inside its calls; we count
// them and keep the latest message so tests and the application can look.
struct ErrorLog {
  std::atomic<std::uint32_t> count{0};
  std::atomic<bool> device_lost{false};
  std::mutex mutex;
  std::string last;  // guarded by mutex

  std::string last_message();
};

// A started device. Members are declared so that the error log outlives every library object
// whose callbacks point at it.
struct Gpu {
  std::unique_ptr<ErrorLog> errors;
  Instance instance;
  Surface surface;  // only when started for a window
  Adapter adapter;
  Device device;
  Queue queue;
  WGPULimits limits;  // what the device was granted
  std::string adapter_name;
  std::string backend;         // "Vulkan", "OpenGL ES" ...
  bool compatibility = false;  // the OpenGL ES Compatibility-mode fallback
  bool software = false;       // the adapter draws on the processor (is_software_adapter)
};

// Whether an adapter draws on the processor: its type says so, or (the OpenGL ES back-end
// reports no type) its name begins with the name of a software rasteriser: Mesa's llvmpipe,
// softpipe or lavapipe, or SwiftShader.
bool is_software_adapter(WGPUAdapterType type, std::string_view name);

// An OpenGL ES adapter in Compatibility mode with no window. Where no display server runs, EGL
// finds one only when the program said at its start that it draws without a window
// (qv_base/process_start.h). Nothing on failure, with the reason in *error.
std::optional<Gpu> start_headless(std::string* error = nullptr);
// The same for a window: the surface is made first so the adapter can present to it.
std::optional<Gpu> start_for_window(X11Window window, std::string* error = nullptr);

// What the window surface offers this adapter, in the surface's own order.
struct SurfaceOffer {
  std::vector<WGPUTextureFormat> formats;
  std::vector<WGPUPresentMode> present_modes;
};
SurfaceOffer surface_offer(const Gpu& gpu);

// How the surface is configured. Frames render through a view of `view_format`, which differs
// from `format` only when the surface is linear and we draw through its sRGB twin.
struct SurfaceConfig {
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8UnormSrgb;
  WGPUTextureFormat view_format = WGPUTextureFormat_RGBA8UnormSrgb;
  WGPUPresentMode present_mode = WGPUPresentMode_Fifo;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
void configure_surface(const Gpu& gpu, const SurfaceConfig& config);

// The window's next texture to draw into. Nothing when the surface is out of date or lost (after
// a resize, say): configure it again and try the next frame.
struct SurfaceFrame {
  Texture texture;
  TextureView view;
};
std::optional<SurfaceFrame> acquire_frame(const Gpu& gpu, WGPUTextureFormat view_format);
// Shows the acquired texture. This library build's present status means nothing, so there is none.
void present(const Gpu& gpu);

// Lets the library finish pending work and run the callbacks that became due.
void poll(const Gpu& gpu);
// Blocks until everything submitted so far has finished on the GPU.
bool wait_idle(const Gpu& gpu);

// Captures validation errors from here to the matching pop. The pop waits for the result and
// returns the first error's message, or nothing when there was none.
void push_error_scope(const Gpu& gpu);
std::optional<std::string> pop_error_scope(const Gpu& gpu);

Buffer create_buffer(const Gpu& gpu, std::string_view label, std::uint64_t size,
                     WGPUBufferUsage usage);
// A buffer holding `bytes` from the start (rounded up to a multiple of 4 bytes with zeros).
Buffer create_buffer_with(const Gpu& gpu, std::string_view label,
                          std::span<const std::byte> bytes, WGPUBufferUsage usage);

struct TextureDesc {
  std::string_view label;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t samples = 1;
  WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
};
Texture create_texture(const Gpu& gpu, const TextureDesc& desc);
TextureView default_view(WGPUTexture texture);
// A view of the whole texture in another format of the same family (its sRGB twin).
TextureView view_as(WGPUTexture texture, WGPUTextureFormat format);

// Writes a width x height region at (x, y) of mip 0 from tightly packed rows.
void write_texture(const Gpu& gpu, WGPUTexture texture, std::uint32_t x, std::uint32_t y,
                   std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                   std::span<const std::uint8_t> pixels);

// Copies a whole texture (usage CopySrc) back to main memory as tightly packed rows from the top.
std::optional<std::vector<std::uint8_t>> read_texture(const Gpu& gpu, WGPUTexture texture,
                                                      std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t bytes_per_pixel);

// Begins a pass that clears one colour target (resolved into `resolve` when it is not null) and
// a depth target with a stencil (kDepthFormat) to depth 1.0 and stencil 0: how every 3D pass of
// ours starts.
RenderPass begin_scene_pass(WGPUCommandEncoder encoder, std::string_view label,
                            WGPUTextureView color, WGPUTextureView resolve, WGPUColor clear,
                            WGPUTextureView depth);

// Begins a pass on one colour target and no depth: cleared to `clear` first, or with the
// target's contents kept when there is none.
RenderPass begin_colour_pass(WGPUCommandEncoder encoder, std::string_view label,
                             WGPUTextureView target, std::optional<WGPUColor> clear);

// Submits one finished encoder.
void submit(const Gpu& gpu, CommandEncoder encoder, std::string_view label = {});

}  // namespace qv::gpu
