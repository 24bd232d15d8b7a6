// The campaign files' notice box.
#include "qv_game/campaign/file_notices.h"

#include <fmt/format.h>

#include "qv_game/frame/layout.h"
#include "qv_base/set_aside.h"

namespace qv::campaign {
namespace {

constexpr float kPad = 12.0f;
constexpr float kHeading = 17.0f;
constexpr float kBody = 15.0f;
constexpr float kGap = 6.0f;

std::string notice(const files::SetAside& e) {
  const std::string name = e.file.filename().string();
  if (!e.kept.empty()) {
    return fmt::format("{} could not be used: {}. It is kept as {}, and a new one was started.",
                       name, e.problem, e.kept.filename().string());
  }
  if (!e.move_error.empty()) {
    return fmt::format("{} cannot be used: {}. It could not be moved aside ({}), so campaign "
                       "progress is not being saved.",
                       name, e.problem, e.move_error);
  }
  return fmt::format("{} cannot be used: {}. Campaign progress is not being saved until it can "
                     "be read.",
                     name, e.problem);
}

}  // namespace

std::vector<std::string> file_notices(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const files::SetAside& e : files::set_aside_in(folder)) out.push_back(notice(e));
  return out;
}

float file_notices_height(UiBatch& ui, float w, float s, std::span<const std::string> notices) {
  if (notices.empty()) return 0.0f;
  const float text_w = w - 2.0f * kPad * s;
  float h = (2.0f * kPad + kHeading * 1.2f) * s;
  for (const std::string& n : notices) {
    h += kGap * s + ui::wrapped_text_height(ui, text_w, kBody * s, n);
  }
  return h;
}

void draw_file_notices(UiBatch& ui, float x, float y, float w, float s,
                       std::span<const std::string> notices) {
  if (notices.empty()) return;
  const float text_w = w - 2.0f * kPad * s;
  const float h = file_notices_height(ui, w, s, notices);
  ui::draw_chamfered_panel(ui, x, y, w, h, 6.0f * s, palette::kPanelFill, palette::kAlarm);
  ui::draw_text(ui, x + kPad * s, y + kPad * s, kHeading * s, palette::kAlarm, "Campaign files");
  float ty = y + (kPad + kHeading * 1.2f) * s;
  for (const std::string& n : notices) {
    ty += kGap * s;
    ty += ui::draw_wrapped_text(ui, x + kPad * s, ty, text_w, kBody * s, palette::kText, n);
  }
}

}  // namespace qv::campaign
