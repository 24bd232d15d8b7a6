// Lip sync: the timed mouth shapes of recorded clips, read from the two mouth.txt files.
//
// mouth.txt holds one clip per line: its base name, then keys such as A120 (shape A from 120 ms
// on), separated by white space. The portraits ask for the shape of the speaking clip each frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// One timed mouth shape.
struct MouthKey {
  std::uint32_t time = 0;  // milliseconds from the start of the clip
  char32_t shape = 0;      // passed through to the portraits unchanged
};

using MouthTrack = std::vector<MouthKey>;
using MouthEntries = std::vector<std::pair<std::string, MouthTrack>>;

// The mouth tracks by clip name. Filled once at sound-system start, read by the main thread.
class MouthTable {
 public:
  // Adds the entries in order; a later entry for the same clip replaces the earlier one.
  void store(MouthEntries entries);
  // Nothing for a clip without a track; 'X' (closed) before the first key; otherwise the shape
  // of the last key at or before the time. Negative times count as 0.
  std::optional<char32_t> shape_at(std::string_view clip, float seconds) const;
  std::size_t size() const { return tracks_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, MouthTrack, Hash, std::equal_to<>> tracks_;
};

namespace audio {

// One key token: the first character is the shape, the rest a millisecond count that fits 32
// bits, optionally after "+". Nothing for anything else.
std::optional<MouthKey> parse_mouth_key(std::string_view token);

// Every line with at least one valid key, in file order, named prefix + "/" + its first token.
// `text` should be valid UTF-8; text that is not gives no entries.
MouthEntries parse_mouth_file(std::string_view text, std::string_view prefix);

// Reads audio/voice/mouth.txt and audio/barks/mouth.txt under the assets folder into the table.
// Missing, unreadable or non-UTF-8 files are skipped silently.
void load_mouth_tracks(MouthTable& table, const std::filesystem::path& assets_dir);

}  // namespace audio
}  // namespace qv
