// Painted portraits and film clips arrive as JPEG grids of equal cells; this cuts them into
// RGBA frames, skipping the empty (black) cells. Every size is checked before anything is
// allocated, so a hostile header cannot ask for gigabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::art {

using Frame = std::vector<std::uint8_t>;  // RGBA8, rows from the top

inline constexpr std::uint32_t kMaxImageSide = 16384;

inline constexpr std::uint32_t kPortraitCell = 256;
inline constexpr std::uint32_t kClipWidth = 512;
inline constexpr std::uint32_t kClipHeight = 288;
inline constexpr std::uint32_t kClipColumns = 8;

// The declared size is checked against these before anything is decoded: a small file can
// declare a huge image, and each portrait decodes on a thread of its own. A portrait grid never
// needs more pixels than the largest portraits texture holds (3072 x 3072, 144 cells); a clip
// grid of 32 Mpx holds about 22 seconds of film at eight frames a row.
inline constexpr std::uint64_t kMaxPortraitPixels = 3072ull * 3072;
inline constexpr std::uint64_t kMaxClipPixels = 32ull << 20;

// 256 x 256 frames of a portrait grid; 8-bit RGB or greyscale. Nothing when the file is not such
// a JPEG, is smaller than one cell, larger than kMaxPortraitPixels or kMaxImageSide, or every
// cell is empty.
std::optional<std::vector<Frame>> decode_portrait(std::span<const std::uint8_t> bytes);
// 512 x 288 frames of a film clip, at most eight per row; 8-bit RGB only, at most kMaxClipPixels.
std::optional<std::vector<Frame>> decode_clip(std::span<const std::uint8_t> bytes);

// Film clips play at 10 frames a second and hold their last frame.
inline constexpr float kClipFps = 10.0f;
float clip_length(std::size_t frames);
std::size_t clip_frame_at(float t, std::size_t frames);

// Tiles of a portraits texture of this side that portraits may use: all but the bottom-right
// 2 x 2 kept for the film-clip frame once the side reaches 512.
std::vector<std::uint32_t> portrait_free_tiles(std::uint32_t side);

}  // namespace qv::art
