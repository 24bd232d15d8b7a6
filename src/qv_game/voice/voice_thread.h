// The "voice-engine" thread: answers speech requests from the voice cache, or loads the speech
// model on the first miss and synthesises, post-processes and caches the line.
//
// It owns the model, the lexicons, the vocabulary, the voice styles and the cache folder; its
// only links to the game are the two channels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "qv_game/voice/channel.h"
#include "qv_game/voice/phonemes.h"
#include "qv_game/voice/voice_engine.h"

namespace qv::voice_engine {

// A voice's style table: 510 rows of 256 values, one row per token count.
inline constexpr std::size_t kStyleRows = 510;
inline constexpr std::size_t kStyleWidth = 256;
inline constexpr std::size_t kVoiceRecordBytes = 16 + kStyleRows * kStyleWidth * 4;
// A real voice set holds a few dozen voices; a bigger file is not a voice file.
inline constexpr std::uint64_t kMaxVoicesFileBytes = 256u << 20;
// The speech model is a few hundred megabytes; it is read whole before the runtime parses it.
inline constexpr std::uint64_t kMaxModelFileBytes = 1ull << 30;
// Cached lines are seconds long; anything far larger is not ours.
inline constexpr std::uint64_t kMaxCacheFileBytes = 64u << 20;

using StyleTable = std::vector<float>;  // kStyleRows x kStyleWidth, row by row
using StyleMap = std::unordered_map<std::string, StyleTable, TextHash, std::equal_to<>>;

// voices.bin: "QVVO", a u32 count and that many records of a 16-byte NUL-padded name and a style
// table. Errors: "voices.bin: bad header", "voices.bin: short".
Loaded<StyleMap> parse_voices(std::span<const std::uint8_t> bytes);

// "voice_cache" beside the assets folder.
std::filesystem::path cache_folder(const std::filesystem::path& assets_dir);

// A request key names a file in the cache, so only [A-Za-z0-9_]+ is accepted.
bool is_valid_key(std::string_view key);

// The speech runtime to load. QV_ORT, when set and valid UTF-8 (even empty), names the user's
// own library, which is loaded as it is. Otherwise it is libonnxruntime.so.1 beside the
// executable, the copy the game ships, which must still have the digest it was pinned with.
struct RuntimeLibrary {
  std::filesystem::path path;
  std::string_view sha256;  // the pinned SHA-256 of the shipped copy; empty for QV_ORT's
};
RuntimeLibrary runtime_library();

// The SHA-256 the shipped runtime library is pinned with in scripts/pinned_files.
std::string_view pinned_runtime_sha256();

// The body of the voice thread; returns when every sender of `requests` is gone.
void thread_main(std::filesystem::path assets_dir, Receiver<VoiceRequest> requests,
                 Sender<VoiceResult> results);

}  // namespace qv::voice_engine
