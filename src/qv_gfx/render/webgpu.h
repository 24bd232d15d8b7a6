// Our declarations of the part of the WebGPU C API that the game calls, for the Dawn build in
// third_party/libwebgpu_wrapper.so. The rest of the game reaches it through gpu.h and renderer.h.
//
// The layouts and numbers follow that library's ABI, the webgpu-headers revision of June 2025:
// texture formats still use the older numbering (RGBA8Unorm = 0x12). A header from a later date
// maps formats wrongly, so keep this file in step with the library, not with the newest API.
// Every enum and struct here is a C ABI type: 32-bit enums, 64-bit flags, pointer-sized counts.
#pragma once

#include <cstddef>
#include <cstdint>


using WGPUFlags = std::uint64_t;
using WGPUBool = std::uint32_t;

// Opaque handles.
using WGPUInstance = struct WGPUInstanceImpl*;
using WGPUAdapter = struct WGPUAdapterImpl*;
using WGPUDevice = struct WGPUDeviceImpl*;
using WGPUQueue = struct WGPUQueueImpl*;
using WGPUBuffer = struct WGPUBufferImpl*;
using WGPUTexture = struct WGPUTextureImpl*;
using WGPUTextureView = struct WGPUTextureViewImpl*;
using WGPUSampler = struct WGPUSamplerImpl*;
using WGPUBindGroupLayout = struct WGPUBindGroupLayoutImpl*;
using WGPUBindGroup = struct WGPUBindGroupImpl*;
using WGPUPipelineLayout = struct WGPUPipelineLayoutImpl*;
using WGPUShaderModule = struct WGPUShaderModuleImpl*;
using WGPURenderPipeline = struct WGPURenderPipelineImpl*;
using WGPUCommandEncoder = struct WGPUCommandEncoderImpl*;
using WGPUCommandBuffer = struct WGPUCommandBufferImpl*;
using WGPURenderPassEncoder = struct WGPURenderPassEncoderImpl*;
using WGPUSurface = struct WGPUSurfaceImpl*;
using WGPUQuerySet = struct WGPUQuerySetImpl*;

inline constexpr std::size_t WGPU_STRLEN = SIZE_MAX;
// As the size of a binding or a vertex buffer range this means "from the offset to the end":
// offset 256 in a 1024-byte buffer covers 768 bytes.
inline constexpr std::uint64_t WGPU_WHOLE_SIZE = UINT64_MAX;
// The mapping calls take std::size_t rather than a 64-bit count, so their whole-range value has
// its own type.
inline constexpr std::size_t WGPU_WHOLE_MAP_SIZE = SIZE_MAX;
// A colour attachment that is not a 3D view must carry this value. Zero would name a real slice,
// which WebGPU rejects for a 2D view.
inline constexpr std::uint32_t WGPU_DEPTH_SLICE_UNDEFINED = UINT32_MAX;
// In a device request this marks a limit on which the caller makes no demand. It differs from
// zero, the value WGPULimits starts with.
inline constexpr std::uint32_t WGPU_LIMIT_U32_UNDEFINED = UINT32_MAX;
inline constexpr std::uint64_t WGPU_LIMIT_U64_UNDEFINED = UINT64_MAX;
// Stands for the levels from the base level on: a view of a five-level texture with baseMipLevel 2
// gets three.
inline constexpr std::uint32_t WGPU_MIP_LEVEL_COUNT_UNDEFINED = UINT32_MAX;
inline constexpr std::uint32_t WGPU_ARRAY_LAYER_COUNT_UNDEFINED = UINT32_MAX;
// Accepted where the stride does not matter, as in a copy of one row; a copy of several rows needs
// a real bytesPerRow.
inline constexpr std::uint32_t WGPU_COPY_STRIDE_UNDEFINED = UINT32_MAX;

// ---- enums (only the values we use) ----------------------------------------------------------

enum WGPUSType : std::uint32_t {
  // The library reads this tag to learn which struct a chain pointer leads to, so a wrong number
  // makes it read the memory as another type.
  WGPUSType_ShaderSourceWGSL = 0x00000002,
  WGPUSType_SurfaceSourceXlibWindow = 0x00000006,
  // Dawn's extension: per-stage storage limits of Compatibility mode, chained into WGPULimits.
  WGPUSType_CompatibilityModeLimits = 0x00020000,
};

// In WGPURequestAdapterOptions this narrows the search, with Undefined leaving the choice to the
// library; in WGPUAdapterInfo it reports the backend in use.
enum WGPUBackendType : std::uint32_t {
  WGPUBackendType_Undefined = 0x00000000,
  WGPUBackendType_Null = 0x00000001,
  WGPUBackendType_Vulkan = 0x00000006,
  WGPUBackendType_OpenGL = 0x00000007,
  WGPUBackendType_OpenGLES = 0x00000008,
};

// There is no entry for zero, so the value-initialised adapterType in WGPUAdapterInfo matches none
// of these until the query fills it.
enum WGPUAdapterType : std::uint32_t {
  WGPUAdapterType_DiscreteGPU = 0x00000001,
  WGPUAdapterType_IntegratedGPU = 0x00000002,
  WGPUAdapterType_CPU = 0x00000003,
  WGPUAdapterType_Unknown = 0x00000004,
};

// Compatibility is WebGPU's reduced level for older graphics APIs. Its refusal of views in another
// format is why choose_surface_config takes a compatibility flag.
enum WGPUFeatureLevel : std::uint32_t {
  WGPUFeatureLevel_Undefined = 0x00000000,
  WGPUFeatureLevel_Compatibility = 0x00000001,
  WGPUFeatureLevel_Core = 0x00000002,
};

enum WGPUPowerPreference : std::uint32_t {
  WGPUPowerPreference_Undefined = 0x00000000,
  WGPUPowerPreference_HighPerformance = 0x00000002,
};

// The mode decides where a callback may run: AllowProcessEvents keeps it inside
// wgpuInstanceProcessEvents, while AllowSpontaneous lets it come at other moments and on other
// threads, so what it touches then needs synchronisation.
enum WGPUCallbackMode : std::uint32_t {
  WGPUCallbackMode_WaitAnyOnly = 0x00000001,
  WGPUCallbackMode_AllowProcessEvents = 0x00000002,
  WGPUCallbackMode_AllowSpontaneous = 0x00000003,
};

