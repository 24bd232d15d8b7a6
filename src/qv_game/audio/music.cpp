// Music playback: track requests on their own threads, arrival with cross-fades, the playlist,
// and the generated bed that stands in for a track that cannot be played.
#include "qv_game/audio/music.h"

#include <chrono>
#include <limits>
#include <memory>

#include "qv_game/audio/audio.h"

namespace qv {
namespace {

constexpr float kNever = std::numeric_limits<float>::max();  // "no end in sight" for music_left
constexpr float kCrossFade = 2.5f;  // the next track is asked for this long before the end
constexpr float kTrackFadeIn = 2.0f;
constexpr float kBedGain = 0.6f;
constexpr std::string_view kMenuTrack = "frontier";

}  // namespace

namespace audio {

std::filesystem::path music_file(const std::filesystem::path& assets_dir, std::string_view name) {
  std::string file(name);
  file += ".ogg";
  return assets_dir / "audio" / "music" / file;
}

void music_thread(std::stop_token stop, std::optional<std::filesystem::path> file,
                  std::promise<MusicTrack> answer, std::string name) {
  MusicTrack track{std::move(name), nullptr};
  try {
    if (file) {
      if (auto bytes = read_whole_file(*file, kMaxClipFileBytes)) {
        if (auto clip = decode_ogg(*bytes, nullptr, stop)) {
          track.clip = std::make_shared<const SoundClip>(std::move(*clip));
        }
      }
    }
  } catch (...) {
    track.clip = nullptr;  // a track that fails in any way, memory included, plays as the bed
  }
  answer.set_value(std::move(track));
}

}  // namespace audio

void SoundSystem::play_music(std::string_view name, std::span<const std::string> list) {
  playlist_.clear();
  if (list.empty()) {
    playlist_.assign(kDefaultPlaylist.begin(), kDefaultPlaylist.end());
  } else {
    playlist_.assign(list.begin(), list.end());
  }
  next_track_ = 0;
  for (std::size_t i = 0; i < playlist_.size(); ++i) {
    if (playlist_[i] == name) {
      next_track_ = i + 1;
      break;
    }
  }
  if (music_on_ && expected_track_ == name) return;  // already playing or loading
  expected_track_ = std::string(name);
  music_on_ = true;
  // While muted only the wish is kept; unmuting loads it.
  if (!muted_) start_music_thread(*expected_track_);
}

void SoundSystem::start_music_thread(const std::string& name) {
  // Replacing the future drops the older request's answer when it comes.
  std::promise<MusicTrack> answer;
  music_channel_ = answer.get_future();
  music_left_ = kNever;  // the playlist waits while the track loads
  std::optional<std::filesystem::path> file;
  if (assets_dir_) file = audio::music_file(*assets_dir_, name);
  music_threads_.push_back(audio::Worker::spawn(
      [file = std::move(file), answer = std::move(answer), name](std::stop_token stop) mutable {
        audio::music_thread(stop, std::move(file), std::move(answer), std::move(name));
      }));
}

void SoundSystem::receive_music() {
  if (!music_channel_.valid()) return;
  if (music_channel_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  MusicTrack track = music_channel_.get();  // leaves the future invalid: no request pending
  if (!expected_track_ || *expected_track_ != track.name || muted_) return;
  Mixer& mixer = *output_.mixer;
  mixer.fade_out_bus(Bus::Music, kCrossFade);
  if (track.clip) {
    music_left_ = track.clip->seconds();
    music_id_ = mixer.play(std::move(track.clip), 1.0f, false, Bus::Music, kTrackFadeIn);
    music_fallback_ = false;
  } else {
    music_id_ = mixer.play(effects_[kMusicBedEffect], kBedGain, true, Bus::Music, kTrackFadeIn);
    music_fallback_ = true;
    music_left_ = kNever;
  }
}

void SoundSystem::advance_music(float dt) {
  if (!music_on_ || muted_ || music_channel_.valid()) return;
  music_left_ -= dt;
  if (music_left_ < kCrossFade && !music_fallback_ && !playlist_.empty()) {
    const std::string name = playlist_[next_track_ % playlist_.size()];
    next_track_ += 1;
    expected_track_ = name;
    start_music_thread(name);
  }
}

void SoundSystem::stop_music() {
  music_on_ = false;
  expected_track_.reset();
  output_.mixer->fade_out_bus(Bus::Music, 1.5f);
}

void SoundSystem::set_menu_music(bool on) {
  if (!on) {
    stop_music();
  } else if (!music_on_) {
    play_music(kMenuTrack);
  }
}

}  // namespace qv
