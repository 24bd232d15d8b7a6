// The installed commander painter.
#include "qv_game/hud/commander.h"

namespace qv::hud {
namespace {

CommanderPortraits g_portraits;

}  // namespace

void install_commander_portraits(CommanderPortraits portraits) { g_portraits = portraits; }

std::string commander_name(const CommanderRequest& who) {
  return g_portraits.name ? g_portraits.name(who) : std::string{};
}

void draw_commander(UiBatch& ui, const CommanderRequest& who, float x, float y, float size,
                    float t, float talk) {
  if (g_portraits.draw) g_portraits.draw(ui, who, x, y, size, t, talk);
}

}  // namespace qv::hud
