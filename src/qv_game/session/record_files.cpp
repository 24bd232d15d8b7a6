// The save slots and the replay list on disk: atomic writes, bounded reads, replay rotation.
#include <fmt/format.h>

#include <cstring>
#include <system_error>

#include "qv_game/session/record.h"
#include "qv_base/safe_file.h"
#include "qv_base/set_aside.h"

namespace qv::record {
namespace {

std::filesystem::path file_path(std::string_view name, const std::filesystem::path& root) {
  const char* dir = name.starts_with("replay") ? "replays" : "saves";
  return root / dir / fmt::format("{}.qvr", name);
}

// A whole file's reading decoded, and how the reading went.
Loaded loaded_from(const files::ReadResult& read) {
  Loaded loaded;
  if (read) loaded.record = decode(read.bytes);
  loaded.reading = files::reading_of(read, read && !loaded.record ? kDamaged : "", false);
  return loaded;
}

Loaded load_path(const std::filesystem::path& path) {
  return loaded_from(files::read_regular(path, kMaxFileBytes));
}

}  // namespace

files::WriteResult write_file(std::string_view name, std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& root) {
  const std::filesystem::path path = file_path(name, root);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // A folder, FIFO or device in a slot's place is not ours to replace.
  files::WriteResult written = files::write_output(path, bytes);
  // A folder that could not be made is the reason the player needs, not the missing file.
  if (!written && ec) written.system_error = ec.value();
  return written;
}

std::filesystem::path save_path(std::size_t slot, const std::filesystem::path& root) {
  return file_path(fmt::format("save{}", slot), root);
}

std::filesystem::path replay_path(std::size_t n, const std::filesystem::path& root) {
  return file_path(fmt::format("replay{}", n), root);
}

SavedToSlot store_save(const GameRecord& record, std::size_t slot,
                       const std::filesystem::path& root) {
  if (slot >= kSaveSlots) return {{fmt::format("there is no save slot {}", slot + 1)}, {}};
  const std::filesystem::path path = save_path(slot, root);
  const std::vector<std::uint8_t> bytes = encode(record);
  // Read whole, not by its head as the lists read it: a save damaged past its header must not be
  // taken for one that loads and written over.
  const files::ReadResult read = files::read_regular(path, kMaxFileBytes);
  const files::Reading there = loaded_from(read).reading;
  // What is no file at all write_file refuses, as a command line's output does.
  if (there.clean() || read.fault == files::ReadFault::not_regular) {
    return {write_file(fmt::format("save{}", slot), bytes, root), {}};
  }
  const std::string_view text{reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  files::Replaced written = files::write_keeping_aside(path, text, there);
  return {std::move(written.written), std::move(written.kept)};
}

std::optional<GameRecord> load_save(std::size_t slot, const std::filesystem::path& root) {
  return read_save(slot, root).record;
}

Loaded read_save(std::size_t slot, const std::filesystem::path& root) {
  if (slot >= kSaveSlots) return {};
  return load_path(save_path(slot, root));
}

files::WriteResult store_replay(const GameRecord& record, const std::filesystem::path& root) {
  const std::filesystem::path newest = replay_path(0, root);
  std::error_code ec;
  std::filesystem::create_directories(newest.parent_path(), ec);
  const std::error_code made = ec;
  // The new replay is written and synced first; only then do the old ones move up, so a full
  // disk costs the new replay and nothing else. Moving is renaming: it needs no space, and the
  // files keep their bytes whatever build wrote them.
  files::StagedFile staged(newest, encode(record));
  if (!staged.error().empty()) {
    files::WriteResult failed = staged.result();
    // A folder that could not be made is the reason the player needs, not the missing file.
    if (made) failed.system_error = made.value();
    return failed;
  }
  // Only the replays below the first free slot move, each into the slot just freed above it, so
  // no move lands on a stored replay; with every slot taken the oldest gives way. A move that
  // fails stops there and leaves the new replay out: every replay is still on disk, and a later
  // try, finding the gap the moves so far left, moves only those below it.
  std::size_t gap = 0;
  while (gap + 1 < kReplays &&
         std::filesystem::symlink_status(replay_path(gap, root), ec).type() !=
             std::filesystem::file_type::not_found) {
    ++gap;
  }
  for (std::size_t k = gap; k-- > 0;) {
    const std::filesystem::path from = replay_path(k, root), to = replay_path(k + 1, root);
    if (const int err = files::rename_file(from, to, k + 1 == kReplays - 1)) {
      return {fmt::format("{} could not be moved to {} ({})", from.filename().string(),
                          to.filename().string(), std::strerror(err))};
    }
  }
  return staged.commit();
}

std::optional<GameRecord> load_replay(std::size_t n, const std::filesystem::path& root) {
  return read_replay(n, root).record;
}

Loaded read_replay(std::size_t n, const std::filesystem::path& root) {
  if (n >= kReplays) return {};
  return load_path(replay_path(n, root));
}

Listing list_file(const std::filesystem::path& path) {
  // The header of any record the game writes fits in this; a longer one is read again whole.
  constexpr std::size_t kUsualHeadBytes = 4096;
  files::ReadResult head = files::read_head(path, kMaxFileBytes, kUsualHeadBytes);
  std::optional<std::string> label;
  if (head) label = list_label(head.bytes, head.file_size);
  if (head && !label && head.file_size > head.bytes.size()) {
    head = files::read_head(path, kMaxFileBytes, kMaxHeaderBytes);
    if (head) label = list_label(head.bytes, head.file_size);
  }
  return {label, files::reading_of(head, head && !label ? kDamaged : "", false),
          head.fault == files::ReadFault::not_regular};
}

Listing list_save(std::size_t slot, const std::filesystem::path& root) {
  const std::filesystem::path path = save_path(slot, root);
  Listing listing = list_file(path);
  if (listing.label || !listing.reading.clean()) return listing;
  // Nothing at the slot's name: a save of this run may have moved its file aside and been able
  // to put neither the new file nor the old one in its place. What was moved is on the run's
  // record; the kept name is looked at as the slot is, in case the player moved the file since.
  for (const files::SetAside& e : files::set_aside_in(path.parent_path())) {
    if (e.kept.empty() || e.file.filename() != path.filename()) continue;
    std::error_code ec;
    const std::filesystem::file_type there = std::filesystem::symlink_status(e.kept, ec).type();
    if (!ec && there != std::filesystem::file_type::not_found) listing.kept = e.kept;
  }
  return listing;
}

std::string kept_text(const Listing& listing) {
  if (listing.kept.empty()) return {};
  return fmt::format("The file it held is kept as {}", listing.kept.filename().string());
}

std::string listing_text(const Listing& listing) {
  if (listing.label) return *listing.label;
  switch (listing.reading.kind) {
    case files::ReadingKind::clean:
      return listing.kept.empty() ? std::string("Empty") : "Empty. " + kept_text(listing);
    case files::ReadingKind::failed: return fmt::format("Cannot be read ({})", listing.reading.problem);
    case files::ReadingKind::damaged:
    case files::ReadingKind::unusable: break;
  }
  return "Damaged";
}

}  // namespace qv::record