enum WGPURequestAdapterStatus : std::uint32_t { WGPURequestAdapterStatus_Success = 0x00000001 };
enum WGPURequestDeviceStatus : std::uint32_t { WGPURequestDeviceStatus_Success = 0x00000001 };
enum WGPUMapAsyncStatus : std::uint32_t { WGPUMapAsyncStatus_Success = 0x00000001 };
enum WGPUQueueWorkDoneStatus : std::uint32_t { WGPUQueueWorkDoneStatus_Success = 0x00000001 };
enum WGPUPopErrorScopeStatus : std::uint32_t { WGPUPopErrorScopeStatus_Success = 0x00000001 };
// Success is 1 and Error is 2, so both are true in a plain condition; compare with the name.
enum WGPUStatus : std::uint32_t { WGPUStatus_Success = 0x00000001, WGPUStatus_Error = 0x00000002 };

// An error scope catches one class of error. Watching for both validation and memory errors takes
// two nested scopes, each with its own pop.
enum WGPUErrorFilter : std::uint32_t {
  WGPUErrorFilter_Validation = 0x00000001,
  WGPUErrorFilter_OutOfMemory = 0x00000002,
  WGPUErrorFilter_Internal = 0x00000003,
};

// NoError is 1, not 0: a popped scope that caught nothing still hands its callback a nonzero type.
enum WGPUErrorType : std::uint32_t {
  WGPUErrorType_NoError = 0x00000001,
  WGPUErrorType_Validation = 0x00000002,
  WGPUErrorType_OutOfMemory = 0x00000003,
  WGPUErrorType_Internal = 0x00000004,
  WGPUErrorType_Unknown = 0x00000005,
};

// Destroyed is what the program's own wgpuDeviceDestroy leads to, so it can be told apart from a
// loss during play.
enum WGPUDeviceLostReason : std::uint32_t {
  WGPUDeviceLostReason_Unknown = 0x00000001,
  WGPUDeviceLostReason_Destroyed = 0x00000002,
  WGPUDeviceLostReason_CallbackCancelled = 0x00000003,
  WGPUDeviceLostReason_FailedCreation = 0x00000004,
};

// The gaps are formats left out here. An sRGB twin happens to follow its linear format by one, but
// that is no general rule: RGB10A2Unorm plus one is RG11B10Ufloat, so srgb_twin lists its pairs.
enum WGPUTextureFormat : std::uint32_t {
  WGPUTextureFormat_Undefined = 0x00000000,
  WGPUTextureFormat_R8Unorm = 0x00000001,
  WGPUTextureFormat_RGBA8Unorm = 0x00000012,
  WGPUTextureFormat_RGBA8UnormSrgb = 0x00000013,
  WGPUTextureFormat_BGRA8Unorm = 0x00000017,
  WGPUTextureFormat_BGRA8UnormSrgb = 0x00000018,
  WGPUTextureFormat_RGB10A2Unorm = 0x0000001A,
  WGPUTextureFormat_RG11B10Ufloat = 0x0000001B,
  WGPUTextureFormat_RGBA16Float = 0x00000022,
  WGPUTextureFormat_RGBA32Float = 0x00000023,
  // Depth24Plus leaves the real precision to the implementation, and WebGPU forbids copying its
  // depth out. Depth32Float can be copied to a buffer. Of these three, Depth24PlusStencil8 alone
  // has a stencil part.
  WGPUTextureFormat_Depth24Plus = 0x00000028,
  WGPUTextureFormat_Depth24PlusStencil8 = 0x00000029,
  WGPUTextureFormat_Depth32Float = 0x0000002A,
};

enum WGPUTextureDimension : std::uint32_t { WGPUTextureDimension_2D = 0x00000002 };

enum WGPUTextureViewDimension : std::uint32_t {
  WGPUTextureViewDimension_Undefined = 0x00000000,
  WGPUTextureViewDimension_2D = 0x00000002,
};

enum WGPUTextureAspect : std::uint32_t {
  WGPUTextureAspect_Undefined = 0x00000000,
  WGPUTextureAspect_All = 0x00000001,
};

// RGBA32Float cannot be filtered without an optional device feature, so a layout for it uses
// UnfilterableFloat; RGBA16Float works with Float and a filtering sampler.
enum WGPUTextureSampleType : std::uint32_t {
  WGPUTextureSampleType_BindingNotUsed = 0x00000000,
  WGPUTextureSampleType_Float = 0x00000002,
  WGPUTextureSampleType_UnfilterableFloat = 0x00000003,
};

enum WGPUSamplerBindingType : std::uint32_t {
  WGPUSamplerBindingType_BindingNotUsed = 0x00000000,
  WGPUSamplerBindingType_Filtering = 0x00000002,
};

enum WGPUBufferBindingType : std::uint32_t {
  WGPUBufferBindingType_BindingNotUsed = 0x00000000,
  WGPUBufferBindingType_Uniform = 0x00000002,
};

enum WGPUStorageTextureAccess : std::uint32_t { WGPUStorageTextureAccess_BindingNotUsed = 0 };

enum WGPUAddressMode : std::uint32_t { WGPUAddressMode_ClampToEdge = 0x00000001 };
enum WGPUFilterMode : std::uint32_t { WGPUFilterMode_Nearest = 0x1, WGPUFilterMode_Linear = 0x2 };
// The values match WGPUFilterMode, yet the API keeps the types apart: this one blends between mip
// levels, the other between texels of one level.
enum WGPUMipmapFilterMode : std::uint32_t {
  WGPUMipmapFilterMode_Nearest = 0x00000001,
  WGPUMipmapFilterMode_Linear = 0x00000002,
};

// The new value stands on the left: with the depth buffer cleared to 1.0, Less accepts a fragment
// at 0.5 and then refuses one at 0.7 behind it.
enum WGPUCompareFunction : std::uint32_t {
  WGPUCompareFunction_Undefined = 0x00000000,
  WGPUCompareFunction_Less = 0x00000002,
  WGPUCompareFunction_LessEqual = 0x00000004,
  WGPUCompareFunction_NotEqual = 0x00000006,
  WGPUCompareFunction_Always = 0x00000008,
};

enum WGPUBlendOperation : std::uint32_t {
  WGPUBlendOperation_Undefined = 0x00000000,
  WGPUBlendOperation_Add = 0x00000001,
};

enum WGPUBlendFactor : std::uint32_t {
  WGPUBlendFactor_Undefined = 0x00000000,
  WGPUBlendFactor_Zero = 0x00000001,
  WGPUBlendFactor_One = 0x00000002,
  WGPUBlendFactor_SrcAlpha = 0x00000005,
  WGPUBlendFactor_OneMinusSrcAlpha = 0x00000006,
};

enum WGPUStencilOperation : std::uint32_t {
  WGPUStencilOperation_Undefined = 0x00000000,
  WGPUStencilOperation_Keep = 0x00000001,
  WGPUStencilOperation_Zero = 0x00000002,
  WGPUStencilOperation_Replace = 0x00000003,
};

