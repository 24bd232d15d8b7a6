// Device start-up, resources, read-back and error scopes over the WebGPU C library.
#include "qv_gfx/render/gpu.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace qv::gpu {

namespace {

// How long we wait for one asynchronous answer before giving up; the software rasteriser needs
// well under a second for anything we ask.
constexpr auto kWaitLimit = std::chrono::seconds(60);

// Copies the text, because the library's view may stop being valid once the call or callback that
// supplied it ends. A null pointer gives an empty string whatever the length says, and WGPU_STRLEN
// marks a zero-terminated text whose length was not counted.
std::string to_string(WGPUStringView view) {
  if (view.data == nullptr) return {};
  if (view.length == WGPU_STRLEN) return std::string(view.data);
  return std::string(view.data, view.length);
}

// Callers may pass no place for the message, so the null test sits here once and the failure paths
// can call this unconditionally.
void set_error(std::string* out, std::string message) {
  if (out != nullptr) *out = std::move(message);
}

// Polls until `done` turns true; false when the wait limit passed first. It sleeps between polls:
// a spinning wait would take a processor from the software rasteriser's own threads.
template <typename Poll>
bool wait_for(const std::atomic<bool>& done, Poll poll_once) {
  // The steady clock keeps the limit right even when the system's wall clock is set forwards or
  // backwards during the wait.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done.load()) {
    poll_once();
    // Looking again straight after the poll skips a needless sleep, and it lets an answer that
    // came in the last poll count even if the deadline has passed meanwhile.
    if (done.load()) break;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

void on_uncaptured_error(const WGPUDevice*, WGPUErrorType type, WGPUStringView message,
                         void* userdata, void*) {
  // The pointer is the ErrorLog that start() registered as userdata. It lives on the heap behind a
  // unique_ptr, so its address holds while the Gpu is moved about.
  auto* log = static_cast<ErrorLog*>(userdata);
  std::string text = to_string(message);
  std::fprintf(stderr, "GPU error (type %u): %s\n", static_cast<unsigned>(type), text.c_str());
  std::lock_guard lock(log->mutex);
  log->last = std::move(text);
  // The count rises after the message is stored and while the lock is held, so a reader who sees
  // the new count and then calls last_message() gets this message or a later one.
  log->count.fetch_add(1);
}

void on_device_lost(const WGPUDevice*, WGPUDeviceLostReason reason, WGPUStringView message,
                    void* userdata, void*) {
  // Releasing the device reports "destroyed" or "cancelled": that is our own doing, not a loss.
  if (reason == WGPUDeviceLostReason_Destroyed ||
      reason == WGPUDeviceLostReason_CallbackCancelled) {
    return;
  }
  auto* log = static_cast<ErrorLog*>(userdata);
  std::string text = to_string(message);
  std::fprintf(stderr, "GPU device lost (reason %u): %s\n", static_cast<unsigned>(reason),
               text.c_str());
  // A loss replaces the last message as an uncaptured error does, but it raises device_lost and
  // leaves the count alone. The flag is set after the text, so whoever sees it can already fetch
  // the reason.
  std::lock_guard lock(log->mutex);
  log->last = std::move(text);
  log->device_lost.store(true);
}

// Filled in by the adapter callback while request_adapter waits. The callback sets `done` last,
// and that atomic store is what makes the plain fields beside it visible to the waiting side.
struct AdapterAnswer {
  std::atomic<bool> done{false};
  WGPUAdapter adapter = nullptr;
  std::string message;
};

// Every limit left to the library's defaults.
WGPULimits undefined_limits() {
  WGPULimits l;
  // The 32-bit limits are gathered as pointers so that one loop can mark them all. A limit added
  // to the struct has to be added here as well, or it won't be marked as undefined by this
  // function.
  std::uint32_t* u32_fields[] = {
      &l.maxTextureDimension1D, &l.maxTextureDimension2D, &l.maxTextureDimension3D,
      &l.maxTextureArrayLayers, &l.maxBindGroups, &l.maxBindGroupsPlusVertexBuffers,
      &l.maxBindingsPerBindGroup, &l.maxDynamicUniformBuffersPerPipelineLayout,
      &l.maxDynamicStorageBuffersPerPipelineLayout, &l.maxSampledTexturesPerShaderStage,
      &l.maxSamplersPerShaderStage, &l.maxStorageBuffersPerShaderStage,
      &l.maxStorageTexturesPerShaderStage, &l.maxUniformBuffersPerShaderStage,
      &l.minUniformBufferOffsetAlignment, &l.minStorageBufferOffsetAlignment,
      &l.maxVertexBuffers, &l.maxVertexAttributes, &l.maxVertexBufferArrayStride,
      &l.maxInterStageShaderVariables, &l.maxColorAttachments,
      &l.maxColorAttachmentBytesPerSample, &l.maxComputeWorkgroupStorageSize,
      &l.maxComputeInvocationsPerWorkgroup, &l.maxComputeWorkgroupSizeX,
      &l.maxComputeWorkgroupSizeY, &l.maxComputeWorkgroupSizeZ,
      &l.maxComputeWorkgroupsPerDimension, &l.maxImmediateSize};
  for (std::uint32_t* field : u32_fields) *field = WGPU_LIMIT_U32_UNDEFINED;
  // These three are 64 bits wide and have their own "undefined" value, so they can't join the loop
  // above.
  l.maxUniformBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
  l.maxStorageBufferBindingSize = WGPU_LIMIT_U64_UNDEFINED;
  l.maxBufferSize = WGPU_LIMIT_U64_UNDEFINED;
  return l;
}

// The device request's counterpart of AdapterAnswer, with the same rule that `done` is written
// last.
struct DeviceAnswer {
  std::atomic<bool> done{false};
  WGPUDevice device = nullptr;
  std::string message;
};

// The views point at string literals, so they stay valid for the whole run. Back-ends not listed,
// Metal or Direct3D for example, come out as "other".
std::string_view backend_name(WGPUBackendType type) {
  switch (type) {
    case WGPUBackendType_Null: return "Null";
    case WGPUBackendType_Vulkan: return "Vulkan";
    case WGPUBackendType_OpenGL: return "OpenGL";
    case WGPUBackendType_OpenGLES: return "OpenGL ES";
    default: return "other";
  }
}

// A failed query gives Undefined, which start() doesn't take for the Null back-end, so such an
// adapter is kept. The type is copied out before the info's strings, which the library allocated,
// are freed.
WGPUBackendType adapter_backend(WGPUAdapter adapter) {
  WGPUAdapterInfo info;
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return WGPUBackendType_Undefined;
  const WGPUBackendType type = info.backendType;
  wgpuAdapterInfoFreeMembers(info);
  return type;
}

// One adapter request answered (or given up on). Nothing when no adapter matched.
std::optional<Adapter> request_adapter(const Gpu& gpu, const WGPURequestAdapterOptions& options,
                                       std::string* message) {
  AdapterAnswer answer;
  WGPURequestAdapterCallbackInfo callback;
  callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter,
                         WGPUStringView text, void* userdata, void*) {
    auto* a = static_cast<AdapterAnswer*>(userdata);
    // The handle is taken on success alone, while the message is kept in either case so that the
    // caller can report why nothing matched.
    if (status == WGPURequestAdapterStatus_Success) a->adapter = adapter;
    a->message = to_string(text);
    a->done.store(true);
  };
  callback.userdata1 = &answer;
  wgpuInstanceRequestAdapter(gpu.instance.get(), &options, callback);
  const WGPUInstance instance = gpu.instance.get();
  // There is no device yet at this stage, so the wait drives the instance's events instead of
  // calling poll(), which needs both.
  const bool answered = wait_for(answer.done, [instance] { wgpuInstanceProcessEvents(instance); });
  *message = answer.message;
  if (!answered || answer.adapter == nullptr) return std::nullopt;
  // The callback handed over one reference, and the Adapter handle now owns it and will release
  // it.
  return Adapter(answer.adapter);
}

// The limits a full adapter's device is asked for: the API's defaults (which hold everything we
// draw with), raised to the adapter's own largest textures so screenshots and atlases may be big.
std::optional<WGPULimits> full_limits(WGPUAdapter adapter) {
  WGPULimits supported;
  if (wgpuAdapterGetLimits(adapter, &supported) != WGPUStatus_Success) return std::nullopt;
  // Starting from "undefined" matters: copying `supported` whole would demand the adapter's
  // maximum for each limit. Only the three texture sizes are raised. An adapter offering 16384 for
  // 2D textures, say, gives a device that allows 16384 there and the defaults elsewhere.
  WGPULimits wanted = undefined_limits();
  wanted.maxTextureDimension1D = supported.maxTextureDimension1D;
  wanted.maxTextureDimension2D = supported.maxTextureDimension2D;
  wanted.maxTextureDimension3D = supported.maxTextureDimension3D;
  return wanted;
}

// Everything after the instance (and the surface, for a window) exists. The platform's own
// choice of adapter comes first (Vulkan on Linux, whatever a real machine offers); only when it
// has none do we ask for OpenGL ES in Compatibility mode, which is what a software rasteriser
// without Vulkan support can give.
std::optional<Gpu> start(Gpu gpu, std::string* error) {
  WGPURequestAdapterOptions full;
  full.featureLevel = WGPUFeatureLevel_Core;
  full.powerPreference = WGPUPowerPreference_HighPerformance;
  // Null when started headless, which puts no condition on the adapter. For a window it restricts
  // the choice to adapters that can present to that surface.
  full.compatibleSurface = gpu.surface.get();
  std::string full_message;
  std::optional<Adapter> adapter = request_adapter(gpu, full, &full_message);
  // The library's "Null" back-end draws nothing; it is only there for its own tests.
  if (adapter && adapter_backend(adapter->get()) == WGPUBackendType_Null) {
    // This text is reported later only if the Compatibility request also fails and brings no
    // message of its own.
    full_message = "only the Null back-end answered";
    adapter.reset();
  }
  if (!adapter) {
    // A copy of the first request, so the power preference and the surface condition hold for the
    // fallback too; only the feature level and the back-end change.
    WGPURequestAdapterOptions compat = full;
    compat.featureLevel = WGPUFeatureLevel_Compatibility;
    compat.backendType = WGPUBackendType_OpenGLES;
    std::string compat_message;
    adapter = request_adapter(gpu, compat, &compat_message);
    if (!adapter) {
      // The later message wins when there is one. If the first try found only the Null back-end
      // and the second failed silently, the result is "no adapter: only the Null back-end
      // answered".
      set_error(error, "no adapter: " + (compat_message.empty() ? full_message : compat_message));
      return std::nullopt;
    }
    gpu.compatibility = true;
  }
  gpu.adapter = std::move(*adapter);
  const WGPUInstance instance = gpu.instance.get();

  WGPUAdapterInfo info;
  // The description is informative, so a failure here doesn't stop the start: the names stay empty
  // and `software` stays false. The strings are copied before the info's members are freed.
  if (wgpuAdapterGetInfo(gpu.adapter.get(), &info) == WGPUStatus_Success) {
    gpu.adapter_name = to_string(info.device);
    gpu.backend = std::string(backend_name(info.backendType));
    gpu.software = is_software_adapter(info.adapterType, gpu.adapter_name);
    wgpuAdapterInfoFreeMembers(info);
  }

  // Compatibility mode: ask for everything the adapter offers, since its defaults are lower than
  // the hardware's and its per-stage storage limits only arrive when their record is chained.
  WGPUCompatibilityModeLimits compat_limits;
  WGPULimits wanted;
  if (gpu.compatibility) {
    // With the record chained, this one query fills both `wanted` and `compat_limits`. The same
    // pair is then passed on as the limits the device must have.
    wanted.nextInChain = &compat_limits.chain;
    if (wgpuAdapterGetLimits(gpu.adapter.get(), &wanted) != WGPUStatus_Success) {
      set_error(error, "the adapter did not report its limits");
      return std::nullopt;
    }
    // The link is set again after the query so that the request surely carries the per-stage
    // storage limits, and the chain is ended after that one record.
    wanted.nextInChain = &compat_limits.chain;
    compat_limits.chain.next = nullptr;
  } else {
    const std::optional<WGPULimits> limits = full_limits(gpu.adapter.get());
    if (!limits) {
      set_error(error, "the adapter did not report its limits");
      return std::nullopt;
    }
    // The compatibility record isn't chained on this path, so the device request carries the plain
    // limits alone.
    wanted = *limits;
  }

  WGPUDeviceDescriptor descriptor;
  descriptor.label = text("device");
  // The descriptor holds a pointer to `wanted`, which may in turn point to `compat_limits`. Both
  // are locals of this function and so outlive the request below.
  descriptor.requiredLimits = &wanted;
  // Spontaneous mode lets the library report a loss at any moment, possibly from another thread
  // and not just while we poll. This is why ErrorLog uses atomics and a mutex.
  descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  descriptor.deviceLostCallbackInfo.callback = on_device_lost;
  descriptor.deviceLostCallbackInfo.userdata1 = gpu.errors.get();
  descriptor.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
  descriptor.uncapturedErrorCallbackInfo.userdata1 = gpu.errors.get();

  DeviceAnswer device_answer;
  WGPURequestDeviceCallbackInfo device_callback;
  device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device,
                                WGPUStringView message, void* userdata, void*) {
    auto* answer = static_cast<DeviceAnswer*>(userdata);
    if (status == WGPURequestDeviceStatus_Success) answer->device = device;
    answer->message = to_string(message);
    answer->done.store(true);
  };
  device_callback.userdata1 = &device_answer;
  wgpuAdapterRequestDevice(gpu.adapter.get(), &descriptor, device_callback);
  // The wait comes first in the condition, so the device field is read only after `done` has been
  // seen. A timeout leads to the same "no device" error as a refusal.
  if (!wait_for(device_answer.done, [instance] { wgpuInstanceProcessEvents(instance); }) ||
      device_answer.device == nullptr) {
    set_error(error, "no device: " + device_answer.message);
    return std::nullopt;
  }
  gpu.device.reset(device_answer.device);
  // The queue belongs to the device, but the call returns a reference of its own, which the Queue
  // handle releases.
  gpu.queue.reset(wgpuDeviceGetQueue(gpu.device.get()));
  if (wgpuDeviceGetLimits(gpu.device.get(), &gpu.limits) != WGPUStatus_Success) {
    set_error(error, "the device did not report its limits");
    return std::nullopt;
  }
  // The limits travel on inside the returned Gpu, so no chain pointer goes with them that could
  // outlast what it points to.
  gpu.limits.nextInChain = nullptr;
  return gpu;
}

