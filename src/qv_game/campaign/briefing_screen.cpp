// The briefing screen: the transmission wait, the intro clip, the film's overlay and the panel
// with objectives, new units and the start button or the side-choice cards.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"
#include "qv_game/campaign/briefing.h"
#include "qv_game/campaign/buttons.h"
#include "qv_game/campaign/cinema.h"

namespace qv::briefing {

namespace col = campaign::colours;

namespace {

constexpr Rgba kCard{0.05f, 0.03f, 0.006f, 0.95f};
constexpr Rgba kCardHover{0.08f, 0.045f, 0.01f, 0.97f};
constexpr Rgba kBlack{0, 0, 0, 1};

struct Option {
  std::string_view label, description;
};
// `options` has room for three; with two, the third stays empty and `count` keeps the panel from
// drawing it.
struct SideChoice {
  std::uint64_t mission;
  std::string_view question;
  std::array<Option, 3> options;
  std::size_t count;
};

// An option's position is the number written to the progression and tested by grant_reward, so
// reordering cards changes what they give. The rewards named in the texts are plain words and must
// be kept equal to the amounts there.
constexpr std::array<SideChoice, 4> kSideChoices{{
    {12, "The clans are at war. Who does the Compact stand with?",
     {{{"Back the Elders", "Tamsin's Lantern and the old law: no keel touches stone. Reward: the "
                           "Water Detail squadron, free."},
       {"Back Ashfall", "Orrin's young clan, done with running. Reward: 250 Renown of salvage, "
                        "and Orrin's gratitude."}}},
     2},
    {21, "Dray's black box says where the Lattice live. Who gets it?",
     {{{"Give it to Iris", "The Syndicate becomes your ally. Reward: 300 Renown. The Lattice will "
                           "not forgive it."},
       {"Destroy it", "The Lattice keep their secret and owe you. Reward: a free rank of Orbital "
                      "Strike. Iris hunts you."}}},
     2},
    {30, "The Lattice have used humanity as a wall for fifty years. Does the frontier get told?",
     {{{"Expose them", "Every faction learns the truth. Reward: 250 Renown. The Directorate Board "
                       "turns on the Lattice."},
       {"Keep the secret", "The Lattice stay hidden and shield your flagship. Reward: a free rank "
                           "of EMP Pulse. Someone else will find out."}}},
     2},
    {43, "The Hunger can be ended if a settled people stands still long enough to be the bait. "
         "Who stands still?",
     {{{"The Archive", "Kade's Archive world, the Compact's home. The ending: the Archive stands."},
       {"Basalt", "The Directorate's Hall. Vasquez volunteers. The ending: the miners' stand."},
       {"Ashfall's arks", "The Kesh land, for the first time in four hundred years. The ending: "
                          "the Drift lands."}}},
     3},
}};

// Null for a mission without a side choice; the panel then shows the start button instead of
// cards.
const SideChoice* side_choice(std::uint64_t mission) {
  for (const SideChoice& c : kSideChoices)
    if (c.mission == mission) return &c;
  return nullptr;
}

// Veteran squad 3 is the Water Detail; powers 0 and 1 are Orbital Strike and EMP Pulse.
void grant_reward(rpg::Progress& p, std::uint64_t mission, std::uint8_t option) {
  // One rank more, up to 3: rank 2 becomes 3 and rank 3 stays. The sum is made as an int, so it
  // cannot wrap before the cap applies.
  const auto raise_power = [&](std::size_t power) {
    p.powers[power] = static_cast<std::uint8_t>(std::min(p.powers[power] + 1, 3));
  };
  switch (mission) {
    case 12:
      if (option == 0 && p.squads.size() > 3) p.squads[3] = true;
      if (option == 1) p.renown += 250;
      break;
    case 21:
      if (option == 0) p.renown += 300;
      if (option == 1) raise_power(0);
      break;
    case 30:
      if (option == 0) p.renown += 250;
      if (option == 1) raise_power(1);
      break;
    // Mission 43 lands here: its three options promise an ending, not a reward.
    default:
      break;
  }
}

// Drawing context of one frame.
struct Frame {
  BriefingState& st;
  frame::InputState& in;
  UiBatch& ui;
  // `s` scales the layout, 1 at a height of 1080, and `bar` is the height of each black letterbox
  // strip.
  float w, h, s, bar;

