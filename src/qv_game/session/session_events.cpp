// A tick's world events turned into sounds, effects, notices, alerts, voice and cutscene cues.
//
// The list is walked twice. The first pass queues the sounds of shots, hits, explosions,
// completions, area pulses and mission lines, and handles sweeps, removals and powers whole; the
// second adds the visuals and texts of the rest. Effects and sounds land in exactly this order,
// which matters because shot seeds depend on the length of the effect list.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "qv_data/cast.h"
#include "qv_game/session/combat_visuals.h"
#include "qv_game/session/session.h"

namespace qv {
namespace {

constexpr std::array<std::uint8_t, 5> kShotSound = {3, 0, 1, 2, 0};  // by projectile kind
constexpr std::int64_t kCueStandOffMetres = 2200;

bool big_explosion(std::uint8_t category) {
  return category == UnitCategory::Heavy || category == UnitCategory::Capital ||
         unit_category::is_platform(category);
}

std::uint64_t unit_value(const UnitDef& d) { return d.ore_cost + d.gas_cost + d.crew_cost; }

// "+{ore} ore, +{gas} gas, +{crew} crew" of the amounts above zero.
std::string refund_parts(const event::Removed& e) {
  std::string parts;
  const auto piece = [&](std::int64_t amount, std::string_view what) {
    if (amount <= 0) return;
    if (!parts.empty()) parts += ", ";
    parts += fmt::format("+{} {}", amount, what);
  };
  piece(e.ore, "ore");
  piece(e.gas, "gas");
  piece(e.crew, "crew");
  return parts;
}

// What the first pass does: sounds, and the events presented whole.
struct FirstPass {
  Session& s;

  void sound(std::uint8_t id, float volume) { s.sounds.push_back(SoundRequest{id, volume}); }
  void placed(std::uint8_t id, std::uint16_t system, Fixed x, Fixed y, float base) {
    sound(id, s.positional_volume(system, x, y, base));
  }
  bool allied_to_me(std::uint8_t player) const { return s.world.allied(s.local_player, player); }

  void operator()(const event::WeaponFired& e) {
    if (e.projectile < kShotSound.size()) {
      placed(kShotSound[e.projectile], e.system, e.from_x, e.from_y, 0.35f);
    }
  }
  void operator()(const event::Hit& e) {
    placed(sound_id::kHit, e.system, e.x, e.y, e.heavy ? 0.4f : 0.2f);
  }
  void operator()(const event::Destroyed& e) {
    if (e.def >= s.defs->units.size()) return;
    const bool big = big_explosion(s.defs->units[e.def].category);
    placed(big ? sound_id::kLargeExplosion : sound_id::kSmallExplosion, e.system, e.x, e.y, 0.9f);
  }
  void operator()(const event::ConstructionComplete& e) {
    const Entity* done = s.world.entity(e.id);
    if (done && done->owner == s.local_player) sound(sound_id::kChime, 0.4f);
  }
  void operator()(const event::AbilityEffect& e) {
    placed(sound_id::kWarp, e.system, e.x, e.y, 0.7f);
  }
  void operator()(const event::MissionText&) { sound(sound_id::kAlert, 0.6f); }
  void operator()(const event::SensorSweep& e) {
    if (!allied_to_me(e.player)) return;
    visuals::sweep_rings(s, e);
    sound(sound_id::kAlert, 0.5f);
    if (e.player == s.local_player) s.hint("Sensor sweep");
  }
  void operator()(const event::Removed& e) {
    visuals::removal_ring(s, e);
    if (e.owner != s.local_player || (e.ore <= 0 && e.gas <= 0 && e.crew <= 0)) return;
    if (e.def >= s.defs->units.size()) return;
    sound(sound_id::kChime, 0.35f);
    s.hint(fmt::format("{} taken apart: {}", s.defs->units[e.def].name, refund_parts(e)));
  }
  void operator()(const event::PowerEffect& e) {
    const bool mine = e.player == s.local_player;
    switch (static_cast<PowerKind>(e.power)) {
      case PowerKind::OrbitalStrike:
        if (e.phase == 0) {
          visuals::strike_marker(s, e);
          sound(sound_id::kAlert, 0.7f);
          if (mine) {
            s.hint("Orbital strike inbound: 3 seconds");
          } else if (e.system == s.viewed_system && !allied_to_me(e.player)) {
            s.hint("Enemy orbital strike marked: get clear of the red circle!");
          }
        } else {
          visuals::strike_impact(s, e);
        }
        return;
      case PowerKind::EmpPulse:
        visuals::emp_burst(s, e);
        sound(sound_id::kWarp, 0.9f);
        if (mine) s.hint("EMP: enemy ships and turrets stunned");
        return;
      case PowerKind::EmergencyWarp:
      case PowerKind::Reinforcements: {
        const bool warp = static_cast<PowerKind>(e.power) == PowerKind::EmergencyWarp;
        if (warp && e.phase == 0) {
          visuals::warp_departure(s, e);
          return;
        }
        // The burst is tagged with the viewed system; borrow the event's for the call.
        const std::uint16_t viewed = s.viewed_system;
        s.viewed_system = e.system;
        s.spawn_hit_effect(e.x, e.y);
        s.viewed_system = viewed;
        if (mine)
          s.hint(warp ? "Emergency warp: the fleet is home" : "Reinforcements have arrived");
        return;
      }
    }
  }
  template <typename Other>
  void operator()(const Other&) {}
};

// What the second pass does: visuals of the viewed system, notices, totals, voice and cues.
struct SecondPass {
  Session& s;

