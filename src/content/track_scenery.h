// What a track scene shows round the road, laid out by the track builder: the start line's chequer, the
// gantry over the line, arches at the checkpoints and speed traps, trees and rocks off the road, the sun and
// the sky. Everything here is only drawn: no object carries a collider or a trigger, so a race runs exactly
// as it does without it.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/track_definition.h"
#include "content/track_line.h"

namespace nl {

// The land round the road: the terrain's rectangle on the ground plane and its height anywhere on it.
struct SceneryLand {
    float x0 = 0, z0 = 0, sizeX = 0, sizeZ = 0;     ///< m
    std::function<float(float x, float z)> height;  // world height, m
};

// A cinematic viewpoint and the road point it looks at: trees keep out of the way between them.
struct ScenerySightLine {
    Vector3 from, to;
};

struct TrackSceneryInfo {
    int kerbRuns = 0;  // bends with kerbs (each has a kerb on both edges)
    int trees = 0, rocks = 0, propPatches = 0;
    int arches = 0;
};

// Trees and rocks keep this much of a gap, beyond their own reach, from the outside of the barriers.
constexpr float kSceneryClearance = 3.0f;  ///< m

// The scenery's objects for the scene's object list: "Scenery" (the start line, the gantry, the woods),
// "Sun" and "Sky". Trees and rocks are scattered from a seed made from the track's own points. (Kerbs and
// edge lines are painted by the road and verge pieces themselves, see track_road_mesh.h.)
nlohmann::json BuildTrackScenery(const TrackDefinition& def, const TrackLine& line, const SceneryLand& land,
                                 const std::vector<ScenerySightLine>& sightLines, TrackSceneryInfo& info);

// Runs of stations [from, to) in driving order where the road bends enough for kerbs, from the road's
// smoothed bend measure per station (1/m); `from` may be negative and `to` may pass the loop's end.
std::vector<std::pair<int, int>> KerbRuns(const TrackLine& line, const std::vector<float>& bends);

// An arch over the road at `st`, as a child object of the trigger standing there at (`parentPosition`,
// `parentRotation`), so it shows and hides with the trigger. Its legs stand outside the barriers on the
// land and its beam clears the barriers' tops on banked road too.
nlohmann::json BuildTrackArch(const TrackDefinition& def, const TrackLine& line, const TrackStation& st,
                              const SceneryLand& land, const Vector3& parentPosition,
                              const Quaternion& parentRotation, const char* material);

// The seed a track's scenery grows from: its name and points, so one track always looks the same.
uint32_t ScenerySeed(const TrackDefinition& def);

}  // namespace nl
