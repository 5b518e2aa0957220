// One physics step of a field of eight car-sized boxes on a 20,000-triangle track mesh and on a
// height field, each firing four suspension rays per step as the wheels will.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/scene/engine.h"

namespace nl {
namespace {

// Builds a rolling 400 m ground, as a mesh or a height field, and times physics on it. CarField
// drops eight boxes, lets them settle, then times a loop of four rays per box and one world step.
// RayCost times a single ray that wanders over the same ground. The ground builders take no
// engine, so both functions construct the Engine before calling them.
constexpr int kCars = 8;
constexpr float kDt = 0.02f;

// 100 × 100 quads, gently rolling: 20,000 triangles over 400 m.
void MakeTrackMesh() {
    GameObject* go = GameObject::Create("Track");
    std::vector<Vector3> v;
    std::vector<int> t;
    const int n = 100;
    const float cell = 4;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            v.emplace_back(x * cell - 200, 0.5f * Mathf::Sin(x * 0.3f) * Mathf::Cos(z * 0.2f), z * cell - 200);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Rows hold n + 1 = 101 vertices, so x = 2, z = 1 gives i = 103, with 204 one row on.
            // Both triangles wind the same way, with their normals up.
            int i = z * (n + 1) + x;
            t.insert(t.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
        }
    go->AddComponent<MeshCollider>()->SetMesh(std::move(v), std::move(t));
}

void MakeHeightfield() {
    GameObject* go = GameObject::Create("Terrain");
    go->transform()->SetPosition(Vector3(-200, 0, -200));
    auto* terrain = go->AddComponent<Terrain>();
    TerrainData& d = terrain->terrainData;
    d.size = Vector3(400, 10, 400);
    // 101 samples a side make 100 cells of 4 m, the same spacing as the mesh.
    d.heightmapResolution = 101;
    d.heights.resize(101 * 101);
    // Heights are fractions of size.y: 0.05 × 10 m gives the mesh's 0.5 m amplitude, and the 0.05
    // offset keeps samples from going below zero.
    for (int z = 0; z < 101; ++z)
        for (int x = 0; x < 101; ++x) d.heights[z * 101 + x] = 0.05f + 0.05f * Mathf::Sin(x * 0.3f) * Mathf::Cos(z * 0.2f);
    go->AddComponent<TerrainCollider>();
}

void CarField(benchmark::State& state, bool mesh, bool driving) {
    Engine engine;
    if (mesh) MakeTrackMesh();
    else MakeHeightfield();
    std::vector<Rigidbody*> cars;
    for (int i = 0; i < kCars; ++i) {
        GameObject* car = GameObject::Create("Car");
        car->transform()->SetPosition(Vector3(-150.0f + i * 12, 3, (i % 2) * 8.0f));
        car->AddComponent<BoxCollider>()->size = Vector3(4.5f, 1.4f, 2);
        auto* rb = car->AddComponent<Rigidbody>();
        rb->SetMass(1200);
        // A sleeping body drops out of the simulation, so the resting cases would time almost
        // nothing.
        rb->SetSleepingAllowed(false);
        cars.push_back(rb);
    }
    engine.RunFrame(kDt);
    for (int i = 0; i < 100; ++i) engine.physics().Step(kDt);  // settled on the ground
    // Local points inside the 4.5 × 2 m box at centre height; the 2 m rays reach well past its
    // underside, 0.7 m below.
    const Vector3 corners[4] = {Vector3(1.8f, 0, 0.9f), Vector3(1.8f, 0, -0.9f), Vector3(-1.8f, 0, 0.9f),
                                Vector3(-1.8f, 0, -0.9f)};
    int hits = 0;
    int steps = 0;
    for (auto _ : state) {
        for (Rigidbody* rb : cars) {
            // 20,000 N on 1,200 kg is about 16.7 m/s², so roughly 75 m at most in the 3 s (150
            // steps) between resets.
            if (driving) rb->AddForce(Vector3(20000, 0, 0));
            Transform* t = rb->transform();
            for (const Vector3& c : corners) {
                RaycastHit hit;
                hits += Physics::Raycast(t->TransformPoint(c), -t->up(), hit, 2.0f);
            }
        }
        engine.physics().Step(kDt);
        if (++steps == 150) {  // back to the start line before the field drives off the ground
            steps = 0;
            for (int i = 0; i < kCars; ++i) {
                cars[static_cast<size_t>(i)]->SetPosition(Vector3(-150.0f + i * 12, 2, (i % 2) * 8.0f));
                cars[static_cast<size_t>(i)]->SetVelocity(Vector3::zero);
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    // Inverted rate: time / (iterations × 8), so an 80 µs iteration shows as 10 µs per car, rays
    // included.
    state.counters["per_car_step"] =
        benchmark::Counter(kCars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PhysicsStepMeshResting(benchmark::State& s) { CarField(s, true, false); }
void BM_PhysicsStepMeshDriving(benchmark::State& s) { CarField(s, true, true); }
void BM_PhysicsStepHeightfieldResting(benchmark::State& s) { CarField(s, false, false); }
void BM_PhysicsStepHeightfieldDriving(benchmark::State& s) { CarField(s, false, true); }
BENCHMARK(BM_PhysicsStepMeshResting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepMeshDriving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepHeightfieldResting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepHeightfieldDriving)->Unit(benchmark::kMicrosecond);

// One ray against each kind of ground, for the wheel budget.
void RayCost(benchmark::State& state, bool mesh) {
    Engine engine;
    if (mesh) MakeTrackMesh();
    else MakeHeightfield();
    engine.RunFrame(kDt);
    float x = -100;
    int hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast(Vector3(x, 5, 13.7f), Vector3::down, hit, 20);
        // Steps of 0.37 m put about eleven rays in each 4 m cell before x wraps to -100, so the
        // cost averages over many triangles.
        x = x > 100 ? -100 : x + 0.37f;
    }
    benchmark::DoNotOptimize(hits);
}
void BM_RayMesh(benchmark::State& s) { RayCost(s, true); }
void BM_RayHeightfield(benchmark::State& s) { RayCost(s, false); }
BENCHMARK(BM_RayMesh);
BENCHMARK(BM_RayHeightfield);

}  // namespace
}  // namespace nl
