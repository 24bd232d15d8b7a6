// The mission briefing: a staged film of the mission's situation played shot by shot in a live
// preview world, an optional silent intro clip before it, then the objectives, the new units and
// the start button or the side-choice cards.
//
// How the application drives it, every frame of the briefing screen:
//   1. alpha = update_briefing(state, dt, sound)      advances the film
//   2. view::build_world_scene(*state.preview, alpha) the preview world behind the interface
//   3. briefing_screen(state, input, ui, w, h)        draws the overlay and reads the input:
//        kStay (0): keep showing the briefing;
//        kBegin (1): start campaign mission `index` (built from requisition.cfg, which the
//                    screen has just written when a side-choice card was picked);
//        kBack (2): return to the campaign list.
// The music the briefing wants is `state.music_track`. The state lives as long as the screen;
// dropping it drops the preview world.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_data/cinematic.h"
#include "qv_data/rpg.h"
#include "qv_game/campaign/film_clip.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/frame/input.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"

namespace qv {
class SoundSystem;
}

namespace qv::briefing {

// A voiced line of the current shot, timed from the shot's start.
struct ScheduledLine {
  std::string speaker;
  std::string text;
  float start = 0.0f;
  float duration = 0.0f;
};

struct IntroClip {
  std::string_view clip;
  std::string_view caption;
};

// The silent clip some briefings open with.
std::optional<IntroClip> intro_clip_for(std::uint64_t mission);
// The briefings that end in a side choice instead of a start button.
bool is_side_choice(std::uint64_t mission);

struct BriefingState {
  std::unique_ptr<Session> preview;  // the film's world, cameras and effects
  cast::CinematicScript script;
  std::vector<ScheduledLine> lines;                // of the current shot
  std::vector<std::uint8_t> effect_fired;          // per blast of the current shot
  std::vector<std::vector<EntityId>> group_units;  // per spawned group of the current shot
  std::string mission_title;
  std::vector<std::string> objective_lines;
  std::vector<std::uint16_t> new_unit_defs;  // "New in this mission" / "Your fleet"
  std::string music_track;
  std::optional<IntroClip> intro_clip;
  std::uint64_t mission_index = 0;  // as asked for, even past the campaign's end
  std::uint64_t shot_index = 0;
  std::uint64_t next_line = 0;
  Fixed origin_x, origin_y;  // the staging's centre in system 0, metres
  float clip_time = 0.0f;
  float total_time = 0.0f;
  float shot_time = 0.0f;
  float shot_duration = 1.0f;
  float finish_time = 0.0f;  // total time when the film ended
  float wait_time = 0.0f;    // spent waiting for the first line's voice and the intro clip
  bool clip_intro = false;   // the intro clip is playing
  bool voice_stop_pending = false;
  bool finished = false;
  bool started = false;
  // The progression with the side choice just recorded: the mission starts from this one, even
  // when writing it to the file failed. None until a card is picked.
  std::optional<rpg::Progress> chosen;
  std::uint8_t chosen_option = 0;  // the card picked, with `chosen`
  // Why the choice is not in the file, in the player's words; empty when it was saved.
  std::string choice_not_saved;
  // Where the progression is read and a side choice written.
  std::filesystem::path progress_file = requisition::kProgressFile;
  // The application's film-clip slot and portrait cache, which outlive the briefing.
  clip::ClipSlot* clips = nullptr;
  portrait_art::PortraitArtCache* art = nullptr;

  // Reads the progression, rebuilds the campaign for its choices and prepares the mission's
  // film; the intro clip (if any) starts loading at once. Nothing is staged yet.
  static BriefingState create(std::shared_ptr<const Defs> defs, std::uint64_t mission,
                              const std::filesystem::path& progress_file, clip::ClipSlot& clips,
                              portrait_art::PortraitArtCache& art);
};

// One frame of the film: waiting, the intro clip, then shots with their blasts, voiced lines and
// camera moves. Returns the preview's interpolation factor. The sound system is optional (the
// screenshot tool has none): lines then last their reading time and nothing is heard.
float update_briefing(BriefingState& state, float dt, SoundSystem* sound);
// Stages the shot at state.shot_index in the preview world.
void step_film(BriefingState& state, SoundSystem* sound);

inline constexpr std::uint8_t kStay = 0;
inline constexpr std::uint8_t kBegin = 1;
inline constexpr std::uint8_t kBack = 2;

// Draws the briefing over the preview world and reads the input: (kStay | kBegin | kBack,
// mission index); the index matters only with kBegin.
std::pair<std::uint8_t, std::uint64_t> briefing_screen(BriefingState& state,
                                                       frame::InputState& input, UiBatch& ui,
                                                       float w, float h);
// The briefing's small buttons ("Skip film", "Replay", "Back"): clicked this frame.
bool briefing_button(UiBatch& ui, frame::InputState& input, float x, float y, float w, float h,
                     std::string_view label, float s);

// Records card `option` of a side-choice mission in the record, granting its reward only the
// first time a side is chosen there.
void apply_side_choice(rpg::Progress& progress, std::uint64_t mission, std::uint8_t option);

// The same in the progression file: the record with the choice, and whether it was saved. When
// it was not, the mission still starts from the choice in memory and the application keeps it
// to save later (the reading may have failed too: the choice is then made on a new record, which
// is never saved, and only the application's later try records it in the player's own).
struct RecordedChoice {
  rpg::Progress progress;
  files::WriteResult saved;
};
RecordedChoice record_side_choice(std::uint64_t mission, std::uint8_t option,
                                  const std::filesystem::path& progress_file);

}  // namespace qv::briefing
