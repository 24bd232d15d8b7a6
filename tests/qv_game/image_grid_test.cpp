// Portrait and clip grids: cell cutting, empty cells, pixel formats, hostile files, clip timing
// and the portrait tiles. The JPEGs are made here in memory.
#include <gtest/gtest.h>

#include "qv_game/campaign/image_grid.h"
#include "jpeg_fixtures.h"

namespace qv::art {
namespace {


TEST(ImageGrid, PortraitCellsAndEmptyCells) {
  struct Case {
    int w, h;
    std::function<bool(int)> painted;
    std::size_t frames;
  };
  const Case cases[] = {
      {768, 512, all, 6},
      {1024, 1024, all, 16},
      {300, 256, all, 1},                                  // the ragged right edge is ignored
      {768, 512, [](int i) { return i != 4; }, 5},         // a black cell in the last row
      {512, 256, [](int i) { return i == 1; }, 1},
  };
  for (const auto& c : cases) {
    const auto frames = decode_portrait(make_jpeg(c.w, c.h, 256, 256, c.painted));
    ASSERT_TRUE(frames) << c.w << "x" << c.h;
    EXPECT_EQ(frames->size(), c.frames) << c.w << "x" << c.h;
    for (const auto& f : *frames) {
      ASSERT_EQ(f.size(), 256u * 256u * 4u);
      EXPECT_EQ(f[3], 255);
      EXPECT_GE(f[0], 10);
    }
  }
  // The fifth cell skipped: the sixth becomes frame 4 with its own colour.
  const auto five = decode_portrait(make_jpeg(768, 512, 256, 256, [](int i) { return i != 4; }));
  EXPECT_NEAR((*five)[4][0], 60 + (5 * 13) % 150, 4);
  EXPECT_FALSE(decode_portrait(make_jpeg(512, 256, 256, 256, [](int) { return false; })));
  EXPECT_FALSE(decode_portrait(make_jpeg(255, 300, 256, 256, all))) << "narrower than a cell";
}

TEST(ImageGrid, GreyPortraitsPassGreyClipsFail) {
  const auto grey_portrait = decode_portrait(make_jpeg(512, 256, 256, 256, all, true));
  ASSERT_TRUE(grey_portrait);
  EXPECT_EQ(grey_portrait->size(), 2u);
  const auto& f = grey_portrait->front();
  EXPECT_EQ(f[0], f[1]);
  EXPECT_EQ(f[1], f[2]);
  EXPECT_FALSE(decode_clip(make_jpeg(512, 288, 512, 288, all, true)));
}

TEST(ImageGrid, ClipGridHasAtMostEightColumns) {
  const auto frames = decode_clip(make_jpeg(4608, 288, 512, 288, all));
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->size(), 8u);
  EXPECT_EQ(frames->front().size(), 589824u);
  EXPECT_EQ(decode_clip(make_jpeg(1024, 576, 512, 288, [](int i) { return i != 1; }))->size(), 3u);
  EXPECT_FALSE(decode_clip(make_jpeg(511, 288, 512, 288, all)));
  EXPECT_FALSE(decode_clip(make_jpeg(512, 288, 512, 288, [](int) { return false; })));
}

// Sets the frame size a baseline JPEG's header claims.
Bytes with_size(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  return jpeg;
}

TEST(ImageGrid, HostileFilesGiveNothing) {
  const Bytes good = make_jpeg(512, 288, 512, 288, all);
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  Bytes corrupt = good;
  for (std::size_t i = good.size() / 3; i < good.size() - 2; i += 7) corrupt[i] ^= 0x5A;
  const Bytes cases[] = {
      {},
      {0xFF, 0xD8, 0xFF},
      Bytes(1000, 0x42),
      truncated,
      corrupt,
      with_size(good, 20000, 300),   // wider than 16,384
      with_size(good, 16384, 16384), // 256 Mpx
      with_size(good, 65535, 65535),
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(decode_portrait(bytes)) << bytes.size();
    EXPECT_FALSE(decode_clip(bytes)) << bytes.size();
  }
}

// A small file can declare a huge image; the declared size is refused before anything is
// decoded (these decoded to hundreds of megabytes and were then cut into frames).
TEST(ImageGrid, GridsLargerThanTheirUseAreRefusedBeforeDecoding) {
  EXPECT_EQ(decode_portrait(make_flat_jpeg(1024, 768, 1))->size(), 12u);
  EXPECT_EQ(decode_clip(make_flat_jpeg(1024, 576, 3))->size(), 4u);
  const Bytes huge_grey = make_flat_jpeg(16384, 8192, 1);
  const Bytes huge_colour = make_flat_jpeg(16384, 8192, 3);
  EXPECT_LT(huge_colour.size(), 2u << 20);
  EXPECT_FALSE(decode_portrait(huge_grey));
  EXPECT_FALSE(decode_portrait(huge_colour));
  EXPECT_FALSE(decode_portrait(make_flat_jpeg(3072, 3073, 1))) << "past the largest portraits texture";
  EXPECT_FALSE(decode_clip(huge_colour));
  EXPECT_FALSE(decode_clip(make_flat_jpeg(4096, 8193, 3))) << "past the clip limit";
}

// Every scan of a progressive file is a pass over the whole image, and a file may hold any
// number of them: 9 MB of short scans kept a portrait loader busy for minutes. Files with more
// scans than any encoder writes, valid or not, are refused before decoding.
TEST(ImageGrid, ScansAndFileSizeAreBoundedBeforeDecoding) {
  const struct {
    const char* name;
    std::uint8_t components;
    int bands;
    std::size_t repeats;
    bool accepted;
  } cases[] = {
      {"grey, DC and one AC scan", 1, 1, 0, true},
      {"colour, 3 x 5 scans", 3, 4, 0, true},
      {"grey, the most scans taken", 1, static_cast<int>(kMaxScans) - 1, 0, true},
      {"grey, 64 valid scans", 1, 63, 0, false},
      {"colour, 3 x 22 valid scans", 3, 21, 0, false},
      {"a scan sent 2,000 times", 1, 1, 2000, false},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = make_progressive_jpeg(1024, 576, c.components, c.bands, c.repeats);
    const std::size_t scans = c.components * (1u + static_cast<std::size_t>(c.bands)) + c.repeats;
    EXPECT_EQ(count_scans(jpeg), std::min(scans, kMaxScans + 1)) << c.name;
    EXPECT_EQ(decode_portrait(jpeg).has_value(), c.accepted) << c.name;
    if (c.components == 3) {
      EXPECT_EQ(decode_clip(jpeg).has_value(), c.accepted) << c.name;
    }
  }
  // What real encoders write: libjpeg's progressive script, baseline, and markers to skip.
  Bytes progressive;
  {
    const Bytes rgb(512 * 288 * 3, 90);
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(h, rgb.data(), 512, 512 * 3, 288, TJPF_RGB, &out, &size, TJSAMP_420, 90,
                          TJFLAG_PROGRESSIVE),
              0);
    progressive.assign(out, out + size);
    tjFree(out);
    tjDestroy(h);
  }
  EXPECT_EQ(count_scans(progressive), 10u);
  EXPECT_EQ(decode_clip(progressive)->size(), 1u);
  EXPECT_EQ(count_scans(make_jpeg(512, 256, 256, 256, all)), 1u);
  EXPECT_EQ(count_scans(make_flat_jpeg(1024, 768, 3)), 1u);
  EXPECT_FALSE(count_scans(Bytes{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x40, 1}))
      << "a segment past the end";
  EXPECT_FALSE(count_scans(Bytes{0x89, 'P', 'N', 'G'}));