// Undefined is 2 and False is 0, so zeroed memory says "false" rather than "not given".
enum WGPUOptionalBool : std::uint32_t {
  WGPUOptionalBool_False = 0x00000000,
  WGPUOptionalBool_True = 0x00000001,
  WGPUOptionalBool_Undefined = 0x00000002,
};

enum WGPUPrimitiveTopology : std::uint32_t { WGPUPrimitiveTopology_TriangleList = 0x00000004 };
// Indices are 32 bits each, so an index buffer for 300 indices takes 1200 bytes. Undefined is for
// non-strip pipelines, which declare no strip index format.
enum WGPUIndexFormat : std::uint32_t {
  WGPUIndexFormat_Undefined = 0x00000000,
  WGPUIndexFormat_Uint32 = 0x00000002,
};
enum WGPUFrontFace : std::uint32_t { WGPUFrontFace_CCW = 0x00000001 };
// None is 1, since zero means "undefined" in this API. Back depends on frontFace: with CCW,
// triangles that appear clockwise are dropped.
enum WGPUCullMode : std::uint32_t { WGPUCullMode_None = 0x00000001, WGPUCullMode_Back = 0x3 };

// The formats take 4, 8, 12 and 16 bytes, which is what attribute offsets and the array stride
// must add up from.
enum WGPUVertexFormat : std::uint32_t {
  WGPUVertexFormat_Float32 = 0x0000001C,
  WGPUVertexFormat_Float32x2 = 0x0000001D,
  WGPUVertexFormat_Float32x3 = 0x0000001E,
  WGPUVertexFormat_Float32x4 = 0x0000001F,
};

enum WGPUVertexStepMode : std::uint32_t {
  WGPUVertexStepMode_Vertex = 0x00000001,
  WGPUVertexStepMode_Instance = 0x00000002,
};

// Load keeps what the attachment held and Clear replaces it with the clear value. Undefined
// belongs to a depth or stencil part that the format lacks or the pass only reads.
enum WGPULoadOp : std::uint32_t {
  WGPULoadOp_Undefined = 0x00000000,
  WGPULoadOp_Load = 0x00000001,
  WGPULoadOp_Clear = 0x00000002,
};

// Discard drops the result at the end of the pass. It suits depth that no later pass reads, and
// multisampled colour already resolved into another texture.
enum WGPUStoreOp : std::uint32_t {
  WGPUStoreOp_Undefined = 0x00000000,
  WGPUStoreOp_Store = 0x00000001,
  WGPUStoreOp_Discard = 0x00000002,
};

// Both modes queue frames for vertical sync. FifoRelaxed shows a frame that missed its refresh at
// once instead of holding it for the next, which may tear.
enum WGPUPresentMode : std::uint32_t {
  WGPUPresentMode_Undefined = 0x00000000,
  WGPUPresentMode_Fifo = 0x00000001,
  WGPUPresentMode_FifoRelaxed = 0x00000002,
};

enum WGPUCompositeAlphaMode : std::uint32_t {
  WGPUCompositeAlphaMode_Auto = 0x00000000,
  WGPUCompositeAlphaMode_Opaque = 0x00000001,
};

// Both success values come with a usable texture, the suboptimal one hinting at a new
// configuration. Outdated calls for wgpuSurfaceConfigure again, Lost for a new surface, and after
// a Timeout the frame can be tried again later.
enum WGPUSurfaceGetCurrentTextureStatus : std::uint32_t {
  WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 0x00000001,
  WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 0x00000002,
  WGPUSurfaceGetCurrentTextureStatus_Timeout = 0x00000003,
  WGPUSurfaceGetCurrentTextureStatus_Outdated = 0x00000004,
  WGPUSurfaceGetCurrentTextureStatus_Lost = 0x00000005,
  WGPUSurfaceGetCurrentTextureStatus_Error = 0x00000006,
};

enum WGPUCompilationMessageType : std::uint32_t { WGPUCompilationMessageType_Error = 0x1 };
enum WGPUCompilationInfoRequestStatus : std::uint32_t {
  WGPUCompilationInfoRequestStatus_Success = 0x1,
};

using WGPUBufferUsage = WGPUFlags;
// WebGPU lets MapRead be joined with CopyDst and no other usage, so a readback buffer cannot
// double as a vertex or uniform buffer.
inline constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x0001;
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x0004;
// Needed by buffers filled through wgpuQueueWriteBuffer as well as by targets of encoder copies.
inline constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x0008;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Index = 0x0010;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Vertex = 0x0020;
inline constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x0040;

using WGPUTextureUsage = WGPUFlags;
// In a view descriptor zero means "the same usages as the texture"; it does not make a view
// without uses.
inline constexpr WGPUTextureUsage WGPUTextureUsage_None = 0x00;
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x01;
// wgpuQueueWriteTexture needs this on its target, and wgpuCommandEncoderCopyTextureToBuffer needs
// CopySrc on its source.
inline constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x02;
inline constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x04;
inline constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;

using WGPUShaderStage = WGPUFlags;
inline constexpr WGPUShaderStage WGPUShaderStage_Vertex = 0x1;
inline constexpr WGPUShaderStage WGPUShaderStage_Fragment = 0x2;

using WGPUColorWriteMask = WGPUFlags;
// One bit each for red, green, blue and alpha: 1 + 2 + 4 + 8 = 0xF.
inline constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

using WGPUMapMode = WGPUFlags;
inline constexpr WGPUMapMode WGPUMapMode_Read = 0x1;

// ---- plain structs ---------------------------------------------------------------------------

// A string with its length; WGPU_STRLEN means "up to the terminating zero".
struct WGPUStringView {
  const char* data = nullptr;
  // With null data this default means "no string given", whereas a length of 0 means an empty one.
  // Strings that come from the library carry a real length and need not end in a zero, so print
  // them by length.
  std::size_t length = WGPU_STRLEN;
};

// The header of an extension struct. It must be that struct's first member, so that a pointer to
// the header is also a pointer to the whole; the extension must stay alive until the call that
// receives it returns.
struct WGPUChainedStruct {
  WGPUChainedStruct* next = nullptr;
  WGPUSType sType{};
};

struct WGPUFuture {
  std::uint64_t id = 0;
};

struct WGPUColor {
  double r = 0, g = 0, b = 0, a = 0;
};

// Height and layer count start at 1, so setting the width alone describes one row. A width left at
// 0 makes an invalid texture.
struct WGPUExtent3D {
  std::uint32_t width = 0;
  std::uint32_t height = 1;
  std::uint32_t depthOrArrayLayers = 1;
};

