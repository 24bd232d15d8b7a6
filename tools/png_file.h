// Writing a rasterised picture to a PNG file, for the tools that draw the interface on the
// processor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "qv_gfx/ui/png.h"

namespace qv::tools {

// Writes width x height RGBA pixels to `path` and gives the file's size in bytes; on failure
// says why on stderr, prefixed with the tool's name, and gives nothing.
inline std::optional<std::size_t> write_png_file(const std::string& path,
                                                 std::span<const std::uint8_t> pixels,
                                                 std::uint32_t width, std::uint32_t height,
                                                 const char* tool) {
  const auto file = png::encode_png(pixels, width, height);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot open %s\n", tool, path.c_str());
    return std::nullopt;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return std::nullopt;
  }
  return file.size();
}

}  // namespace qv::tools
