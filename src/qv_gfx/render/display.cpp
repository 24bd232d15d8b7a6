// The game's handle on the GPU: device start-up for a window or off-screen, the surface, the
// renderer and read-back, behind one small class.
#include "qv_gfx/render/display.h"

#include <fmt/format.h>

#include <algorithm>

#include "qv_gfx/render/gpu.h"
#include "qv_gfx/render/render_targets.h"
#include "qv_gfx/render/renderer.h"
#include "qv_gfx/render/surface_format.h"

namespace qv::gfx {

// Starts a GPU device, builds a renderer on it and draws frames either into a window's surface or
// into a picture texture that can be read back. All of it lives in this one state, which a
// HeadlessDevice hands over to the Display made from it. A window start fills surface and an
// off-screen start fills picture, and the drawing calls test these to see which kind they serve.
// The gpu member stands first so that it is destroyed last, after the renderer and textures
// created with it.
struct DisplayState {
  gpu::Gpu gpu;
  std::optional<gpu::SurfaceConfig> surface;  // window only
  std::optional<Renderer> renderer;
  gpu::Texture picture;  // off-screen only
  gpu::TextureView picture_view;
  DisplayReport report;
};

HeadlessDevice::HeadlessDevice(std::unique_ptr<DisplayState> state, std::uint32_t width,
                               std::uint32_t height)
    : state_(std::move(state)), width_(width), height_(height) {}
// The moves and the destructor are defaulted here because the header only declares DisplayState,
// and unique_ptr needs the complete type to delete it.
HeadlessDevice::HeadlessDevice(HeadlessDevice&&) noexcept = default;
HeadlessDevice& HeadlessDevice::operator=(HeadlessDevice&&) noexcept = default;
HeadlessDevice::~HeadlessDevice() = default;

namespace {

// Four bytes per pixel: the row size worked out in headless() and the 4 passed by read() both
// depend on it. Being an sRGB format, it has the GPU encode the linear colours as they are
// written.
constexpr WGPUTextureFormat kPictureFormat = WGPUTextureFormat_RGBA8UnormSrgb;

// The start-up step a message of the GPU layer belongs to.
std::string step_of(std::string_view message) {
  // The step is told from how the message begins, so these prefixes must keep in step with the GPU
  // layer's wording. A message that matches none of them is put down to the adapter.
  if (message.starts_with("no surface")) return "surface";
  if (message.starts_with("no device") || message.starts_with("the device")) return "device";
  return "No GPU adapter found";
}

DisplayReport report_for(const gpu::Gpu& gpu, const RendererConfig& config) {
  DisplayReport report;
  report.backend = gpu.backend;
  report.adapter = gpu.adapter_name;
  report.fallback = gpu.compatibility;
  report.surface_format = std::string(gpu::format_name(config.surface_format));
  report.hdr_format = std::string(gpu::format_name(config.hdr_format));
  report.samples = config.samples;
  return report;
}

// The probe runs on the started device, so a configuration can only be made after start-up
// succeeded.
RendererConfig renderer_config(const gpu::Gpu& gpu, WGPUTextureFormat surface,
                               std::uint32_t width, std::uint32_t height) {
  return renderer_config_for(gpu.software, probe_rgba16f(gpu), surface, width, height);
}

}  // namespace

std::string DisplayReport::line() const {
  return fmt::format("GPU: {} on {}{}; surface {}, scene {} x{}", backend, adapter,
                     fallback ? " (OpenGL ES compatibility fallback)" : "", surface_format,
                     hdr_format, samples);
}

Display::Display(std::unique_ptr<DisplayState> state) : state_(std::move(state)) {}
Display::~Display() = default;

// Each step needs the one before: device, surface configuration, renderer, report. A failure
// returns at once, and the local owners release whatever was already started.
std::variant<std::unique_ptr<Display>, DisplayFailure> Display::for_window(
    gpu::X11Window window, std::uint32_t width, std::uint32_t height,
    const std::function<std::vector<Mesh>()>& meshes, std::span<const TintedIcon> tints) {
  std::string error;
  std::optional<gpu::Gpu> started = gpu::start_for_window(window, &error);
  if (!started) return DisplayFailure{step_of(error), error};
  auto state = std::make_unique<DisplayState>();
  state->gpu = std::move(*started);
  state->surface = gpu::choose_surface_config(gpu::surface_offer(state->gpu), width, height,
                                              state->gpu.compatibility);
  if (!state->surface) return DisplayFailure{"surface config", "the surface offers no format"};
  gpu::configure_surface(state->gpu, *state->surface);

  // The size comes from the chosen surface configuration, not from the arguments, so that renderer
  // and surface agree even where the two differ.
  const RendererConfig config = renderer_config(state->gpu, state->surface->view_format,
                                                state->surface->width, state->surface->height);
  // Declared outside the lambda because the returned span points into it; the list has to outlive
  // the Renderer::create call that reads it.
  std::vector<Mesh> mesh_list;
  const auto take_meshes = [&]() -> std::span<const Mesh> {
    mesh_list = meshes();
    return mesh_list;
  };
  state->renderer =
      Renderer::create(state->gpu, config, take_meshes, tints, &error, IconTiming::Deferred);
  if (!state->renderer) return DisplayFailure{"device", error};
  state->report = report_for(state->gpu, config);
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Display>(new Display(std::move(state)));
}

std::variant<HeadlessDevice, DisplayFailure> Display::headless(std::uint32_t width,
                                                              std::uint32_t height) {
  std::string error;
  std::optional<gpu::Gpu> started = gpu::start_headless(&error);
  if (!started) return DisplayFailure{step_of(error), error};
  // A reference into started, so every check against it has to come before the move into the state
  // below.
  const WGPULimits& limits = started->limits;

  // The device refuses what it cannot hold by losing itself; say so plainly instead.
  const std::uint64_t row_bytes = (std::uint64_t{width} * 4 + 255) / 256 * 256;
  // Tested first, since a zero size would pass both limit checks below.
  if (width == 0 || height == 0) {
    return DisplayFailure{"size", fmt::format("{} x {} has no pixels", width, height)};
  }
  if (width > limits.maxTextureDimension2D || height > limits.maxTextureDimension2D) {
    return DisplayFailure{"size", fmt::format("{} x {} is beyond the device's {} pixels", width,
                                              height, limits.maxTextureDimension2D)};
  }
  // A read-back buffer needs rows padded to a multiple of 256 bytes. A picture 100 pixels wide has
  // 400 bytes a row, padded to 512, so 300 rows need 153,600 bytes. The sum is done in 64 bits so
  // that a large size cannot wrap round and pass.
  if (row_bytes * height > limits.maxBufferSize) {
    return DisplayFailure{"size",
                          fmt::format("{} x {} needs a read-back beyond the device's {} bytes",
                                      width, height, limits.maxBufferSize)};
  }
  auto state = std::make_unique<DisplayState>();
  state->gpu = std::move(*started);
  return HeadlessDevice(std::move(state), width, height);
}

std::variant<std::unique_ptr<Display>, DisplayFailure> Display::offscreen(
    HeadlessDevice device, const std::function<std::vector<Mesh>()>& meshes,
    std::span<const TintedIcon> tints) {
  // Takes the state out of the device, which must still own it: a moved-from HeadlessDevice holds
  // null here. The size needs no new check because headless() has already accepted it.
  std::unique_ptr<DisplayState> state = std::move(device.state_);
  const std::uint32_t width = device.width_, height = device.height_;
  const RendererConfig config = renderer_config(state->gpu, kPictureFormat, width, height);
  std::vector<Mesh> mesh_list;
  const auto take_meshes = [&]() -> std::span<const Mesh> {
    mesh_list = meshes();
    return mesh_list;
  };
  std::string error;
  state->renderer =
      Renderer::create(state->gpu, config, take_meshes, tints, &error, IconTiming::AtCreation);
  if (!state->renderer) return DisplayFailure{"renderer", error};
  state->report = report_for(state->gpu, config);

  gpu::TextureDesc desc;
  desc.label = "picture";
  desc.format = kPictureFormat;
  desc.width = width;
  desc.height = height;
  // RenderAttachment lets render() draw into the picture, and CopySrc lets read() copy it out.
  desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  state->picture = gpu::create_texture(state->gpu, desc);
  state->picture_view = gpu::default_view(state->picture.get());
  return std::unique_ptr<Display>(new Display(std::move(state)));
}

std::variant<std::unique_ptr<Display>, DisplayFailure> Display::offscreen(
    std::uint32_t width, std::uint32_t height,
    const std::function<std::vector<Mesh>()>& meshes, std::span<const TintedIcon> tints) {
  auto device = headless(width, height);
  // A refused size returns here with its failure unchanged, before any mesh is asked for.
  if (auto* failure = std::get_if<DisplayFailure>(&device)) return std::move(*failure);
  return offscreen(std::move(std::get<HeadlessDevice>(device)), meshes, tints);
}

const DisplayReport& Display::report() const { return state_->report; }
std::uint32_t Display::width() const { return state_->renderer->config.width; }
std::uint32_t Display::height() const { return state_->renderer->config.height; }

void Display::resize(std::uint32_t width, std::uint32_t height) {
  // A side of zero, as a minimised window may report, becomes 1: 0 x 600 is handled as 1 x 600.
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (state_->surface) {
    if (state_->surface->width == width && state_->surface->height == height) return;
    state_->surface->width = width;
    state_->surface->height = height;
    gpu::configure_surface(state_->gpu, *state_->surface);
  }
  state_->renderer->resize(state_->gpu, width, height);
}

// An off-screen display has no surface and gets false without drawing.
bool Display::present(SceneFrame& scene, UiBatch& ui) {
  if (!state_->surface) return false;
  std::optional<gpu::SurfaceFrame> target =
      gpu::acquire_frame(state_->gpu, state_->surface->view_format);
  if (!target) {
    // Configures the surface again with the stored size and format and drops this frame, so the
    // caller simply tries again with its next one.
    gpu::configure_surface(state_->gpu, *state_->surface);
    return false;
  }
  // The drawing has to be handed over before the present call, and target stays alive until after
  // it.
  state_->renderer->render(state_->gpu, target->view.get(), scene, ui);
  gpu::present(state_->gpu);
  return true;
}

void Display::render(SceneFrame& scene, UiBatch& ui) {
  // A window display has no picture, so the call does nothing there.
  if (!state_->picture) return;
  state_->renderer->render(state_->gpu, state_->picture_view.get(), scene, ui);
}

std::optional<std::vector<std::uint8_t>> Display::read() {
  if (!state_->picture) return std::nullopt;
  return gpu::read_texture(state_->gpu, state_->picture.get(), width(), height(), 4);
}

void Display::finish() { gpu::wait_idle(state_->gpu); }

// Refers to the renderer's own tally, so copy it to compare one frame with a later one.
const FrameTally& Display::drawn() const { return state_->renderer->drawn; }

bool Display::draw_icons(std::size_t count) {
  state_->renderer->prerender_icons(state_->gpu, count);
  // Asked after the drawing, so the call that completes the atlas already returns true.
  return !state_->renderer->icons_pending();
}

std::string Display::last_error() const { return state_->gpu.errors->last_message(); }

}  // namespace qv::gfx