  bool clicked() const { return in.buttons_pressed[frame::kLeft]; }

  void letterbox_and_header() {
    ui::fill_rect(ui, 0, 0, w, bar, kBlack);
    ui::fill_rect(ui, 0, h - bar, w, bar, kBlack);
    ui::fill_rect(ui, 0, bar, w, 1, col::kRuleSoft);
    ui::fill_rect(ui, 0, h - bar - 1, w, 1, col::kRuleSoft);
    const campaign::Act& act = campaign::act_of_mission(st.mission_index);
    ui::draw_text_font(ui, 40 * s, 0.5f * bar - 10 * s, 16 * s, col::kDim,
                       fmt::format("Act {}: {}  \u00b7  {}", act.number, act.title,
                                   st.mission_title),
                       kFontTitle);
  }

  // Draws the button as well as reading it, so it has to be called in every frame that should show
  // it.
  bool skip_button() {
    return briefing_button(ui, in, w - 220 * s, 0.5f * bar - 17 * s, 180 * s, 34 * s,
                           "Skip film", s);
  }
  void next_shot_hint() {
    ui::draw_text_right(ui, w - 236 * s, 0.5f * bar - 8 * s, 13 * s, col::kDim,
                        "Space: next shot");
  }
  // Ends the film from the screen's side: update_briefing stops advancing shots once `finished` is
  // set, and the panel slides in from finish_time. The voice can only be stopped through the flag,
  // as there is no sound system here.
  void finish_film() {
    st.finished = true;
    st.finish_time = st.total_time;
    st.voice_stop_pending = true;
  }

  std::pair<std::uint8_t, std::uint64_t> waiting() {
    ui::fill_rect(ui, 0, 0, w, h, kBlack);
    ui::draw_text_centered(ui, w / 2, h / 2 - 10 * s, 16 * s, col::kDim, "Receiving transmission",
                           kFontTitle);
    return {kStay, 0};
  }

