// A speaker's portrait: the painted art dressed as a transmission, or the procedural face.
#include <algorithm>
#include <cmath>

#include "qv_game/campaign/face.h"
#include "qv_game/campaign/portrait_art.h"

namespace qv::portrait {

// Tries the painted art first and falls back to the procedural face in the same box when there is
// no key, the size is not positive, or draw_art_portrait returns false. A portrait still loading
// therefore shows the face until its art arrives. The scan lines, shading and flicker go only over
// painted art, after it, so that they lie on top.
void draw_portrait(UiBatch& batch, const std::optional<std::string_view>& art_key, bool hologram,
                   float x, float y, float size, const Portrait& p, const PortraitAnim& anim,
                   portrait_art::PortraitArtCache& art) {
  const float tp = speaker_time(p, anim.t);
  if (art_key && size > 0.0f) {
    const float w = hologram ? 0.45f : 0.1f;
    const float bright =
        hologram ? 0.82f + 0.18f * std::fabs(std::sin(7.0f * tp) * std::sin(23.0f * tp)) : 1.0f;
    // Mixes white with 1.2 times the backdrop by weight w. A hologram with a backdrop channel of
    // 0.5 gets 0.55 + 0.27 = 0.82, times the shimmer.
    const std::array<float, 4> tint{bright * (1.0f - w + 1.2f * w * p.backdrop[0]),
                                    bright * (1.0f - w + 1.2f * w * p.backdrop[1]),
                                    bright * (1.0f - w + 1.2f * w * p.backdrop[2]), anim.alpha};
    if (portrait_art::draw_art_portrait(batch, *art_key, x, y, size, tp, anim.talk, tint, art)) {
      const float a = anim.alpha;
      // One line per 1/64 of the height, but at least 2.5 apart: size 256 steps by 4, size 100 by
      // 2.5.
      const float step = std::max(size / 64.0f, 2.5f);
      for (float ly = y + 1.0f; ly < y + size; ly += step)
        ui::fill_rect(batch, x, ly, size, 1.0f, {0, 0, 0, (hologram ? 0.2f : 0.07f) * a});
      ui::draw_gradient_v(batch, x, y + 0.84f * size, size, 0.16f * size, {0, 0, 0, 0},
                          {0, 0, 0, 0.55f * a});
      ui::draw_gradient_v(batch, x, y, size, 0.096f * size, {0, 0, 0, 0.3f * a}, {0, 0, 0, 0});
      // The product of sines swings between -1 and 1, so this runs from 0 to 0.05, doubled below
      // for a hologram.
      const float flicker =
          std::max(0.0f, 0.025f + 0.025f * std::sin(31.0f * tp) * std::sin(7.0f * tp));
      ui::fill_rect(batch, x, y, size, size,
                    {p.backdrop[0], p.backdrop[1], p.backdrop[2], a * (hologram ? 2.0f : 1.0f) * flicker});
      return;
    }
  }
  draw_procedural_face(batch, x, y, size, p, anim);
}

}  // namespace qv::portrait
