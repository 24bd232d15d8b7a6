// Pre-renders every mesh into its cell of the icon atlas: all at once when the renderer is
// created, or a few per frame after the window shows its first picture.
#include "qv_gfx/render/icon_prerender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "qv_gfx/render/renderer.h"

namespace qv {

namespace {

// Draws meshes one at a time into the cells of a shared atlas texture. queue_icons builds the
// studio targets, clears the atlas and measures a framing per mesh; render_queued_icons later
// works through that queue, drawing each mesh large and then scaling it into its cell. The
// Renderer carries the state between the two: the studio, the pending list and next_icon. So
// queue_icons has to run first, and once the list is used up the studio is released and further
// calls return at once.
glm::vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
glm::vec3 vec(const Vec3f& a) { return {a.x, a.y, a.z}; }

}  // namespace

// Goes over the vertices twice: first for the centre of the bounding box, then for the largest
// offset from it along the two picture axes. Depth along the view does not enter the extent.
IconFraming frame_icon(const Mesh& mesh, const std::array<float, 3>& view_direction) {
  IconFraming framing;
  if (mesh.vertices.empty()) return framing;
  glm::vec3 lo = vec(mesh.vertices.front().pos);
  glm::vec3 hi = lo;
  for (const MeshVertex& v : mesh.vertices) {
    lo = glm::min(lo, vec(v.pos));
    hi = glm::max(hi, vec(v.pos));
  }
  const glm::vec3 c = (lo + hi) * 0.5f;
  const glm::vec3 d = vec(view_direction);
  // These match the axes lookAtRH derives in icon_camera from the same direction and world up, so
  // the extent measures what that camera sees. The direction must have unit length and must not be
  // vertical, or the cross product vanishes and normalize gives NaN.
  const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), d));
  const glm::vec3 up = glm::cross(d, right);
  float radius = 0.01f;
  float extent = 0.0f;
  for (const MeshVertex& v : mesh.vertices) {
    const glm::vec3 p = vec(v.pos) - c;
    radius = std::max(radius, glm::length(p));
    extent = std::max({extent, std::abs(glm::dot(p, right)), std::abs(glm::dot(p, up))});
  }
  framing.center = c;
  // The extent is zero when the vertices share one point or one line along the view. The radius,
  // never below 0.01, then keeps the camera's box from collapsing.
  framing.extent = extent > 0.0f ? extent : radius;
  return framing;
}

