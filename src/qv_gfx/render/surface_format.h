// Texture-format names and the window surface's configuration choice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qv_gfx/render/gpu.h"

namespace qv::gpu {

// The format's name as messages print it ("Rgba16Float", "Rgba8Unorm" ...).
std::string_view format_name(WGPUTextureFormat format);

// The sRGB twin of a linear format; the format itself when it has none.
WGPUTextureFormat srgb_twin(WGPUTextureFormat format);

// The first listed format that is not the linear half of a linear / sRGB pair: an sRGB format,
// or one without a twin such as Rgba16Float.
std::optional<WGPUTextureFormat> find_srgb_format(std::span<const WGPUTextureFormat> formats);

// The surface configuration for what the surface offers: an sRGB (or twinless) format when
// listed; otherwise the first format drawn through its sRGB view — except in Compatibility mode,
// which refuses such views, where the renderer encodes into the linear format itself. The
// presentation waits for vertical sync, relaxed when the surface allows it. Nothing when the
// surface offers no format at all.
std::optional<SurfaceConfig> choose_surface_config(const SurfaceOffer& offer, std::uint32_t width,
                                                   std::uint32_t height, bool compatibility);

}  // namespace qv::gpu
