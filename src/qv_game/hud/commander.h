// The generated commanders behind units: the name the HUD gives a unit's captain and the face it
// draws for them.
//
// The generator and the face painter live with the campaign screens, which sit above the HUD, so
// the application hands them in once at start-up with `install_commander_portraits`. Until then
// a commander has no name and no face: panels still draw everything else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qv_gfx/ui/ui.h"

namespace qv::hud {

// Who to generate: the same request always gives the same person.
struct CommanderRequest {
  std::string_view faction;  // faction key of the unit's definition
  std::uint32_t seed = 0;
  bool station = false;  // a platform's crew chief rather than a ship's captain
  bool senior = false;   // heavy, capital and special warships
  std::array<float, 3> colour{};  // the owner's colour
};

struct CommanderPortraits {
  std::string (*name)(const CommanderRequest& who) = nullptr;
  // The face in the square (x, y, size) at clock t; talk 0..1 moves the mouth.
  void (*draw)(UiBatch& ui, const CommanderRequest& who, float x, float y, float size, float t,
               float talk) = nullptr;
};

// Replaces the process-wide painter; main thread, before the first frame.
void install_commander_portraits(CommanderPortraits portraits);

// The commander's display name; "" before a painter is installed.
std::string commander_name(const CommanderRequest& who);
// Draws the face; nothing before a painter is installed.
void draw_commander(UiBatch& ui, const CommanderRequest& who, float x, float y, float size,
                    float t, float talk);

}  // namespace qv::hud
