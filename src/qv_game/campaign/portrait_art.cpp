// The painted portrait cache: loader threads, tiles, eviction and frame choice.
#include "qv_game/campaign/portrait_art.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "qv_game/audio/assets.h"
#include "qv_game/campaign/speaker.h"
#include "qv_base/safe_file.h"

namespace qv::portrait_art {

namespace {

struct ArtList {
  std::string_view faction;
  std::vector<std::string_view> male, female;
};

// Brood and lattice give the same list for both flags, so the flag changes nothing for them.
const std::array<ArtList, 7>& art_lists() {
  static const std::array<ArtList, 7> lists{{
      {"compact", {"compact_m1", "compact_m2"}, {"compact_f1", "compact_f2"}},
      {"syndicate", {"syndicate_m1", "syndicate_m2"}, {"syndicate_f1", "syndicate_f2"}},
      {"directorate", {"directorate_m1", "directorate_m2"}, {"directorate_f1", "directorate_f2"}},
      {"kesh", {"kesh_m1", "kesh_m2"}, {"kesh_f1", "kesh_f2"}},
      {"synod", {"synod_m1", "synod_m2"}, {"synod_f1", "synod_f2"}},
      {"brood", {"brood_1", "brood_2", "brood_3"}, {"brood_1", "brood_2", "brood_3"}},
      {"lattice", {"lattice_1", "lattice_2"}, {"lattice_1", "lattice_2"}},
  }};
  return lists;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kCharacterArt{{
    {"Admiral Okonkwo", "okonkwo"}, {"Foreman Vasquez", "vasquez"}, {"Corwin Dray", "dray"},
    {"Captain Vance", "vance"}, {"Pip Vance", "pip"}, {"Professor Kade", "kade"},
    {"Director Halvorsen", "halvorsen"}, {"The Cantor", "cantor"}, {"The Lattice", "lattice"},
    {"Hierophant Aurel", "aurel"}, {"Iris Quell", "iris"}, {"Orrin Needle", "orrin"},
    {"Sefa Quietwater", "sefa"}, {"Elder Tamsin", "tamsin"},
}};

// The thread owns its copies of the key and folder, and its share of the results keeps them alive
// even if the cache goes first. False means the system refused the thread, and no result will ever
// arrive.
bool spawn_detached(std::string key, std::shared_ptr<SharedResults> shared,
                    std::optional<std::filesystem::path> folder) {
  try {
    std::thread([key = std::move(key), shared = std::move(shared), folder = std::move(folder)] {
      portrait_loader(key, shared, folder);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> art_key_for_faction(std::string_view faction, bool female, float fraction) {
  for (const auto& l : art_lists()) {
    if (l.faction != faction) continue;
    const auto& list = female ? l.female : l.male;
    // The cap keeps the index inside the list: with three keys, 0.999 gives 2.997, so index 2. NaN
    // is caught first because clamp would let it through to the integer cast.
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 0.999f);
    return std::string(list[static_cast<std::size_t>(f * static_cast<float>(list.size()))]);
  }
  return std::nullopt;
}

std::optional<std::string> art_key_for_character(std::string_view name) {
  for (const auto& [n, key] : kCharacterArt)
    if (n == name) return std::string(key);
  return std::nullopt;
}

std::optional<std::string> art_key_for_seed(std::string_view faction, std::uint32_t seed) {
  return art_key_for_faction(faction, portrait::seeded(seed, 2) < 0.5f, portrait::seeded(seed, 41));
}

// Unsigned arithmetic wraps by design, and the cast gives the same hash whether char is signed or
// not. "a" gives 7 * 31 + 97 = 314.
std::uint32_t key_hash(std::string_view key) {
  std::uint32_t h = 7;
  for (const char ch : key) h = h * 31u + static_cast<std::uint8_t>(ch);
  return h;
}

// Depends only on its arguments, so equal inputs pick equal frames. A blink wins over speech, and
// speech over idle looks. Frame 0 is the resting one, 1 to 8 are letters A to H, 9 and 10 the
// blink, 11 to 14 the looks; a grid with fewer than 16 frames stays on 0.
std::size_t choose_frame(std::string_view key, std::size_t frames, float t, float speaking,
                         std::int32_t mouth) {
  if (frames < 16) return 0;
  const std::uint32_t h = key_hash(key);
  // Blinks come every 3.2 to 5.84 seconds by key, and the offset below keeps portraits from
  // blinking together.
  const float period = 3.2f + 0.12f * static_cast<float>(h % 23u);
  float p = std::fmod(t + 0.37f * static_cast<float>(h % 97u), period);
  // fmod keeps the sign of a negative time, which would otherwise pass as a blink.
  if (p < 0.0f) p += period;
  if (p < 0.05f) return 9;
  if (p < 0.10f) return 10;
  if (p < 0.15f) return 9;
  if (speaking > 0.5f) {
    std::int32_t letter = mouth;
    // No mouth letter is set, so the mouth runs through a fixed cycle at nine letters a second.
    // Its X lies outside A to H and gives the resting frame.
    if (letter < 0) {
      static constexpr std::string_view kCycle = "BCDCBAECBX";
      const float f = std::floor(9.0f * t);
      const auto i = f < 0.0f ? 0u : static_cast<std::uint64_t>(f) % 10u;
      letter = kCycle[i];
    }
    return letter >= 'A' && letter <= 'H' ? static_cast<std::size_t>(letter - 'A' + 1) : 0;
  }
  // Idle time is cut into windows of 9 seconds, each with at most one look. It starts 2 to 5.99
  // seconds in and lasts 1.1, so it ends before the window does.
  const std::uint32_t k = t < 0.0f ? 0u : static_cast<std::uint32_t>(t / 9.0f);
  const float local = t - 9.0f * static_cast<float>(k);
  const std::uint32_t r = ((h ^ (k * 0x9e3779b1u)) * 1664525u + 1013904223u) >> 8;
  const float start = static_cast<float>(r % 400u) / 100.0f + 2.0f;
  if (local > start && local < start + 1.1f) {
    static constexpr std::array<std::size_t, 7> kLooks{11, 11, 12, 12, 13, 14, 0};
    return kLooks[r % 7u];
  }
  return 0;
}

// Call before a frame's draws: portraits used from this count on are protected from eviction until
// the next call.
void bump_frame(PortraitArtCache& c) {
  ++c.use_counter;
  c.frame_start = c.use_counter;
}

void set_mouth(std::int32_t shape, PortraitArtCache& c) { c.mouth = shape; }

// Pushes one result whatever happens: a missing folder, unreadable file or refused image leaves
// the frames empty, which take_results turns into Failed. Reading and decoding happen outside the
// lock, so the drawing thread never waits for them.
void portrait_loader(const std::string& key, const std::shared_ptr<SharedResults>& shared,
                     const std::optional<std::filesystem::path>& folder) {
  ArtLoadResult result{key, std::nullopt};
  const auto dir = folder ? folder : audio::find_asset_folder("portraits");
  if (dir) {
    const auto read = files::read_regular(*dir / (key + ".jpg"), art::kMaxPortraitFileBytes);
    if (read) result.frames = art::decode_portrait(read.bytes);
  }
  const std::lock_guard lock(shared->lock);
  shared->results.push_back(std::move(result));
}

namespace {

// A new texture size renumbers the tiles, so loaded portraits are dropped and load again when next
// drawn. Pending and failed entries hold no tiles and stay.
void rebuild_tiles(PortraitArtCache& c, std::uint32_t side, std::uint32_t tiles) {
  c.known_tiles = tiles;
  auto free = art::portrait_free_tiles(side);
  c.usable_tiles = free.size();
  std::reverse(free.begin(), free.end());  // taken from the end: ascending, 0 first
  c.free_tiles = std::move(free);
  std::erase_if(c.entries, [](const auto& e) { return std::holds_alternative<Loaded>(e.second); });
}

// Frees the tiles of the least recently used portrait not drawn this frame; false when none.
bool evict_one(PortraitArtCache& c) {
  auto victim = c.entries.end();
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    const auto* l = std::get_if<Loaded>(&it->second);
    if (!l || l->last_used >= c.frame_start) continue;
    if (victim == c.entries.end() || l->last_used < std::get<Loaded>(victim->second).last_used)
      victim = it;
  }
  if (victim == c.entries.end()) return false;
  const auto& tiles = std::get<Loaded>(victim->second).tiles;
  // The tiles are copied back before the erase, which destroys the list they are read from.
  c.free_tiles.insert(c.free_tiles.end(), tiles.begin(), tiles.end());
  c.entries.erase(victim);
  return true;
}

// Moves finished loads into the texture. The results are swapped out under the lock and handled
// after it, so loaders can go on delivering meanwhile.
void take_results(PortraitArtCache& c, UiBatch& batch) {
  std::vector<ArtLoadResult> arrived;
  {
    const std::lock_guard lock(c.shared->lock);
    arrived.swap(c.shared->results);
  }
  for (auto& r : arrived) {
    if (!r.frames || r.frames->empty()) {
      c.entries.insert_or_assign(r.key, Failed{});
      continue;
    }
    const std::size_t k = r.frames->size();
    if (k > c.usable_tiles) {
      // No amount of eviction makes room: reloading it on every draw would never end.
      c.entries.insert_or_assign(r.key, Failed{});
      continue;
    }
    while (c.free_tiles.size() < k && evict_one(c)) {
    }
    if (c.free_tiles.size() < k) {
      // The remaining tiles belong to portraits used this frame. Forgetting the key, rather than
      // marking it failed, lets a later draw request it again.
      c.entries.erase(r.key);
      continue;
    }
    Loaded entry;
    // This is never below frame_start, so the next arrival in this loop cannot evict the portrait
    // just placed.
    entry.last_used = c.use_counter;
    for (auto& frame : *r.frames) {
      const std::uint32_t tile = c.free_tiles.back();
      c.free_tiles.pop_back();
      ui::queue_portrait_tile(batch, tile, std::move(frame));
      entry.tiles.push_back(tile);
    }
    c.entries.insert_or_assign(r.key, std::move(entry));
  }
}

}  // namespace

// The order matters: tiles are set up before results are placed, and results before the lookup, so
// art that has just arrived is drawn in this same call.
bool draw_art_portrait(UiBatch& batch, std::string_view key, float x, float y, float size, float t,
                       float speaking, std::array<float, 4> tint, PortraitArtCache& c) {
  const std::uint32_t side = batch.portrait_side;
  const std::uint32_t n = side / art::kPortraitCell;
  const std::uint32_t tiles = n * n;
  if (tiles == 0) return false;
  // Also runs on the first drawable call, as known_tiles starts at 0. Without it usable_tiles
  // would be 0 and every arrival would be marked failed.
  if (tiles != c.known_tiles) rebuild_tiles(c, side, tiles);
  take_results(c, batch);
  ++c.use_counter;

  const auto it = c.entries.find(key);
  if (it == c.entries.end()) {
    // Entered before the loader starts, so later draws find it and do not start a second one. A
    // refused thread makes it Failed, which is not retried.
    c.entries.emplace(std::string(key), Pending{});
    const auto spawn = c.spawn ? c.spawn : spawn_detached;
    if (!spawn(std::string(key), c.shared, c.folder)) c.entries.insert_or_assign(std::string(key), Failed{});
    return false;
  }
  auto* e = std::get_if<Loaded>(&it->second);
  if (!e) return false;
  e->last_used = c.use_counter;

  const std::size_t count = e->tiles.size();
  const std::size_t wanted = choose_frame(key, count, t, speaking, c.mouth);
  if (wanted != e->current) {
    e->previous = e->current;
    e->current = wanted;
    e->changed_at = t;
  }
  // A change of frame fades over 0.06 seconds: 0.03 after it, the new frame is at half opacity
  // over the previous one, which is drawn at full tint beneath.
  const float fade = std::clamp((t - e->changed_at) / 0.06f, 0.0f, 1.0f);
  const float zoom = 0.95f + 0.012f * std::sin(1.15f * t);
  const float pan_x = 0.005f * std::sin(0.5f * t), pan_y = 0.005f * std::cos(1.15f * t);
  if (fade < 1.0f)
    ui::draw_portrait_tile(batch, x, y, size, size, e->tiles[std::min(e->previous, count - 1)],
                           zoom, pan_x, pan_y, tint);
  auto top = tint;
  top[3] *= std::max(fade, 0.0001f);
  ui::draw_portrait_tile(batch, x, y, size, size, e->tiles[std::min(e->current, count - 1)], zoom,
                         pan_x, pan_y, top);
  return true;
}

}  // namespace qv::portrait_art