struct WGPUOrigin3D {
  std::uint32_t x = 0, y = 0, z = 0;
};

// ---- callbacks ---------------------------------------------------------------------------------

using WGPURequestAdapterCallback = void (*)(WGPURequestAdapterStatus, WGPUAdapter, WGPUStringView,
                                            void*, void*);
using WGPURequestDeviceCallback = void (*)(WGPURequestDeviceStatus, WGPUDevice, WGPUStringView,
                                           void*, void*);
using WGPUBufferMapCallback = void (*)(WGPUMapAsyncStatus, WGPUStringView, void*, void*);
using WGPUQueueWorkDoneCallback = void (*)(WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*);
using WGPUPopErrorScopeCallback = void (*)(WGPUPopErrorScopeStatus, WGPUErrorType, WGPUStringView,
                                           void*, void*);
using WGPUDeviceLostCallback = void (*)(const WGPUDevice*, WGPUDeviceLostReason, WGPUStringView,
                                        void*, void*);
using WGPUUncapturedErrorCallback = void (*)(const WGPUDevice*, WGPUErrorType, WGPUStringView,
                                             void*, void*);

// Every asynchronous call takes one of these by value: chain, mode, callback, two user pointers.
template <typename Callback>
struct WGPUCallbackInfo {
  WGPUChainedStruct* nextInChain = nullptr;
  // With this default the callback waits for the program to process events; a loop that waits for
  // a result without doing so may never see it.
  WGPUCallbackMode mode = WGPUCallbackMode_AllowProcessEvents;
  Callback callback = nullptr;
  // Both pointers come back unchanged as the callback's last two arguments. The library does not
  // own what they point to, so it must outlive the callback, not merely the call that started the
  // work.
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};
using WGPURequestAdapterCallbackInfo = WGPUCallbackInfo<WGPURequestAdapterCallback>;
using WGPURequestDeviceCallbackInfo = WGPUCallbackInfo<WGPURequestDeviceCallback>;
using WGPUBufferMapCallbackInfo = WGPUCallbackInfo<WGPUBufferMapCallback>;
using WGPUQueueWorkDoneCallbackInfo = WGPUCallbackInfo<WGPUQueueWorkDoneCallback>;
using WGPUPopErrorScopeCallbackInfo = WGPUCallbackInfo<WGPUPopErrorScopeCallback>;
using WGPUDeviceLostCallbackInfo = WGPUCallbackInfo<WGPUDeviceLostCallback>;

// The one callback record without a mode: uncaptured errors are reported as they happen.
struct WGPUUncapturedErrorCallbackInfo {
  // Without a mode field this record is not a WGPUCallbackInfo, and the two cannot stand in for
  // each other: it is 32 bytes, the other 40.
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUUncapturedErrorCallback callback = nullptr;
  void* userdata1 = nullptr;
  void* userdata2 = nullptr;
};

// ---- instance, adapter, device -----------------------------------------------------------------

struct WGPURequestAdapterOptions {
  // The defaults ask for no particular adapter. Setting compatibleSurface limits the answer to
  // adapters that can present to that surface, so the surface has to be created before this
  // request.
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUFeatureLevel featureLevel = WGPUFeatureLevel_Undefined;
  WGPUPowerPreference powerPreference = WGPUPowerPreference_Undefined;
  WGPUBool forceFallbackAdapter = 0;
  WGPUBackendType backendType = WGPUBackendType_Undefined;
  WGPUSurface compatibleSurface = nullptr;
};

// The strings belong to the library and are released by wgpuAdapterInfoFreeMembers; copy what is
// to be kept before that call.
struct WGPUAdapterInfo {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  WGPUBackendType backendType{};
  WGPUAdapterType adapterType{};
  std::uint32_t vendorID = 0;
  std::uint32_t deviceID = 0;
  std::uint32_t subgroupMinSize = 0;
  std::uint32_t subgroupMaxSize = 0;
};

// Field order and widths are the ABI here, so a field cannot be moved, dropped or inserted alone.
// The max fields grow better upwards, while the two min alignments grow better downwards: an
// adapter offering 64 also meets a request for 256.
struct WGPULimits {
  WGPUChainedStruct* nextInChain = nullptr;
  std::uint32_t maxTextureDimension1D = 0;
  std::uint32_t maxTextureDimension2D = 0;
  std::uint32_t maxTextureDimension3D = 0;
  std::uint32_t maxTextureArrayLayers = 0;
  std::uint32_t maxBindGroups = 0;
  std::uint32_t maxBindGroupsPlusVertexBuffers = 0;
  std::uint32_t maxBindingsPerBindGroup = 0;
  std::uint32_t maxDynamicUniformBuffersPerPipelineLayout = 0;
  std::uint32_t maxDynamicStorageBuffersPerPipelineLayout = 0;
  std::uint32_t maxSampledTexturesPerShaderStage = 0;
  std::uint32_t maxSamplersPerShaderStage = 0;
  std::uint32_t maxStorageBuffersPerShaderStage = 0;
  std::uint32_t maxStorageTexturesPerShaderStage = 0;
  std::uint32_t maxUniformBuffersPerShaderStage = 0;
  std::uint64_t maxUniformBufferBindingSize = 0;
  std::uint64_t maxStorageBufferBindingSize = 0;
  std::uint32_t minUniformBufferOffsetAlignment = 0;
  std::uint32_t minStorageBufferOffsetAlignment = 0;
  std::uint32_t maxVertexBuffers = 0;
  std::uint64_t maxBufferSize = 0;
  std::uint32_t maxVertexAttributes = 0;
  std::uint32_t maxVertexBufferArrayStride = 0;
  std::uint32_t maxInterStageShaderVariables = 0;
  std::uint32_t maxColorAttachments = 0;
  std::uint32_t maxColorAttachmentBytesPerSample = 0;
  std::uint32_t maxComputeWorkgroupStorageSize = 0;
  std::uint32_t maxComputeInvocationsPerWorkgroup = 0;
  std::uint32_t maxComputeWorkgroupSizeX = 0;
  std::uint32_t maxComputeWorkgroupSizeY = 0;
  std::uint32_t maxComputeWorkgroupSizeZ = 0;
  std::uint32_t maxComputeWorkgroupsPerDimension = 0;
  std::uint32_t maxImmediateSize = 0;
};

// Dawn's Compatibility-mode limits, chained into WGPULimits for both queries and requests.
struct WGPUCompatibilityModeLimits {
  // The tag is set here, leaving the caller to point WGPULimits::nextInChain at this member. The
  // struct must outlive the query or request that follows the pointer.
  WGPUChainedStruct chain{nullptr, WGPUSType_CompatibilityModeLimits};
  std::uint32_t maxStorageBuffersInVertexStage = 0;
  std::uint32_t maxStorageTexturesInVertexStage = 0;
  std::uint32_t maxStorageBuffersInFragmentStage = 0;
  std::uint32_t maxStorageTexturesInFragmentStage = 0;
};