// The log is made before the instance, so it is in place before anything that could report to it.
// Creating the instance may fail, which leaves the handle empty; both start functions test for
// that.
Gpu with_instance() {
  Gpu gpu;
  gpu.errors = std::make_unique<ErrorLog>();
  gpu.instance.reset(wgpuCreateInstance(nullptr));
  return gpu;
}

}  // namespace

bool is_software_adapter(WGPUAdapterType type, std::string_view name) {
  if (type == WGPUAdapterType_CPU) return true;
  for (std::string_view rasteriser : {"llvmpipe", "softpipe", "lavapipe", "SwiftShader"}) {
    // A match at the start of the name is enough, since drivers append details: "llvmpipe (LLVM)"
    // counts as software, while "Mesa llvmpipe" would not. The comparison is case-sensitive.
    if (name.starts_with(rasteriser)) return true;
  }
  return false;
}

// Returns a copy made under the lock, because a callback may replace the text as soon as the lock
// is released.
std::string ErrorLog::last_message() {
  std::lock_guard lock(mutex);
  return last;
}

std::optional<Gpu> start_headless(std::string* error) {
  Gpu gpu = with_instance();
  if (!gpu.instance) {
    set_error(error, "the WebGPU instance could not be created");
    return std::nullopt;
  }
  // No surface has been set, so start() asks for an adapter without a presentation condition. It
  // still tries the Core level first and falls back to Compatibility mode as it does for a window.
  return start(std::move(gpu), error);
}

