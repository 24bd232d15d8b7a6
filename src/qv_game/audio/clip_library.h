// The recorded clips: a lock-guarded map from clip name to decoded audio, filled by one loader
// thread while the game runs.
//
// Clip names: "voice/" + voiced-line key for dialogue, "barks/{voice}_{kind}_{n}" for ship
// acknowledgements, "announcer/{voice}_{event}" for announcer alerts, and "dyn/" + a speech key
// for speech made at run time (inserted by the sound system, never loaded from a file).
#pragma once

#include <filesystem>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qv_data/cast.h"
#include "qv_game/audio/clip.h"

namespace qv {

class ClipLibrary {
 public:
  // Nothing when the clip is not loaded yet or does not exist.
  ClipRef get(std::string_view name) const;
  // Adds or replaces; entries are never removed. A null clip is ignored.
  void insert(std::string name, ClipRef clip);
  std::size_t size() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::mutex lock_;
  std::unordered_map<std::string, ClipRef, Hash, std::equal_to<>> clips_;
};

// One scripted line of dialogue: who speaks it and what is said.
using VoicedLine = cast::VoicedLine;

namespace audio {

// Every clip the game can ask for, in loading order: the dialogue lines ("voice/" + key), then
// for each acknowledgement voice its fifteen barks and, except for brood, its eleven announcer
// alerts. Names whose files were never shipped are harmless.
std::vector<std::string> preload_list(std::span<const VoicedLine> voiced_lines);

// The loader thread's body: decodes assets/audio/{name}.ogg for each name in order into the
// library. Unreadable or undecodable files are skipped; a stop request ends it between clips.
void loader_thread(std::stop_token stop, const std::filesystem::path& assets_dir,
                   ClipLibrary& library, std::span<const std::string> names);

}  // namespace audio
}  // namespace qv
