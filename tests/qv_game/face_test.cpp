// Procedural faces: animation signals, what each layer hides, and the sheet of every face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "qv_game/campaign/face.h"
#include "qv_gfx/ui/png.h"
#include "qv_gfx/ui/raster.h"

namespace qv::portrait {
namespace {

constexpr Rgb kBlue{0.3f, 0.6f, 1.0f};

// Writes the picture only when QV_PICTURE_DIR is set, so a normal run leaves no file behind and
// the pixel checks do not depend on it. The directory has to exist already, because nothing here
// creates it.
void save_picture(const std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t h,
                  const char* name) {
  if (const char* dir = std::getenv("QV_PICTURE_DIR")) {
    const auto png = png::encode_png(img, w, h);
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
}

TEST(FaceSignals, BlinkRhythmPerSpeaker) {
  for (std::uint32_t seed : {11u, 12u, 999u}) {
    Portrait p;
    p.seed = seed;
    // Repeats the period formula that blink() is expected to use, so the two must change together.
    // Blinks start at whole multiples of the period, which is why the checks below count from
    // period * 3.
    const float period = 3.2f + 2.5f * seeded(seed, 7);
    EXPECT_GE(period, 3.2f);
    EXPECT_LT(period, 5.7f);
    // Closed 90 % in the middle of the 0.14 s blink, open outside it.
    EXPECT_NEAR(blink(p, period * 3.0f + 0.07f), 0.9f, 1e-3f);
    EXPECT_EQ(blink(p, period * 3.0f + 0.15f), 0.0f);
    EXPECT_EQ(blink(p, period * 3.0f + 1.0f), 0.0f);
  }
  // Two speakers blink at different moments.
  Portrait a, b;
  a.seed = 11;
  b.seed = 12;
  int together = 0, blinks = 0;
  // 30 s in steps of 10 ms. With a period under 5.7 s that covers at least five blinks of speaker
  // a, and a 0.14 s blink spans about 14 samples. Both counters therefore count samples, not whole
  // blinks.
  for (int i = 0; i < 3000; ++i) {
    const float t = static_cast<float>(i) * 0.01f;
    const bool ba = blink(a, speaker_time(a, t)) > 0, bb = blink(b, speaker_time(b, t)) > 0;
    blinks += ba;
    together += ba && bb;
  }
  EXPECT_GT(blinks, 0);
  // Overlap by chance is allowed; the test fails only if b is blinking in every sample where a is.
  EXPECT_LT(together, blinks);
}

TEST(FaceSignals, MouthChattersOnlyWhileTalking) {
  int open = 0, changes = 0;
  bool was = false;
  for (int i = 0; i < 200; ++i) {
    const float t = static_cast<float>(i) * 0.01f;
    EXPECT_EQ(mouth_opening(t, 0.0f), 0.0f);
    // An opening of 0.06 or less counts as shut. Each crossing of that level, up or down, adds one
    // change, so the six changes required below mean three openings, each closed again.
    const bool now = mouth_opening(t, 1.0f) > 0.06f;
    open += now;
    changes += now != was;
    was = now;
  }
  EXPECT_GT(open, 20);
  EXPECT_GE(changes, 6) << "several openings in two seconds";
}

TEST(FaceSignals, AgeGreysTheHair) {
  Portrait p;
  p.hair = {0.1f, 0.1f, 0.1f};
  p.age = 0.6f;
  // At age 0.6 the colour must come back exactly unchanged. At 0.7 the red channel has to rise
  // from 0.1 to above 0.2.
  EXPECT_EQ(aged_hair(p), p.hair);
  p.age = 0.7f;
  EXPECT_GT(aged_hair(p)[0], 0.2f);
}

// The layers a headwear hides show up as fewer triangles of the face colours.
TEST(FaceDrawing, NothingForSizeOrAlphaZeroAndFacesOtherwise) {
  Portrait p = *named_portrait("Admiral Okonkwo");
  UiBatch ui;
  // The first call has size 0 with full alpha, the second has size 100 with alpha 0, so each
  // reason for drawing nothing is tested alone.
  draw_procedural_face(ui, 0, 0, 0, p, {1.0f, 0.0f, 1.0f});
  draw_procedural_face(ui, 0, 0, 100, p, {1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(ui.vertices.empty());
  draw_procedural_face(ui, 0, 0, 100, p, {1.0f, 1.0f, 1.0f});
  EXPECT_GT(ui.vertices.size(), 300u);
}

TEST(FaceDrawing, VeilHidesEyesAndEyePatchRemovesOne) {
  // Draws the details into a fresh batch and counts the vertices of colour c, ignoring alpha. This
  // works only for a colour the painter emits unshaded, to within 1e-4 per channel.
  auto count_colour = [](const Portrait& p, Rgb c) {
    UiBatch ui;
    FacePainter f{&ui, 0, 0, 200, 1, 0, 0};
    draw_face_details(f, p, 1.0f, 0.0f);
    std::size_t n = 0;
    for (const auto& v : ui.vertices)
      n += std::fabs(v.color[0] - c[0]) < 1e-4f && std::fabs(v.color[1] - c[1]) < 1e-4f &&
           std::fabs(v.color[2] - c[2]) < 1e-4f;
    return n;
  };
  const Rgb kEyeWhite{0.95f, 0.94f, 0.92f};
  Portrait p;
  p.seed = 5;
  const auto two = count_colour(p, kEyeWhite);
  // Guards the checks that follow: if the painter's eye white changed, all counts would be 0, and
  // both 0 * 2 == 0 and the veil check would pass without testing anything.
  EXPECT_GT(two, 0u);
  p.accessory = 2;
  EXPECT_EQ(count_colour(p, kEyeWhite) * 2, two);
  // The patch comes off first, so that the veil alone accounts for the count of zero.
  p.accessory = 0;
  p.headwear = 6;
  EXPECT_EQ(count_colour(p, kEyeWhite), 0u);
}

// Every named face and a row of generated ones per faction, talking, on one sheet.
TEST(FaceDrawing, SheetOfAllFaces) {
  constexpr std::uint32_t kCell = 128, kCols = 8;
  std::vector<Portrait> faces;
  for (const auto name : named_speakers()) faces.push_back(*named_portrait(name));
  for (const char* f : {"compact", "syndicate", "directorate", "kesh", "synod", "brood", "lattice", "other"})
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
      faces.push_back(speaker_portrait(f, seed * 7919, seed == 1, seed == 2, kBlue).portrait);
  // Rounds up so that a partly filled last row gets its space: 33 faces would give (33 + 7) / 8 =
  // 5 rows.
  const std::uint32_t rows = static_cast<std::uint32_t>((faces.size() + kCols - 1) / kCols);
  UiBatch ui;
  ui.vertices.reserve(400000);
  for (std::size_t i = 0; i < faces.size(); ++i)
    draw_procedural_face(ui, static_cast<float>((i % kCols) * kCell),
                         static_cast<float>((i / kCols) * kCell), kCell, faces[i],
                         {2.0f, i % 2 ? 1.0f : 0.0f, 1.0f});
  const auto img = ui::rasterize_batch(ui.vertices, ui.text.atlas, kCols * kCell, rows * kCell);
  save_picture(img, kCols * kCell, rows * kCell, "faces.png");
  // Every cell is painted: its centre is lit and differs from its top corner's backdrop.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const std::size_t cx = (i % kCols) * kCell + kCell / 2, cy = (i / kCols) * kCell + kCell / 2;
    // Four bytes per pixel, rows of 8 * 128 = 1024 pixels. Face 9 sits in column 1, row 1, so its
    // centre is (192, 192) and its offset (192 * 1024 + 192) * 4 = 787200.
    const std::size_t at = (cy * kCols * kCell + cx) * 4;
    // Two pixels in from the cell's top left corner, which keeps the sample off the border with
    // the neighbouring cells.
    const std::size_t corner = (((i / kCols) * kCell + 2) * kCols * kCell + (i % kCols) * kCell + 2) * 4;
    EXPECT_GT(img[at] + img[at + 1] + img[at + 2], 60) << "face " << i;
    EXPECT_NE(img[at] + img[at + 1] + img[at + 2], img[corner] + img[corner + 1] + img[corner + 2]);
  }
}

}  // namespace
}  // namespace qv::portrait
