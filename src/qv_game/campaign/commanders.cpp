// Unit commanders drawn with the speaker portraits.
#include "qv_game/campaign/commanders.h"

#include <optional>
#include <string>

#include "qv_game/campaign/face.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_game/campaign/speaker.h"

namespace qv::portrait {
namespace {

// Gives unit commanders a name and a face. Both painters go through this one call, so name and
// portrait come from the same generator inputs; painted art is looked up separately by faction and
// seed, and the portrait goes along with it.
SpeakerPortrait speaker_of(const frame::CommanderRequest& who) {
  return speaker_portrait(who.faction, who.seed, who.station, who.senior, who.colour);
}

std::string name_of(const frame::CommanderRequest& who) { return speaker_of(who).name; }

void draw_face(UiBatch& ui, const frame::CommanderRequest& who, float x, float y, float size,
               float t, float talk, portrait_art::PortraitArtCache& art_cache) {
  const std::optional<std::string> art = portrait_art::art_key_for_seed(who.faction, who.seed);
  // The view points into art, which lives until the draw call returns.
  draw_portrait(ui, art ? std::optional<std::string_view>(*art) : std::nullopt, false, x, y, size,
                speaker_of(who).portrait, {t, talk, 1.0f}, art_cache);
}

}  // namespace

frame::Portraits commander_portraits(portrait_art::PortraitArtCache& art) {
  frame::Portraits p;
  p.commander_name = &name_of;
  // Captures the cache by reference, so each copy of this painter depends on it.
  p.draw_commander = [&art](UiBatch& ui, const frame::CommanderRequest& who, float x, float y,
                            float size, float t, float talk) {
    draw_face(ui, who, x, y, size, t, talk, art);
  };
  return p;
}

}  // namespace qv::portrait
