// The cutscene player: the scene's clock and lines, the group's finale, the camera and the
// overlay with its subtitle card.
#include "qv_game/campaign/cinema.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_data/cast.h"
#include "qv_game/audio/audio.h"
#include "qv_game/campaign/buttons.h"
#include "qv_game/campaign/face.h"
#include "qv_game/campaign/portrait_art.h"
#include "qv_gfx/ui/icons.h"
#include "qv_base/utf8.h"

namespace qv::cinema {

namespace col = campaign::colours;

namespace {

// Plays a scripted exchange over the running match. run_cinematic moves the scene on and
// cinematic_overlay paints it; both work on the session's one Cinematic and meet in its timing
// fields. next_line is the index of the line to start next, so the line on screen is next_line -
// 1. Space and Escape in the overlay start nothing themselves: they rewrite line_start,
// line_duration and next_line, and the following run_cinematic call acts on the result. The finale
// borrows the same two timing fields for its pause.
constexpr float kLineGap = 0.45f;       // between one line's end and the next line
constexpr float kFinalePause = 1.6f;    // held after the group's finale
constexpr float kEndPause = 1.0f;       // after the last line, before the scene ends
// Queued for the group when the scene starts; the finale later queues 0 in its place.
constexpr std::int64_t kProtectedHull = 1'000'000;
constexpr glm::vec3 kBeamColour{0.55f, 0.95f, 1.0f};
constexpr float kBeamHeight = 0.6f;
constexpr float kBeamLife = 0.6f;

// U+200B, the zero-width space, lies just past the 0x2000 to 0x200A range and so does not split
// words.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Goes through the command queue as the local player instead of writing to entities here, so the
// world is unchanged when this returns.
void set_group_hull(Session& s, std::uint8_t group, std::int64_t hull) {
  s.queue_command(Command{{}, cmd::SetGroupHull{group, hull}, s.local_player});
}

// The group's members in list order, living or not.
std::vector<EntityId> members(const Session& s, std::uint8_t group) {
  if (!s.world.mission) return {};
  return mission::group_ids(*s.world.mission, group);
}

// Picks by list order, not by distance; null for an empty list or when no id resolves to an
// entity.
const Entity* first_alive(const Session& s, const std::vector<EntityId>& ids) {
  for (const EntityId id : ids)
    if (const Entity* e = s.world.entity(id)) return e;
  return nullptr;
}

// The beam from the shooter's nearest ship to the group's first live unit. The group's own
// members never shoot at it, even when the shooter owns them.
void finale_beam(Session& s, const Cinematic& c, std::uint8_t group) {
  const std::vector<EntityId> ids = members(s, group);
  const Entity* target = first_alive(s, ids);
  if (!target) return;
  const World& w = s.world;
  const Entity* shooter = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const Entity& e : w.entities) {
    // The effect is placed in the target's system, so a ship in another system cannot be its
    // source.
    if (!e.alive || e.owner != c.shooter || e.system != target->system) continue;
    if (w.def_of(e).is_platform()) continue;
    if (std::find(ids.begin(), ids.end(), e.id) != ids.end()) continue;
    // The raw values are subtracted first and squared as doubles, which keeps the squares from
    // overflowing an integer.
    const double dx = static_cast<double>(e.pos.x.raw - target->pos.x.raw);
    const double dy = static_cast<double>(e.pos.y.raw - target->pos.y.raw);
    const double d = dx * dx + dy * dy;
    // Squared distances are enough for comparing, and on a tie the earlier entity stays.
    if (d < best) {
      best = d;
      shooter = &e;
    }
  }
  // With no eligible ship the beam is left out, but the caller still queues the group's hull of 0.
  if (!shooter) return;
  const glm::vec3 from = session::render_point(shooter->pos.x, shooter->pos.y, kBeamHeight);
  const glm::vec3 to = session::render_point(target->pos.x, target->pos.y, kBeamHeight);
  s.add_effect(
      Effect{fx::Beam{from, to, kBeamColour}, from, 0.0f, kBeamLife, 0.0f, target->system});
}

// A case-sensitive match on the exact speaker name, so rewording either in the script changes
// which music plays.
bool mentions_pip(const Cinematic& c) {
  return std::any_of(c.lines.begin(), c.lines.end(), [](const cast::Line& l) {
    return l.speaker == "Captain Vance" && l.text.find("Pip") != std::string::npos;
  });
}

// Runs once per scene, guarded by started. The group's hull is queued before the sound check, so a
// run without sound protects the group as well.
void start_scene(Session& s, Cinematic& c, SoundSystem* sound) {
  c.started = true;
  s.clear_selection();
  if (c.group) set_group_hull(s, *c.group, kProtectedHull);
  if (!sound) return;
  sound->clear_voice_queue();
  sound->stop_voice();
  if (mentions_pip(c)) sound->play_music("requiem");
}

// Closes a share k of the remaining distance each frame, about 0.027 at 60 frames a second. The
// cap at 1 makes a very long frame land on the target instead of overshooting. Yaw has no target
// and keeps drifting while the scene lasts.
void ease_camera(Session& s, const Cinematic& c, float dt) {
  s.view_system(c.system);
  if (c.system >= s.cameras.size()) return;
  Camera& cam = s.cameras[c.system];
  const float k = std::min(1.6f * dt, 1.0f);
  cam.target_x += (c.focus_x - cam.target_x) * k;
  cam.target_z += (c.focus_z - cam.target_z) * k;
  cam.distance += (c.camera_distance - cam.distance) * k;
  cam.yaw += 0.06f * dt;
  cam.pitch += (0.45f - cam.pitch) * k;
}

}  // namespace