std::optional<Gpu> start_for_window(X11Window window, std::string* error) {
  Gpu gpu = with_instance();
  if (!gpu.instance) {
    set_error(error, "the WebGPU instance could not be created");
    return std::nullopt;
  }
  WGPUSurfaceSourceXlibWindow source;
  source.display = window.display;
  source.window = window.window;
  WGPUSurfaceDescriptor descriptor;
  // The X11 display and window reach the library through this chained record; the descriptor
  // itself only adds a label. Both are locals needed just for the creation call.
  descriptor.nextInChain = &source.chain;
  descriptor.label = text("window");
  gpu.surface.reset(wgpuInstanceCreateSurface(gpu.instance.get(), &descriptor));
  if (!gpu.surface) {
    set_error(error, "no surface for the X11 window");
    return std::nullopt;
  }
  return start(std::move(gpu), error);
}

// Without a surface, or when the query fails, both lists come back empty, so callers must be ready
// to find nothing to choose from.
SurfaceOffer surface_offer(const Gpu& gpu) {
  SurfaceOffer offer;
  if (!gpu.surface) return offer;
  WGPUSurfaceCapabilities caps;
  if (wgpuSurfaceGetCapabilities(gpu.surface.get(), gpu.adapter.get(), &caps) !=
      WGPUStatus_Success) {
    return offer;
  }
  // The arrays belong to the library until they are freed below, so they are copied into vectors
  // first.
  offer.formats.assign(caps.formats, caps.formats + caps.formatCount);
  offer.present_modes.assign(caps.presentModes, caps.presentModes + caps.presentModeCount);
  wgpuSurfaceCapabilitiesFreeMembers(caps);
  return offer;
}

