// The shipped tracks' cost: a wheel's suspension ray (down onto the road, through the terrain under
// it) at the path nodes, against the same ray onto a two-triangle plane as the baseline; and reading,
// building and loading a track's scene. The counters give each track's triangle counts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/track_catalog.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "race/race_manager.h"

namespace nl {
namespace {

// A car's wheel: its ray starts half a metre over the road (the nodes' height) and reaches 0.6 m down
// (suspension travel and wheel radius), through every layer but IgnoreRaycast, as the wheel's own does.
constexpr float kWheelRay = 0.6f;

std::vector<Vector3> WheelMounts() {
    std::vector<Vector3> out;
    if (RaceManager::instance && RaceManager::instance->pathContainer)
        for (Transform* node : RaceManager::instance->pathContainer->transform()->children())
            out.push_back(node->position());
    return out;
}

void WheelRays(benchmark::State& state, const std::vector<Vector3>& mounts) {
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto found = Physics::RaycastAll(mounts[i], Vector3::down, kWheelRay, kDefaultRaycastLayers);
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
        i = (i + 1) % mounts.size();
    }
    state.counters["hits/ray"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_WheelRayOnTrack(benchmark::State& state) {
    const ShippedTrack& track = ShippedTracks()[static_cast<size_t>(state.range(0))];
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    TrackBuildInfo info;
    std::string error;
    if (!LoadTrackScene(engine, engine.assetsFolder() / track.file, &error, {}, &info)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<Vector3> mounts = WheelMounts();
    Physics::RaycastAll(mounts[0], Vector3::down, kWheelRay,
                        kDefaultRaycastLayers);  // the world builds its shapes
    state.SetLabel(track.name);
    state.counters["road tris"] = info.roadTriangles;
    state.counters["verge tris"] = info.vergeTriangles;
    state.counters["barrier tris"] = info.barrierTriangles;
    WheelRays(state, mounts);
}
BENCHMARK(BM_WheelRayOnTrack)->DenseRange(0, 3);

// The baseline: the same rays onto a flat plane of two triangles.
void BM_WheelRayOnPlane(benchmark::State& state) {
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    GameObject* ground = GameObject::Create("Ground");
    const float h = 2000;
    ground->AddComponent<MeshCollider>()->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                                  {0, 1, 2, 0, 2, 3});
    std::vector<Vector3> mounts;
    for (int k = 0; k < 128; ++k)
        mounts.emplace_back(static_cast<float>(k * 7 % 500) - 250, 0.5f,
                            static_cast<float>(k * 13 % 500) - 250);
    WheelRays(state, mounts);
}
BENCHMARK(BM_WheelRayOnPlane);

void BM_BuildAndLoadTrack(benchmark::State& state) {
    const ShippedTrack& track = ShippedTracks()[static_cast<size_t>(state.range(0))];
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    state.SetLabel(track.name);
    for (auto _ : state) {
        std::string error;
        if (!LoadTrackScene(engine, engine.assetsFolder() / track.file, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine.RunFrame(0.02f);  // the scene switch and the first physics step
    }
}
BENCHMARK(BM_BuildAndLoadTrack)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