struct WGPUQueueDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
};

// The lost and uncaptured-error callbacks are set here, before the device exists, so that no error
// falls between its creation and their installation. Their user pointers must stay valid as long
// as the device can report.
struct WGPUDeviceDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  std::size_t requiredFeatureCount = 0;
  // WebGPU features are 32-bit enum values, so plain integers keep the layout. The count above
  // gives the length of this array.
  const std::uint32_t* requiredFeatures = nullptr;
  // Null asks for the default limits, even on an adapter that offers more; higher ones have to be
  // requested by name.
  const WGPULimits* requiredLimits = nullptr;
  WGPUQueueDescriptor defaultQueue;
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};

// ---- resources -------------------------------------------------------------------------------

struct WGPUBufferDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  WGPUBufferUsage usage = 0;
  std::uint64_t size = 0;
  // When set, the buffer starts out mapped and size must be a multiple of 4. Fill it through
  // wgpuBufferGetMappedRange and unmap it before submitting work that uses it.
  WGPUBool mappedAtCreation = 0;
};

struct WGPUTextureDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  WGPUTextureUsage usage = 0;
  WGPUTextureDimension dimension = WGPUTextureDimension_2D;
  WGPUExtent3D size;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::uint32_t mipLevelCount = 1;
  std::uint32_t sampleCount = 1;
  // Formats other than the texture's own in which views will be made. An sRGB view of an
  // RGBA8Unorm texture fails unless RGBA8UnormSrgb is listed at creation.
  std::size_t viewFormatCount = 0;
  const WGPUTextureFormat* viewFormats = nullptr;
};

struct WGPUTextureViewDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  // Undefined formats and dimensions are taken from the texture, so a default descriptor describes
  // a view of the whole texture.
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureViewDimension dimension = WGPUTextureViewDimension_Undefined;
  std::uint32_t baseMipLevel = 0;
  std::uint32_t mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
  std::uint32_t baseArrayLayer = 0;
  std::uint32_t arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
  WGPUTextureAspect aspect = WGPUTextureAspect_All;
  WGPUTextureUsage usage = WGPUTextureUsage_None;
};

struct WGPUSamplerDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  WGPUAddressMode addressModeU = WGPUAddressMode_ClampToEdge;
  WGPUAddressMode addressModeV = WGPUAddressMode_ClampToEdge;
  WGPUAddressMode addressModeW = WGPUAddressMode_ClampToEdge;
  WGPUFilterMode magFilter = WGPUFilterMode_Nearest;
  WGPUFilterMode minFilter = WGPUFilterMode_Nearest;
  WGPUMipmapFilterMode mipmapFilter = WGPUMipmapFilterMode_Nearest;
  float lodMinClamp = 0.0f;
  // High enough to leave the full mip chain in reach: a 16384-texel side has 15 levels, numbered 0
  // to 14.
  float lodMaxClamp = 32.0f;
  WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
  // Values above 1 require all three filters to be linear, so the Nearest defaults must change
  // along with this.
  std::uint16_t maxAnisotropy = 1;
};

struct WGPUTexelCopyBufferLayout {
  std::uint64_t offset = 0;
  // Counted in bytes. Copies between buffers and textures in an encoder need a multiple of 256:
  // 100 RGBA8 texels make 400 bytes, so the stride is 512 and readers must skip 112 bytes per row.
  // wgpuQueueWriteTexture has no such rule.
  std::uint32_t bytesPerRow = WGPU_COPY_STRIDE_UNDEFINED;
  std::uint32_t rowsPerImage = WGPU_COPY_STRIDE_UNDEFINED;
};

struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer = nullptr;
};

struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture = nullptr;
  std::uint32_t mipLevel = 0;
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect = WGPUTextureAspect_All;
};

// ---- binding ---------------------------------------------------------------------------------

struct WGPUBufferBindingLayout {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUBufferBindingType type = WGPUBufferBindingType_BindingNotUsed;
  // When set, each wgpuRenderPassEncoderSetBindGroup call must supply an offset for this binding,
  // so one bind group can serve many blocks of a buffer.
  WGPUBool hasDynamicOffset = 0;
  // Zero puts off the size check from pipeline creation to the draw; a real size reports a short
  // binding earlier.
  std::uint64_t minBindingSize = 0;
};

struct WGPUSamplerBindingLayout {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUSamplerBindingType type = WGPUSamplerBindingType_BindingNotUsed;
};

struct WGPUTextureBindingLayout {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureSampleType sampleType = WGPUTextureSampleType_BindingNotUsed;
  WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
  WGPUBool multisampled = 0;
};

struct WGPUStorageTextureBindingLayout {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStorageTextureAccess access = WGPUStorageTextureAccess_BindingNotUsed;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureViewDimension viewDimension = WGPUTextureViewDimension_Undefined;
};

// Exactly one of buffer, sampler, texture and storageTexture is used; the rest stay "not used".
struct WGPUBindGroupLayoutEntry {
  WGPUChainedStruct* nextInChain = nullptr;
  std::uint32_t binding = 0;
  // A combination of WGPUShaderStage bits. A shader stage that uses the binding without its bit
  // here makes pipeline creation fail.
  WGPUShaderStage visibility = 0;
  // Zero means an ordinary single binding rather than an array.
  std::uint32_t bindingArraySize = 0;
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  WGPUTextureBindingLayout texture;
  WGPUStorageTextureBindingLayout storageTexture;
};

struct WGPUBindGroupLayoutDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  std::size_t entryCount = 0;
  const WGPUBindGroupLayoutEntry* entries = nullptr;
};

// One of buffer, sampler and textureView is set, matching the kind in the layout entry with the
// same binding number. The offset and size apply to the buffer alone.
struct WGPUBindGroupEntry {
  WGPUChainedStruct* nextInChain = nullptr;
  std::uint32_t binding = 0;
  WGPUBuffer buffer = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = WGPU_WHOLE_SIZE;
  WGPUSampler sampler = nullptr;
  WGPUTextureView textureView = nullptr;
};

struct WGPUBindGroupDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  WGPUBindGroupLayout layout = nullptr;
  std::size_t entryCount = 0;
  const WGPUBindGroupEntry* entries = nullptr;
};

struct WGPUPipelineLayoutDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  // A position in this array is the group number: entry 0 serves @group(0) in WGSL and index 0 of
  // wgpuRenderPassEncoderSetBindGroup.
  std::size_t bindGroupLayoutCount = 0;
  const WGPUBindGroupLayout* bindGroupLayouts = nullptr;
  std::uint32_t immediateSize = 0;
};

// ---- shaders and pipelines ---------------------------------------------------------------------

struct WGPUShaderSourceWGSL {
  // WGPUShaderModuleDescriptor has no field for the source; its nextInChain must point at this
  // member for the code to reach the library.
  WGPUChainedStruct chain{nullptr, WGPUSType_ShaderSourceWGSL};
  WGPUStringView code;
};

struct WGPUShaderModuleDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
};

// lineNum and linePos count from 1 while offset counts from 0. The messages belong to the library
// and last only until the callback returns.
struct WGPUCompilationMessage {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView message;
  WGPUCompilationMessageType type{};
  std::uint64_t lineNum = 0;
  std::uint64_t linePos = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct WGPUCompilationInfo {
  WGPUChainedStruct* nextInChain = nullptr;
  std::size_t messageCount = 0;
  const WGPUCompilationMessage* messages = nullptr;
};

using WGPUCompilationInfoCallback = void (*)(WGPUCompilationInfoRequestStatus,
                                             const WGPUCompilationInfo*, void*, void*);
using WGPUCompilationInfoCallbackInfo = WGPUCallbackInfo<WGPUCompilationInfoCallback>;

struct WGPUConstantEntry;  // pipeline-overridable constants: never used

struct WGPUVertexAttribute {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUVertexFormat format{};
  std::uint64_t offset = 0;
  std::uint32_t shaderLocation = 0;
};

// For a Float32x3 followed by a Float32x2 the attribute offsets are 0 and 12 and the stride is 20.
// With Instance stepping the buffer moves on once per instance instead of once per vertex.
struct WGPUVertexBufferLayout {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUVertexStepMode stepMode = WGPUVertexStepMode_Vertex;
  std::uint64_t arrayStride = 0;
  std::size_t attributeCount = 0;
  const WGPUVertexAttribute* attributes = nullptr;
};

struct WGPUVertexState {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUShaderModule module = nullptr;
  // Left null, this picks the module's only vertex entry point; a module with several needs the
  // name.
  WGPUStringView entryPoint;
  std::size_t constantCount = 0;
  const WGPUConstantEntry* constants = nullptr;
  std::size_t bufferCount = 0;
  const WGPUVertexBufferLayout* buffers = nullptr;
};

struct WGPUPrimitiveState {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_TriangleList;
  WGPUIndexFormat stripIndexFormat = WGPUIndexFormat_Undefined;
  WGPUFrontFace frontFace = WGPUFrontFace_CCW;
  WGPUCullMode cullMode = WGPUCullMode_None;
  WGPUBool unclippedDepth = 0;
};

// Undefined fields act as Always and Keep, so an untouched face state neither rejects fragments
// nor changes the stencil buffer.
struct WGPUStencilFaceState {
  WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
  WGPUStencilOperation failOp = WGPUStencilOperation_Undefined;
  WGPUStencilOperation depthFailOp = WGPUStencilOperation_Undefined;
  WGPUStencilOperation passOp = WGPUStencilOperation_Undefined;
};

struct WGPUDepthStencilState {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  // No default is filled in for a depth format: depthWriteEnabled must be given as true or false,
  // and depthCompare is needed as soon as depth is tested or written.
  WGPUOptionalBool depthWriteEnabled = WGPUOptionalBool_Undefined;
  WGPUCompareFunction depthCompare = WGPUCompareFunction_Undefined;
  WGPUStencilFaceState stencilFront;
  WGPUStencilFaceState stencilBack;
  std::uint32_t stencilReadMask = 0xFFFFFFFF;
  std::uint32_t stencilWriteMask = 0xFFFFFFFF;
  std::int32_t depthBias = 0;
  float depthBiasSlopeScale = 0.0f;
  float depthBiasClamp = 0.0f;
};

struct WGPUMultisampleState {
  WGPUChainedStruct* nextInChain = nullptr;
  // Must equal the sample count of the attachments drawn to; WebGPU offers 1 and 4.
  std::uint32_t count = 1;
  std::uint32_t mask = 0xFFFFFFFF;
  WGPUBool alphaToCoverageEnabled = 0;
};

// The result is source x srcFactor + destination x dstFactor, so these defaults overwrite. With
// SrcAlpha and OneMinusSrcAlpha, a source of 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
struct WGPUBlendComponent {
  WGPUBlendOperation operation = WGPUBlendOperation_Add;
  WGPUBlendFactor srcFactor = WGPUBlendFactor_One;
  WGPUBlendFactor dstFactor = WGPUBlendFactor_Zero;
};

struct WGPUBlendState {
  WGPUBlendComponent color;
  WGPUBlendComponent alpha;
};

struct WGPUColorTargetState {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  // Null turns blending off. The format above must match the view drawn into, not the texture
  // behind it: for an sRGB view of a linear surface, that is the sRGB format.
  const WGPUBlendState* blend = nullptr;
  WGPUColorWriteMask writeMask = WGPUColorWriteMask_All;
};

struct WGPUFragmentState {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUShaderModule module = nullptr;
  WGPUStringView entryPoint;
  std::size_t constantCount = 0;
  const WGPUConstantEntry* constants = nullptr;
  std::size_t targetCount = 0;
  const WGPUColorTargetState* targets = nullptr;
};

struct WGPURenderPipelineDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  // Null lets the library derive a layout from the shaders, and bind groups made for it do not fit
  // other pipelines. An explicit layout lets pipelines share their groups.
  WGPUPipelineLayout layout = nullptr;
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  const WGPUDepthStencilState* depthStencil = nullptr;
  WGPUMultisampleState multisample;
  const WGPUFragmentState* fragment = nullptr;
};

// ---- commands ------------------------------------------------------------------------------

struct WGPUCommandEncoderDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
};

struct WGPUCommandBufferDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
};

struct WGPURenderPassColorAttachment {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureView view = nullptr;
  std::uint32_t depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  // Takes the averaged samples of a multisampled view. It must be a single-sampled view of the
  // same format and size, and stays null when view has one sample.
  WGPUTextureView resolveTarget = nullptr;
  WGPULoadOp loadOp = WGPULoadOp_Clear;
  WGPUStoreOp storeOp = WGPUStoreOp_Store;
  // Given as linear colour: when the view is sRGB the hardware encodes it, so a clear to 0.5 is
  // stored as about 188 of 255.
  WGPUColor clearValue;
};

