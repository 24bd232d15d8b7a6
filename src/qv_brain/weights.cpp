// Reading and replacing brain.bin, and the built-in default brain.
#include "qv_brain/weights.h"

#include "qv_brain/builtin_brain.h"
#include "qv_base/safe_file.h"

namespace qv::neural {

StoredBrain read_brain_file(const std::filesystem::path& path) {
  // An image has one size; a larger file is no image, and is noticed without reading it all.
  const files::ReadResult r = files::read_regular(path, kBrainImageBytes);
  StoredBrain out;
  out.present_but_unreadable = r.present_but_unreadable();
  if (r) out.brain = Brain::from_bytes(r.bytes);
  return out;
}

std::optional<Brain> load_brain_file(const std::filesystem::path& path) {
  return read_brain_file(path).brain;
}

files::WriteResult save_brain(const Brain& brain, const std::filesystem::path& path) {
  return files::write_atomic(path, brain.to_bytes());
}

const std::vector<std::uint8_t>& builtin_image() {
  static const std::vector<std::uint8_t> image(builtin_brain_bytes().begin(),
                                               builtin_brain_bytes().end());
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
