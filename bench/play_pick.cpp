// play_pick: what the match screen's mouse costs per frame in a crowded system.
//
// Usage: play_pick [--frames N]
//
// One system holds 1,000 units of four players (ships and platforms, spread over the view), the
// camera looks at all of them, and the mouse sweeps across the screen. Printed per frame, as the
// fastest of five runs in microseconds and as a share of a 16 ms frame: the hover pick alone;
// the whole hover and click steps (pick, ground point, intent and cursor hint); the order status
// line of the hovered unit; and the order status lines of all 1,000 units, the worst a panel
// could ask.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "cli.h"
#include "qv_data/data.h"
#include "qv_game/hud/order_status.h"
#include "qv_game/control/mouse.h"
#include "qv_game/control/picking.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kW = 1920.0f, kH = 1080.0f;
constexpr std::uint32_t kUnits = 1000;
constexpr double kFrameMicros = 16000.0;

qv::Session crowded() {
  const auto defs = std::make_shared<const qv::Defs>(qv::data::build_defs());
  qv::Map m = qv::map::generate(3, 4, 1);
  std::vector<qv::PlayerSetup> players;
  for (std::uint8_t i = 0; i < 4; ++i) players.push_back({"P" + std::to_string(i), false, i, i});
  qv::World w = qv::World::from_map(defs, std::move(m), players, qv::WorldRules{});
  constexpr std::uint8_t kCategories[] = {0, 1, 3, 4, 5, 7, 10, 11, 16, 18};
  for (std::uint32_t i = 0; i < kUnits; ++i) {
    const auto owner = static_cast<std::uint8_t>(i % 4);
    const std::uint8_t cat = kCategories[(i / 4) % std::size(kCategories)];
    const std::uint16_t def = defs->def_for(owner, cat).value_or(0);
    const std::int64_t x = static_cast<std::int64_t>(i % 40) * 400 - 8000;
    const std::int64_t y = static_cast<std::int64_t>(i / 40) * 400 - 5000;
    w.spawn(def, owner, 0, qv::Fixed::from_int(x), qv::Fixed::from_int(y));
  }
  qv::Session s = qv::Session::from_world(std::move(w), 0, "bench");
  s.fog_enabled = false;
  s.visible.assign(s.world.entities.size(), 1);
  s.cameras[0] = qv::Camera{};
  s.cameras[0].distance = 260.0f;
  for (std::uint32_t i = 0; i < kUnits; i += 3) s.selection.push_back(s.world.entities[i].id);
  return s;
}

template <typename F>
double best_micros_per_frame(int frames, F&& frame) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) frame(i);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    best = std::min(best, us / frames);
  }
  return best;
}

void report(const char* what, double us) {
  fmt::print("{:<34} {:>9.2f} us/frame  {:>6.2f} % of 16 ms\n", what, us, us / kFrameMicros * 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t frame_count = 600;
  const qv::cli::NumberFlag flags[] = {{"--frames", 1'000'000, &frame_count}};
  if (!qv::cli::parse_flags(argc, argv, flags) || frame_count == 0) {
    fmt::print(stderr, "usage: play_pick [--frames N]\n");
    return 2;
  }
  const int frames = static_cast<int>(frame_count);
  qv::Session s = crowded();
  qv::control::PlayUi ui;
  qv::frame::InputState in;
  in.focused = in.mouse_inside = true;
  const qv::control::MouseFrame f{qv::frame::hud_layout(kW, kH), kW, kH, 0.5f};
  auto mouse_at = [&](int i) {
    in.mouse = {static_cast<float>((i * 37) % 1900), 60.0f + static_cast<float>((i * 53) % 780)};
  };

  std::size_t hits = 0;
  const double pick = best_micros_per_frame(frames, [&](int i) {
    mouse_at(i);
    hits += qv::control::hover_pick(s, 0.5f, in.mouse[0], in.mouse[1], kW, kH).has_value();
  });
  const double steps = best_micros_per_frame(frames, [&](int i) {
    mouse_at(i);
    const auto g = qv::control::hover_step(s, ui, in, f);
    qv::control::click_step(s, ui, in, f, g);
  });
  std::size_t chars = 0;
  const qv::Entity& one = s.world.entities[kUnits / 2];
  const double status = best_micros_per_frame(frames, [&](int) {
    chars += qv::hud::draw_order_status(s.world, one).size();
  });
  const double all = best_micros_per_frame(std::max(frames / 10, 1), [&](int) {
    for (const qv::Entity& e : s.world.entities) chars += qv::hud::draw_order_status(s.world, e).size();
  });

  fmt::print("{} units in view, {} x {}, {} frames per run ({} hits, {} chars)\n", kUnits, kW, kH,
             frames, hits, chars);
  report("hover pick", pick);
  report("hover + click steps (with hint)", steps);
  report("order status, hovered unit", status);
  report("order status, all 1,000 units", all);
  return 0;
}