struct WGPURenderPassDepthStencilAttachment {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureView view = nullptr;
  // Set the operations for the parts the format has. Depth32Float needs the depth pair, and its
  // stencil pair must stay Undefined.
  WGPULoadOp depthLoadOp = WGPULoadOp_Undefined;
  WGPUStoreOp depthStoreOp = WGPUStoreOp_Undefined;
  // 1.0 is the far end of the depth range, which suits Less and LessEqual; a reversed depth range
  // would need 0.
  float depthClearValue = 1.0f;
  WGPUBool depthReadOnly = 0;
  WGPULoadOp stencilLoadOp = WGPULoadOp_Undefined;
  WGPUStoreOp stencilStoreOp = WGPUStoreOp_Undefined;
  std::uint32_t stencilClearValue = 0;
  WGPUBool stencilReadOnly = 0;
};

struct WGPUPassTimestampWrites;  // never used

struct WGPURenderPassDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
  std::size_t colorAttachmentCount = 0;
  const WGPURenderPassColorAttachment* colorAttachments = nullptr;
  const WGPURenderPassDepthStencilAttachment* depthStencilAttachment = nullptr;
  WGPUQuerySet occlusionQuerySet = nullptr;
  const WGPUPassTimestampWrites* timestampWrites = nullptr;
};

// ---- surfaces ----------------------------------------------------------------------------------

struct WGPUSurfaceSourceXlibWindow {
  WGPUChainedStruct chain{nullptr, WGPUSType_SurfaceSourceXlibWindow};
  // An X11 Display pointer, held as void* so that this header needs no X11 include. The connection
  // must stay open while the surface exists.
  void* display = nullptr;
  std::uint64_t window = 0;
};

struct WGPUSurfaceDescriptor {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUStringView label;
};

struct WGPUSurfaceCapabilities {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTextureUsage usages = 0;
  std::size_t formatCount = 0;
  // The three arrays are allocated by the library and listed in its order of preference. Copy them
  // before wgpuSurfaceCapabilitiesFreeMembers.
  const WGPUTextureFormat* formats = nullptr;
  std::size_t presentModeCount = 0;
  const WGPUPresentMode* presentModes = nullptr;
  std::size_t alphaModeCount = 0;
  const WGPUCompositeAlphaMode* alphaModes = nullptr;
};

// Width and height start at 0, which is not a valid size, so both must be set. Apply the
// configuration anew when the window changes size.
struct WGPUSurfaceConfiguration {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUDevice device = nullptr;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUTextureUsage usage = WGPUTextureUsage_RenderAttachment;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A view format that differs from format has to be listed here before frames can be drawn
  // through it, as with a BGRA8UnormSrgb view of a BGRA8Unorm surface.
  std::size_t viewFormatCount = 0;
  const WGPUTextureFormat* viewFormats = nullptr;
  WGPUCompositeAlphaMode alphaMode = WGPUCompositeAlphaMode_Auto;
  WGPUPresentMode presentMode = WGPUPresentMode_Fifo;
};

struct WGPUSurfaceTexture {
  WGPUChainedStruct* nextInChain = nullptr;
  WGPUTexture texture = nullptr;
  // Starts at 0, which is none of the named states. Read it before using texture, which may be
  // null after a failure.
  WGPUSurfaceGetCurrentTextureStatus status{};
};

// ---- functions -------------------------------------------------------------------------------

extern "C" {

struct WGPUInstanceDescriptor;  // we always pass null: no instance features are needed

WGPUInstance wgpuCreateInstance(const WGPUInstanceDescriptor* descriptor);
// Returns before an adapter is found; the callback delivers it, or a null handle with a message.
// The string in that message lasts only for the callback.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance, const WGPURequestAdapterOptions*,
                                      WGPURequestAdapterCallbackInfo);
// Runs the finished AllowProcessEvents callbacks on the calling thread, so they may fire in the
// middle of whatever code makes this call.
void wgpuInstanceProcessEvents(WGPUInstance);
// The descriptor itself names no window: a platform struct such as WGPUSurfaceSourceXlibWindow
// must be chained to it.
WGPUSurface wgpuInstanceCreateSurface(WGPUInstance, const WGPUSurfaceDescriptor*);
void wgpuInstanceRelease(WGPUInstance);

WGPUStatus wgpuAdapterGetLimits(WGPUAdapter, WGPULimits*);
WGPUStatus wgpuAdapterGetInfo(WGPUAdapter, WGPUAdapterInfo*);
// Takes the struct by value, so the caller's copy keeps its old pointers, which must not be read
// afterwards.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo);
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter, const WGPUDeviceDescriptor*,
                                    WGPURequestDeviceCallbackInfo);
void wgpuAdapterRelease(WGPUAdapter);

// Creation gives the caller one reference, returned with the matching release call. Invalid
// descriptors are reported through error scopes or the uncaptured-error callback, so a non-null
// handle does not prove success.
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice, const WGPUBufferDescriptor*);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice, const WGPUTextureDescriptor*);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice, const WGPUSamplerDescriptor*);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice,
                                                    const WGPUBindGroupLayoutDescriptor*);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice, const WGPUBindGroupDescriptor*);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice, const WGPUPipelineLayoutDescriptor*);
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice, const WGPUShaderModuleDescriptor*);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice,
                                                  const WGPURenderPipelineDescriptor*);
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice, const WGPUCommandEncoderDescriptor*);
// Hands out a new reference on each call, to be paired with wgpuQueueRelease.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice);
WGPUStatus wgpuDeviceGetLimits(WGPUDevice, WGPULimits*);
// Scopes form a stack: after pushing Validation and then OutOfMemory, the first pop reports on
// memory. Each push needs its pop, or later errors land in the wrong scope.
void wgpuDevicePushErrorScope(WGPUDevice, WGPUErrorFilter);
WGPUFuture wgpuDevicePopErrorScope(WGPUDevice, WGPUPopErrorScopeCallbackInfo);
void wgpuDeviceDestroy(WGPUDevice);
void wgpuDeviceRelease(WGPUDevice);
// Dawn's extension: does the device's pending work and fires finished callbacks.
void wgpuDeviceTick(WGPUDevice);

// Copies the data before returning, so the source may be reused at once. Offset and size must be
// multiples of 4: 6 bytes have to be padded to 8. The write takes effect ahead of later
// submissions, not between draws of one already being recorded.
void wgpuQueueWriteBuffer(WGPUQueue, WGPUBuffer, std::uint64_t offset, const void* data,
                          std::size_t size);
void wgpuQueueWriteTexture(WGPUQueue, const WGPUTexelCopyTextureInfo*, const void* data,
                           std::size_t size, const WGPUTexelCopyBufferLayout*,
                           const WGPUExtent3D*);
