// The sound system: start-up, the per-frame update, effects, barks, voice lines and alerts.
#include "qv_game/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qv_data/cast.h"
#include "qv_math/convert.h"
#include "qv_base/text.h"

namespace qv {
namespace {

constexpr float kTokensPerSecond = 30.0f;
constexpr float kMaxTokens = 12.0f;
constexpr float kBarkGain = 0.85f;
constexpr float kMusicBusShare = 0.8f;
// The rate at which a mixer without a device is aged: the rate its fades are defined at.
constexpr double kSilentRate = 48000.0;

bool budget_exempt(std::uint8_t id) { return id == 7 || id == 8 || id == 9; }

float level(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

SoundSystem::SoundSystem(SoundSystem&&) noexcept = default;
SoundSystem& SoundSystem::operator=(SoundSystem&&) noexcept = default;
SoundSystem::~SoundSystem() = default;

SoundSystem SoundSystem::start(SoundSetup setup) {
  SoundSystem s;
  s.effects_ = audio::make_effect_bank();
  s.assets_dir_ = setup.find_assets ? setup.find_assets() : std::nullopt;
  if (s.assets_dir_) audio::load_mouth_tracks(s.mouths_, *s.assets_dir_);
  s.clips_ = std::make_shared<ClipLibrary>();
  if (s.assets_dir_) {
    s.loader_ = audio::Worker::spawn(
        [dir = *s.assets_dir_, library = s.clips_, names = audio::preload_list(setup.voiced_lines)](
            std::stop_token stop) { audio::loader_thread(stop, dir, *library, names); });
    std::error_code ec;
    if (setup.start_voice &&
        std::filesystem::exists(*s.assets_dir_ / "voice" / "kokoro.onnx", ec)) {
      s.voice_ = setup.start_voice(*s.assets_dir_);
    }
  }
  s.output_ = setup.open_device ? audio::open_output() : audio::silent_output();
  const Volumes saved = audio::load_volumes(setup.settings_file);
  s.apply_volumes(saved.music, saved.voices, saved.effects);
  return s;
}

void SoundSystem::update(float dt) {
  if (!(dt >= 0.0f) || std::isinf(dt)) dt = 0.0f;
  output_.poll_errors();
  if (!output_.running()) {
    // Nothing consumes the mixer, so its sounds age by the game's clock instead, and lines,
    // fades and tracks still end on time.
    silent_frames_ += static_cast<double>(dt) * kSilentRate;
    const std::size_t frames = saturate_cast<std::size_t>(silent_frames_);
    silent_frames_ -= static_cast<double>(frames);
    if (frames > 0) output_.mixer->advance(frames, kSilentRate);
  }

  if (current_line_) {
    current_line_->elapsed += dt;
    if (!output_.mixer->is_playing(current_line_->id)) current_line_.reset();
  }
  effect_tokens_ = std::min(effect_tokens_ + kTokensPerSecond * dt, kMaxTokens);
  bark_cooldown_ = std::max(bark_cooldown_ - dt, 0.0f);

  const bool line_busy = line_id_ != 0 && output_.mixer->is_playing(line_id_);
  if (!hold_lines_ && !line_busy) {
    // Lines whose clips are not loaded are dropped on the way: the queue never waits for a file.
    while (!line_queue_.empty()) {
      const std::string name = std::move(line_queue_.front());
      line_queue_.pop_front();
      if (play_line(name)) break;
    }
  }

  receive_music();
  advance_music(dt);
  std::erase_if(music_threads_, [](const audio::Worker& w) { return w.finished(); });
}

void SoundSystem::play_effect(std::uint8_t id, float volume) {
  if (!(volume >= 0.02f) || muted_ || id == kMusicBedEffect || id >= kEffectCount) return;
  if (!budget_exempt(id)) {
    if (effect_tokens_ < 1.0f) return;
    effect_tokens_ -= 1.0f;
  }
  output_.mixer->play(effects_[id], std::min(volume, 1.0f), false, Bus::Effects, 0.0f);
}

void SoundSystem::play_bark(std::string_view voice, std::string_view kind) {
  if (muted_ || bark_cooldown_ > 0.0f) return;
  if (line_id_ != 0 && output_.mixer->is_playing(line_id_)) return;  // never over a voice line
  // The budget's whole part is as good as random here: the variant moves on by one or two.
  const std::uint64_t whole_tokens = saturate_cast<std::uint64_t>(effect_tokens_);
  bark_variant_ = (bark_variant_ + (whole_tokens % 2 == 1 ? 1u : 0u) + 1u) % 3u;
  std::string name = "barks/" + cast::ack_clip_key(voice, kind, bark_variant_);
  const ClipRef clip = clips_->get(name);
  if (!clip) return;
  const std::uint32_t id = output_.mixer->play(clip, kBarkGain, false, Bus::Voices, 0.0f);
  current_line_ = CurrentLine{std::move(name), id, 0.0f};
  // Selection barks come often; they get the longer pause.
  bark_cooldown_ = clip->seconds() + (kind == "select" ? 1.2f : 0.6f);
}

void SoundSystem::queue_line(std::string_view name) {
  if (line_queue_.size() >= kLineQueueLimit) return;
  if (std::find(line_queue_.begin(), line_queue_.end(), name) != line_queue_.end()) return;
  line_queue_.emplace_back(name);
}

std::optional<float> SoundSystem::play_line(std::string_view name) {
  const ClipRef clip = clips_->get(name);
  if (!clip) return std::nullopt;
  output_.mixer->fade_out_bus(Bus::Voices, 0.08f);
  if (!muted_) {
    line_id_ = output_.mixer->play(clip, 1.0f, false, Bus::Voices, 0.0f);
    current_line_ = CurrentLine{std::string(name), line_id_, 0.0f};
  }
  const float length = clip->seconds();
  bark_cooldown_ = length + 0.5f;
  return length;
}

void SoundSystem::announce(std::string_view voice, std::string_view event, std::string_view text) {
  if (line_queue_.size() >= 2) return;  // alerts never pile up behind dialogue
  if (voice_) {
    if (std::optional<VoiceRequest> request = audio::make_voice_request(voice, text)) {
      std::string name = "dyn/" + request->key;
      if (ClipRef clip = voice_->request(std::move(*request))) {
        clips_->insert(name, std::move(clip));
        queue_line(name);
        return;
      }
    }
  }
  // Until the synthesised line is ready (it has now been asked for) the recorded one speaks.
  queue_line(cast::announcer_clip_key(voice, event));
}

void SoundSystem::stop_voice() {
  output_.mixer->fade_out_bus(Bus::Voices, 0.15f);
  line_id_ = 0;
}

void SoundSystem::toggle_mute() {
  muted_ = !muted_;
  if (muted_) {
    output_.mixer->fade_out_bus(Bus::Music, 0.3f);
    output_.mixer->fade_out_bus(Bus::Voices, 0.1f);
    // Effects finish on their own; new ones are refused while muted.
  } else if (expected_track_) {
    start_music_thread(*expected_track_);
  }
}

void SoundSystem::clear_voice_queue() { line_queue_.clear(); }

void SoundSystem::apply_volumes(float music, float voices, float effects) {
  volumes_ = Volumes{level(music), level(voices), level(effects)};
  output_.mixer->set_bus_volume(Bus::Music, volumes_.music * kMusicBusShare);
  output_.mixer->set_bus_volume(Bus::Voices, volumes_.voices);
  output_.mixer->set_bus_volume(Bus::Effects, volumes_.effects);
}

std::optional<char32_t> SoundSystem::mouth_shape() const {
  if (!current_line_) return std::nullopt;
  return mouths_.shape_at(current_line_->name, current_line_->elapsed);
}

bool SoundSystem::is_line_playing() const {
  return line_id_ != 0 && output_.mixer->is_playing(line_id_);
}

std::optional<float> SoundSystem::clip_length(std::string_view name) const {
  const ClipRef clip = clips_->get(name);
  if (!clip) return std::nullopt;
  return clip->seconds();
}

void SoundSystem::prefetch_lines(std::string_view voice, std::span<const std::string> lines) {
  if (!voice_) return;
  for (const std::string& line : lines) {
    if (std::optional<VoiceRequest> request = audio::make_voice_request(voice, line)) {
      voice_->request_only(std::move(*request));
    }
  }
}

namespace audio {

std::optional<VoiceRequest> make_voice_request(std::string_view voice, std::string_view text) {
  if (!is_valid_utf8(text) || trim_space(text).empty()) return std::nullopt;
  const std::optional<cast::AckSet> set = cast::find_ack_set(voice);
  if (!set) return std::nullopt;
  return VoiceRequest{voice_engine::clip_key(set->voice, set->effect, text), std::string(text),
                      set->voice, set->effect, set->speed};
}

}  // namespace audio
}  // namespace qv
