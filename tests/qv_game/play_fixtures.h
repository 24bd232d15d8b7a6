// Shared helpers of the play-screen tests: a small world with a planet, an asteroid field and a
// wormhole, units placed by hand, and scripted input frames.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qv_game/frame/context.h"
#include "qv_game/frame/layout.h"
#include "qv_game/hud/compositor.h"
#include "qv_game/play/end_screen.h"
#include "qv_game/control/mouse.h"
#include "qv_game/play/play_frame.h"
#include "qv_game/session/camera.h"
#include "session_fixtures.h"

namespace qv::test {

// Unit category numbers, as the play-screen tests name them.
inline constexpr std::uint8_t kBuilderCat = static_cast<std::uint8_t>(UnitCategory::Builder);
inline constexpr std::uint8_t kHarvesterCat = static_cast<std::uint8_t>(UnitCategory::Harvester);
inline constexpr std::uint8_t kScoutCat = static_cast<std::uint8_t>(UnitCategory::Scout);
inline constexpr std::uint8_t kLightCat = static_cast<std::uint8_t>(UnitCategory::Light);
inline constexpr std::uint8_t kLineCat = static_cast<std::uint8_t>(UnitCategory::Line);
inline constexpr std::uint8_t kCaptureCat = static_cast<std::uint8_t>(UnitCategory::Capture);
inline constexpr std::uint8_t kHeavyCat = static_cast<std::uint8_t>(UnitCategory::Heavy);
inline constexpr std::uint8_t kCapitalCat = static_cast<std::uint8_t>(UnitCategory::Capital);
inline constexpr std::uint8_t kHubCat = static_cast<std::uint8_t>(UnitCategory::Hub);
inline constexpr std::uint8_t kRefineryCat = static_cast<std::uint8_t>(UnitCategory::Refinery);
inline constexpr std::uint8_t kYardCat = static_cast<std::uint8_t>(UnitCategory::LightYard);
inline constexpr std::uint8_t kTechLabCat = static_cast<std::uint8_t>(UnitCategory::TechLab);
inline constexpr std::uint8_t kSensorCat = static_cast<std::uint8_t>(UnitCategory::Sensor);
inline constexpr std::uint8_t kDepotCat = static_cast<std::uint8_t>(UnitCategory::Depot);
inline constexpr std::uint8_t kGateCat = static_cast<std::uint8_t>(UnitCategory::Gate);
inline constexpr std::uint8_t kShroudCat = static_cast<std::uint8_t>(UnitCategory::Shroud);
inline constexpr std::uint8_t kDroneCat = static_cast<std::uint8_t>(UnitCategory::Drone);

inline std::uint16_t def_of(std::uint8_t category, std::uint8_t faction = 0) {
  return *game_defs()->def_for(faction, category);
}

// System 0 ("Home", radius 20 km): a planet at (8000, 0) of radius 1000 m with 8 slots, ore 500
// and gas 300; an asteroid field at (-8000, 0) of radius 1500 m with 5000 ore; a wormhole end at
// (0, 15000) leading to system 1 ("Vela") at (0, -15000). Players 0 and 2 are allies (team 0),
// player 1 the enemy.
inline Session play_session() {
  WorldShape shape;
  shape.systems = 2;
  shape.players = {{0, 0}, {0, 1}, {0, 0}};
  World w = small_world(shape);
  System& home = w.map.systems[0];
  home.name = "Home";
  w.map.systems[1].name = "Vela";
  Body b;
  b.pos = Vec2::from_int(8000, 0);
  b.radius = metres(1000);
  b.ore = b.ore_max = metres(500);
  b.gas = b.gas_max = metres(300);
  b.slots = 8;
  home.bodies.push_back(b);
  AsteroidField f;
  f.pos = Vec2::from_int(-8000, 0);
  f.radius = metres(1500);
  f.amount = metres(5000);
  home.fields.push_back(f);
  w.map.lanes.push_back(Lane{Vec2::from_int(0, 15000), 0, Vec2::from_int(0, -15000), 1, 0});
  w.map.starts[0].pos = Vec2{};
  Session s = session_on(std::move(w));
  s.cameras[0] = Camera{};
  return s;
}

inline EntityId put(Session& s, std::uint8_t category, std::uint8_t owner, std::int64_t x,
                    std::int64_t y, std::uint16_t system = 0) {
  return s.world.spawn(def_of(category), owner, system, metres(x), metres(y));
}

// After placing units: poses and visibility as a tick would leave them, everything visible.
inline void settle(Session& s) {
  s.snapshot_poses();
  s.visible.assign(s.world.entities.size(), 1);
}

// The render ground point of a simulation point.
inline glm::vec2 ground(std::int64_t x, std::int64_t y) {
  return {session::to_render(metres(x)), session::to_render(metres(y))};
}

inline control::MouseFrame mouse_frame(float w = 1920, float h = 1080) {
  return {frame::hud_layout(w, h), w, h, 1.0f};
}

// Where a unit's centre is drawn on screen.
inline glm::vec2 screen_of(const Session& s, EntityId id, float height = 0.6f, float w = 1920,
                           float h = 1080) {
  const Entity* e = s.world.entity(id);
  return *session::project_to_screen(s.cameras[s.viewed_system],
                                     session::render_point(e->pos.x, e->pos.y, height), w, h);
}

// The screens and the HUD for one frame in a w x h window, each inside a fresh frame context
// around the given input, for tests that look at what was drawn or decided rather than at the
// context.
inline play::PlayAction play_frame(Session& s, control::PlayUi& ui, frame::InputState& in,
                                   UiBatch& batch, float w, float h, float alpha = 1.0f,
                                   float dt = 0.016f) {
  frame::Context ctx{in, {w, h}};
  return play::play_frame(s, ui, ctx, batch, alpha, dt);
}
inline play::PlayAction end_screen(Session& s, control::PlayUi& ui, frame::InputState& in,
                                   UiBatch& batch, float w, float h) {
  frame::Context ctx{in, {w, h}};
  return play::end_screen(s, ui, ctx, batch);
}
inline void draw_hud(Session& s, control::PlayUi& ui, frame::InputState& in, UiBatch& batch,
                     const frame::HudLayout& layout, float w, float h, float alpha = 1.0f) {
  frame::Context ctx{in, {w, h}};
  hud::draw_hud(s, ui, ctx, batch, layout, alpha);
}

}  // namespace qv::test