void configure_surface(const Gpu& gpu, const SurfaceConfig& surface) {
  WGPUSurfaceConfiguration config;
  config.device = gpu.device.get();
  config.format = surface.format;
  config.usage = WGPUTextureUsage_RenderAttachment;
  // WebGPU refuses a surface with a zero side, which a minimised or collapsed window can report. A
  // 0 x 600 window is configured as 1 x 600.
  config.width = std::max(surface.width, 1u);
  config.height = std::max(surface.height, 1u);
  // A texture may be viewed in another format only if that format was announced when the surface
  // was configured. The surface's own format needs no announcement, so equal formats leave the
  // list empty.
  if (surface.view_format != surface.format) {
    config.viewFormatCount = 1;
    config.viewFormats = &surface.view_format;
  }
  config.alphaMode = WGPUCompositeAlphaMode_Auto;
  config.presentMode = surface.present_mode;
  wgpuSurfaceConfigure(gpu.surface.get(), &config);
}

std::optional<SurfaceFrame> acquire_frame(const Gpu& gpu, WGPUTextureFormat view_format) {
  WGPUSurfaceTexture current;
  wgpuSurfaceGetCurrentTexture(gpu.surface.get(), &current);
  SurfaceFrame frame;
  // The texture is put in its handle before the status is looked at, so the early returns below
  // release it too.
  frame.texture.reset(current.texture);
  if (current.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal &&
      current.status != WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal) {
    return std::nullopt;
  }
  if (!frame.texture) return std::nullopt;
  // The format has to be the `format` or the `view_format` last given to configure_surface, or the
  // library rejects the view.
  frame.view = view_as(frame.texture.get(), view_format);
  return frame;
}

