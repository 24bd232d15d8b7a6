// Access to the font files the build assembles into the executable.
#include "qv_gfx/ui/fonts.h"

extern "C" {
extern const std::uint8_t qv_font_rajdhani_data[];
extern const std::uint8_t qv_font_rajdhani_end[];
extern const std::uint8_t qv_font_chakra_data[];
extern const std::uint8_t qv_font_chakra_end[];
}

namespace qv::fonts {

std::span<const std::uint8_t> rajdhani() { return {qv_font_rajdhani_data, qv_font_rajdhani_end}; }
std::span<const std::uint8_t> chakra_petch() { return {qv_font_chakra_data, qv_font_chakra_end}; }

}  // namespace qv::fonts
