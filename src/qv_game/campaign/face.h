// The painted-by-code speaker face: a human, brood or lattice head built from UI shapes, alive
// with sway, blinks, glances and a talking mouth. Drawn again every frame; nothing is cached.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qv_game/campaign/portrait_art.h"
#include "qv_game/campaign/speaker.h"
#include "qv_gfx/ui/ui.h"

namespace qv::portrait {

// Supplied by the caller each frame.
struct PortraitAnim {
  float t = 0.0f;      // the caller's clock, seconds
  float talk = 0.0f;   // 0..1, how much the speaker is talking now
  float alpha = 1.0f;  // opacity
};

// The frame face shapes draw in: the square x..x+size, y..y+size, swayed by (dx, dy) of size.
struct FacePainter {
  UiBatch* batch = nullptr;
  float x = 0.0f, y = 0.0f, size = 0.0f;
  float alpha = 1.0f;
  float dx = 0.0f, dy = 0.0f;

  std::array<float, 2> at(float fx, float fy) const {
    return {x + (fx + dx) * size, y + (fy + dy) * size};
  }
  std::array<float, 2> fixed(float fx, float fy) const { return {x + fx * size, y + fy * size}; }
};

using Pt = std::array<float, 2>;

// The speaker's own clock: t + 100 u(1), so no two speakers blink or sway in step.
float speaker_time(const Portrait& p, float t);
// Mouth opening 0..1 for the speaker clock and talk level.
float mouth_opening(float t, float talk);
// Eyelid closing 0..0.9: a 0.14 s blink once per 3.2..5.7 s period fixed by the seed.
float blink(const Portrait& p, float t);
// The greyed hair colour of an older speaker.
Rgb aged_hair(const Portrait& p);

// Primitives, in portrait fractions.
void fill_face_polygon(const FacePainter& f, std::span<const Pt> points, Rgb colour, float alpha);
void fill_body_polygon(const FacePainter& f, std::span<const Pt> points, Rgb colour, float alpha);
void fill_face_ellipse(const FacePainter& f, float cx, float cy, float rx, float ry, Rgb colour,
                       float alpha);
void fill_shaded_ellipse(const FacePainter& f, float cx, float cy, float rx, float ry, Rgb colour);
void fill_hair_cap(const FacePainter& f, float cy, float rx, float ry, float cut, Rgb colour,
                   float alpha);
void draw_parting(const FacePainter& f, Rgb colour);

// The human head (hair, eyes, mouth, beard, accessories, headwear) for speaker clock tp.
void draw_face_details(const FacePainter& f, const Portrait& p, float tp, float talk);
// The whole procedural portrait: backdrop, halo, the species' head, scanlines and flicker.
void draw_procedural_face(UiBatch& batch, float x, float y, float size, const Portrait& p,
                          const PortraitAnim& anim);

// The one call every screen shows a speaker with: the painted art when it is loaded, dressed
// with scanlines, a vignette and flicker (stronger for a hologram), else the procedural face.
void draw_portrait(UiBatch& batch, const std::optional<std::string_view>& art_key, bool hologram,
                   float x, float y, float size, const Portrait& p, const PortraitAnim& anim,
                   portrait_art::PortraitArtCache& art);

}  // namespace qv::portrait
