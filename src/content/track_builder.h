// Builds a track's race scene from its definition, as a plain scene document: load it with
// `engine.sceneManager().LoadSceneFromJson(doc, def.name, &error)`. The scene holds
//
//   Track            the scene's SurfaceManager; under it the road (one MeshCollider per surface, layer
//                    "Ground"), the verges, the barriers along both edges, and the terrain round it all;
//                    each piece is drawn from its collider with its part's material (Materials/Track/)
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
//   Scenery, Sun, Sky  what is only drawn (track_scenery.h): markings and kerbs, the gantry over the line,
//                    trees and rocks; the sun and the sky. Arches over the checkpoints and speed traps are
//                    children of their triggers, so they show and hide with them.
//
// Every trigger sits on the "IgnoreRaycast" layer, out of the way of every ray query. The road, verges and
// barriers come in pieces of a few dozen cross-sections, so a wheel's ray only meets the piece under it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "content/track_definition.h"
#include "content/track_line.h"
#include "content/track_scenery.h"

namespace nl {

struct TrackBuildOptions {
    DesignCar car;                // sizes the clocks, speed limits and trigger places
    float nodeSpacing = 12;       ///< m, about this far between path nodes (they are spread evenly)
    float brakezoneBelow = 35;    ///< m/s: bends the design car takes slower than this get a speed limit
    float clockGrip = 0.5f;       // checkpoint clocks assume this share of the design car's grip
    float clockAllowance = 1.3f;  // and this much more time than that careful driver needs
    bool brakezones = true;       // lay Brakezone triggers (left out while the type is not registered)
    bool renderMeshes = true;     // road, verge and barrier pieces also carry a MeshFilter/MeshRenderer
                                  // drawing their collider
    // Kerbs, lines, the gantry, arches, trees and rocks, the sun and the sky: drawn only, so a race runs
    // the same without them (a headless run may leave them out to start sooner).
    bool scenery = true;
    // The race manager reads the menu's stored choices (race type, laps, opponents...) when the scene
    // starts; keys the store does not hold leave the track's own settings.
    bool loadRacePreferences = true;
    float terrainCell = 4;  ///< m, about this far between terrain heights (at most 257 a side)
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
    TrackSceneryInfo scenery;
};

// False, with the reason in `error`, when the definition's line cannot be built (see TrackLine::Build).
bool BuildTrackScene(const TrackDefinition& def, nlohmann::json& scene, std::string* error = nullptr,
                     const TrackBuildOptions& options = {}, TrackBuildInfo* info = nullptr);

}  // namespace nl