void present(const Gpu& gpu) { wgpuSurfacePresent(gpu.surface.get()); }

void poll(const Gpu& gpu) {
  // The device is ticked first so that finished work is noticed, then the instance delivers the
  // callbacks that became due. The waits that need a device call this in a loop.
  wgpuDeviceTick(gpu.device.get());
  wgpuInstanceProcessEvents(gpu.instance.get());
}

bool wait_idle(const Gpu& gpu) {
  std::atomic<bool> done{false};
  WGPUQueueWorkDoneCallbackInfo callback;
  callback.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void* userdata, void*) {
    static_cast<std::atomic<bool>*>(userdata)->store(true);
  };
  callback.userdata1 = &done;
  // The callback covers work submitted before this call; later submissions are not waited for.
  wgpuQueueOnSubmittedWorkDone(gpu.queue.get(), callback);
  // False means the time limit passed first. True means that the callback came, whatever status it
  // carried, since the status isn't examined.
  return wait_for(done, [&gpu] { poll(gpu); });
}

void push_error_scope(const Gpu& gpu) {
  // Scopes nest like a stack, so each push needs its own pop on the same device. Validation errors
  // are caught here; other kinds, such as out of memory, pass on to an outer scope or to
  // on_uncaptured_error.
  wgpuDevicePushErrorScope(gpu.device.get(), WGPUErrorFilter_Validation);
}

