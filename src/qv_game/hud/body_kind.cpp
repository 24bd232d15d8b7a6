// Body kind names.
#include "qv_game/hud/body_kind.h"

#include <array>

namespace qv::hud {

std::string_view body_kind_name(std::uint8_t kind) {
  static constexpr std::array<std::string_view, 6> kNames{
      "Terra-class", "Marsh world", "Rock moon", "Gas giant", "Ice world", "Ember world"};
  return kind < kNames.size() ? kNames[kind] : std::string_view{};
}

bool body_surveyed(const Session& session, const Body& body) {
  const auto explored = [&](Vec2 p) {
    return session.fog_cell(session.viewed_system, p.x, p.y) != FogState::Unexplored;
  };
  if (explored(body.pos)) return true;
  // Eight points around the rim: a base beside a large planet sees its near side first.
  for (std::uint32_t k = 0; k < 8; ++k) {
    const auto a = static_cast<Angle16>(k * 8192u);
    if (explored(body.pos + fixed::polar(a, body.radius))) return true;
  }
  return false;
}

}  // namespace qv::hud
