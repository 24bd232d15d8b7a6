// The passes of the world scene, in the order build_world_scene runs them; each appends to the
// frame and reads nothing but the session (and the play screen's ghost and hover).
#pragma once

#include <optional>

#include "qv_game/view/view.h"

namespace qv::view::pass {

void star_and_edge(const Session& s, SceneFrame& f);
void bodies(const Session& s, SceneFrame& f);
void fields(const Session& s, SceneFrame& f);
void nebulae(const Session& s, SceneFrame& f);
void lane_ends(const Session& s, SceneFrame& f);
void units(const Session& s, SceneFrame& f, float alpha, std::optional<EntityId> hover);
void remembered(const Session& s, SceneFrame& f);
void shroud_fields(const Session& s, SceneFrame& f);
void fog(const Session& s, SceneFrame& f);
void ghost(const Session& s, SceneFrame& f, const Ghost& g);
void power_aim(const Session& s, SceneFrame& f);
void planned_constructions(const Session& s, SceneFrame& f);
void selection_paths(const Session& s, SceneFrame& f, float alpha);
void effects(const Session& s, SceneFrame& f);

}  // namespace qv::view::pass