// Ten words give 4.9 s. Three words would give 2.1 s and are raised to 2.2 s, as is empty text.
float line_duration(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  // next_code_point moves at forward, so the loop has no step of its own; decoding is needed
  // because some white space takes several bytes.
  for (std::size_t at = 0; at < text.size();) {
    const bool space = is_space(next_code_point(text, at));
    // A word counts at its first character, so runs of spaces add nothing and the last word needs
    // no space after it.
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return std::max(static_cast<float>(words) / 2.5f + 0.9f, 2.2f);
}

std::string voice_clip_path(std::string_view speaker, std::string_view text) {
  return "voice/" + cast::voice_line_key(speaker, text);
}

// Counts the characters in one pass and walks to the cut in a second, so a multi-byte character is
// not split. With 10 characters, 0.55 keeps 5. The result views the caller's text and must not
// outlive it.
std::string_view typed_prefix(std::string_view text, float fraction) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++chars) next_code_point(text, at);
  // clamp lets NaN through, and converting NaN to an integer is undefined, so it becomes 0 first.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  const auto keep = static_cast<std::size_t>(std::floor(f * static_cast<float>(chars)));
  std::size_t at = 0;
  for (std::size_t i = 0; i < keep && at < text.size(); ++i) next_code_point(text, at);
  return text.substr(0, at);
}