  bool viewed(std::uint16_t system) const { return system == s.viewed_system; }

  void operator()(const event::WeaponFired& e) {
    if (viewed(e.system)) visuals::shot(s, e);
  }
  void operator()(const event::Hit& e) {
    if (viewed(e.system)) visuals::hit(s, e);
  }
  void operator()(const event::Destroyed& e) {
    if (e.def >= s.defs->units.size()) return;
    const UnitDef& d = s.defs->units[e.def];
    const float value = static_cast<float>(unit_value(d));
    if (e.owner == s.local_player) {
      s.value_lost += value;
      s.push_message(static_cast<std::uint8_t>(FeedKind::Lost), fmt::format("{} lost", d.name),
                     FeedPlace{e.system, e.x, e.y});
      if (d.is_platform()) s.alert("platform_lost", d.name, e.system, 5.0f);
    } else if (!s.world.allied(s.local_player, e.owner)) {
      s.value_destroyed += value;
    }
    if (viewed(e.system)) visuals::destruction(s, e);
  }
  void operator()(const event::ConstructionComplete& e) {
    const Entity* done = s.world.entity(e.id);
    if (!done || done->owner != s.local_player) return;
    const std::string& name = s.world.def_of(*done).name;
    s.push_message(static_cast<std::uint8_t>(FeedKind::Built), fmt::format("{} complete", name),
                   FeedPlace{done->system, done->pos.x, done->pos.y});
    s.alert("construction_complete", name, done->system, 3.0f);
  }
  void operator()(const event::UnitProduced& e) {
    const Entity* unit = s.world.entity(e.id);
    if (!unit || unit->owner != s.local_player) return;
    const UnitDef& d = s.world.def_of(*unit);
    if (d.is_platform() || d.faction >= s.defs->factions.size()) return;
    s.barks.push_back(BarkRequest{s.defs->factions[d.faction].key, "ready"});
  }
  void operator()(const event::AbilityEffect& e) {
    if (viewed(e.system)) visuals::area_pulse(s, e);
  }
  void operator()(event::PlayerMessage& e) {
    const bool to_me = e.player == s.local_player;
    if (!(e.player == event::kEveryPlayer || to_me ||
          e.text.find("eliminated") != std::string::npos)) {
      return;
    }
    // The announcer alert reads the text before the feed takes it over.
    if (to_me) announce_reply(e.text);
    s.push_message(static_cast<std::uint8_t>(FeedKind::Info), std::move(e.text), std::nullopt);
  }
  void operator()(event::MissionText& e) {
    if (s.speech.in_cast && s.speech.in_cast(e.heading)) {
      s.voice_queue.push_back("voice/" + cast::voice_line_key(e.heading, e.text));
    }
    s.add_transmission(std::move(e.heading), std::move(e.text));
  }
  void operator()(const event::ScriptedLine& e) {
    if (!s.mission || !s.speech.cue_script) return;
    std::optional<cast::CueScript> script = s.speech.cue_script(*s.mission, e.cue);
    if (!script) return;
    StartPosition at = mission::resolve_placement(s.world, script->focus);
    if (script->focus.kind == PlacementKind::LaneMouth) {
      // Stand further in from the wormhole, so the mouth and what comes out of it both show.
      at.pos += (-at.pos).normalized() * Fixed::from_int(kCueStandOffMetres);
    }
    Cinematic scene;
    scene.mission = *s.mission;
    scene.cue = e.cue;
    scene.group = script->group;
    scene.finale_line = script->event_after;
    scene.lines = std::move(script->lines);
    scene.camera_distance = script->camera_distance;
    scene.beam = script->shot;
    scene.shooter = script->shooter;
    scene.system = at.system;
    scene.focus_x = session::to_render(at.pos.x);
    scene.focus_z = session::to_render(at.pos.y);
    s.cinematic = std::move(scene);
  }
  template <typename Other>
  void operator()(const Other&) {}

  void announce_reply(std::string_view text) {
    constexpr std::string_view kResearch = "Research complete: ";
    if (text.starts_with(kResearch)) {
      s.alert("research_complete", text.substr(kResearch.size()), std::nullopt, 2.0f);
    } else if (text.starts_with("Not enough resources")) {
      s.alert("insufficient", "", std::nullopt, 6.0f);
    } else if (text.starts_with("Command points full")) {
      s.alert("cp_limit", "", std::nullopt, 15.0f);
    }
  }
};

}  // namespace

float Session::positional_volume(std::uint16_t system, Fixed x, Fixed y, float base) const {
  if (system != viewed_system || viewed_system >= cameras.size()) return 0.0f;
  const Camera& cam = cameras[viewed_system];
  // A camera never sits at a negative distance; treating one as 0 keeps both divisors positive.
  const float distance = std::max(cam.distance, 0.0f);
  const float d =
      std::hypot(session::to_render(x) - cam.target_x, session::to_render(y) - cam.target_z);
  const float near = std::clamp(120.0f / (distance + 60.0f), 0.35f, 1.2f);
  const float fall = std::clamp(1.0f - d / (1.6f * distance + 30.0f), 0.0f, 1.0f);
  return near * fall * base;
}

void Session::process_events() {
  std::vector<Event> events = std::move(world.events);
  world.events.clear();
  FirstPass first{*this};
  for (const Event& e : events) std::visit(first, e);
  SecondPass second{*this};
  for (Event& e : events) std::visit(second, e);
}

}  // namespace qv
