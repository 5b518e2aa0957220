// What the cars cost: one physics step (with the frame around it) of 8 driving cars on a 20,000-triangle
// track mesh and on a height field, per car; and a whole 60-second drive of 8 cars, to be run under
// /usr/bin/time -v for wall time, CPU time and peak memory (bench/drive_60s.sh does that).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

constexpr int kCars = 8;
constexpr float kFrame = 0.02f;
constexpr float kArena = 400;  ///< m, side of the square the cars drive on

// Gentle waves, so the wheels see slopes rather than a billiard table.
float Wave(float x, float z) {
    return 0.6f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
}

// A 100 × 100 grid of quads: 20,000 triangles.
void BuildTrackMesh(Engine& engine) {
    const int n = 100;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float px = -kArena / 2 + kArena * static_cast<float>(x) / n;
            float pz = -kArena / 2 + kArena * static_cast<float>(z) / n;
            vertices.emplace_back(px, Wave(px, pz), pz);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            int a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
            triangles.insert(triangles.end(), {a, c, d, a, d, b});
        }
    GameObject* track = engine.CreateGameObject("Track");
    track->SetLayer(LayerMask::NameToLayer("Ground"));
    track->AddComponent<MeshCollider>()->SetMesh(std::move(vertices), std::move(triangles));
}

void BuildHeightfield(Engine& engine) {
    GameObject* object = engine.CreateGameObject("Terrain");
    object->SetActive(false);
    object->SetLayer(LayerMask::NameToLayer("Ground"));
    object->transform()->SetPosition(Vector3(-kArena / 2, -1, -kArena / 2));
    auto* terrain = object->AddComponent<Terrain>();
    TerrainData& data = terrain->terrainData;
    data.size = Vector3(kArena, 2, kArena);
    data.heightmapResolution = 129;
    const int n = data.heightmapResolution;
    data.heights.resize(static_cast<size_t>(n * n));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            float px = -kArena / 2 + kArena * static_cast<float>(x) / static_cast<float>(n - 1);
            float pz = -kArena / 2 + kArena * static_cast<float>(z) / static_cast<float>(n - 1);
            data.heights[static_cast<size_t>(z * n + x)] = (Wave(px, pz) + 1) / data.size.y;
        }
    object->AddComponent<TerrainCollider>();
    object->SetActive(true);
}

// Eight cars in a row, each weaving with its own rhythm; a car that nears the edge is put back.
struct Fleet {
    std::vector<Car_Controller*> cars;
    int frame = 0;

    bool Spawn(Engine& engine) {
        std::string error;
        GameObject* original = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
        if (!original) return false;
        for (int k = 0; k < kCars; ++k) {
            GameObject* car = engine.Instantiate(original, StartOf(k), Quaternion::identity);
            auto* controller = car->GetComponent<Car_Controller>();
            controller->controllable = true;
            cars.push_back(controller);
        }
        return true;
    }

    static Vector3 StartOf(int k) { return Vector3(-70.0f + 20.0f * static_cast<float>(k), 1.2f, -150); }

    void Drive() {
        float t = static_cast<float>(frame++) * kFrame;
        for (size_t k = 0; k < cars.size(); ++k) {
            Car_Controller* car = cars[k];
            car->motorInput = 1;
            car->steerInput = 0.6f * std::sin(t * (0.5f + 0.1f * static_cast<float>(k)));
            Vector3 p = car->transform()->position();
            if (std::fabs(p.x) > kArena / 2 - 20 || std::fabs(p.z) > kArena / 2 - 20 || p.y < -5) {
                Rigidbody* body = car->rigid.get();
                body->SetVelocity(Vector3::zero);
                body->SetAngularVelocity(Vector3::zero);
                body->SetRotation(Quaternion::identity);
                body->SetPosition(StartOf(static_cast<int>(k)));
            }
        }
    }
};

template <void (*BuildGround)(Engine&)>
void BM_CarStep(benchmark::State& state) {
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    BuildGround(engine);
    Fleet fleet;
    if (!fleet.Spawn(engine)) {
        state.SkipWithError("the car template did not load");
        return;
    }
    for (int i = 0; i < 150; ++i) {  // settled and rolling before the clock starts
        fleet.Drive();
        engine.RunFrame(kFrame);
    }
    for (auto _ : state) {
        fleet.Drive();
        engine.RunFrame(kFrame);
    }
    // Seconds per car and step (printed with its SI prefix, e.g. "25u" = 25 µs).
    state.counters["per_car_step"] = benchmark::Counter(
        kCars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_CarStep, BuildTrackMesh)
    ->Name("BM_CarStep/TrackMesh20kTriangles")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CarStep, BuildHeightfield)
    ->Name("BM_CarStep/Heightfield129")
    ->Unit(benchmark::kMicrosecond);

// 60 simulated seconds of 8 cars on the track mesh, set-up included, once. Run it alone under
// /usr/bin/time -v (bench/drive_60s.sh) for the process figures.
void BM_Drive60s(benchmark::State& state) {
    for (auto _ : state) {
        Engine engine;
        engine.SetPhysics(CreateBulletWorld(engine));
        BuildTrackMesh(engine);
        Fleet fleet;
        if (!fleet.Spawn(engine)) {
            state.SkipWithError("the car template did not load");
            return;
        }
        for (int i = 0; i < static_cast<int>(60 / kFrame); ++i) {
            fleet.Drive();
            engine.RunFrame(kFrame);
        }
        float fastest = 0;
        for (Car_Controller* car : fleet.cars) fastest = std::max(fastest, car->currentSpeed);
        state.counters["fastest_mph"] = fastest;
    }
}
BENCHMARK(BM_Drive60s)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nl