std::optional<std::string> pop_error_scope(const Gpu& gpu) {
  struct Answer {
    std::atomic<bool> done{false};
    bool failed = false;
    std::string message;
  } answer;
  WGPUPopErrorScopeCallbackInfo callback;
  callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type,
                         WGPUStringView message, void* userdata, void*) {
    auto* a = static_cast<Answer*>(userdata);
    // A status other than success means the scope itself gave no verdict. It is reported as a
    // failure, so that "nothing" can keep its meaning of "no validation error".
    if (status != WGPUPopErrorScopeStatus_Success) {
      a->failed = true;
      a->message = "the error scope was lost: " + to_string(message);
    } else if (type != WGPUErrorType_NoError) {
      a->failed = true;
      a->message = to_string(message);
    }
    a->done.store(true);
  };
  callback.userdata1 = &answer;
  wgpuDevicePopErrorScope(gpu.device.get(), callback);
  // A timeout is returned as an error text as well, for the same reason: silence must not look
  // like success.
  if (!wait_for(answer.done, [&gpu] { poll(gpu); })) return "no answer from the error scope";
  if (answer.failed) return answer.message;
  return std::nullopt;
}

Buffer create_buffer(const Gpu& gpu, std::string_view label, std::uint64_t size,
                     WGPUBufferUsage usage) {
  WGPUBufferDescriptor descriptor;
  descriptor.label = text(label);
  descriptor.usage = usage;
  descriptor.size = size;
  // The size is passed on unrounded, unlike in create_buffer_with. The handle is empty if the
  // library returns no buffer, which read_texture checks for.
  return Buffer(wgpuDeviceCreateBuffer(gpu.device.get(), &descriptor));
}

// The size is rounded up to a multiple of 4 and is never below 4: 5 bytes give (5 + 3) / 4 * 4 =
// 8, and an empty span gives 4, so the result can still be bound.
Buffer create_buffer_with(const Gpu& gpu, std::string_view label,
                          std::span<const std::byte> bytes, WGPUBufferUsage usage) {
  // Mapped at creation, a buffer's size must be a multiple of 4.
  const std::uint64_t size = std::max<std::uint64_t>(4, (bytes.size() + 3) / 4 * 4);
  WGPUBufferDescriptor descriptor;
  descriptor.label = text(label);
  descriptor.usage = usage;
  descriptor.size = size;
  // Mapping at creation lets us fill the buffer directly, with no queue write, so `usage` needs
  // neither CopyDst nor MapWrite for it.
  descriptor.mappedAtCreation = 1;
  Buffer buffer(wgpuDeviceCreateBuffer(gpu.device.get(), &descriptor));
  if (!buffer) return buffer;
  void* mapped = wgpuBufferGetMappedRange(buffer.get(), 0, static_cast<std::size_t>(size));
  if (mapped != nullptr) {
    // Clearing the whole range first gives the padding a known value: with 5 bytes of data, bytes
    // 5 to 7 are zero. An empty span may hold a null pointer, which memcpy must not be given,
    // hence the test below.
    std::memset(mapped, 0, static_cast<std::size_t>(size));
    if (!bytes.empty()) std::memcpy(mapped, bytes.data(), bytes.size());
  }
  // The GPU may not use a buffer while it is mapped, so it is unmapped before it is handed out.
  wgpuBufferUnmap(buffer.get());
  return buffer;
}

