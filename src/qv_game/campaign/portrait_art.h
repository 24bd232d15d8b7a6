// Painted portraits: art keys, background loading, the tile cache in the renderer's portraits
// texture, and the frame shown at each moment (mouth shapes while speaking, blinks, idle looks)
// with a short cross-fade and a slow drift. Main thread only, apart from the loader threads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_game/campaign/image_grid.h"
#include "qv_gfx/ui/ui.h"

namespace qv::portrait_art {

std::optional<std::string> art_key_for_faction(std::string_view faction, bool female, float fraction);
std::optional<std::string> art_key_for_character(std::string_view name);
// The painted art for a generated speaker, with the identity's own female flag.
std::optional<std::string> art_key_for_seed(std::string_view faction, std::uint32_t seed);

// The key's hash that sets its blink rhythm and idle looks.
std::uint32_t key_hash(std::string_view key);
// The wanted frame of a portrait with `frames` frames at time t; `mouth` is the mouth slot.
std::size_t choose_frame(std::string_view key, std::size_t frames, float t, float speaking,
                         std::int32_t mouth);

struct Pending {};
struct Failed {};
struct Loaded {
  std::vector<std::uint32_t> tiles;  // one per frame, in frame order
  std::uint64_t last_used = 0;
  std::size_t current = 0, previous = 0;
  float changed_at = 0.0f;
};
using ArtEntry = std::variant<Pending, Failed, Loaded>;

struct ArtLoadResult {
  std::string key;
  std::optional<std::vector<art::Frame>> frames;
};

struct SharedResults {
  std::mutex lock;
  std::vector<ArtLoadResult> results;
};

struct PortraitArtCache {
  std::uint64_t use_counter = 1;
  std::uint64_t frame_start = 1;
  std::uint32_t known_tiles = 0;
  std::vector<std::uint32_t> free_tiles;  // a stack: the next tile is the last one
  std::size_t usable_tiles = 0;           // all tiles but the clip's
  std::map<std::string, ArtEntry, std::less<>> entries;
  std::shared_ptr<SharedResults> shared = std::make_shared<SharedResults>();
  std::int32_t mouth = -1;  // character code of the current mouth letter, -1 when silent
  // Where the images are looked up; empty for the usual search.
  std::optional<std::filesystem::path> folder;
  // Starts a loader; replaceable so a test can simulate a system that refuses new threads.
  bool (*spawn)(std::string key, std::shared_ptr<SharedResults> shared,
                std::optional<std::filesystem::path> folder) = nullptr;
};

// The application keeps one cache for the whole run (the renderer's texture holds its tiles) and
// hands it to everything that draws a painted portrait.
void bump_frame(PortraitArtCache& c);
void set_mouth(std::int32_t shape, PortraitArtCache& c);

// Draws the painted portrait and returns true, or draws nothing and returns false while the art
// is not drawable (no texture yet, still loading, failed, or requested by this very call).
bool draw_art_portrait(UiBatch& batch, std::string_view key, float x, float y, float size, float t,
                       float speaking, std::array<float, 4> tint, PortraitArtCache& c);

// The loader thread's body: read, decode, hand the answer over.
void portrait_loader(const std::string& key, const std::shared_ptr<SharedResults>& shared,
                     const std::optional<std::filesystem::path>& folder);

}  // namespace qv::portrait_art
