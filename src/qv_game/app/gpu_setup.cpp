// Bust icon tints and the speaker-to-bust mapping.
#include "qv_game/app/gpu_setup.h"

#include "qv_data/cast.h"

#include <array>
#include <utility>

namespace qv::app {

// Both functions number the busts from the end of the units: bust i has mesh id unit count + i.
// The order of the tint table is therefore the order of the bust indices, and moving a row
// recolours another bust. With 40 units the tints go to ids 40 to 48.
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

std::optional<std::uint32_t> speaker_portrait_index(const Defs& defs, std::string_view name) {
  const auto bust = cast::bust_for_speaker(name);
  if (!bust) return std::nullopt;
  // With 40 units, bust 2 gives id 42, the one tinted by the third row when bust_icon_tints was
  // given the same unit count.
  return static_cast<std::uint32_t>(defs.units.size()) + *bust;
}

}  // namespace qv::app
