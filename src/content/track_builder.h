// Builds a track's race scene from its definition, as a plain scene document: load it with
// `engine.sceneManager().LoadSceneFromJson(doc, def.name, &error)`. The scene holds
//
//   Track            the scene's SurfaceManager; under it the road (one MeshCollider per surface, layer
//                    "Ground"), the verges, the barriers along both edges, and the terrain round it all
//   Skidmarks        the scene's skidmark manager
//   Path             WaypointCircuit over the path nodes 000, 001, ... along the centre line, evenly
//                    spaced; the last one on the start line
//   SpawnPoints      SpawnpointContainer over the grid places behind the line
//   TimeTrialStartPoint, FinishLine (trigger tagged "FinishLine" across the road at distance 0)
//   Checkpoints      CheckpointContainer over the time checkpoints ("CheckPoint") and the speed traps
//                    ("SpeedTrap")
//   NitroTriggers    triggers tagged "NitroTrigger" at the start of the long straights
//   Brakezones       speed limits for the computer's drivers before tight bends (Brakezone triggers)
//   CameraPositions  trackside viewpoints for the cinematic camera
//   RaceSession      the race session template, its race manager pointed at all of the above
//
// Every trigger sits on the "IgnoreRaycast" layer, out of the way of every ray query. The road, verges and
// barriers come in pieces of a few dozen cross-sections, so a wheel's ray only meets the piece under it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "content/track_definition.h"
#include "content/track_line.h"

namespace nl {

struct TrackBuildOptions {
    DesignCar car;                // sizes the clocks, speed limits and trigger places
    float nodeSpacing = 12;       ///< m, about this far between path nodes (they are spread evenly)
    float brakezoneBelow = 35;    ///< m/s: bends the design car takes slower than this get a speed limit
    float clockGrip = 0.5f;       // checkpoint clocks assume this share of the design car's grip
    float clockAllowance = 1.3f;  // and this much more time than that careful driver needs
    bool brakezones = true;       // lay Brakezone triggers (left out while the type is not registered)
    bool renderMeshes = true;     // road pieces also carry a MeshFilter/MeshRenderer drawing their collider
    // The race manager reads the menu's stored choices (race type, laps, opponents...) when the scene
    // starts; keys the store does not hold leave the track's own settings.
    bool loadRacePreferences = true;
    float terrainCell = 4;        ///< m, about this far between terrain heights (at most 257 a side)
    // Child path, inside the race session template, of the object whose CinematicCamera should take the
    // track's viewpoints; empty: none (FindCinematicCamera in track_catalog.h finds it).
    std::string cinematicCamera;
};

// What was built, for tests, tools and benchmarks.
struct TrackBuildInfo {
    float length = 0;  ///< m
    int meshStations = 0;
    int roadTriangles = 0, vergeTriangles = 0, barrierTriangles = 0;
    int pathNodes = 0;
    float nodeSpacing = 0;  ///< m
    int checkpoints = 0, speedTraps = 0, nitroTriggers = 0, brakezones = 0, brakezoneBoxes = 0, cameras = 0;
    bool brakezonesLeftOut = false;  // asked for, but no Brakezone component type is registered
    int terrainResolution = 0;
    float initialCheckpointTime = 0;  ///< s
};

// False, with the reason in `error`, when the definition's line cannot be built (see TrackLine::Build).
bool BuildTrackScene(const TrackDefinition& def, nlohmann::json& scene, std::string* error = nullptr,
                     const TrackBuildOptions& options = {}, TrackBuildInfo* info = nullptr);

}  // namespace nl
