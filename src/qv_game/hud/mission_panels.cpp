// The objectives panel and the transmission lines.
#include "qv_game/hud/mission_panels.h"

#include <algorithm>

#include "qv_gfx/ui/icons.h"

namespace qv::hud {
namespace {

using palette::faded;

// Measures the mission's panels and draws them from the same measurements. The objectives share
// one row filter, text width and row height between measuring and drawing, and the transmissions
// share one box layout, so the rectangles handed out match what is painted while session, layout
// and width stay the same. Nothing is cached: each call wraps the text again. The sizes below are
// in units of the layout scale s.
constexpr float kObjectivesWidth = 340.0f;  // times s
constexpr float kObjectiveText = 14.5f;
constexpr float kObjectiveTextLeft = 34.0f;
constexpr float kObjectiveTextRight = 12.0f;  // room kept at the panel's right edge
constexpr float kObjectiveRow = 24.0f;
constexpr float kObjectivesHeader = 34.0f;

constexpr float kTransmissionText = 14.5f;
constexpr float kTransmissionTextTop = 21.0f;
constexpr float kTransmissionMinHeight = 60.0f;
constexpr float kTransmissionGap = 6.0f;
constexpr float kTransmissionLift = 66.0f;  // from the newest line's bottom to the bottom panel

// The world must have a mission, which is dereferenced unchecked; objectives_panel tests for it
// first. The pointers lead into the mission's own list and hold only until that list changes.
std::vector<const Objective*> shown_objectives(const Session& session) {
  std::vector<const Objective*> rows;
  for (const Objective& o : session.world.mission->objectives) {
    if (!o.hidden) rows.push_back(&o);
  }
  return rows;
}

float objective_text_width(float s) {
  // 340 - 34 - 12 leaves 294 s. Measuring and drawing must use the same width, or the text would
  // wrap to more lines than its row has room for.
  return (kObjectivesWidth - kObjectiveTextLeft - kObjectiveTextRight) * s;
}

// A row's height: one line fits the 24 s row, every further line adds a line's height.
float objective_row_height(UiBatch& ui, const Objective& o, float s) {
  const float text = ui::wrapped_text_height(ui, objective_text_width(s), kObjectiveText * s,
                                             o.text);
  // At s = 1 a line is 17.4 high, so text measuring 52.2 (three lines) makes a row of 24 + 34.8 =
  // 58.8. The floor of zero keeps a row with empty text at 24.
  return kObjectiveRow * s + std::max(0.0f, text - 1.2f * kObjectiveText * s);
}

// One transmission panel and where its text goes.
struct TransmissionBox {
  frame::Rect panel;
  float text_left = 0.0f;  // from the panel's left edge
  // Decided once while measuring, so that the indent and the picture agree; it also guards the use
  // of the portraits pointer when drawing.
  bool face = false;
};

std::vector<TransmissionBox> transmission_boxes(const Session& session,
                                                const frame::Portraits* portraits, UiBatch& ui,
                                                const frame::HudLayout& layout, float width) {
  const float s = layout.scale;
  // At s = 1 a screen 1600 wide gives a panel of 672; at 1920 the share would be 806.4, so the cap
  // of 760 holds.
  const float fw = std::min(0.42f * width, 760.0f * s);
  const float fx = width / 2.0f - fw / 2.0f;
  std::vector<TransmissionBox> boxes(session.transmissions.size());
  // From the newest, lowest one up.
  float bottom = layout.bottom_panel.y - kTransmissionLift * s;
  // Counts down without wrapping the unsigned index below zero, and does nothing for an empty
  // list. Each box keeps the index of its line, which the drawing relies on.
  for (std::size_t i = boxes.size(); i-- > 0;) {
    const TransmissionLine& line = session.transmissions[i];
    TransmissionBox& box = boxes[i];
    box.face = frame::has_face(portraits, line.speaker);
    // The portrait's frame covers 8 s to 60 s from the left edge, so text at 68 s clears it by 8
    // s.
    box.text_left = (box.face ? 68.0f : 14.0f) * s;
    const float text = ui::wrapped_text_height(ui, fw - box.text_left - 10.0f * s,
                                               kTransmissionText * s, line.text);
    // Text starts 21 s down and keeps 4 s below it: three lines of 17.4 s need 77.2 s, while one
    // needs 42.4 s and gets the minimum. That minimum of 60 s just holds the 52 s portrait frame
    // with 4 s above and below.
    const float h = std::max(kTransmissionMinHeight * s, (kTransmissionTextTop + 4.0f) * s + text);
    box.panel = {fx, bottom - h, fw, h};
    // The next older panel is stacked on this one's top, so a tall new line pushes all older ones
    // up.
    bottom = box.panel.y - kTransmissionGap * s;
  }
  return boxes;
}

}  // namespace

std::optional<frame::Rect> objectives_panel(const Session& session, UiBatch& ui,
                                            const frame::HudLayout& layout, float width) {
  if (!session.world.mission) return std::nullopt;
  const float s = layout.scale;
  float h = kObjectivesHeader * s;
  for (const Objective* o : shown_objectives(session)) h += objective_row_height(ui, *o, s);
  return frame::Rect{width - (kObjectivesWidth + 8.0f) * s, layout.top_bar.bottom() + 8.0f * s,
                     kObjectivesWidth * s, h};
}

std::optional<float> draw_objectives(const Session& session, UiBatch& ui,
                                     const frame::HudLayout& layout, float width) {
  const std::optional<frame::Rect> panel = objectives_panel(session, ui, layout, width);
  if (!panel) return std::nullopt;
  const float s = layout.scale;
  const float x = panel->x, y = panel->y;
  ui::draw_styled_panel(ui, x, y, panel->w, panel->h, 7.0f * s, true);
  ui::draw_text_font(ui, x + 12.0f * s, y + 7.0f * s, 15.0f * s, palette::kText, "Objectives",
                     kFontTitle);
  // Rows start at 32 s while the header counts 34 s, which leaves 2 s under the last row.
  float r = y + 32.0f * s;
  for (const Objective* row : shown_objectives(session)) {
    const Objective& o = *row;
    // Done wins over failed, here and in the choice of icon below, should both be set.
    const Rgba status = o.done ? palette::kSuccess : o.failed ? palette::kAlarm : palette::kText;
    ui::draw_chamfered_panel(ui, x + 14.0f * s, r + 3.0f * s, 12.0f * s, 12.0f * s, 2.0f * s,
                             {0.0f, 0.0f, 0.0f, 0.5f}, status);
    if (o.done) {
      ui::draw_vector_icon(ui, Icon::Built, x + 20.0f * s, r + 9.0f * s, 5.0f * s, status);
    } else if (o.failed) {
      ui::draw_vector_icon(ui, Icon::Cancel, x + 20.0f * s, r + 9.0f * s, 4.0f * s, status);
    }
    ui::draw_wrapped_text(ui, x + kObjectiveTextLeft * s, r, objective_text_width(s),
                          kObjectiveText * s, status, o.text);
    r += objective_row_height(ui, o, s);
  }
  return panel->bottom();
}

float transmission_alpha(float age) {
  // Age 11 gives 1, 12.5 gives 0.5 and 14 gives 0; the clamp holds it there. A line faded out
  // still takes up its box until it leaves the session's list.
  return std::clamp(1.0f - std::max(age - 11.0f, 0.0f) / 3.0f, 0.0f, 1.0f);
}

std::vector<frame::Rect> transmission_panels(const Session& session,
                                             const frame::Portraits* portraits, UiBatch& ui,
                                             const frame::HudLayout& layout, float width) {
  std::vector<frame::Rect> panels;
  for (const TransmissionBox& b : transmission_boxes(session, portraits, ui, layout, width)) {
    panels.push_back(b.panel);
  }
  return panels;
}

void draw_transmissions(const Session& session, const frame::Portraits* portraits, UiBatch& ui,
                        const frame::HudLayout& layout, float width) {
  const float s = layout.scale;
  const std::vector<TransmissionBox> boxes =
      transmission_boxes(session, portraits, ui, layout, width);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TransmissionLine& line = session.transmissions[i];
    const frame::Rect& p = boxes[i].panel;
    const float a = transmission_alpha(line.age);
    const float o = boxes[i].text_left;
    ui::draw_chamfered_panel(ui, p.x, p.y, p.w, p.h, 7.0f * s, faded(palette::kPanelFill, a),
                             faded(palette::kOutline, a));
    ui::fill_rect(ui, p.x + 1.0f, p.y + 8.0f * s, 3.0f * s, p.h - 16.0f * s,
                  faded(palette::kInfo, a));
    if (boxes[i].face) {
      ui::draw_chamfered_panel(ui, p.x + 8.0f * s, p.y + 4.0f * s, 52.0f * s, 52.0f * s, 4.0f * s,
                               faded(palette::kFrameFill, a), faded(palette::kOutline, a));
      portraits->draw_face(ui, line.speaker, line.text, line.age, p.x + 9.0f * s, p.y + 5.0f * s,
                           50.0f * s, session.clock, a);
    }
    ui::draw_text(ui, p.x + o, p.y + 4.0f * s, 13.0f * s, faded(palette::kInfo, a), line.speaker);
    // The same width transmission_boxes measured with; changing one alone would let the text
    // outgrow its panel.
    ui::draw_wrapped_text(ui, p.x + o, p.y + kTransmissionTextTop * s, p.w - o - 10.0f * s,
                          kTransmissionText * s, faded(palette::kText, a), line.text);
  }
}

}  // namespace qv::hud
