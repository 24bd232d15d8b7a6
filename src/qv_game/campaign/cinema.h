// The cutscene player: scripted exchanges inside a campaign match, with letterbox bars, a subtitle
// card with the speaker's portrait and voice meter, the camera closing in on the scene's ships,
// and sometimes the scripted end of a group of them. The briefing film shares its pieces.
//
// Each frame of the play screen the application calls run_cinematic (the scene's clock, lines,
// finale and camera) and the play screen calls cinematic_overlay while drawing (bars, subtitle,
// Space to cut the line short, Escape to skip the scene). Both do nothing without a scene.
#pragma once

#include <string>
#include <string_view>

#include "qv_game/campaign/portrait_art.h"
#include "qv_game/frame/input.h"
#include "qv_game/session/session.h"
#include "qv_gfx/ui/ui.h"
#include "qv_sim/defs.h"

namespace qv {
class SoundSystem;
}

namespace qv::cinema {

// Seconds a line is held when it has no recorded clip: max(words / 2.5 + 0.9, 2.2); words are
// runs of characters between Unicode white space.
float line_duration(std::string_view text);
// The clip a voiced line is played from: "voice/" + its voiced-line key.
std::string voice_clip_path(std::string_view speaker, std::string_view text);

// Advances the session's scene by dt seconds; without a scene it only releases the sound
// system's hold on queued lines. The sound system is optional (the screenshot tool has none):
// then every line lasts its reading time.
void run_cinematic(Session& session, SoundSystem* sound, float dt);

// Draws the scene's letterbox and subtitle and reads Space (end the line) and Escape (skip to
// the finale or the end); either also sets the session's voice_stop flag.
void cinematic_overlay(Session& session, const frame::InputState& input, UiBatch& ui, float w,
                       float h, portrait_art::PortraitArtCache& art);

// Black bars of height bar x anim at the top and bottom, with rule lines once nearly grown.
void draw_letterbox(UiBatch& ui, float w, float h, float bar, float anim);

// The speaker's card (portrait, name, title, voice meter) above the bottom bar and the line typed
// out in the bar. t is the clock the portrait animates by; age the seconds since the line began.
void draw_subtitle_panel(UiBatch& ui, const Defs& defs, float w, float h, float bar, float s,
                         float t, std::string_view speaker, std::string_view text, float age,
                         float duration, portrait_art::PortraitArtCache& art);

// The first floor(clamp(fraction, 0, 1) x characters) whole characters of UTF-8 text.
std::string_view typed_prefix(std::string_view text, float fraction);

}  // namespace qv::cinema
