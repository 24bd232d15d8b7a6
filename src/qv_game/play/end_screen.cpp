// The end-of-match and end-of-replay screens.
#include "qv_game/play/end_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "qv_base/safe_file.h"
#include "qv_game/frame/backed_text.h"
#include "qv_game/frame/layout.h"
#include "qv_game/frame/notice_box.h"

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
  frame::draw_backed_text_centered(ui, cx, y1 + 124.0f * s, 26.0f * s, palette::kAccent, text,
                                   kFontTitle);
  frame::draw_backed_text_centered(ui, cx, y1 + 160.0f * s, 15.0f * s, palette::kDim,
                                   score_breakdown(score), 0);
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

namespace {

// The stored difficulty, read when the end screen opens and, while that reading failed, again a
// few times a second (a failed reading knows nothing, so it offers no retry).
void read_progress_if_due(control::EndScreenFiles& end, const std::filesystem::path& file,
                          float clock) {
  if (end.read && (!end.failed || !end.again.due(clock))) return;
  const rpg::ProgressFile record = rpg::read_progress_file(file);
  end.read = true;
  end.failed = record.reading.failed();
  end.level = record.progress.level;
  end.again.tried(clock);
}

// "Retry on": the stored difficulty one step down, read afresh for the save. True when it was
// saved; otherwise the screen says why and nothing else happens.
bool lower_difficulty(control::EndScreenFiles& end, const std::filesystem::path& file) {
  rpg::ProgressFile record = rpg::read_progress_file(file);
  const std::uint8_t stored = std::min<std::uint8_t>(record.progress.level, rpg::kMaxLevel);
  files::WriteResult saved;
  if (record.reading.failed()) {
    saved = files::refused_write(file, record.reading);
  } else if (stored > 0) {
    record.progress.level = static_cast<std::uint8_t>(stored - 1);
    saved = rpg::write_progress_file(file, record);
  }
  // Read after the save, as it is now.
  end.read = false;
  if (saved) {
    end.retry_problem.clear();
    return true;
  }
  end.retry_problem = fmt::format("The difficulty could not be lowered: {}. Nothing was changed.",
                                  files::why_not_written(file, saved));
  return false;
}

// What the player's files do not hold yet, under the buttons, and under that what waited and is
// stored now, in the box the other screens say it in.
void draw_notes(const Session& session, const control::EndScreenFiles& end, UiBatch& ui, float cx,
                float y, float s) {
  std::vector<std::string> notes = session.file_notes;
  if (!end.retry_problem.empty()) notes.push_back(end.retry_problem);
  for (const std::string& note : notes) {
    y += 6.0f * s + frame::draw_backed_wrapped_text(ui, cx - 360.0f * s, y, 720.0f * s, 15.0f * s,
                                                    palette::kWarning, note);
  }
  frame::draw_notice_box(ui, cx - 360.0f * s, y, 720.0f * s, s, session.files_saved,
                         frame::kSavedTitle, palette::kSuccess);
}

}  // namespace

PlayAction end_screen(Session& session, control::PlayUi& play_ui, frame::Context& ctx,
                      UiBatch& ui) {
  const std::filesystem::path progress_file = play_ui.files.root / rpg::kProgressFile;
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
  // The match goes on under the screen: its lines stand on plates (frame/backed_text.h).
  frame::draw_backed_text_centered(ui, cx, y1, 64.0f * s,
                                   victory ? palette::kAccent : palette::kAlarm,
                                   victory ? "Victory" : "Defeat", kFontTitle);
  frame::draw_backed_text_centered(ui, cx, y1 + 90.0f * s, 20.0f * s, palette::kText,
                                   match_time(session.world.tick), 0);
  if (session.mission_result && victory) {
    draw_renown(session, *session.mission_result, ui, cx, y1, s);
  }

  if (session.playback) {
    frame::draw_backed_text_centered(ui, cx, y1 + 124.0f * s, 22.0f * s, palette::kDim,
                                     "End of replay", 0);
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
    control::EndScreenFiles& end = play_ui.end;
    read_progress_if_due(end, progress_file, session.clock);
    const auto label = end.failed ? std::nullopt : retry_label(end.level);
    if (label && frame::text_button(ui, input, button_at(yb + 116.0f * s), *label, true, true, s) &&
        result == PlayAction::Stay && lower_difficulty(end, progress_file)) {
      result = PlayAction::PlayAgain;
    }
  }
  draw_notes(session, play_ui.end, ui, cx, yb + 180.0f * s, s);
  return result;
}

}  // namespace qv::play
