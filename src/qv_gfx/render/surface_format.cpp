// Texture-format names and the window surface's configuration choice.
#include "qv_gfx/render/surface_format.h"

#include <algorithm>

namespace qv::gpu {

// Turns texture formats into printable names and settles the window surface's size, formats and
// presentation. The choice prefers an offered format that maps to itself in the twin table;
// failing that it takes the first offer and may pair it with an sRGB view format. Nothing is kept
// between calls.
std::string_view format_name(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8Unorm: return "Rgba8Unorm";
    case WGPUTextureFormat_RGBA8UnormSrgb: return "Rgba8UnormSrgb";
    case WGPUTextureFormat_BGRA8Unorm: return "Bgra8Unorm";
    case WGPUTextureFormat_BGRA8UnormSrgb: return "Bgra8UnormSrgb";
    case WGPUTextureFormat_RGB10A2Unorm: return "Rgb10a2Unorm";
    case WGPUTextureFormat_RG11B10Ufloat: return "Rg11b10Ufloat";
    case WGPUTextureFormat_RGBA16Float: return "Rgba16Float";
    case WGPUTextureFormat_RGBA32Float: return "Rgba32Float";
    default: return "Unknown";
  }
}

// Surfaces offer only these among the formats with an sRGB twin; compressed formats never
// appear in a surface's list.
WGPUTextureFormat srgb_twin(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8Unorm: return WGPUTextureFormat_RGBA8UnormSrgb;
    case WGPUTextureFormat_BGRA8Unorm: return WGPUTextureFormat_BGRA8UnormSrgb;
    default: return format;
  }
}

std::optional<WGPUTextureFormat> find_srgb_format(std::span<const WGPUTextureFormat> formats) {
  for (WGPUTextureFormat f : formats) {
    // A linear format with a twin maps to another value and is skipped: {BGRA8Unorm,
    // BGRA8UnormSrgb} gives the second entry.
    if (srgb_twin(f) == f) return f;
  }
  return std::nullopt;
}

std::optional<SurfaceConfig> choose_surface_config(const SurfaceOffer& offer, std::uint32_t width,
                                                   std::uint32_t height, bool compatibility) {
  if (offer.formats.empty()) return std::nullopt;
  SurfaceConfig config;
  // WebGPU refuses a surface with a zero side, so a 0 x 600 request becomes 1 x 600.
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  if (const auto srgb = find_srgb_format(offer.formats)) {
    config.format = *srgb;
    config.view_format = *srgb;
  } else {
    config.format = offer.formats.front();
    // With BGRA8Unorm alone on offer the view is BGRA8UnormSrgb, or BGRA8Unorm in Compatibility
    // mode.
    config.view_format = compatibility ? config.format : srgb_twin(config.format);
  }
  const auto& modes = offer.present_modes;
  const bool relaxed =
      std::find(modes.begin(), modes.end(), WGPUPresentMode_FifoRelaxed) != modes.end();
  // Fifo needs no search, because WebGPU requires support for it.
  config.present_mode = relaxed ? WGPUPresentMode_FifoRelaxed : WGPUPresentMode_Fifo;
  return config;
}

}  // namespace qv::gpu
