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
// Files are read whole and their coded data is decoded bit by bit, so their size is bounded by
// what the largest grid can need: two bytes a pixel, more than a painting saved at full
// quality takes (about one).
inline constexpr std::uint64_t kMaxPortraitFileBytes = 2 * kMaxPortraitPixels;
inline constexpr std::uint64_t kMaxClipFileBytes = 2 * kMaxClipPixels;

// The decoding work is bounded too. A progressive JPEG is built up in scans, each a pass over
// the coefficients of the whole image, and nothing in the format limits how many a file holds: a
// file of a few megabytes made of short scans, repeated or split ever finer, keeps a decoder busy
// for minutes. Encoders write at most a dozen (libjpeg's progressive script has ten for colour,
// six for grey; a baseline file has one, or one per component), so a file with more is refused
// after a look at its markers, before anything is decoded. Within that count a warning of the
// decoder (a scan out of progression order, data cut short) stops it at once: such a file is
// refused anyway.
inline constexpr std::size_t kMaxScans = 32;

// The number of scans (start-of-scan markers) in a JPEG, found by walking its segments and
// skipping each scan's coded data; counting stops just past kMaxScans. Nothing when the bytes
// do not start as a JPEG or a segment runs past the end.
std::optional<std::size_t> count_scans(std::span<const std::uint8_t> bytes);

// 256 x 256 frames of a portrait grid; 8-bit RGB or greyscale. Nothing when the file is not such
// a JPEG, is longer than kMaxPortraitFileBytes, is smaller than one cell, larger than
// kMaxPortraitPixels or kMaxImageSide, holds more than kMaxScans scans, or every cell is empty.
std::optional<std::vector<Frame>> decode_portrait(std::span<const std::uint8_t> bytes);
// 512 x 288 frames of a film clip, at most eight per row; 8-bit RGB only, at most kMaxClipPixels
// and kMaxClipFileBytes.
std::optional<std::vector<Frame>> decode_clip(std::span<const std::uint8_t> bytes);

// Film clips play at 10 frames a second and hold their last frame.
inline constexpr float kClipFps = 10.0f;
float clip_length(std::size_t frames);
std::size_t clip_frame_at(float t, std::size_t frames);

// Tiles of a portraits texture of this side that portraits may use: all but the bottom-right
// 2 x 2 kept for the film-clip frame once the side reaches 512.
std::vector<std::uint32_t> portrait_free_tiles(std::uint32_t side);

}  // namespace qv::art
