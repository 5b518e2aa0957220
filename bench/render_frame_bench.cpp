// One picture of a real race at 1280x720 on the offscreen driver: Timberline after 5 s of racing, with
// 8 cars and with the player alone. Counters: CPU ms of the renderer's traversal, culling and
// submission (its own statistics; scene_ms is the part without GL calls, since llvmpipe shades vertices
// on the calling thread), draw calls, triangles and frames per second with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "demo/race_run.h"
#include "platform/app/window.h"
#include "platform/render/gl_renderer.h"
#include "platform/scene/engine.h"

namespace nl {
namespace {

Window* BenchWindow() {
    static std::unique_ptr<Window> window;
    static bool tried = false;
    if (!tried) {
        tried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        window = CreateSdlWindow(WindowConfig{.width = 1280, .height = 720, .vsync = false, .hidden = true},
                                 error);
        if (!window) std::cerr << "render bench: " << error << "\n";
    }
    return window.get();
}

void RenderFrame(benchmark::State& state, int opponents, bool shadows = true, int shadowMap = 2048) {
    Window* window = BenchWindow();
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    HeadlessRaceOptions options;
    options.track = "Timberline";
    options.opponents = opponents;
    options.progress = false;
    RaceRun run;
    std::ostringstream err;
    if (run.Start(options, err) != 0) {
        state.SkipWithError(err.str().c_str());
        return;
    }
    Engine& engine = run.engine();
    std::string error;
    auto renderer = GlRenderer::Create(engine.assetsFolder() / "shaders", error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->SetScreenSize(window->drawableWidth(), window->drawableHeight());
    renderer->SetDeferred(true);
    renderer->SetShadowsEnabled(shadows);
    renderer->SetShadowMapSize(shadowMap);
    engine.AddService(renderer.get());
    for (int i = 0; i < 250; ++i) {  // 5 s of game frames
        engine.RunFrame(RaceRun::kFrameTime);
        if (run.AfterFrame(err) == RaceRun::Step::Failed) break;
    }
    renderer->DrawInterpolated(0.5f);  // uploads and first-use work stay out of the timing
    glFinish();
    double cpu = 0, scene = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderer->DrawInterpolated(0.5f);
        glFinish();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += renderer->lastStats().cpuMilliseconds;
        scene += renderer->lastStats().sceneMilliseconds;
    }
    const RenderStats& s = renderer->lastStats();
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu / n;
    state.counters["scene_ms"] = scene / n;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["cameras"] = s.cameras;
    state.counters["visible"] = s.objectsVisible;
    state.counters["culled"] = s.objectsCulled;
    state.counters["fps"] = wall > 0 ? n / wall : 0;
    state.counters["gl_errors"] = renderer->glErrorCount();
    if (const char* out = std::getenv("NITROLAP_BENCH_PNG")) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        if (renderer->ReadScreen(w, h, rgba))
            stbi_write_png((std::string(out) + "_" + std::to_string(opponents + 1) + "cars.png").c_str(), w,
                           h, 4, rgba.data(), w * 4);
    }
    engine.RemoveService(renderer.get());
}

void BM_RenderTimberline8Cars(benchmark::State& state) {
    RenderFrame(state, 7);
}
void BM_RenderTimberline1Car(benchmark::State& state) {
    RenderFrame(state, 0);
}
// The low quality setting: no shadow map.
void BM_RenderTimberline8CarsNoShadows(benchmark::State& state) {
    RenderFrame(state, 7, false);
}
// The middle quality setting: a quarter of the shadow map's texels.
void BM_RenderTimberline8CarsShadowMap1024(benchmark::State& state) {
    RenderFrame(state, 7, true, 1024);
}
BENCHMARK(BM_RenderTimberline8Cars)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RenderTimberline1Car)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RenderTimberline8CarsNoShadows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RenderTimberline8CarsShadowMap1024)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace nl
