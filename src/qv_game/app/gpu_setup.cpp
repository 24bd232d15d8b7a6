// Bust icon tints, format names and the surface format choice.
#include "qv_game/app/gpu_setup.h"

#include <array>

namespace qv::app {

std::vector<TintedIcon> bust_icon_tints(std::size_t unit_count) {
  static constexpr std::array<std::array<float, 3>, 9> kTints = {{{0.35f, 0.75f, 1.0f},
                                                                 {1.0f, 0.65f, 0.2f},
                                                                 {0.95f, 0.35f, 1.0f},
                                                                 {0.5f, 1.0f, 0.95f},
                                                                 {0.45f, 0.85f, 1.0f},
                                                                 {1.0f, 0.45f, 0.25f},
                                                                 {0.6f, 1.0f, 0.3f},
                                                                 {0.55f, 0.8f, 1.0f},
                                                                 {0.6f, 1.0f, 0.35f}}};
  std::vector<TintedIcon> tints;
  for (std::size_t i = 0; i < kTints.size(); ++i) {
    tints.push_back({static_cast<std::uint32_t>(unit_count + i), kTints[i]});
  }
  return tints;
}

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

WGPUTextureFormat srgb_twin(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8Unorm: return WGPUTextureFormat_RGBA8UnormSrgb;
    case WGPUTextureFormat_BGRA8Unorm: return WGPUTextureFormat_BGRA8UnormSrgb;
    default: return format;
  }
}

std::optional<WGPUTextureFormat> find_srgb_format(std::span<const WGPUTextureFormat> formats) {
  for (WGPUTextureFormat f : formats) {
    if (srgb_twin(f) == f) return f;
  }
  return std::nullopt;
}

}  // namespace qv::app