  // A file longer than the largest grid needs is not decoded (bytes after the image's end are
  // otherwise ignored).
  Bytes padded = make_jpeg(512, 288, 512, 288, all);
  padded.resize(kMaxPortraitFileBytes + 1, 0);
  EXPECT_FALSE(decode_portrait(padded));
  EXPECT_TRUE(decode_clip(padded));
}

TEST(ClipTiming, TenFramesASecondHoldingTheLast) {
  EXPECT_FLOAT_EQ(clip_length(25), 2.5f);
  struct Case {
    float t;
    std::size_t frame;
  };
  for (const auto c : {Case{1.23f, 12}, {7.0f, 24}, {-1.0f, 0}, {0.31f, 3}, {0.35f, 3}, {0.0f, 0}})
    EXPECT_EQ(clip_frame_at(c.t, 25), c.frame) << c.t;
  EXPECT_EQ(clip_frame_at(5.0f, 0), 0u);
}

TEST(PortraitTiles, BottomRightTwoByTwoKeptForTheClip) {
  const auto tiles = portrait_free_tiles(3072);
  EXPECT_EQ(tiles.size(), 140u);
  for (const std::uint32_t reserved : {130u, 131u, 142u, 143u})
    EXPECT_EQ(std::count(tiles.begin(), tiles.end(), reserved), 0);
  EXPECT_EQ(tiles.front(), 0u);
  EXPECT_EQ(portrait_free_tiles(256).size(), 1u);
  EXPECT_EQ(portrait_free_tiles(512).size(), 0u);
  EXPECT_TRUE(portrait_free_tiles(0).empty());
}

}  // namespace
}  // namespace qv::art