// One call takes at most one step: the finale, the next line or the end of the scene. The finale
// and the end return early, so the camera does not move on those frames.
void run_cinematic(Session& s, SoundSystem* sound, float dt) {
  if (!s.cinematic) {
    if (sound) sound->set_hold_lines(false);
    return;
  }
  if (sound) sound->set_hold_lines(true);
  Cinematic& c = *s.cinematic;
  if (!c.started) start_scene(s, c, sound);
  c.elapsed += dt;

  if (c.group) {
    // The focus follows the group's first living unit. Once none is left the old values stay, and
    // the camera remains where the group was last seen.
    if (const Entity* e = first_alive(s, members(s, *c.group))) {
      c.system = e->system;
      c.focus_x = session::to_render(e->pos.x);
      c.focus_z = session::to_render(e->pos.y);
    }
  }

  // The first test lets a fresh scene begin without waiting. The second waits out the line and the
  // gap: a line begun at 10 s and lasting 3 s makes way at 13.45 s.
  if ((c.next_line == 0 && c.line_duration == 0.0f) ||
      c.elapsed >= c.line_start + c.line_duration + kLineGap) {
    if (!c.finale_done && c.group && c.next_line >= c.finale_line) {
      c.finale_done = true;
      // The beam needs a living target, so it comes before the hull command.
      if (c.beam) finale_beam(s, c, *c.group);
      set_group_hull(s, *c.group, 0);
      c.line_start = c.elapsed;
      c.line_duration = kFinalePause;
      return;
    }
    if (c.next_line < c.lines.size()) {
      const cast::Line& line = c.lines[c.next_line];
      std::optional<float> length;
      if (sound) length = sound->play_line(voice_clip_path(line.speaker, line.text));
      // Without a sound system, or when play_line gives no length, the reading time is used.
      c.line_duration = length ? *length : line_duration(line.text);
      c.line_start = c.elapsed;
      ++c.next_line;
    } else if (c.elapsed >= c.line_start + c.line_duration + kEndPause) {
      // c refers into s.cinematic, so it must not be used after this call.
      s.end_cinematic();
      if (sound) sound->set_hold_lines(false);
      return;
    }
  }
  ease_camera(s, c, dt);
}

void cinematic_overlay(Session& session, const frame::InputState& input, UiBatch& ui, float w,
                       float h, portrait_art::PortraitArtCache& art) {
  if (!session.cinematic) return;
  Cinematic& c = *session.cinematic;
  // Sizes are laid out for a height of 1080: 1440 gives 1.33, while 540 would give 0.5 and is held
  // at 0.6.
  const float s = std::clamp(h / 1080.0f, 0.6f, 2.0f);
  const float bar = 0.11f * h;
  draw_letterbox(ui, w, h, bar, std::clamp(c.elapsed / 0.6f, 0.0f, 1.0f));
  ui::draw_text_right(ui, w - 40 * s, 0.5f * bar - 8 * s, 13 * s, col::kDim,
                      "Space: next line   Esc: skip scene");
  if (c.next_line > 0 && c.next_line <= c.lines.size()) {
    const cast::Line& line = c.lines[c.next_line - 1];
    const float age = c.elapsed - c.line_start;
    if (age < c.line_duration + kLineGap)
      draw_subtitle_panel(ui, *session.world.defs, w, h, bar, s, session.clock, line.speaker,
                          line.text, age, c.line_duration, art);
  }
  if (input.was_pressed(frame::Key::Escape)) {
    c.next_line = c.lines.size();
    c.line_duration = 0.0f;
    // Two seconds back exceeds both the line gap and the end pause, so the next run_cinematic call
    // fires a pending finale or else ends the scene.
    c.line_start = c.elapsed - 2.0f;
    session.cut_voice();
    return;
  }
  if (input.was_pressed(frame::Key::Space)) {
    // Puts the end of the gap at the present moment, so the next line can start on the next call:
    // 2 s into a line the duration becomes 1.55 s. After the last line the rest of the end pause
    // still runs.
    c.line_duration = std::max(c.elapsed - c.line_start - kLineGap, 0.0f);
    session.cut_voice();
  }
}

void draw_letterbox(UiBatch& ui, float w, float h, float bar, float anim) {
  const float b = bar * anim;
  ui::fill_rect(ui, 0, 0, w, b, {0, 0, 0, 1});
  ui::fill_rect(ui, 0, h - b, w, b, {0, 0, 0, 1});
  if (anim > 0.95f) {
    ui::fill_rect(ui, 0, b, w, 1, col::kRuleSoft);
    ui::fill_rect(ui, 0, h - b - 1, w, 1, col::kRuleSoft);
  }
}

