// The save slots and the replay list on disk: atomic writes, bounded reads, replay rotation.
#include <fmt/format.h>

#include <fstream>
#include <system_error>

#include "qv_game/session/record.h"

namespace qv::record {
namespace {

std::filesystem::path file_path(std::string_view name, const std::filesystem::path& root) {
  const char* dir = name.starts_with("replay") ? "replays" : "saves";
  return root / dir / fmt::format("{}.qvr", name);
}

// The whole file, or none when it is missing, not a regular file, too large or unreadable.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank under us is damaged; one that grew is read up to its old size, and the
  // decoder ignores what would have followed anyway.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

std::optional<GameRecord> load(std::string_view name, const std::filesystem::path& root) {
  const auto bytes = read_bytes(file_path(name, root));
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

}  // namespace

bool write_file(std::string_view name, std::span<const std::uint8_t> bytes,
                const std::filesystem::path& root) {
  const std::filesystem::path path = file_path(name, root);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);  // a failure shows at the write
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;  // the target is untouched; the partial .tmp may stay
  }
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

bool store_save(const GameRecord& record, std::size_t slot, const std::filesystem::path& root) {
  if (slot >= kSaveSlots) return false;
  return write_file(fmt::format("save{}", slot), encode(record), root);
}

std::optional<GameRecord> load_save(std::size_t slot, const std::filesystem::path& root) {
  if (slot >= kSaveSlots) return std::nullopt;
  return load(fmt::format("save{}", slot), root);
}

bool store_replay(const GameRecord& record, const std::filesystem::path& root) {
  const auto bytes = encode(record);
  // Oldest first, so each move lands on a file that has already moved on. The bytes are copied
  // unchanged, not decoded: a replay of an older build still moves along intact.
  for (std::size_t k = kReplays - 1; k-- > 0;) {
    const auto old = read_bytes(file_path(fmt::format("replay{}", k), root));
    if (old) write_file(fmt::format("replay{}", k + 1), *old, root);
  }
  return write_file("replay0", bytes, root);
}

std::optional<GameRecord> load_replay(std::size_t n, const std::filesystem::path& root) {
  if (n >= kReplays) return std::nullopt;
  return load(fmt::format("replay{}", n), root);
}

}  // namespace qv::record