Texture create_texture(const Gpu& gpu, const TextureDesc& desc) {
  WGPUTextureDescriptor descriptor;
  descriptor.label = text(desc.label);
  descriptor.usage = desc.usage;
  // A zero side becomes 1, because WebGPU has no empty textures. The size can therefore differ
  // from what was asked for, and later copies must stay within the real one. Sides above the
  // device's limit are not cut down.
  descriptor.size = {std::max(desc.width, 1u), std::max(desc.height, 1u), 1};
  descriptor.format = desc.format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = desc.samples;
  return Texture(wgpuDeviceCreateTexture(gpu.device.get(), &descriptor));
}

TextureView default_view(WGPUTexture texture) {
  // Without a descriptor the view covers the whole texture in its own format.
  return TextureView(wgpuTextureCreateView(texture, nullptr));
}

// Only the format is set; the rest keeps its defaults and so covers the whole texture. WebGPU
// accepts the texture's own format or one listed as a view format when the texture was made.
// configure_surface lists such a format, whereas create_texture lists none.
TextureView view_as(WGPUTexture texture, WGPUTextureFormat format) {
  WGPUTextureViewDescriptor descriptor;
  descriptor.format = format;
  return TextureView(wgpuTextureCreateView(texture, &descriptor));
}

void write_texture(const Gpu& gpu, WGPUTexture texture, std::uint32_t x, std::uint32_t y,
                   std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                   std::span<const std::uint8_t> pixels) {
  WGPUTexelCopyTextureInfo destination;
  destination.texture = texture;
  destination.origin = {x, y, 0};
  WGPUTexelCopyBufferLayout layout;
  layout.offset = 0;
  // Queue writes don't need the 256-byte row padding that buffer copies do, so rows can follow
  // each other directly. A 10 x 4 region at 4 bytes a pixel has rows of 40 bytes and needs 160
  // bytes in `pixels`.
  layout.bytesPerRow = width * bytes_per_pixel;
  layout.rowsPerImage = height;
  const WGPUExtent3D size{width, height, 1};
  // The library takes its copy of the pixels during this call, so the caller may reuse the memory
  // at once.
  wgpuQueueWriteTexture(gpu.queue.get(), &destination, pixels.data(), pixels.size(), &layout,
                        &size);
}

std::optional<std::vector<std::uint8_t>> read_texture(const Gpu& gpu, WGPUTexture texture,
                                                      std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t bytes_per_pixel) {
  // Copies to a buffer need rows padded to 256 bytes.
  const std::uint32_t row = width * bytes_per_pixel;
  // For 100 x 50 pixels of 4 bytes, a row is 400 bytes and is padded to (400 + 255) / 256 * 256 =
  // 512. The buffer takes 512 * 50 = 25600 bytes, and the result holds 400 * 50 = 20000. A row of
  // exactly 256 bytes stays as it is.
  const std::uint32_t padded_row = (row + 255) / 256 * 256;
  // Widened before multiplying, so a large texture's total isn't cut to 32 bits.
  const std::uint64_t size = std::uint64_t{padded_row} * height;
  Buffer staging = create_buffer(gpu, "readback", size,
                                 WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead);
  if (!staging) return std::nullopt;

  WGPUCommandEncoderDescriptor encoder_descriptor;
  encoder_descriptor.label = text("readback");
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device.get(), &encoder_descriptor));
  WGPUTexelCopyTextureInfo source;
  source.texture = texture;
  WGPUTexelCopyBufferInfo destination;
  destination.buffer = staging.get();
  destination.layout.bytesPerRow = padded_row;
  destination.layout.rowsPerImage = height;
  const WGPUExtent3D extent{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  // The copy must be submitted before the map request below: mapping completes after work already
  // queued on the buffer, so the mapped bytes are then those of the copy.
  submit(gpu, std::move(encoder), "readback");

  struct Answer {
    std::atomic<bool> done{false};
    bool ok = false;
  } answer;
  WGPUBufferMapCallbackInfo callback;
  callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* userdata, void*) {
    auto* a = static_cast<Answer*>(userdata);
    a->ok = status == WGPUMapAsyncStatus_Success;
    a->done.store(true);
  };
  callback.userdata1 = &answer;
  wgpuBufferMapAsync(staging.get(), WGPUMapMode_Read, 0, static_cast<std::size_t>(size), callback);
  // `ok` is read only once the wait has succeeded, because it means nothing until the callback has
  // written it.
  if (!wait_for(answer.done, [&gpu] { poll(gpu); }) || !answer.ok) return std::nullopt;

  const auto* mapped = static_cast<const std::uint8_t*>(
      wgpuBufferGetConstMappedRange(staging.get(), 0, static_cast<std::size_t>(size)));
  std::optional<std::vector<std::uint8_t>> pixels;
  if (mapped != nullptr) {
    // Sized for the rows without padding.
    pixels.emplace(std::size_t{row} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      // Each row moves from its padded place to its tight one. With the 400-byte rows above, row 1
      // is read from offset 512 and written to offset 400.
      std::memcpy(pixels->data() + std::size_t{row} * y, mapped + std::size_t{padded_row} * y, row);
    }
  }
  // Unmapping ends the life of the `mapped` pointer, so it has to come after the last row is
  // copied. If no range was given, `pixels` is still empty and the caller gets nothing.
  wgpuBufferUnmap(staging.get());
  return pixels;
}

