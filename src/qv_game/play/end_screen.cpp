// The end-of-match and end-of-replay screens.
#include "qv_game/play/end_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "qv_game/frame/layout.h"

namespace qv::play {
namespace {

constexpr float kCountUpSeconds = 1.2f;

std::string match_time(std::uint64_t tick) {
  return fmt::format("Match time {:02}:{:02}", tick / kTicksPerSecond / 60, tick / kTicksPerSecond % 60);
}

void draw_renown(const Session& session, const rpg::MissionScore& score, UiBatch& ui, float cx,
                 float y1, float s) {
  const std::uint32_t shown = renown_shown(score.gained, session.clock - session.end_time);
  const std::string text =
      score.gained >= score.total
          ? fmt::format("+{} Renown", shown)
          : fmt::format("+{} Renown (replay: only what beats your best)", shown);
  ui::draw_text_centered(ui, cx, y1 + 124.0f * s, 26.0f * s, palette::kAccent, text, kFontTitle);
  ui::draw_text_centered(ui, cx, y1 + 160.0f * s, 15.0f * s, palette::kDim, score_breakdown(score),
                         0);
}

}  // namespace

std::uint32_t renown_shown(std::uint32_t gained, float since) {
  const float k = std::min(std::max(since, 0.0f) / kCountUpSeconds, 1.0f);
  const double eased = 1.0 - std::pow(1.0 - static_cast<double>(k), 3.0);
  const double shown = std::round(eased * static_cast<double>(gained));
  return static_cast<std::uint32_t>(std::clamp(shown, 0.0, 4294967295.0));
}

std::string score_breakdown(const rpg::MissionScore& score) {
  const std::array<std::pair<const char*, std::uint32_t>, 5> parts = {{
      {"objectives", score.base},
      {"bonus", score.objectives},
      {"speed", score.speed},
      {"low losses", score.losses},
      {"catch-up", score.catch_up},
  }};
  std::string out;
  for (const auto& [label, value] : parts) {
    if (value == 0) continue;
    if (!out.empty()) out += "    ";
    out += fmt::format("{} +{}", label, value);
  }
  return out;
}

std::optional<std::string> retry_label(std::uint8_t stored_level) {
  // Anything stored above Hard is played as Hard, so one step down from it is Normal.
  const std::uint8_t level = std::min<std::uint8_t>(stored_level, rpg::kMaxLevel);
  if (level == 0) return std::nullopt;
  return fmt::format("Retry on {}", rpg::kDifficulties[level - 1].name);
}

PlayAction end_screen(Session& session, frame::Context& ctx, UiBatch& ui,
                      const std::filesystem::path& progress_file) {
  frame::InputState& input = ctx.input;
  const float width = ctx.width();
  const float height = ctx.height();
  const float s = frame::hud_scale(height);
  const float cx = width / 2.0f;
  const float y1 = 0.3f * height;
  const float yb = 0.55f * height;
  const auto button_at = [&](float y) {
    return frame::Rect{cx - 140.0f * s, y, 280.0f * s, 48.0f * s};
  };
  const bool victory = session.outcome == kOutcomeVictory;

  ui::fill_rect(ui, 0.0f, 0.0f, width, height, {0.0f, 0.0f, 0.0f, 0.55f});
  ui::draw_text_centered(ui, cx, y1, 64.0f * s, victory ? palette::kAccent : palette::kAlarm,
                         victory ? "Victory" : "Defeat", kFontTitle);
  ui::draw_text_centered(ui, cx, y1 + 90.0f * s, 20.0f * s, palette::kText,
                         match_time(session.world.tick), 0);
  if (session.mission_result && victory) {
    draw_renown(session, *session.mission_result, ui, cx, y1, s);
  }

  if (session.playback) {
    ui::draw_text_centered(ui, cx, y1 + 124.0f * s, 22.0f * s, palette::kDim, "End of replay", 0);
    return frame::text_button(ui, input, button_at(yb), "Return to Menu", true, true, s)
               ? PlayAction::ReturnToMenu
               : PlayAction::Stay;
  }

  const bool campaign = session.mission.has_value();
  PlayAction result = PlayAction::Stay;
  auto take = [&](bool clicked, PlayAction action) {
    if (clicked && result == PlayAction::Stay) result = action;
  };
  if (victory && campaign) {
    take(frame::text_button(ui, input, button_at(yb - 58.0f * s), "Requisition", true, true, s),
         PlayAction::Requisition);
  }
  take(frame::text_button(ui, input, button_at(yb), "Return to Menu", true, false, s),
       PlayAction::ReturnToMenu);
  take(frame::text_button(ui, input, button_at(yb + 58.0f * s), "Play Again", true, false, s),
       PlayAction::PlayAgain);
  if (!victory && campaign && !session.net) {
    // A progression that is no record at all counts as a new campaign, on Easy: no retry offered.
    rpg::ProgressFile record = rpg::read_progress_file(progress_file);
    const std::uint8_t stored = record.progress.level;
    if (const auto label = retry_label(stored)) {
      if (frame::text_button(ui, input, button_at(yb + 116.0f * s), *label, true, true, s) &&
          result == PlayAction::Stay) {
        record.progress.level =
            static_cast<std::uint8_t>(std::min<std::uint8_t>(stored, rpg::kMaxLevel) - 1);
        rpg::write_progress_file(progress_file, record);
        result = PlayAction::PlayAgain;
      }
    }
  }
  return result;
}

}  // namespace qv::play
