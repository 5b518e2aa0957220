// Track files: a race track described by its centre line, and the strict reader for them. The builder
// (track_builder.h) turns a definition into the race scene.
//
// A track file is one JSON object:
//
//   {"name": "Seaside Oval",             the race scene's name (best times are kept under it)
//    "description": "A fast oval.",      optional, for menus
//    "roadSurface": "Asphalt",           optional: the road's surface where no point names one
//    "vergeSurface": "Grass",            optional: the strips between the road's edges and the barriers
//    "vergeWidth": 2.5,                  optional, m, 0..10
//    "barrierHeight": 2.5,               optional, m, 0.5..5
//    "race": {...},                      optional, and so is every key in it:
//        "laps": 3, "racers": 4, "gridSize": 8, "playerCar": "PlayerVehicles/CAR_1",
//        "opponentCars": ["Opponents/Rival_1", ...],
//        "rewards": [{"currency": 1500, "vehicleUnlock": "", "trackUnlock": ""}, ...],
//        "checkpoints": 4, "speedTraps": 2, "cameras": 8
//    "points": [{"x": 0, "z": 0, "elevation": 0, "width": 12,
//                "bank": 0, "surface": "Dirt", "hairpin": true}, ...]}
//
// The points are the control points of a closed centre line, in driving order (at least 4; the last joins
// the first). The start/finish line is at point 0 and the race runs towards point 1. Per point:
//   x, z       m on the ground plane (|x|, |z| ≤ 5000)
//   elevation  m, height of the road's centre (|elevation| ≤ 1000)
//   width      m, edge to edge, 4..40
//   bank       optional, degrees (|bank| ≤ 30) the road is rolled about its centre line; positive raises
//              the right-hand edge, which is the banking of a left-hand bend
//   surface    optional, the road's surface from this point on, until a later point names another
//   hairpin    optional, true: the bend here may be tighter than the usual minimum radius
// Surfaces are "Asphalt" (on-road), "Dirt" (off-road) and "Grass" (off-road, no drift points), each the
// physics material of the same name under PhysicMaterials/.
//
// Reading is strict: a file that is not JSON, a missing or mistyped field, an unknown key, a value out of
// range or a geometry the game cannot build (fewer than 4 points, a slope too steep for a car, the road
// running into itself, a bend too tight for the road's width, a bridge with too little headroom) is
// reported with the file and the JSON pointer of what is wrong ("tracks/x.json: /points/3/width: ..."); nothing is defaulted silently.
// A file over 4 MB, or nested more than 16 levels, is refused before it is parsed, and a centre line
// over the length limit before it is sampled, so reading any file takes a bounded amount of memory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vehicle/surface_manager.h"

namespace nl {

// A surface the road or its verges can have: the physics material the wheels read, and what the scene's
// surface table says about it.
struct TrackSurface {
    const char* name;            // as written in track files
    const char* physicMaterial;  // resource path
    SurfaceManager::SurfaceType type;
    bool isPenaltySurface;
};

// Every surface track files may name; nullptr for an unknown name.
const std::vector<TrackSurface>& TrackSurfaces();
const TrackSurface* FindTrackSurface(std::string_view name);

struct TrackPoint {
    double x = 0, z = 0;
    double elevation = 0;  ///< m
    double width = 12;     ///< m
    double bank = 0;       ///< degrees, positive raises the right-hand edge
    std::string surface;   // the road's surface from here on (resolved: never empty after reading)
    bool hairpin = false;
};

struct TrackReward {
    int currency = 0;
    std::string vehicleUnlock;
    std::string trackUnlock;
};

// The race rules the track's scene starts with; the menu's stored choices replace them when the race
// manager loads preferences.
struct TrackRaceSettings {
    int laps = 3;      // 1..8
    int racers = 4;    // 1..gridSize
    int gridSize = 8;  // grid places, 1..8
    std::string playerCar = "PlayerVehicles/CAR_1";
    std::vector<std::string> opponentCars = {"Opponents/Rival_1", "Opponents/Rival_2", "Opponents/Rival_3",
                                             "Opponents/Rival_4"};
    std::vector<TrackReward> rewards = {{1500, {}, {}}, {1000, {}, {}}, {500, {}, {}}, {250, {}, {}}};
    int checkpoints = 0;  // time checkpoints, 2..12; 0: one per 450 m or so
    int speedTraps = 2;   // 1..6
    int cameras = 0;      // cinematic viewpoints, 6..12; 0: one per 250 m or so
};

struct TrackDefinition {
    std::string label;  // where it came from, for messages (the file's path)
    std::string name;
    std::string description;
    std::string roadSurface = "Asphalt";
    std::string vergeSurface = "Grass";
    double vergeWidth = 2.5;     ///< m
    double barrierHeight = 2.5;  ///< m; walls a car thrown against them cannot come to rest on
    TrackRaceSettings race;
    std::vector<TrackPoint> points;
};

// Reads a parsed document. `label` names the source in messages. False with the first problem in `error`.
// Only the document itself is checked here; ReadTrackFile also checks the geometry.
bool ParseTrackJson(const nlohmann::json& doc, std::string label, TrackDefinition& out, std::string& error);

// Reads and checks a track file: the document, then the smoothed centre line it makes (see TrackLine).
bool ReadTrackFile(const std::filesystem::path& file, TrackDefinition& out, std::string& error);

}  // namespace nl