RenderPass begin_scene_pass(WGPUCommandEncoder encoder, std::string_view label,
                            WGPUTextureView color, WGPUTextureView resolve, WGPUColor clear,
                            WGPUTextureView depth) {
  WGPURenderPassColorAttachment attachment;
  attachment.view = color;
  attachment.resolveTarget = resolve;
  attachment.loadOp = WGPULoadOp_Clear;
  // The colour target keeps its own samples even when they are also resolved, so a later pass can
  // still load it.
  attachment.storeOp = WGPUStoreOp_Store;
  attachment.clearValue = clear;
  WGPURenderPassDepthStencilAttachment depth_attachment;
  depth_attachment.view = depth;
  depth_attachment.depthLoadOp = WGPULoadOp_Clear;
  // Depth is kept for later passes to use, while the stencil is discarded at the end and so can't
  // be relied on after this pass.
  depth_attachment.depthStoreOp = WGPUStoreOp_Store;
  depth_attachment.depthClearValue = 1.0f;
  depth_attachment.stencilLoadOp = WGPULoadOp_Clear;
  depth_attachment.stencilStoreOp = WGPUStoreOp_Discard;
  depth_attachment.stencilClearValue = 0;
  WGPURenderPassDescriptor descriptor;
  descriptor.label = text(label);
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  descriptor.depthStencilAttachment = &depth_attachment;
  // The descriptors are needed only for this call. Dropping the returned handle doesn't end the
  // pass: the caller must end it with wgpuRenderPassEncoderEnd before the encoder is finished or
  // begins another pass.
  return RenderPass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
}

RenderPass begin_colour_pass(WGPUCommandEncoder encoder, std::string_view label,
                             WGPUTextureView target, std::optional<WGPUColor> clear) {
  WGPURenderPassColorAttachment attachment;
  attachment.view = target;
  // Loading keeps what earlier passes drew, so a pass without a clear colour draws on top of it.
  // The same rule about ending the pass applies as for begin_scene_pass.
  attachment.loadOp = clear ? WGPULoadOp_Clear : WGPULoadOp_Load;
  attachment.storeOp = WGPUStoreOp_Store;
  if (clear) attachment.clearValue = *clear;
  WGPURenderPassDescriptor descriptor;
  descriptor.label = text(label);
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  return RenderPass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
}

// The encoder is taken by value, so callers have to move it in and can't go on recording: a
// finished encoder accepts no more commands.
void submit(const Gpu& gpu, CommandEncoder encoder, std::string_view label) {
  WGPUCommandBufferDescriptor descriptor;
  descriptor.label = text(label);
  CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), &descriptor));
  const WGPUCommandBuffer raw = commands.get();
  // The queue expects an array, here of one element. Our own reference to the command buffer is
  // dropped on return, and a submitted buffer can't be submitted again anyway.
  wgpuQueueSubmit(gpu.queue.get(), 1, &raw);
}

}  // namespace qv::gpu
