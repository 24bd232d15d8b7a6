// Silent briefing film clips: one clip at a time in a slot the application keeps, decoded on a
// loader thread from a JPEG grid of 512 x 288 frames, played at 10 frames a second without
// looping.
//
// The renderer keeps one clip frame in the corner of its portraits texture, so the slot hands a
// frame to the batch only when the frame changes: at most ten copies a second, not one per
// screen frame.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_game/campaign/image_grid.h"
#include "qv_gfx/ui/ui.h"

namespace qv::clip {

struct Loading {};
struct Failed {};
struct Loaded {
  std::vector<art::Frame> frames;  // at least one
};
using ClipState = std::variant<Loading, Failed, Loaded>;

// One request's answer, shared by the slot and that request's loader thread.
struct SharedClip {
  std::mutex lock;
  ClipState state = Loading{};
};

using Spawn = bool (*)(std::string name, std::shared_ptr<SharedClip> shared,
                       std::optional<std::filesystem::path> folder);

struct ClipSlot {
  std::int32_t state = -1;  // -1 empty, 0 requested, 1 a frame of it went to the batch
  std::size_t last_frame = 0;
  std::string name;
  std::shared_ptr<SharedClip> shared;
  // Where clips are looked up; empty for the usual search.
  std::optional<std::filesystem::path> folder;
  // Starts a loader; replaceable so a test can stand in for a system without threads.
  Spawn spawn = nullptr;
};

// Starts loading the clip unless the slot already holds it; a different clip is dropped.
void request_clip(std::string_view name, ClipSlot& slot);
// None while nothing or another clip is requested, or while loading; the length in seconds once
// loaded; 0 when it failed, so a caller timing a shot by it moves on at once.
std::optional<float> clip_ready(std::string_view name, ClipSlot& slot);
// Draws the frame for t seconds into the clip (holding the last one) and returns true; false,
// drawing nothing, unless this clip is loaded.
bool draw_clip(UiBatch& batch, std::string_view name, float t, float x, float y, float w, float h,
               const std::array<float, 4>& tint, ClipSlot& slot);
// Empties the slot.
void release_clip(ClipSlot& slot);

// assets/clips beside the executable or up to three folders above it, or under the working
// directory.
std::optional<std::filesystem::path> find_clips_dir();

// The loader thread's body: read <name>.jpg, decode, store the answer.
void clip_loader(const std::string& name, const std::shared_ptr<SharedClip>& shared,
                 const std::optional<std::filesystem::path>& folder);

}  // namespace qv::clip
