// atlasdump [--units] [path]: starts the GPU without a window, creates the renderer with the
// planet sphere, the asteroid and the nine speaker busts (the busts as tinted holograms, the
// renderer's own way) — or, with --units, with one mesh per unit definition in definition order —
// reads back the pre-rendered icon atlas and writes its used rows as a PNG (default atlas.png),
// printing how long the renderer's creation and the read-back took.
//
// The quickest way to look at the icon pre-render and the mesh shader on the software device.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "qv_base/process_start.h"
#include "qv_data/data.h"
#include "qv_gfx/render/gpu.h"
#include "qv_gfx/meshgen/meshgen.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/render/renderer.h"
#include "qv_gfx/meshgen/unit_mesh.h"
#include "qv_math/convert.h"

namespace {

// Cell contents are premultiplied and sRGB-encoded; a PNG wants straight alpha.
void unpremultiply(std::vector<std::uint8_t>& rgba) {
  const auto decode = [](float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  const auto encode = [](float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  };
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float a = rgba[i + 3] / 255.0f;
    if (a <= 0.0f) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const float straight = std::min(decode(rgba[i + c] / 255.0f) / a, 1.0f);
      rgba[i + c] = qv::nearest<std::uint8_t>(encode(straight) * 255.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  qv::process::prepare(qv::process::Screen::None);
  bool units = false;
  std::string path = "atlas.png";
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--units") {
      units = true;
    } else if (!qv::cli::looks_like_flag(arg) && positional++ == 0) {
      path = arg;
    } else {
      std::fprintf(stderr, "usage: atlasdump [--units] [path]\n");
      return 2;
    }
  }

  std::string error;
  std::optional<qv::gpu::Gpu> gpu = qv::gpu::start_headless(&error);
  if (!gpu) {
    std::fprintf(stderr, "atlasdump: %s\n", error.c_str());
    return 1;
  }

  std::vector<qv::Mesh> meshes;
  std::vector<qv::TintedIcon> tinted;
  if (units) {
    const qv::Defs defs = qv::data::build_defs();
    for (const qv::UnitDef& def : defs.units) meshes.push_back(qv::meshgen::unit_mesh(def));
  } else {
    meshes = {qv::meshgen::sphere_mesh(2), qv::meshgen::asteroid_mesh(7)};
    const std::array<std::array<float, 3>, 3> tints = {
        {{0.35f, 0.8f, 1.0f}, {1.0f, 0.55f, 0.15f}, {0.5f, 1.0f, 0.5f}}};
    for (std::uint32_t bust = 0; bust < 9; ++bust) {
      tinted.push_back({static_cast<std::uint32_t>(meshes.size()), tints[bust % 3]});
      meshes.push_back(qv::meshgen::bust_mesh(bust));
    }
    // The last bust once more without an entry: the lit look of the same mesh.
    meshes.push_back(qv::meshgen::bust_mesh(8));
  }

  qv::RendererConfig config;
  config.hdr_format = qv::pick_hdr_format(*gpu, 4);
  config.samples = 4;
  config.width = 64;
  config.height = 64;
  const auto start = std::chrono::steady_clock::now();
  std::optional<qv::Renderer> renderer = qv::Renderer::create(*gpu, config, meshes, tinted, &error);
  if (!renderer || !qv::gpu::wait_idle(*gpu)) {
    std::fprintf(stderr, "atlasdump: %s\n", error.c_str());
    return 1;
  }
  const auto created = std::chrono::steady_clock::now();

  const std::uint32_t rows = (static_cast<std::uint32_t>(meshes.size()) + 15) / 16 * qv::kIconCell;
  auto pixels = qv::gpu::read_texture(*gpu, renderer->icons.get(), qv::kIconAtlasSide,
                                      qv::kIconAtlasSide, 4);
  if (!pixels) {
    std::fprintf(stderr, "atlasdump: the icon atlas could not be read back\n");
    return 1;
  }
  const auto read = std::chrono::steady_clock::now();
  pixels->resize(std::size_t{qv::kIconAtlasSide} * rows * 4);
  unpremultiply(*pixels);

  const std::vector<std::uint8_t> file = qv::png::encode_png(*pixels, qv::kIconAtlasSide, rows);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "atlasdump: cannot write %s\n", path.c_str());
    return 1;
  }
  const auto ms = [](auto a, auto b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  fmt::print("{}: {} icons on {}, {} x {} pixels; renderer created in {:.1f} ms, read back in "
             "{:.1f} ms\n",
             path, meshes.size(), gpu->adapter_name, qv::kIconAtlasSide, rows,
             ms(start, created), ms(created, read));
  return 0;
}
