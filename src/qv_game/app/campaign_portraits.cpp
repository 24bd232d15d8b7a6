// The campaign's faces as the painters the screens below it are handed.
#include "qv_game/app/campaign_portraits.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "qv_game/app/gpu_setup.h"
#include "qv_game/campaign/commanders.h"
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
    // A word is counted where it starts, on the step from blank to non-blank, so runs of spaces
    // and blanks at either end add nothing.
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  // Ten words give 10 / 2.5 + 0.9 = 4.9 seconds; three give 2.1, which the floor lifts to 2.2, as
  // it does for an empty line.
  return std::max(static_cast<float>(words) / 2.5f + 0.9f, 2.2f);
}

}  // namespace

frame::Portraits campaign_portraits(std::shared_ptr<const Defs> defs,
                                    portrait_art::PortraitArtCache& art) {
  frame::Portraits hooks = portrait::commander_portraits(art);
  // Answers by the same two lookups `draw_face` makes, so change both together. Each closure holds
  // its own share of `defs`, which may be null: then only named portraits count.
  hooks.has_face = [defs](std::string_view speaker) {
    return portrait::named_portrait(speaker).has_value() ||
           (defs && speaker_portrait_index(*defs, speaker).has_value());
  };
  hooks.draw_face = [defs, &art](UiBatch& ui, std::string_view speaker, std::string_view text,
                                 float age, float x, float y, float size, float clock,
                                 float alpha) {
    if (const auto face = portrait::named_portrait(speaker)) {
      // Kept in a local because the view passed to `draw_portrait` points into this string.
      const std::optional<std::string> key = portrait_art::art_key_for_character(speaker);
      const float talk = age < spoken_seconds(text) ? 1.0f : 0.0f;
      portrait::draw_portrait(ui, key ? std::optional<std::string_view>(*key) : std::nullopt,
                              speaker == "Professor Kade", x, y, size, *face, {clock, talk, alpha},
                              art);
    } else if (defs) {
      // A speaker found by neither lookup draws nothing.
      if (const auto cell = speaker_portrait_index(*defs, speaker)) {
        ui::draw_icon(ui, x, y, size, size, *cell, {1.0f, 1.0f, 1.0f, alpha});
      }
    }
  };
  return hooks;
}

}  // namespace qv::app