IconCamera icon_camera(const IconFraming& framing, const std::array<float, 3>& view_direction) {
  const glm::vec3 studio = vec(kIconStudio);
  // With an extent of 2 the eye stands 12 away, the picture reaches 2.12 to each side and depth
  // runs from 2.4 to 30. The projection is orthographic, so the distance decides what is clipped,
  // not how large the mesh looks.
  const float distance = 6.0f * framing.extent;
  const float h = 1.06f * framing.extent;
  IconCamera camera;
  camera.eye = studio + distance * vec(view_direction);
  const glm::mat4 view = glm::lookAtRH(camera.eye, studio, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 projection = glm::orthoRH_ZO(-h, h, -h, h, 0.2f * distance, 2.5f * distance);
  camera.view_proj = projection * view;
  return camera;
}

const TintedIcon* find_tint(std::span<const TintedIcon> tinted, std::uint32_t mesh) {
  for (const TintedIcon& t : tinted) {
    if (t.mesh_index == mesh) return &t;
  }
  return nullptr;
}

MeshInstance icon_instance(const IconFraming& framing, const TintedIcon* tint) {
  // A mesh centred at (1, 2, 3) gets the translation (-61, -26, 19), which puts its centre on the
  // studio point the camera looks at.
  const glm::vec3 t = vec(kIconStudio) - framing.center;
  MeshInstance m;
  m.m0 = {1.0f, 0.0f, 0.0f, 0.0f};
  m.m1 = {0.0f, 1.0f, 0.0f, 0.0f};
  m.m2 = {0.0f, 0.0f, 1.0f, 0.0f};
  m.m3 = {t.x, t.y, t.z, 1.0f};
  if (tint != nullptr) {
    m.team = {tint->tint[0], tint->tint[1], tint->tint[2], 1.0f};
    // The last component is what separates a tinted bust (1) from a plain mesh (0).
    m.extra = {0.0f, 0.0f, 1.0f, 1.0f};
  } else {
    m.team = kIconTeamColor;
    m.extra = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  return m;
}

// The targets one icon is drawn into before it is scaled down into its atlas cell.
struct IconStudio {
  std::optional<Target> msaa;
  Target resolve;
  Target depth;
  gpu::BindGroup post;
  gpu::Buffer instance;
};

void IconStudioDeleter::operator()(IconStudio* studio) const { delete studio; }

void queue_icons(Renderer& r, const gpu::Gpu& gpu, std::span<const Mesh> meshes,
                 std::span<const TintedIcon> tinted) {
  const WGPUTextureFormat hdr = r.config.hdr_format;
  const std::uint32_t samples = r.config.samples;
  auto studio = std::unique_ptr<IconStudio, IconStudioDeleter>(new IconStudio);
  // With one sample the scene pass draws straight into the resolve target, so no multisampled one
  // is made.
  if (samples >= 2) {
    studio->msaa =
        create_target(gpu, "icon msaa", hdr, samples, kIconRenderSide, kIconRenderSide, false);
  }
  studio->resolve =
      create_target(gpu, "icon resolve", hdr, 1, kIconRenderSide, kIconRenderSide, true);
  // Takes the same sample count as the colour target, because attachments of one pass must agree
  // on it.
  studio->depth = create_target(gpu, "icon depth", kDepthFormat, samples, kIconRenderSide,
                                kIconRenderSide, false);
  studio->post = post_bind_group(gpu, "icon post", r.post_layout.get(),
                                 studio->resolve.view.get(), studio->resolve.view.get(),
                                 r.sampler.get());
  studio->instance = gpu::create_buffer(gpu, "icon inst", sizeof(MeshInstance),
                                        WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
  r.icon_studio = std::move(studio);

  {
    WGPUCommandEncoderDescriptor descriptor;
    descriptor.label = gpu::text("icon clear");
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device.get(), &descriptor));
    // The icon passes load the atlas instead of clearing it, so cells not drawn yet stay
    // transparent only because of this clear.
    gpu::RenderPass pass = gpu::begin_colour_pass(encoder.get(), "icon clear",
                                                  r.icons_view.get(), WGPUColor{0, 0, 0, 0});
    wgpuRenderPassEncoderEnd(pass.get());
    pass.reset();
    gpu::submit(gpu, std::move(encoder), "icon clear");
  }

  // Framing needs the vertices, which the caller drops after start-up; keep only the result.
  const std::size_t count = std::min<std::size_t>(meshes.size(), kIconCells);
  r.pending_icons.clear();
  r.pending_icons.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    PendingIcon icon;
    icon.mesh = i;
    const TintedIcon* tint = find_tint(tinted, i);
    icon.bust = tint != nullptr;
    if (tint != nullptr) icon.tint = *tint;
    // Must use the same direction that render_queued_icons picks from icon.bust, since the extent
    // holds for that view alone.
    icon.framing = frame_icon(meshes[i], icon.bust ? kIconViewBust : kIconViewPlain);
    r.pending_icons.push_back(icon);
  }
  r.next_icon = 0;
}