void draw_subtitle_panel(UiBatch& ui, const Defs& defs, float w, float h, float bar, float s,
                         float t, std::string_view speaker, std::string_view text, float age,
                         float duration, portrait_art::PortraitArtCache& art) {
  const auto member = cast::find_cast(speaker);
  const std::array<float, 3> tint = member ? member->color : cast::kStrangerColor;
  const float a = std::clamp(4.0f * age, 0.0f, 1.0f);
  // The mouth and the meter stop at 95% of the line, a little before it ends.
  const bool speaking = age < 0.95f * duration;

  const float y0 = h - bar - 132 * s - 24 * s;
  ui::draw_styled_panel(ui, 40 * s, y0, 430 * s, 132 * s, 9 * s, true);
  const float frame = 112 * s;
  ui::draw_chamfered_panel(ui, 50 * s, y0 + 10 * s, frame, frame, 6 * s,
                           {0.0033f, 0.0052f, 0.008f, 0.94f}, col::kRule);

  const float px = 52 * s, py = y0 + 12 * s, size = frame - 4 * s;
  if (const auto face = portrait::named_portrait(speaker)) {
    const auto key = portrait_art::art_key_for_character(speaker);
    // art_key only views the text in key, so key has to stay alive until the portrait is drawn.
    const std::optional<std::string_view> art_key =
        key ? std::optional<std::string_view>(*key) : std::nullopt;
    portrait::draw_portrait(ui, art_key, speaker == "Professor Kade", px, py, size, *face,
                            {t, speaking ? 1.0f : 0.0f, a}, art);
  } else if (const auto bust = cast::bust_for_speaker(speaker)) {
    const float flicker = 0.86f + 0.14f * std::sin(23 * t) * std::sin(7 * t);
    // Bust icons follow the unit icons: with 40 units, bust 3 is icon 43.
    ui::draw_icon(ui, px, py, size, size, static_cast<std::uint32_t>(defs.units.size()) + *bust,
                  {1, 1, 1, flicker * a});
  } else {
    ui::draw_vector_icon(ui, Icon::Star, 50 * s + frame / 2, y0 + 10 * s + frame / 2, 0.32f * frame,
                         {tint[0], tint[1], tint[2], a});
  }

  const float x1 = 62 * s + frame;
  ui::draw_text_font(ui, x1, y0 + 10 * s, 18 * s, col::kLight, speaker, kFontTitle);
  if (member) ui::draw_text(ui, x1, y0 + 33 * s, 13 * s, col::kDim, member->title);

  const float pitch = (430 * s - (x1 - 40 * s) - 16 * s) / 26.0f;
  const float base = y0 + 132 * s - 14 * s;
  for (int i = 0; i < 26; ++i) {
    const float fi = static_cast<float>(i);
    float height = 0.06f * 26 * s;
    std::array<float, 4> colour{col::kDim[0], col::kDim[1], col::kDim[2], 0.9f};
    if (speaking) {
      const float p = 9 * t + 0.73f * fi;
      // Both factors lie between 0 and 1, so pow gets no negative base and a bar stands between
      // 6.5 and 26 scaled units high.
      const float v = (0.5f * std::sin(p) + 0.5f) * (0.5f * std::cos(1.7f * p + fi) + 0.5f);
      height = (0.25f + 0.75f * std::pow(v, 0.7f)) * 26 * s;
      colour = {tint[0], tint[1], tint[2], 0.9f};
    }
    ui::fill_rect(ui, x1 + fi * pitch, base - height, 0.6f * pitch, height, colour);
  }

  // Typing finishes at 85% of the line, 3.4 s for a 4 s one. The 0.3 floor avoids dividing by zero
  // once a key press has cut the duration to 0.
  const float typed = age / std::max(0.85f * duration, 0.3f);
  const float wrap = std::min(0.62f * w, 1100 * s);
  ui::draw_wrapped_text(ui, w / 2 - wrap / 2, h - bar + 16 * s, wrap, 21 * s, col::kLight,
                        typed_prefix(text, typed));
}

}  // namespace qv::cinema
