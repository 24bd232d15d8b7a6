// Reading and replacing brain.bin, and the built-in default brain.
#include "qv_brain/weights.h"

#include <fstream>
#include <system_error>

namespace qv::neural {

std::optional<Brain> load_brain_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than an image can hold, so an over-long file is noticed without reading (or
  // allocating for) the rest of it.
  std::vector<std::uint8_t> bytes(kBrainImageBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return Brain::from_bytes(bytes);
}

bool save_brain(const Brain& brain, const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const std::vector<std::uint8_t> image = brain.to_bytes();
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) return false;  // brain.bin is untouched; the partial .tmp is harmless
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Stand-in for the trained weights that ship with the game: a seed-1 brain carrying the counters
// of the trained image (968 games, 5784 updates). Its policy's value row is zero like that of
// every image the game writes. Built once, on first use.
const std::vector<std::uint8_t>& builtin_image() {
  static const std::vector<std::uint8_t> image = [] {
    Brain b = Brain::create(1);
    b.games = 968;
    b.updates = 5784;
    return b.to_bytes();
  }();
  return image;
}

Brain default_brain() {
  if (auto b = Brain::from_bytes(builtin_image())) return std::move(*b);
  return Brain::create(1);
}

std::uint32_t trained_games(const std::filesystem::path& path) {
  if (const auto b = load_brain_file(path)) return b->games;
  return default_brain().games;
}

}  // namespace qv::neural