// A command buffer can be submitted once; releasing its handle afterwards does not stop the work.
void wgpuQueueSubmit(WGPUQueue, std::size_t count, const WGPUCommandBuffer* commands);
WGPUFuture wgpuQueueOnSubmittedWorkDone(WGPUQueue, WGPUQueueWorkDoneCallbackInfo);
void wgpuQueueRelease(WGPUQueue);

// A readback goes in steps: submit the copy into the buffer, map it, wait for the callback, read
// the range, then unmap. The offset must be a multiple of 8 and the size of 4.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer, WGPUMapMode, std::size_t offset, std::size_t size,
                              WGPUBufferMapCallbackInfo);
// For buffers mapped for reading; wgpuBufferGetMappedRange gives a writable pointer and returns
// null for them. Either pointer dies with the unmap.
const void* wgpuBufferGetConstMappedRange(WGPUBuffer, std::size_t offset, std::size_t size);
void* wgpuBufferGetMappedRange(WGPUBuffer, std::size_t offset, std::size_t size);
void wgpuBufferUnmap(WGPUBuffer);
// Frees the GPU memory without waiting for the last reference, while wgpuBufferRelease gives up
// the caller's handle. A destroyed buffer must still be released.
void wgpuBufferDestroy(WGPUBuffer);
void wgpuBufferRelease(WGPUBuffer);

WGPUTextureView wgpuTextureCreateView(WGPUTexture, const WGPUTextureViewDescriptor*);
void wgpuTextureDestroy(WGPUTexture);
void wgpuTextureRelease(WGPUTexture);
void wgpuTextureViewRelease(WGPUTextureView);
void wgpuSamplerRelease(WGPUSampler);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout);
void wgpuBindGroupRelease(WGPUBindGroup);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout);
WGPUFuture wgpuShaderModuleGetCompilationInfo(WGPUShaderModule, WGPUCompilationInfoCallbackInfo);
void wgpuShaderModuleRelease(WGPUShaderModule);
void wgpuRenderPipelineRelease(WGPURenderPipeline);

// While the pass is open the encoder accepts no other commands. End the pass before a texture copy
// or wgpuCommandEncoderFinish.
WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder,
                                                        const WGPURenderPassDescriptor*);
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder, const WGPUTexelCopyTextureInfo*,
                                           const WGPUTexelCopyBufferInfo*, const WGPUExtent3D*);
// Uses up the encoder: it records nothing more, though its handle still has to be released.
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder, const WGPUCommandBufferDescriptor*);
void wgpuCommandEncoderRelease(WGPUCommandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer);

void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder, WGPURenderPipeline);
// Offsets follow the binding numbers of the dynamic buffers and must be multiples of
// minUniformBufferOffsetAlignment: at 256, blocks of 80 bytes start at 0, 256, 512.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder, std::uint32_t index, WGPUBindGroup,
                                       std::size_t dynamicOffsetCount,
                                       const std::uint32_t* dynamicOffsets);
// The slot is the position in WGPUVertexState::buffers, not a shader location.
void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder, std::uint32_t slot, WGPUBuffer,
                                          std::uint64_t offset, std::uint64_t size);
void wgpuRenderPassEncoderSetIndexBuffer(WGPURenderPassEncoder, WGPUBuffer, WGPUIndexFormat,
                                         std::uint64_t offset, std::uint64_t size);
// Used by the stencil comparison and written by Replace. It starts each pass at 0, so set it again
// after a new pass begins.
void wgpuRenderPassEncoderSetStencilReference(WGPURenderPassEncoder, std::uint32_t reference);
void wgpuRenderPassEncoderSetViewport(WGPURenderPassEncoder, float x, float y, float width,
                                      float height, float min_depth, float max_depth);
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder, std::uint32_t vertex_count,
                               std::uint32_t instance_count, std::uint32_t first_vertex,
                               std::uint32_t first_instance);
// base_vertex is added to each index read, so index 5 with a base of 100 fetches vertex 105;
// meshes sharing a buffer can keep indices that start at 0.
void wgpuRenderPassEncoderDrawIndexed(WGPURenderPassEncoder, std::uint32_t index_count,
                                      std::uint32_t instance_count, std::uint32_t first_index,
                                      std::int32_t base_vertex, std::uint32_t first_instance);
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder);

void wgpuSurfaceConfigure(WGPUSurface, const WGPUSurfaceConfiguration*);
WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface, WGPUAdapter, WGPUSurfaceCapabilities*);
void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities);
// Needs a configured surface. Draw into the texture and submit before wgpuSurfacePresent, then
// release the texture and its views; the next frame gets another one.
void wgpuSurfaceGetCurrentTexture(WGPUSurface, WGPUSurfaceTexture*);
WGPUStatus wgpuSurfacePresent(WGPUSurface);
void wgpuSurfaceUnconfigure(WGPUSurface);
void wgpuSurfaceRelease(WGPUSurface);

}  // extern "C"

// Layout checks against the library's ABI (x86-64).
static_assert(sizeof(WGPUStringView) == 16);
// Catches a lost, added or widened field at compile time, but two swapped fields of equal size
// pass unnoticed.
static_assert(sizeof(WGPULimits) == 152);
// The chain pointer takes 8 bytes and the fourteen 32-bit limits after it take 56, which makes 64.
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
// maxVertexBuffers ends at 92, so 4 bytes of padding bring the 64-bit field to 96.
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(sizeof(WGPUCompatibilityModeLimits) == 32);
// The void* argument stands for a function pointer, which has the same 8 bytes on this platform;
// after the 4-byte mode come 4 of padding.
static_assert(sizeof(WGPUCallbackInfo<void*>) == 40);
static_assert(sizeof(WGPUDeviceDescriptor) == 144);
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120);
// The padding after binding and after bindingArraySize places the four nested layouts at 32, and
// their 24 + 16 + 24 + 24 bytes end at 120.
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == 32);
static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(sizeof(WGPUTextureDescriptor) == 80);
static_assert(sizeof(WGPUTextureViewDescriptor) == 64);
static_assert(sizeof(WGPUSamplerDescriptor) == 64);
static_assert(sizeof(WGPUVertexAttribute) == 32);
static_assert(sizeof(WGPUDepthStencilState) == 72);
// The vertex, primitive and multisample states are embedded at 64, 32 and 24 bytes, so a change to
// one of them shows up here too.
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168);
static_assert(sizeof(WGPURenderPassColorAttachment) == 72);
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48);
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32);
static_assert(sizeof(WGPUSurfaceConfiguration) == 64);