void render_queued_icons(Renderer& r, const gpu::Gpu& gpu, std::size_t budget) {
  if (!r.icon_studio) return;
  IconStudio& studio = *r.icon_studio;
  // With 100 icons pending, 96 done and a budget of 8, the end is 100: four are drawn and the
  // studio is released below.
  const std::size_t end = std::min(r.pending_icons.size(), r.next_icon + budget);
  for (; r.next_icon < end; ++r.next_icon) {
    const PendingIcon& icon = r.pending_icons[r.next_icon];
    const std::uint32_t i = icon.mesh;
    const std::array<float, 3>& direction = icon.bust ? kIconViewBust : kIconViewPlain;
    const IconCamera camera = icon_camera(icon.framing, direction);

    SceneFrame scene;
    scene.view_proj = camera.view_proj;
    scene.cam_pos = {camera.eye.x, camera.eye.y, camera.eye.z};
    scene.time = 0.0f;  // blinking lights are stored switched off
    scene.sky_seed = 0.0f;
    scene.star_color = {1.0f, 0.95f, 0.88f};
    const Globals g = scene::make_globals(scene, kIconRenderSide, kIconRenderSide, 1.0f);
    // Queue writes take effect before the next submission, and the icons share this buffer and the
    // instance buffer. Each icon therefore needs its own submit; one submission for several would
    // draw them all with the last camera. Renderer::render writes its own globals at the start of
    // a frame, so nothing has to be restored here.
    wgpuQueueWriteBuffer(gpu.queue.get(), r.globals.get(), 0, &g, sizeof g);
    const MeshInstance inst = icon_instance(icon.framing, icon.bust ? &icon.tint : nullptr);
    wgpuQueueWriteBuffer(gpu.queue.get(), studio.instance.get(), 0, &inst, sizeof inst);

    WGPUCommandEncoderDescriptor descriptor;
    descriptor.label = gpu::text("icon");
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device.get(), &descriptor));
    {
      gpu::RenderPass pass = gpu::begin_scene_pass(
          encoder.get(), "icon scene",
          studio.msaa ? studio.msaa->view.get() : studio.resolve.view.get(),
          studio.msaa ? studio.resolve.view.get() : nullptr, {0.0, 0.0, 0.0, 0.0},
          studio.depth.view.get());
      const WGPURenderPassEncoder p = pass.get();
      wgpuRenderPassEncoderSetPipeline(p, r.pipeline(Pipe::kMesh));
      wgpuRenderPassEncoderSetBindGroup(p, 0, r.globals_for(Pipe::kMesh), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(p, 0, r.mesh_vb.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetVertexBuffer(p, 1, studio.instance.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetIndexBuffer(p, r.mesh_ib.get(), WGPUIndexFormat_Uint32, 0,
                                          WGPU_WHOLE_SIZE);
      const MeshRange& range = r.mesh_ranges[i];
      // A mesh without indices still goes through both passes, which leaves its cell transparent.
      if (range.index_count > 0) {
        wgpuRenderPassEncoderDrawIndexed(p, range.index_count, 1, range.first_index,
                                         static_cast<std::int32_t>(range.base_vertex), 0);
      }
      wgpuRenderPassEncoderEnd(p);
    }
    {
      gpu::RenderPass pass =
          gpu::begin_colour_pass(encoder.get(), "icon store", r.icons_view.get(), std::nullopt);
      const WGPURenderPassEncoder p = pass.get();
      const auto cell = icon_cell_origin(i);
      // Confines the full-screen triangle to this mesh's cell. Mesh 18 lands at (256, 128): column
      // 2, row 1.
      wgpuRenderPassEncoderSetViewport(p, static_cast<float>(cell[0]), static_cast<float>(cell[1]),
                                       static_cast<float>(kIconCell),
                                       static_cast<float>(kIconCell), 0.0f, 1.0f);
      wgpuRenderPassEncoderSetPipeline(p, r.pipeline(Pipe::kIcon));
      wgpuRenderPassEncoderSetBindGroup(p, 0, r.globals_for(Pipe::kIcon), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(p, 1, studio.post.get(), 0, nullptr);
      wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
      wgpuRenderPassEncoderEnd(p);
    }
    gpu::submit(gpu, std::move(encoder), "icon");
  }
  // Also reached with an empty queue, so the studio goes away on the first call when there were no
  // meshes.
  if (r.next_icon >= r.pending_icons.size()) {
    r.icon_studio.reset();
    r.pending_icons.clear();
    r.pending_icons.shrink_to_fit();
    r.next_icon = 0;
  }
}

}  // namespace qv