  std::pair<std::uint8_t, std::uint64_t> intro() {
    const IntroClip& clip = *st.intro_clip;
    const float t = st.clip_time;
    ui::fill_rect(ui, 0, 0, w, h, kBlack);
    const auto ready = clip::clip_ready(clip.clip, *st.clips);
    // A clip with no usable length is treated as 1 s long, and a very short one as 0.1 s, so the
    // fade below has an end to count back from.
    const float length = ready && *ready > 0.0f ? std::max(*ready, 0.1f) : 1.0f;
    // Brightness rises over the first half second and falls over the last, with a peak of 0.9. For
    // a 5 s clip both t = 0.25 and t = 4.75 give 0.45.
    const float b = std::clamp(2 * (length - t), 0.0f, 1.0f) * std::min(2 * t, 1.0f) * 0.9f;
    // The 16:9 picture covers the whole window and what sticks out is centred off its edges. At
    // 1600 x 1200 it is drawn about 2133 x 1200, starting at x = -267.
    const float fw = h > w * 9 / 16 ? 16 * h / 9 : w;
    const float fh = h > w * 9 / 16 ? h : w * 9 / 16;
    clip::draw_clip(ui, clip.clip, t, (w - fw) / 2, (h - fh) / 2, fw, fh,
                    {b, 0.98f * b, 0.94f * b, 1}, *st.clips);
    // At least 2, so that the dark lines, 1 high, leave gaps between them on small windows as
    // well.
    const float step = std::max(3 * s, 2.0f);
    for (float y = 0; y < h; y += step) ui::fill_rect(ui, 0, y, w, 1, {0, 0, 0, 0.18f});
    // Six strips of growing width lie over each other from both sides. The outermost part is under
    // all six and so is the darkest, while only the faintest strip reaches furthest in.
    for (int k = 1; k <= 6; ++k) {
      const float bw = 18 * static_cast<float>(k) * s;
      const Rgba shade{0, 0, 0, 0.07f * static_cast<float>(7 - k) / 6};
      ui::fill_rect(ui, 0, 0, bw, h, shade);
      ui::fill_rect(ui, w - bw, 0, bw, h, shade);
    }
    letterbox_and_header();
    // The lamp is lit for the first 0.3 s of each half second.
    if (2 * t - std::floor(2 * t) < 0.6f)
      ui::fill_circle(ui, 46 * s, bar + 31 * s, 6 * s, {0.9f, 0.2f, 0.15f, 0.9f});
    ui::draw_text_font(ui, 60 * s, bar + 22 * s, 17 * s, col::kOrange, "INTEL FEED", kFontTitle);
    ui::draw_text_font(ui, 40 * s, h - 34 * s, 17 * s, {0.7157f, 0.7913f, 0.8632f, 0.9f},
                       cinema::typed_prefix(clip.caption, std::min(t / 1.4f, 1.0f)), kFontTitle);
    // The last field counts 24 steps a second and wraps at 60, so it is not seconds: t = 3 gives
    // 72, shown as 12.
    const auto frames = static_cast<long long>(std::floor(24 * t)) % 60;
    ui::draw_text_right(ui, w - 40 * s, bar + 22 * s, 15 * s, col::kDim,
                        fmt::format("04:17:{:02}", std::max(frames, 0LL)));
    // skip_button stands first because the call also draws it; behind a true key test it would
    // vanish for that frame. This path leaves out the shots altogether, so the clip is released
    // here: update_briefing does that only when it ends the intro itself.
    if (skip_button() || in.was_pressed(frame::Key::Enter)) {
      st.clip_intro = false;
      clip::release_clip(*st.clips);
      finish_film();
    } else if (in.was_pressed(frame::Key::Space)) {
      // Only moves the clock to the end; the next update sees it, releases the clip and stages the
      // first shot.
      st.clip_time = length;
    }
    next_shot_hint();
    return {kStay, 0};
  }

  void film_overlay() {
    const cast::CinematicShot* shot =
        st.shot_index < st.script.shots.size() ? &st.script.shots[st.shot_index] : nullptr;
    const float t = st.shot_time, d = st.shot_duration;
    if (shot && shot->title_card) {
      // The card fades in over 0.8 s and out over the shot's last 0.8 s. In a 4 s shot v is 0.5 at
      // both 0.4 s and 3.6 s. The rule under the title grows from its middle with the same value.
      const float v = std::clamp((d - t) / 0.8f, 0.0f, 1.0f) * std::min(t / 0.8f, 1.0f);
      const Rgba orange{col::kOrange[0], col::kOrange[1], col::kOrange[2], v};
      ui::draw_text_centered(ui, w / 2, 0.42f * h - 70 * s, 18 * s, orange,
                             shot->title_card->second, kFontTitle);
      ui::draw_text_centered(ui, w / 2, 0.42f * h - 40 * s, 64 * s,
                             {col::kLight[0], col::kLight[1], col::kLight[2], v},
                             shot->title_card->first, kFontTitle);
      ui::fill_rect(ui, w / 2 - 120 * s * v, 0.42f * h + 44 * s, 240 * s * v, 2 * s, orange);
    }
    // The caption is typed out in 1.2 s, holds, and fades between 4.4 and 5 s, even when the shot
    // lasts longer.
    if (shot && !shot->caption.empty() && t < 5) {
      ui::draw_text_font(ui, 40 * s, bar + 22 * s, 17 * s,
                         {col::kOrange[0], col::kOrange[1], col::kOrange[2],
                          std::clamp((5 - t) / 0.6f, 0.0f, 1.0f)},
                         cinema::typed_prefix(shot->caption, std::min(t / 1.2f, 1.0f)),
                         kFontTitle);
    }
    // next_line points past the line last started, so the one being spoken is the one before it; 0
    // means nobody has spoken in this shot.
    if (st.next_line > 0 && st.next_line <= st.lines.size()) {
      const ScheduledLine& line = st.lines[st.next_line - 1];
      const float age = t - line.start;
      // The extra 0.4 s matches the gap step_film leaves between lines, so a subtitle stays until
      // the next begins: a 2 s line started at 0.6 is shown until 3.0. The two numbers should
      // change together.
      if (age < line.duration + 0.4f)
        cinema::draw_subtitle_panel(ui, *st.preview->world.defs, w, h, bar, s, st.total_time,
                                    line.speaker, line.text, age, line.duration, *st.art);
    }
    if (skip_button() || in.was_pressed(frame::Key::Enter)) {
      finish_film();
    } else if (in.was_pressed(frame::Key::Space)) {
      // The next update finds the shot over and goes on to the following one, or ends the film
      // after the last.
      st.shot_time = st.shot_duration;
      st.voice_stop_pending = true;
    }
    next_shot_hint();
  }

