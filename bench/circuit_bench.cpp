// Sampling the racing line: every racer's progress tracker asks three times per frame, so this is the
// per-sample cost of a full grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "race/waypoint_circuit.h"

namespace nl {
namespace {

// A wobbly ring of `count` waypoints, about 2 km round, like a real track's racing line.
WaypointCircuit* MakeRing(Engine& engine, int count) {
    GameObject* container = engine.CreateGameObject("Path");
    container->SetActive(false);
    auto* circuit = container->AddComponent<WaypointCircuit>();
    for (int k = 0; k < count; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
        const float radius = 320.0f + 25.0f * std::sin(5.0f * angle);
        GameObject* node = engine.CreateGameObject(std::to_string(k));
        node->transform()->SetParent(container->transform(), false);
        node->transform()->SetLocalPosition(
            {radius * std::cos(angle), 3.0f * std::sin(3.0f * angle), radius * std::sin(angle)});
        circuit->waypointList.items.emplace_back(node->transform());
    }
    container->SetActive(true);
    return circuit;
}

void BM_GetRoutePoint(benchmark::State& state) {
    Engine engine{EngineConfig{}};
    WaypointCircuit* circuit = MakeRing(engine, static_cast<int>(state.range(0)));
    circuit->GetRoutePoint(0);
    const float length = circuit->Length();
    // Racers spread round the loop: the step is not a divisor of the length, so every segment is hit.
    float dist = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(circuit->GetRoutePoint(dist));
        dist += 7.31f;
        if (dist > length) dist -= length;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetRoutePoint)->Arg(200)->Arg(50)->Arg(800);

}  // namespace
}  // namespace nl
