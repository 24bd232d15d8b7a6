// PNG encoder for screenshots and interface captures: 8-bit RGBA, no filtering, stored deflate.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::png {

// The complete PNG file of a width x height image. `pixels` holds the rows from the top, each
// pixel R, G, B, A, copied unchanged; it should be exactly width x height x 4 bytes (missing bytes
// are written as 0, extra bytes are ignored). An image with no rows or columns still gives a
// well-formed file (empty image data).
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height);

// Appends one chunk: data length, the 4-character type, the data, the CRC-32 of type and data.
void write_png_chunk(std::vector<std::uint8_t>& out, std::string_view type,
                     std::span<const std::uint8_t> data);

// The checksums of the file format, exposed for tests and for anyone verifying a file.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

}  // namespace qv::png
