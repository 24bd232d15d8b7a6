// The briefing's state and its film: creating it for a mission, staging each shot in the preview
// world, and playing the film frame by frame.
#include "qv_game/campaign/briefing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "qv_data/campaign/campaign.h"
#include "qv_game/audio/audio.h"
#include "qv_game/campaign/cinema.h"
#include "qv_sim/placement.h"

namespace qv::briefing {

namespace {

// Missions fill the array from the front and `count` says how many are real; unused places hold 0.
// A search must stop at `count`, or mission 0 would match the padding: the "brood_tide" row is
// stored as {10, 35, 46, 0} with a count of 3.
struct ClipRow {
  std::array<std::uint64_t, 4> missions;
  std::size_t count;
  IntroClip clip;
};

constexpr std::array<ClipRow, 9> kIntroClips{{
    {{5, 7, 38, 49}, 4, {"kesh_convoy", "Long-range optics  \u00b7  the Kesh Drift under way"}},
    {{6, 14, 29, 36}, 4, {"refinery", "Survey drone  \u00b7  Directorate refinery world"}},
    {{10, 35, 46}, 3, {"brood_tide", "Orbital survey  \u00b7  Brood contact, night side"}},
    {{11, 44, 53}, 3, {"vault", "Archive feed  \u00b7  Kade's Vault"}},
    {{13, 41}, 2, {"water_ritual", "Kesh ark interior  \u00b7  the water rite"}},
    {{15, 18, 19, 37}, 4, {"syndicate_den", "Intercepted feed  \u00b7  Gloam Syndicate den"}},
    {{17, 20, 24, 48}, 4, {"synod_cathedral", "Smuggled recording  \u00b7  Synod cathedral-ship"}},
    {{21, 30, 43}, 3, {"okonkwo_bridge", "Flagship Resolute  \u00b7  bridge, night watch"}},
    {{25, 27, 40}, 3, {"lattice_heart", "Deep-space telescope  \u00b7  Lattice heart-system"}},
}};

// The two lines that open a side-choice briefing's objectives: the choice, then the fight.
std::array<std::string_view, 2> choice_lines(std::uint64_t mission) {
  // Asked only for missions that is_side_choice accepts, so the default stands for the choice
  // mission not listed here, not for ordinary ones.
  switch (mission) {
    case 12: return {"Choose a side in the clan war", "Break the other clan's fleet"};
    case 21: return {"Decide who gets Dray's black box", "Hold off whoever you turn away"};
    case 30: return {"Decide whether the frontier learns the truth", "Hold the relays, or bring them down"};
    default: return {"Choose who stands still as the bait", "Hold the bait world until the Hunger comes"};
  }
}

constexpr float kFirstLineAt = 0.6f;
constexpr float kLineSpacing = 0.4f;
constexpr float kAfterLines = 0.5f;
constexpr float kSilentShot = 1.1f;
constexpr float kMaxWait = 6.0f;
constexpr float kBlastSize = 3.0f;
constexpr Fixed kShipSpacing = Fixed::from_int(480);
constexpr Fixed kPlatformSpacing = Fixed::from_int(1300);

Fixed metres(std::int64_t m) { return Fixed::from_int(m); }

std::string clip_name(const cast::Line& line) {
  return cinema::voice_clip_path(line.speaker, line.text);
}

// Spawns one staged group; its ids, or none when the faction has no unit of the category.
std::optional<std::vector<EntityId>> spawn_group(BriefingState& st, const cast::StagedGroup& g) {
  World& w = st.preview->world;
  // One index serves both lists because create adds the world's players in the script's order; it
  // must be in range in both.
  if (g.player >= st.script.players.size() || g.player >= w.players.size()) return std::nullopt;
  const std::uint8_t faction = st.script.players[g.player].faction;
  const auto def = w.defs->def_for(faction, g.category);
  if (!def) return std::nullopt;
  const Vec2 centre{st.origin_x + metres(g.x), st.origin_y + metres(g.y)};
  const Vec2 target = g.move_to ? Vec2{st.origin_x + metres(g.move_to->first),
                                       st.origin_y + metres(g.move_to->second)}
                                : Vec2{st.origin_x, st.origin_y};
  const bool platform = w.defs->unit(*def).is_platform();
  const bool free_standing = !placement::takes_orbit_slots(g.category);
  std::vector<EntityId> ids;
  for (std::uint64_t j = 0; j < g.count; ++j) {
    // These defaults stay when a slot-taking unit finds no free slot: it is still spawned, at the
    // group's centre, with facing 0 and no orbit.
    Vec2 pos = centre;
    Angle16 facing = 0;
    std::optional<OrbitPlace> orbit;
    if (free_standing) {
      pos = centre + defs::ring_offset(static_cast<std::uint32_t>(j),
                                 platform ? kPlatformSpacing : kShipSpacing);
      facing = fixed::atan2(target.x - pos.x, target.y - pos.y);
    } else {
      // The body nearest the group's centre is the host, or body 0 when none is found. The slot is
      // looked up per unit, after the previous unit's orbit has been stored.
      const std::uint8_t body = w.nearest_body(0, centre.x, centre.y).value_or(0);
      const std::uint8_t width = w.defs->slot_width(*def);
      if (const auto slot = w.find_free_orbit_slot(0, body, width)) {
        pos = w.orbit_slot_position(0, body, *slot, width);
        facing = w.orbit_slot_facing(0, body, *slot, width);
        orbit = OrbitPlace{body, *slot};
      }
    }
    const EntityId id = w.spawn(*def, g.player, 0, pos.x, pos.y);
    if (Entity* e = w.entity_mut(id)) {
      e->facing = facing;
      e->orbit = orbit;
    }
    ids.push_back(id);
  }
  if (g.move_to) {
    w.apply(Command{ids, cmd::Move{false, false, 0, target.x, target.y}, g.player});
  }
  return ids;
}

// Seconds a line of the film lasts: its clip's length when the sound system has the clip.
float film_line_length(const cast::Line& line, SoundSystem* sound) {
  // Without sound, or when the clip's length is unknown, the estimate from the text is used, so
  // step_film gets a length either way.
  if (sound) {
    if (const auto length = sound->clip_length(clip_name(line))) return *length;
  }
  return cinema::line_duration(line.text);
}

// Whether the film may begin: the first line's voice is loaded (with sound) and the intro clip
// has answered.
bool ready_to_start(const BriefingState& st, SoundSystem* sound) {
  if (sound) {
    // Only the first line of the first shot that speaks is waited for. Silent shots before it are
    // passed over, and a film without lines needs no voice.
    for (const cast::CinematicShot& shot : st.script.shots) {
      if (shot.lines.empty()) continue;
      if (!sound->clips()->get(clip_name(shot.lines.front()))) return false;
      break;
    }
  }
  // This tests whether there is an answer, not its value: a length of zero also lets the film
  // start, and update_briefing then skips the clip.
  if (st.intro_clip && !clip::clip_ready(st.intro_clip->clip, *st.clips)) return false;
  return true;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

void move_camera(BriefingState& st, const cast::CinematicShot& shot) {
  Session& s = *st.preview;
  const float u = std::clamp(st.shot_time / st.shot_duration, 0.0f, 1.0f);
  // Smoothstep, so the camera eases in and out: u = 0.25 gives 2.5 * 0.0625 = 0.156, u = 0.5 gives
  // 0.5, and the ends stay 0 and 1.
  const float e = (3.0f - 2.0f * u) * u * u;
  float fx = session::to_render(st.origin_x), fz = session::to_render(st.origin_y);
  // The shot's path is an offset from a moving point: the mean place of the focused units still in
  // the world, taken anew on each call so that the camera follows them. With no focus, or once
  // they are all gone, the staging's centre is used.
  if (shot.focus && *shot.focus < st.group_units.size()) {
    float sx = 0, sz = 0;
    int alive = 0;
    for (const EntityId id : st.group_units[*shot.focus]) {
      if (const Entity* unit = s.world.entity(id)) {
        sx += session::to_render(unit->pos.x);
        sz += session::to_render(unit->pos.y);
        ++alive;
      }
    }
    if (alive > 0) {
      fx = sx / static_cast<float>(alive);
      fz = sz / static_cast<float>(alive);
    }
  }
  if (s.cameras.empty()) return;
  s.view_system(0);
  Camera& cam = s.cameras[0];
  cam.target_x = fx + lerp(shot.from.x, shot.to.x, e) * session::kMetresToRender;
  cam.target_z = fz + lerp(shot.from.y, shot.to.y, e) * session::kMetresToRender;
  cam.yaw = lerp(shot.from.yaw, shot.to.yaw, e);
  cam.pitch = lerp(shot.from.pitch, shot.to.pitch, e);
  cam.distance = lerp(shot.from.distance, shot.to.distance, e);
}

// Plays what the preview asked to sound and drops what it meant for a match's HUD and voice.
void drain_preview(Session& s, SoundSystem* sound) {
  if (sound) {
    for (const SoundRequest& r : s.sounds) {
      if (r.effect == 7 || r.effect == 9) continue;
      sound->play_effect(r.effect, r.volume * 0.8f);
    }
  }
  // Done without a sound system too, so that requests do not pile up; those just played must not
  // be heard again next frame.
  s.drop_sound_requests();
  s.clear_notices();
}

}  // namespace

std::optional<IntroClip> intro_clip_for(std::uint64_t mission) {
  for (const ClipRow& row : kIntroClips) {
    for (std::size_t i = 0; i < row.count; ++i)
      if (row.missions[i] == mission) return row.clip;
  }
  return std::nullopt;
}

// Has to agree with kSideChoices in briefing_screen.cpp: this test picks the objective lines, that
// table the cards.
bool is_side_choice(std::uint64_t mission) {
  return std::find(campaign::kChoiceKeys.begin(), campaign::kChoiceKeys.end(), mission) !=
         campaign::kChoiceKeys.end();
}

BriefingState BriefingState::create(std::shared_ptr<const Defs> defs, std::uint64_t mission,
                                    const std::filesystem::path& progress_file,
                                    clip::ClipSlot& clips, portrait_art::PortraitArtCache& art) {
  BriefingState st;
  st.progress_file = progress_file;
  st.clips = &clips;
  st.art = &art;
  st.mission_index = mission;
  const rpg::Progress progress = requisition::load_requisition(progress_file);
  std::vector<Mission> missions = campaign::build_campaign(progress.choices);
  // A mission past the end borrows the last one's title and objectives, while the script and the
  // intro clip go by the number asked for. The campaign must hold at least one mission.
  const Mission& m = missions[std::min<std::uint64_t>(mission, missions.size() - 1)];
  st.mission_title = m.title;
  st.script = cast::cinematic(mission);
  st.music_track = st.script.music;

  Mission film;
  film.title = "film";
  for (std::size_t i = 0; i < st.script.players.size(); ++i) {
    MissionPlayer p;
    p.name = fmt::format("side {}", i);
    p.personality = kHumanPersonality;
    p.faction = st.script.players[i].faction;
    p.team = st.script.players[i].team;
    film.players.push_back(std::move(p));
    film.start_systems.push_back(0);
  }
  film.index = mission + 900;
  film.map_seed = st.script.seed;
  film.system_count = 1;
  World world = World::from_mission_full_strength(defs, film);
  st.preview = std::make_unique<Session>(Session::from_world(std::move(world), 0, "film"));
  Session& s = *st.preview;
  // The stage must be empty before the first shot, since a shot with keep_units does not clear it.
  s.world.clear_entities();
  s.run_as_film();  // the film's sides own nothing at times; the film goes on regardless
  s.show_fog(false);
  if (!s.world.map.systems.empty()) {
    // The first body of kind 0 becomes the staging's centre, from which the script's places are
    // offsets in metres. Without one the origin keeps its default.
    for (const Body& b : s.world.map.systems[0].bodies) {
      if (b.kind != 0) continue;
      st.origin_x = b.pos.x;
      st.origin_y = b.pos.y;
      break;
    }
  }

  // The two fixed lines take the place of the required objectives, so only visible optional ones
  // follow them.
  if (is_side_choice(mission)) {
    for (const auto line : choice_lines(mission)) st.objective_lines.emplace_back(line);
    for (const Objective& o : m.objectives)
      if (!o.hidden && !o.required) st.objective_lines.push_back(o.text);
  } else {
    for (const Objective& o : m.objectives)
      if (!o.hidden) st.objective_lines.push_back(o.text);
  }
  const std::uint8_t faction = m.players.empty() ? 0 : m.players.front().faction;
  for (const std::uint8_t category : campaign::categories_new_in_act(mission)) {
    if (const auto def = defs->def_for(faction, category)) st.new_unit_defs.push_back(*def);
  }
  st.intro_clip = intro_clip_for(mission);
  if (st.intro_clip) clip::request_clip(st.intro_clip->clip, clips);
  return st;
}

// Rebuilds what belongs to one shot: its groups, line times, blast flags and clock. It reads
// shot_index but does not change it, so the caller sets that first.
void step_film(BriefingState& st, SoundSystem* sound) {
  if (st.shot_index >= st.script.shots.size()) return;
  const cast::CinematicShot& shot = st.script.shots[st.shot_index];
  Session& s = *st.preview;
  // Kept units stay in the world, but group_units is cleared either way: the camera can only focus
  // on groups this shot stages itself.
  if (!shot.keep_units) {
    s.world.clear_entities();
    s.clear_effects();
  }
  st.group_units.clear();
  for (const cast::StagedGroup& g : shot.groups) {
    if (auto ids = spawn_group(st, g)) st.group_units.push_back(std::move(*ids));
  }

  st.lines.clear();
  float t = kFirstLineAt;
  for (const cast::Line& line : shot.lines) {
    const float length = film_line_length(line, sound);
    st.lines.push_back(ScheduledLine{line.speaker, line.text, t, length});
    // Two lines of 2 s each: the first starts at 0.6, the second at 0.6 + 2 + 0.4 = 3.0, and t
    // ends at 5.4.
    t += length + kLineSpacing;
  }
  t = shot.lines.empty() ? kSilentShot : t + kAfterLines;
  st.next_line = 0;
  st.effect_fired.assign(shot.blasts.size(), 0);
  // The script's duration is a minimum. The two lines above need 5.4 + 0.5 = 5.9 s, so a shot
  // written as 4 s lasts 5.9 and its speech is not cut off.
  st.shot_duration = std::max(shot.duration, t);
  st.shot_time = 0.0f;
  s.show_every_unit();
}

float update_briefing(BriefingState& st, float dt, SoundSystem* sound) {
  Session& s = *st.preview;
  st.total_time += dt;
  // The screen is not given the sound system, so it raises this flag and the voice stops at the
  // next update.
  if (st.voice_stop_pending) {
    st.voice_stop_pending = false;
    if (sound) sound->stop_voice();
  }
  if (!st.started) {
    st.wait_time += dt;
    // The preview keeps running during the wait. Once more than kMaxWait seconds have passed, the
    // film starts even if the voice or the clip has not answered.
    if (!ready_to_start(st, sound) && st.wait_time <= kMaxWait) return s.update(dt);
    st.started = true;
    const auto length =
        st.intro_clip ? clip::clip_ready(st.intro_clip->clip, *st.clips) : std::nullopt;
    // A clip that never answered or has no length is passed over, and the first shot is staged at
    // once.
    if (length && *length > 0.0f) {
      st.clip_intro = true;
      st.clip_time = 0.0f;
    } else {
      step_film(st, sound);
    }
  }
  if (st.clip_intro) {
    st.clip_time += dt;
    const float length =
        st.intro_clip ? clip::clip_ready(st.intro_clip->clip, *st.clips).value_or(0.0f) : 0.0f;
    // A clip that is no longer ready counts as length 0, which ends the intro here instead of
    // holding the film up.
    if (st.clip_time >= length) {
      st.clip_intro = false;
      clip::release_clip(*st.clips);
      step_film(st, sound);
    }
    return s.update(dt);
  }

  // The world moves before move_camera reads the units' places, so the camera aims at where they
  // are this frame.
  const float alpha = s.update(dt);
  drain_preview(s, sound);
  s.show_every_unit();
  // The world has already been stepped, so it stays alive behind the panel after the film has
  // ended.
  if (st.finished || st.shot_index >= st.script.shots.size()) return alpha;
  const cast::CinematicShot& shot = st.script.shots[st.shot_index];

  st.shot_time += dt;
  for (std::size_t i = 0; i < shot.blasts.size() && i < st.effect_fired.size(); ++i) {
    const cast::ShotBlast& b = shot.blasts[i];
    // The flag makes a blast fire once. After a jump in shot_time, such as the Space key's, all
    // blasts still due go off in the same frame.
    if (st.effect_fired[i] || b.time > st.shot_time) continue;
    st.effect_fired[i] = 1;
    const Fixed x = st.origin_x + metres(b.x), y = st.origin_y + metres(b.y);
    if (b.big) {
      s.spawn_hit_effect(x, y);
    } else {
      s.spawn_blast(x, y, kBlastSize);
    }
  }
  // At most one line starts per frame. Raising next_line also tells the overlay which subtitle to
  // show: the one before it.
  if (st.next_line < st.lines.size() && st.lines[st.next_line].start <= st.shot_time) {
    const ScheduledLine& line = st.lines[st.next_line];
    if (sound) sound->play_line(cinema::voice_clip_path(line.speaker, line.text));
    ++st.next_line;
  }
  move_camera(st, shot);

  if (st.shot_time >= st.shot_duration) {
    // Comes after the line check above, so a line started in the shot's last frame is silenced too
    // and does not run on into the next shot.
    if (sound) sound->stop_voice();
    if (st.shot_index + 1 < st.script.shots.size()) {
      ++st.shot_index;
      step_film(st, sound);
    } else {
      st.finished = true;
      // The panel measures its slide-in from this moment.
      st.finish_time = st.total_time;
    }
  }
  return alpha;
}

}  // namespace qv::briefing
