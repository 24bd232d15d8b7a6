// The faces the screens show and the campaign paints: the generated commanders behind units, with
// their names, and the speakers of mission transmissions.
//
// The painters live with the campaign screens, which sit above every screen that shows a face, so
// the application hands them down in the frame context (`Context::portraits`). A screen handed
// none still draws everything else: a commander then has no name and no face, and a transmission
// shows its text alone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "qv_gfx/ui/ui.h"

namespace qv::frame {

// Who to generate: the same request always gives the same person.
struct CommanderRequest {
  std::string_view faction;  // faction key of the unit's definition
  std::uint32_t seed = 0;
  bool station = false;  // a platform's crew chief rather than a ship's captain
  bool senior = false;   // heavy, capital and special warships
  std::array<float, 3> colour{};  // the owner's colour
};

struct Portraits {
  std::function<std::string(const CommanderRequest& who)> commander_name;
  // The commander's face in the square (x, y, size) at clock t; talk 0..1 moves the mouth.
  std::function<void(UiBatch& ui, const CommanderRequest& who, float x, float y, float size,
                     float t, float talk)>
      draw_commander;
  // Whether the speaker of a transmission has a face to show.
  std::function<bool(std::string_view speaker)> has_face;
  // That face in the square (x, y, size); `age` is how long the line `text` has been shown, so
  // the mouth moves while it is spoken.
  std::function<void(UiBatch& ui, std::string_view speaker, std::string_view text, float age,
                     float x, float y, float size, float clock, float alpha)>
      draw_face;
};

// The commander's display name; "" without a painter.
inline std::string commander_name(const Portraits* portraits, const CommanderRequest& who) {
  return portraits && portraits->commander_name ? portraits->commander_name(who) : std::string{};
}

// Draws the commander's face; nothing without a painter.
inline void draw_commander(const Portraits* portraits, UiBatch& ui, const CommanderRequest& who,
                           float x, float y, float size, float t, float talk) {
  if (portraits && portraits->draw_commander) {
    portraits->draw_commander(ui, who, x, y, size, t, talk);
  }
}

// Whether a transmission's speaker gets a face: a painter that knows one.
inline bool has_face(const Portraits* portraits, std::string_view speaker) {
  return portraits && portraits->has_face && portraits->draw_face && portraits->has_face(speaker);
}

}  // namespace qv::frame
