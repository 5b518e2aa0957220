// The test ground: a place to drive a car about and watch its wheels read the surface. A large flat
// plane (asphalt), next to it a terrain painted half asphalt, half grass (the grass is off-road), and a
// ramp on the plane; every piece is on the "Ground" layer and the ground's top is at y = 0 everywhere
// but on the ramp (and on the terrain's hump, when one is asked for). The scene's surface table and
// skidmark manager come with it.
//
//   z ^        ramp (on the plane, climbing towards +z)
//     |   +------------+--------+--------+
//     |   |   plane    | asphalt| grass  |   terrain beside the plane's +x edge
//     |   +------------+--------+--------+
//     +------------------------------------> x
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/physics/terrain.h"
#include "platform/render/texture2d.h"
#include "platform/scene/game_object.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"

namespace nl {

class Engine;

struct TestGroundOptions {
    float planeSize = 200;        ///< m, side of the square plane centred on the origin
    float terrainSize = 100;      ///< m, side of the square terrain
    int alphamapResolution = 32;  // cells per side of the terrain's paint
    float terrainHill = 0;        ///< m, height of one smooth hump in the middle of the terrain; 0 = flat
    Vector3 rampCenter = Vector3(0, 0, 40);  ///< m, middle of the ramp's footprint on the plane
    float rampWidth = 8;                     ///< m, across (x)
    float rampLength = 12;                   ///< m, along the climb (z)
    float rampHeight = 2;                    ///< m, at its high end
};

// What was built, for tests and tools to reach into. The objects belong to the active scene.
struct TestGround {
    Ref<GameObject> root;   // "TestGround", carries the SurfaceManager
    Ref<GameObject> plane;  // a static box whose top face is y = 0
    Ref<Terrain> terrain;   // origin at (planeSize / 2, 0, -terrainSize / 2)
    Ref<GameObject> ramp;   // a static wedge mesh
    Ref<SurfaceManager> surfaceManager;
    Ref<Skidmark> skidmarks;
    Ref<Texture2D> asphalt;  // terrain layer 0
    Ref<Texture2D> grass;    // terrain layer 1, off-road

    // Paints the terrain's alpha map in halves: asphalt (layer 0) on the columns nearer the plane, grass
    // (layer 1) from the middle column on.
    static void Paint(TerrainData& data);
    // Height of the ground's top at a world point (ramp included); what a body must stay above.
    float GroundHeightAt(const Vector3& worldPoint) const;

    TestGroundOptions options;
};

// Builds the test ground in the engine's active scene. On failure (a texture missing from the resources
// folder) nothing is left behind, `error` says what failed, and the result is false.
bool BuildTestGround(Engine& engine, TestGround& out, std::string* error = nullptr,
                     const TestGroundOptions& options = {});

}  // namespace nl
