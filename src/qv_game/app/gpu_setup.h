// What the window game and the screenshot tool share when they bring up the renderer: the tinted
// bust icons, format names for messages, and the surface format choice.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qv_gfx/render/scene.h"
#include "qv_gfx/render/webgpu.h"

namespace qv::app {

// The nine speaker busts (mesh ids unit_count .. unit_count + 8) with their hologram tints.
std::vector<TintedIcon> bust_icon_tints(std::size_t unit_count);

// The format's name as messages print it ("Rgba16Float", "Rgba8Unorm" ...).
std::string_view format_name(WGPUTextureFormat format);

// The first listed format that is not the linear half of a linear / sRGB pair.
std::optional<WGPUTextureFormat> find_srgb_format(std::span<const WGPUTextureFormat> formats);

// The sRGB twin of a linear format; the format itself when it has none.
WGPUTextureFormat srgb_twin(WGPUTextureFormat format);

}  // namespace qv::app
