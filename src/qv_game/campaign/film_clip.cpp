// The film-clip slot, its loader threads and playback.
#include "qv_game/campaign/film_clip.h"

#include <system_error>
#include <thread>

#include "qv_game/audio/assets.h"
#include "qv_base/safe_file.h"

namespace qv::clip {

namespace {

// The thread owns its name, folder and a share of the SharedClip, so it may outlive both the
// caller and the slot. A refused thread comes back as false instead of an exception.
bool spawn_detached(std::string name, std::shared_ptr<SharedClip> shared,
                    std::optional<std::filesystem::path> folder) {
  try {
    std::thread([name = std::move(name), shared = std::move(shared), folder = std::move(folder)] {
      clip_loader(name, shared, folder);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

// A failed clip still counts as held: asking for the same name again does not retry until
// release_clip sets the state to -1.
void request_clip(std::string_view name, ClipSlot& slot) {
  if (slot.state >= 0 && slot.name == name) return;
  auto shared = std::make_shared<SharedClip>();
  const Spawn spawn = slot.spawn ? slot.spawn : spawn_detached;
  // A system that will not give us a thread costs the clip, not the game.
  if (!spawn(std::string(name), shared, slot.folder)) shared->state = Failed{};
  // Each request gets its own SharedClip, so a loader still busy with the previous clip stores its
  // answer where this slot no longer looks.
  slot.shared = std::move(shared);
  slot.name = std::string(name);
  slot.state = 0;
  slot.last_frame = 0;
}

std::optional<float> clip_ready(std::string_view name, ClipSlot& slot) {
  if (slot.state < 0 || slot.name != name || !slot.shared) return std::nullopt;
  const std::lock_guard lock(slot.shared->lock);
  if (const auto* loaded = std::get_if<Loaded>(&slot.shared->state))
    return art::clip_length(loaded->frames.size());
  if (std::holds_alternative<Failed>(slot.shared->state)) return 0.0f;
  return std::nullopt;
}

bool draw_clip(UiBatch& batch, std::string_view name, float t, float x, float y, float w, float h,
               const std::array<float, 4>& tint, ClipSlot& slot) {
  if (slot.state < 0 || slot.name != name || !slot.shared) return false;
  {
    const std::lock_guard lock(slot.shared->lock);
    const auto* loaded = std::get_if<Loaded>(&slot.shared->state);
    if (!loaded || loaded->frames.empty()) return false;
    const std::size_t frame = art::clip_frame_at(t, loaded->frames.size());
    // The state test matters for a new clip: last_frame starts at 0, so frame 0 would otherwise
    // compare as already handed over and never reach the batch.
    if (slot.state != 1 || frame != slot.last_frame) {
      ui::set_clip_frame(batch, loaded->frames[frame]);
      slot.state = 1;
      slot.last_frame = frame;
    }
  }
  ui::draw_clip_frame(batch, x, y, w, h, tint);
  return true;
}

// Does not wait for a running loader, which keeps its SharedClip alive until it has stored its
// answer.
void release_clip(ClipSlot& slot) {
  slot.shared.reset();
  slot.state = -1;
}

std::optional<std::filesystem::path> find_clips_dir() {
  return audio::find_asset_folder("clips");
}

void clip_loader(const std::string& name, const std::shared_ptr<SharedClip>& shared,
                 const std::optional<std::filesystem::path>& folder) {
  // Starting from Failed makes a missing folder, an unreadable file and a failed decode all end
  // the wait.
  ClipState outcome = Failed{};
  const auto dir = folder ? folder : find_clips_dir();
  if (dir) {
    const auto read = files::read_regular(*dir / (name + ".jpg"), art::kMaxClipFileBytes);
    if (read) {
      if (auto frames = art::decode_clip(read.bytes)) outcome = Loaded{std::move(*frames)};
    }
  }
  // Locked only for the store, so reading and decoding never hold up a drawing thread.
  const std::lock_guard lock(shared->lock);
  shared->state = std::move(outcome);
}

}  // namespace qv::clip
