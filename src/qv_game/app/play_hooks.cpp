// The campaign's faces and cutscenes as the match screen's hooks.
#include "qv_game/app/play_hooks.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "qv_game/app/gpu_setup.h"
#include "qv_game/campaign/cinema.h"
#include "qv_game/campaign/face.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_game/campaign/speaker.h"

namespace qv::app {
namespace {

// How long a spoken line lasts: the mouth moves for that long.
float spoken_seconds(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    // A word is counted at its first non-blank character, so a run of blanks separates only once
    // and blank text counts 0.
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  // 2.5 words a second plus 0.9 s, but at least 2.2 s: ten words last 4.9 s, while three come to
  // 2.1 s and are raised to 2.2 s.
  return std::max(static_cast<float>(words) / 2.5f + 0.9f, 2.2f);
}

}  // namespace

play::CampaignHooks play_hooks(std::shared_ptr<const Defs> defs) {
  play::CampaignHooks hooks;
  hooks.cinematic = [](Session& s, frame::InputState& in, UiBatch& ui, float width, float height) {
    cinema::cinematic_overlay(s, in, ui, width, height);
  };
  // The hook holds its own share of the defs, so they live as long as it does. Its two lookups
  // must match those of draw_face, or a speaker could be reported to have a face that is then not
  // drawn.
  hooks.has_face = [defs](std::string_view speaker) {
    return portrait::named_portrait(speaker).has_value() ||
           (defs && speaker_portrait_index(*defs, speaker).has_value());
  };
  hooks.draw_face = [defs](UiBatch& ui, const TransmissionLine& line, float x, float y, float size,
                           float clock, float alpha) {
    if (const auto face = portrait::named_portrait(line.speaker)) {
      const std::optional<std::string> art = portrait_art::art_key_for_character(line.speaker);
      const float talk = line.age < spoken_seconds(line.text) ? 1.0f : 0.0f;
      // The view points into `art`, which outlives the call.
      portrait::draw_portrait(ui, art ? std::optional<std::string_view>(*art) : std::nullopt,
                              line.speaker == "Professor Kade", x, y, size, *face,
                              {clock, talk, alpha});
    } else if (defs) {
      // A speaker with neither a named portrait nor a cell draws nothing.
      if (const auto cell = speaker_portrait_index(*defs, line.speaker)) {
        ui::draw_icon(ui, x, y, size, size, *cell, {1.0f, 1.0f, 1.0f, alpha});
      }
    }
  };
  return hooks;
}

}  // namespace qv::app
