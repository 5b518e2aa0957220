// Cost of the frame loop per behaviour and of loading a large scene file.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

namespace nl {

// Measures the frame loop over many small behaviours and the loading of a generated scene made of
// them. BigScene writes JSON that names this class and its reflected fields, so the registered
// name, the field names and the JSON keys must agree. BM_LoadScene reuses one parsed document,
// while BM_LoadSceneText parses the text on every pass; the gap between them is roughly the cost
// of parsing.
class BenchSpinner : public Behaviour {
    NL_COMPONENT(BenchSpinner, Behaviour)

public:
    float speed = 90;  ///< degrees/s
    float angle = 0;
    Ref<Transform> target;
    static void Reflect(TypeBuilder<BenchSpinner>& t) {
        t.Field("speed", &BenchSpinner::speed).Field("angle", &BenchSpinner::angle).Field("target", &BenchSpinner::target);
    }
    // At 90 degrees/s a 1/60 s frame adds 1.5 degrees; wrapping at 360 keeps the float small, so
    // it doesn't lose precision over long runs.
    void Update() override { angle = Mathf::Repeat(angle + speed * Time::deltaTime(), 360.0f); }
};
NL_REGISTER_COMPONENT(BenchSpinner, 0)

static void BM_FrameWithBehaviours(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int k = 0; k < n; ++k) engine.CreateGameObject("spinner")->AddComponent<BenchSpinner>();
    engine.RunFrame(1.0f / 60);  // Start them all
    for (auto _ : state) engine.RunFrame(1.0f / 60);
    // Time / (iterations × n), in seconds: a 50 µs frame with 1,000 spinners gives 50 ns.
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A root and its 19 children make 20 objects, so 2,000 gives 100 roots and 1,900 spinners; a
// remainder below 20 is dropped by the integer division.
static nlohmann::json BigScene(int objects) {
    nlohmann::json roots = nlohmann::json::array();
    const int perRoot = 20;
    for (int r = 0; r < objects / perRoot; ++r) {
        nlohmann::json children = nlohmann::json::array();
        for (int c = 1; c < perRoot; ++c) {
            std::string id = "o" + std::to_string(r) + "_" + std::to_string(c);
            // The brace depth matters: a list of string-keyed pairs becomes a JSON object, and the
            // extra pair around the component makes it an array of one. Each target refers to its
            // own root by id, so loading also has references to resolve.
            children.push_back({{"id", id},
                                {"name", id},
                                {"position", {c, 0, r}},
                                {"rotation", {0, c * 10, 0}},
                                {"components",
                                 {{{"type", "BenchSpinner"},
                                   {"fields", {{"speed", c}, {"target", {{"ref", "root" + std::to_string(r)}}}}}}}}});
        }
        roots.push_back({{"id", "root" + std::to_string(r)}, {"name", "Root"}, {"children", children}});
    }
    return {{"objects", roots}};
}

static void BM_LoadScene(benchmark::State& state) {
    Engine engine;
    auto doc = BigScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        if (!engine.sceneManager().LoadSceneFromJson(doc, "Big", &error)) state.SkipWithError(error.c_str());
        engine.RunFrame(0.0f);  // releases the replaced scene's objects
    }
    state.counters["objects"] = static_cast<double>(engine.objectCount());
}
BENCHMARK(BM_LoadScene)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_LoadSceneText(benchmark::State& state) {
    // The same, including JSON parsing of the text, as a scene file load does.
    Engine engine;
    // Dumped once before the loop, so writing the text isn't timed.
    std::string text = BigScene(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        std::string error;
        if (!engine.sceneManager().LoadSceneFromJson(doc, "Big", &error)) state.SkipWithError(error.c_str());
        engine.RunFrame(0.0f);
    }
}
BENCHMARK(BM_LoadSceneText)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace nl
