// The clip library, its preload order and the loader thread.
#include "qv_game/audio/clip_library.h"

#include <array>
#include <memory>
#include <string_view>

#include "qv_data/cast.h"

namespace qv {

ClipRef ClipLibrary::get(std::string_view name) const {
  std::lock_guard guard(lock_);
  const auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

void ClipLibrary::insert(std::string name, ClipRef clip) {
  if (!clip) return;
  std::lock_guard guard(lock_);
  clips_.insert_or_assign(std::move(name), std::move(clip));
}

std::size_t ClipLibrary::size() const {
  std::lock_guard guard(lock_);
  return clips_.size();
}

namespace audio {
namespace {

// The acknowledgement voices in loading order. Brood ships bark but have no announcer.
constexpr std::array<std::string_view, 7> kAckVoices = {
    "compact", "syndicate", "directorate", "kesh", "brood", "lattice", "synod"};

}  // namespace

std::vector<std::string> preload_list(std::span<const VoicedLine> voiced_lines) {
  std::vector<std::string> names;
  names.reserve(voiced_lines.size() + 171);
  for (const VoicedLine& line : voiced_lines) {
    names.push_back("voice/" + cast::voice_line_key(line.speaker, line.text));
  }
  for (std::string_view voice : kAckVoices) {
    for (std::string_view kind : cast::kAckKinds) {
      for (std::uint64_t n = 0; n < 3; ++n)
        names.push_back("barks/" + cast::ack_clip_key(voice, kind, n));
    }
    if (voice == "brood") continue;
    for (std::string_view event : cast::kAnnouncerEvents) {
      names.push_back(cast::announcer_clip_key(voice, event));
    }
  }
  return names;
}

void loader_thread(std::stop_token stop, const std::filesystem::path& assets_dir,
                   ClipLibrary& library, std::span<const std::string> names) {
  const std::filesystem::path audio_dir = assets_dir / "audio";
  for (const std::string& name : names) {
    if (stop.stop_requested()) return;
    // Whatever goes wrong with one clip (memory included) costs that clip only: an exception
    // leaving this thread would end the game.
    try {
      const auto bytes = read_whole_file(audio_dir / (name + ".ogg"), kMaxClipFileBytes);
      if (!bytes) continue;
      std::optional<SoundClip> clip = decode_ogg(*bytes, nullptr, stop);
      if (!clip || stop.stop_requested()) continue;  // a clip cut short by shutdown is not kept
      library.insert(name, std::make_shared<const SoundClip>(std::move(*clip)));
    } catch (...) {
      continue;
    }
  }
}

}  // namespace audio
}  // namespace qv
