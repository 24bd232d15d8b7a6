// Parsing mouth.txt and looking up the mouth shape of a clip at a time.
#include "qv_game/audio/mouth.h"

#include <algorithm>
#include <string>

#include "qv_game/audio/clip.h"
#include "qv_math/convert.h"
#include "qv_base/text.h"

namespace qv {

// Turns lip-sync text into per-clip tracks and answers which mouth shape applies at a given time.
// load_mouth_tracks reads each file, parse_mouth_file and parse_mouth_key break it into named
// keys, and store moves them into the table that shape_at searches. Keys keep the order they have
// in the file, and the binary search relies on that order being ascending in time. The table has
// no lock, so filling must be over before another thread reads it.
void MouthTable::store(MouthEntries entries) {
  for (auto& [name, keys] : entries) tracks_.insert_or_assign(std::move(name), std::move(keys));
}

std::optional<char32_t> MouthTable::shape_at(std::string_view clip, float seconds) const {
  const auto it = tracks_.find(clip);
  if (it == tracks_.end()) return std::nullopt;
  const std::uint32_t ms = saturate_cast<std::uint32_t>(std::max(seconds, 0.0f) * 1000.0f);
  const MouthTrack& keys = it->second;
  // Keys are stored in ascending time; a key applies from its own time on.
  const auto after = std::partition_point(keys.begin(), keys.end(),
                                          [ms](const MouthKey& k) { return k.time <= ms; });
  // With keys A120 and B250, 0.2 s becomes 200 ms: the partition point is B250 and the key before
  // it gives A. At 50 ms there is no key before it.
  if (after == keys.begin()) return U'X';
  return std::prev(after)->shape;
}

namespace audio {
namespace {

// The lip-sync files are a few hundred short lines; a huge file is not one of them.
constexpr std::uintmax_t kMaxMouthFileBytes = 16u << 20;

}  // namespace

std::optional<MouthKey> parse_mouth_key(std::string_view token) {
  if (token.empty() || !is_valid_utf8(token)) return std::nullopt;
  std::size_t at = 0;
  const char32_t shape = next_code_point(token, at);
  // The shape may take several bytes, so the digits start where next_code_point left off: A120 and
  // A+120 both give shape A at 120.
  std::string_view digits = token.substr(at);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value never exceeds 32 bits before the next multiplication and
    // the 64-bit sum cannot overflow.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return MouthKey{static_cast<std::uint32_t>(value), shape};
}

MouthEntries parse_mouth_file(std::string_view text, std::string_view prefix) {
  MouthEntries entries;
  if (!is_valid_utf8(text)) return entries;
  for (std::string_view line : split_lines(text)) {
    const std::vector<std::string_view> tokens = split_space(line);
    if (tokens.empty()) continue;
    MouthTrack keys;
    // Token 0 is the clip name. A bad key is dropped alone and the rest of its line still counts.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      if (auto key = parse_mouth_key(tokens[i])) keys.push_back(*key);
    }
    // A name without keys makes no entry, so it cannot replace an earlier track with an empty one.
    if (keys.empty()) continue;
    std::string name(prefix);
    name.push_back('/');
    name.append(tokens[0]);
    entries.emplace_back(std::move(name), std::move(keys));
  }
  return entries;
}

void load_mouth_tracks(MouthTable& table, const std::filesystem::path& assets_dir) {
  const std::pair<const char*, const char*> files[] = {{"audio/voice/mouth.txt", "voice"},
                                                       {"audio/barks/mouth.txt", "barks"}};
  for (const auto& [file, prefix] : files) {
    const auto bytes = read_whole_file(assets_dir / file, kMaxMouthFileBytes);
    if (!bytes) continue;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_valid_utf8(text)) continue;
    table.store(parse_mouth_file(text, prefix));
  }
}

}  // namespace audio
}  // namespace qv