  std::pair<std::uint8_t, std::uint64_t> panel() {
    const Defs& defs = *st.preview->world.defs;
    const SideChoice* choice = side_choice(st.mission_index);
    // Half a second of sliding: the panel starts flush with the right edge and comes to rest 60
    // scaled units further left.
    const float u = std::clamp(2 * (st.total_time - st.finish_time), 0.0f, 1.0f);
    const float x = w - 520 * s - 60 * s * u;
    const float rows = static_cast<float>(st.objective_lines.size());
    // Adds up the blocks drawn below and must change with them, as the buttons are placed from the
    // bottom edge. Three objectives with new units and no choice give 80 + 70 + 90 + 96 = 336 at
    // scale 1.
    const float ph = 80 * s + 70 * s + 30 * s * rows + (st.new_unit_defs.empty() ? 0 : 96 * s) +
                     (choice ? 150 * s : 0);
    const float y = h / 2 - ph / 2;
    ui::draw_styled_panel(ui, x, y, 520 * s, ph, 10 * s, true);
    ui::draw_text_font(ui, x + 20 * s, y + 16 * s, 24 * s, col::kLight, st.mission_title,
                       kFontTitle);
    ui::draw_text(ui, x + 20 * s, y + 46 * s, 14 * s, col::kDim, "Objectives");
    float r = y + 70 * s;
    for (const std::string& line : st.objective_lines) {
      ui::draw_chamfered_panel(ui, x + 22 * s, r + 4 * s, 12 * s, 12 * s, 2 * s, {0, 0, 0, 0.5f},
                               col::kOrange);
      ui::draw_wrapped_text(ui, x + 44 * s, r, 456 * s, 15.5f * s, col::kLight, line);
      r += 30 * s;
    }
    if (!st.new_unit_defs.empty()) {
      ui::draw_text(ui, x + 20 * s, r + 6 * s, 14 * s, col::kDim,
                    st.mission_index == 0 ? "Your fleet" : "New in this mission");
      for (std::size_t i = 0; i < st.new_unit_defs.size(); ++i) {
        const float tx = x + 20 * s + 60 * s * static_cast<float>(i), ty = r + 26 * s;
        // Icons stand 60 apart and those that would pass the panel's inner edge are left out. The
        // eighth ends at 20 + 420 + 52 = 492, within 504; a ninth would end at 552.
        if (tx + 52 * s > x + 504 * s) break;
        ui::draw_chamfered_panel(ui, tx, ty, 52 * s, 52 * s, 5 * s,
                                 {0.011f, 0.0176f, 0.0296f, 0.96f},
                                 {col::kOrange[0], col::kOrange[1], col::kOrange[2], 0.6f});
        ui::draw_icon(ui, tx + 2 * s, ty + 2 * s, 48 * s, 48 * s, st.new_unit_defs[i],
                      {1, 1, 1, 1});
        // The index is checked before the description is looked up in the definitions.
        if (in.mouse_in(tx, ty, 52 * s, 52 * s) && st.new_unit_defs[i] < defs.units.size()) {
          in.over_ui = true;
          ui::draw_wrapped_text(ui, x + 20 * s, ty + 56 * s, 480 * s, 12.5f * s, col::kLight,
                                defs.unit(st.new_unit_defs[i]).description);
        }
      }
    }
    const float b = y + ph - 62 * s;
    std::pair<std::uint8_t, std::uint64_t> result{kStay, 0};
    if (choice) {
      const float q = b - 144 * s;
      // A question that wraps grows upwards: the cards below it keep their place.
      const float question_h = ui::wrapped_text_height(ui, 480 * s, 16 * s, choice->question);
      // At scale 1 a question up to 24 high starts at q, and one of 40 starts 16 higher.
      ui::draw_wrapped_text(ui, x + 20 * s, std::min(q, q + 24 * s - question_h), 480 * s, 16 * s,
                            col::kOrange, choice->question);
      const auto n = static_cast<float>(choice->count);
      // Cards share 480 with gaps of 12: two are 234 wide each, three are 152.
      const float cw = (480 * s - 12 * s * (n - 1)) / n;
      std::string_view described = "Point at an option to see what it means.";
      for (std::size_t i = 0; i < choice->count; ++i) {
        const float cx = x + 20 * s + (cw + 12 * s) * static_cast<float>(i);
        const bool over = in.mouse_in(cx, q + 30 * s, cw, 46 * s);
        if (over) {
          in.over_ui = true;
          described = choice->options[i].description;
        }
        ui::draw_chamfered_panel(ui, cx, q + 30 * s, cw, 46 * s, 6 * s, over ? kCardHover : kCard,
                                 col::kOrange);
        ui::draw_text_centered(ui, cx + cw / 2, q + 42 * s, (choice->count == 2 ? 18 : 15) * s,
                               col::kOrange, choice->options[i].label, kFontTitle);
        // The test for kStay lets only one card be recorded per frame. The choice is written
        // before kBegin is returned, so the mission can be built from it.
        if (over && clicked() && result.first == kStay) {
          RecordedChoice recorded = record_side_choice(
              st.mission_index, static_cast<std::uint8_t>(i), st.progress_file);
          st.chosen = std::move(recorded.progress);
          st.chosen_option = static_cast<std::uint8_t>(i);
          st.choice_not_saved = files::why_not_written(st.progress_file, recorded.saved);
          result = {kBegin, st.mission_index};
        }
      }
      ui::draw_wrapped_text(ui, x + 20 * s, q + 84 * s, 480 * s, 14.5f * s, col::kDim, described);
    } else {
      const bool over = in.mouse_in(x + 20 * s, b, 230 * s, 46 * s);
      if (over) in.over_ui = true;
      ui::draw_chamfered_panel(ui, x + 20 * s, b, 230 * s, 46 * s, 6 * s,
                               over ? kCardHover : kCard, col::kOrange);
      ui::draw_text_centered(ui, x + 135 * s, b + 12 * s, 19 * s, col::kOrange, "Begin mission",
                             kFontTitle);
      // Enter starts the mission only here; where there are cards, one of them has to be clicked.
      if ((over && clicked()) || in.was_pressed(frame::Key::Enter))
        result = {kBegin, st.mission_index};
    }
    // Clearing `started` sends update_briefing back to the wait. The shot's own clock and lists
    // need no reset, since step_film rebuilds them, and finish_time is taken again when the film
    // ends.
    if (briefing_button(ui, in, x + 264 * s, b + 6 * s, 110 * s, 34 * s, "Replay", s)) {
      st.finished = false;
      st.started = false;
      st.shot_index = 0;
      st.wait_time = 0.0f;
      // The clip was released when the intro ended, so it has to be asked for again.
      if (st.intro_clip) clip::request_clip(st.intro_clip->clip, *st.clips);
    }
    // The button call comes before the test so that it is drawn even when a card or the start was
    // chosen; that choice then wins over Back.
    if (briefing_button(ui, in, x + 384 * s, b + 6 * s, 110 * s, 34 * s, "Back", s) &&
        result.first == kStay)
      result = {kBack, 0};
    return result;
  }
};

}  // namespace

// Draws the button and reports the click in one call. It answers to the press, not the release,
// and marks the pointer as being over the interface.
bool briefing_button(UiBatch& ui, frame::InputState& input, float x, float y, float w, float h,
                     std::string_view label, float s) {
  const bool over = input.mouse_in(x, y, w, h);
  if (over) input.over_ui = true;
  ui::draw_chamfered_panel(ui, x, y, w, h, 5 * s,
                           over ? Rgba{0.011f, 0.0176f, 0.0296f, 0.96f}
                                : Rgba{0.006f, 0.0091f, 0.0144f, 0.92f},
                           over ? Rgba{0.7157f, 0.7913f, 0.8632f, 0.7f} : col::kRule);
  ui::draw_text_centered(ui, x + w / 2, y + h / 2 - 8 * s, 15 * s,
                         over ? col::kOrange : col::kLight, label, kFontBody);
  return over && input.buttons_pressed[frame::kLeft];
}

void apply_side_choice(rpg::Progress& p, std::uint64_t mission, std::uint8_t option) {
  // set_choice decides whether the reward is due: only when it returns true is anything granted,
  // so picking again after a replayed mission does not pay twice.
  if (rpg::set_choice(p, static_cast<std::uint8_t>(mission), option)) grant_reward(p, mission, option);
}

RecordedChoice record_side_choice(std::uint64_t mission, std::uint8_t option,
                                  const std::filesystem::path& progress_file) {
  rpg::ProgressFile record = requisition::read_requisition(progress_file);
  apply_side_choice(record.progress, mission, option);
  // Saving comes before the return, which moves the progress out of the record.
  files::WriteResult saved = requisition::save_requisition(record, progress_file);
  return {std::move(record.progress), std::move(saved)};
}

std::pair<std::uint8_t, std::uint64_t> briefing_screen(BriefingState& st, frame::InputState& input,
                                                       UiBatch& ui, float w, float h) {
  // Scale follows height only, within limits: 1080 gives 1, 2160 gives 2, and 600 is held at 0.6
  // rather than 0.56.
  const float s = std::clamp(h / 1080.0f, 0.6f, 2.0f);
  Frame f{st, input, ui, w, h, s, 0.11f * h};
  // The wait and the intro are whole screens of their own and return before the film and Escape
  // handling below.
  if (!st.started) return f.waiting();
  if (st.clip_intro && st.intro_clip) return f.intro();

  std::pair<std::uint8_t, std::uint64_t> result{kStay, 0};
  if (!st.finished) {
    const float t = st.shot_time, d = st.shot_duration;
    // Each shot opens and closes under a dark veil lasting 0.35 s. At t = 0.07 it is 0.9 * (1 -
    // 0.2) = 0.72; in the middle of a long shot it is gone. It is drawn before the header and
    // subtitles, which stay bright.
    const float veil = 0.9f * std::clamp(1.0f - std::min(t, d - t) / 0.35f, 0.0f, 1.0f);
    if (veil > 0.0f) ui::fill_rect(ui, 0, 0, w, h, {0, 0, 0, veil});
  }
  f.letterbox_and_header();
  // Chosen once per frame: when Enter ends the film inside film_overlay, the panel first runs next
  // frame, so the same press does not also begin the mission.
  if (!st.finished) {
    f.film_overlay();
  } else {
    result = f.panel();
  }
  // Escape gives way to a start or a card picked in the same frame.
  if (input.was_pressed(frame::Key::Escape) && result.first == kStay) result = {kBack, 0};
  if (result.first != kStay || input.was_pressed(frame::Key::Escape)) st.voice_stop_pending = true;
  return result;
}

}  // namespace qv::briefing
