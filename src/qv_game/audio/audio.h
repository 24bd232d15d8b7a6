// The sound system: the only audio object the rest of the game touches, used from the main
// thread. It turns the match's requests into sound: budgeted effects, ship acknowledgements,
// a queue of voice lines, announcer alerts, music with cross-fades, and the speaker's mouth shape.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_game/audio/assets.h"
#include "qv_game/audio/audio_output.h"
#include "qv_game/audio/clip_library.h"
#include "qv_game/audio/effects.h"
#include "qv_game/audio/mouth.h"
#include "qv_game/audio/music.h"
#include "qv_game/voice/voice_engine.h"
#include "qv_game/audio/volume.h"
#include "qv_game/audio/worker.h"

namespace qv {

// Where the sound system finds what it starts with. The defaults are the game's; tests and tools
// point them elsewhere.
struct SoundSetup {
  std::function<std::optional<std::filesystem::path>()> find_assets = audio::find_assets_dir;
  std::filesystem::path settings_file = files::kSettingsFile;
  // The scripted dialogue whose recorded clips are loaded first.
  std::vector<VoicedLine> voiced_lines;
  std::function<std::unique_ptr<VoiceEngine>(const std::filesystem::path&)> start_voice =
      voice_engine::start;
  // Without a device the mixer ages its sounds by the time update is given.
  bool open_device = true;
};

// The clip whose mouth shapes the portraits show.
struct CurrentLine {
  std::string name;
  std::uint32_t id = 0;  // its mixer sound
  float elapsed = 0.0f;  // seconds since it started
};

class SoundSystem {
 public:
  static constexpr std::size_t kLineQueueLimit = 8;

  static SoundSystem start(SoundSetup setup = {});

  SoundSystem(SoundSystem&&) noexcept;
  SoundSystem& operator=(SoundSystem&&) noexcept;
  ~SoundSystem();

  // Once per frame with the frame's seconds.
  void update(float dt);

  // Effect id 0..10 at volume 0..1. Most effects spend from a budget of 30 a second (at most
  // 12 saved up); 7, 8 and 9 are exempt. Ignored while muted or below volume 0.02.
  void play_effect(std::uint8_t id, float volume);
  // A ship acknowledgement of the voice set's kind ("select", "move", ...), rotating through
  // three variants; never over a voice line and not during the cooldown of the last one.
  void play_bark(std::string_view voice, std::string_view kind);
  // Queues a clip to be spoken after the ones waiting; at most 8 wait, each name once.
  void queue_line(std::string_view name);
  // Starts the clip now, cutting any voice, and returns its length; nothing when the clip is
  // not loaded. While muted nothing sounds but the length is still returned.
  std::optional<float> play_line(std::string_view name);
  // An announcer alert: the synthesised line when it is ready, the recorded one otherwise.
  void announce(std::string_view voice, std::string_view event, std::string_view text);
  void stop_voice();
  void toggle_mute();
  void clear_voice_queue();
  // Levels 0..1; music reaches its bus at 80 %.
  void apply_volumes(float music, float voices, float effects);
  // The mouth shape of the speaking clip at its elapsed time, if it has a lip-sync track.
  std::optional<char32_t> mouth_shape() const;
  // A voice line (not a bark) is audible.
  bool is_line_playing() const;
  std::optional<float> clip_length(std::string_view name) const;
  // Asks for synthesis of lines that will be announced later.
  void prefetch_lines(std::string_view voice, std::span<const std::string> lines);
  // While set no queued line starts; the cutscene player holds lines during its shots.
  void set_hold_lines(bool hold) { hold_lines_ = hold; }

  // Music. An empty playlist means the default one. Asking again for the track that is already
  // expected changes nothing but the playlist, so callers may ask every frame.
  void play_music(std::string_view name, std::span<const std::string> playlist = {});
  void stop_music();
  void set_menu_music(bool on);

  // State, for the screens that measure clips and for inspection.
  Mixer& mixer() const { return *output_.mixer; }
  const AudioOutput& output() const { return output_; }
  const std::shared_ptr<ClipLibrary>& clips() const { return clips_; }
  const EffectBank& effects() const { return effects_; }
  const std::optional<std::filesystem::path>& assets_dir() const { return assets_dir_; }
  const VoiceEngine* voice() const { return voice_.get(); }
  Volumes volumes() const { return volumes_; }
  bool muted() const { return muted_; }
  const std::deque<std::string>& queued_lines() const { return line_queue_; }
  const std::optional<CurrentLine>& current_line() const { return current_line_; }
  float bark_cooldown() const { return bark_cooldown_; }
  float effect_tokens() const { return effect_tokens_; }
  const std::optional<std::string>& expected_track() const { return expected_track_; }
  bool music_pending() const { return music_channel_.valid(); }
  bool music_on() const { return music_on_; }
  bool music_fallback() const { return music_fallback_; }
  float music_left() const { return music_left_; }
  std::uint32_t music_id() const { return music_id_; }
  const std::vector<std::string>& playlist() const { return playlist_; }
  std::size_t next_track() const { return next_track_; }

 private:
  SoundSystem() = default;
  void start_music_thread(const std::string& name);
  void receive_music();
  void advance_music(float dt);

  AudioOutput output_;
  std::future<MusicTrack> music_channel_;  // the pending track request, if valid
  std::unique_ptr<VoiceEngine> voice_;
  EffectBank effects_;
  std::vector<std::string> playlist_;
  std::deque<std::string> line_queue_;
  std::optional<std::filesystem::path> assets_dir_;
  std::optional<std::string> expected_track_;
  std::optional<CurrentLine> current_line_;
  std::shared_ptr<ClipLibrary> clips_;
  MouthTable mouths_;
  std::uint32_t bark_variant_ = 0;
  std::size_t next_track_ = 0;
  std::uint32_t music_id_ = 0;
  float music_left_ = 0.0f;
  float effect_tokens_ = 0.0f;
  std::uint32_t line_id_ = 0;
  float bark_cooldown_ = 0.0f;
  Volumes volumes_;
  bool muted_ = false;
  bool music_on_ = false;
  bool music_fallback_ = false;
  bool hold_lines_ = false;
  double silent_frames_ = 0.0;  // device frames owed to a mixer that no stream consumes
  // Threads last, so they are stopped and joined before anything they could reach goes.
  std::vector<audio::Worker> music_threads_;
  std::optional<audio::Worker> loader_;
};

namespace audio {

// The speech request for an announcer line of an acknowledgement voice; nothing for text that is
// only white space or a voice without an acknowledgement set.
std::optional<VoiceRequest> make_voice_request(std::string_view voice, std::string_view text);

}  // namespace audio
}  // namespace qv
