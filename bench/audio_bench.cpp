// Cost of the sound card device's per-frame sync with a full grid of cars: each car has an engine loop,
// four skid loops and a nitro loop, all moving relative to a moving listener, mixed into OpenAL Soft's
// loopback output (nothing reaches a sound card).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

struct Grid {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<AudioClip> loop = AudioClip::Create("Loop", 44100, 1, 44100);
    OpenAlAudioDevice* device = nullptr;
    Transform* listener = nullptr;
    std::vector<Transform*> cars;
    std::vector<AudioSource*> engines, skids, nitros;

    Grid(int carCount, int voices) {
        for (int i = 0; i < loop->samples; ++i)
            loop->data[static_cast<size_t>(i)] = std::sin(i * 0.05f) * 0.5f;
        OpenAlOptions options;
        options.loopback = true;
        options.maxSources = voices;
        std::string error;
        auto dev = CreateOpenAlAudioDevice(options, error);
        if (!dev) Log::Error("no loopback device: " + error);
        device = dev.get();
        SetAudioDevice(*engine, std::move(dev));
        GameObject* ears = engine->CreateGameObject("Ears");
        ears->AddComponent<AudioListener>();
        listener = ears->transform();
        for (int c = 0; c < carCount; ++c) {
            GameObject* car = engine->CreateGameObject("Car");
            cars.push_back(car->transform());
            auto add = [&](std::vector<AudioSource*>& list) {
                GameObject* holder = engine->CreateGameObject("Sound");
                holder->transform()->SetParent(car->transform());
                auto* s = holder->AddComponent<AudioSource>();
                s->SetClip(loop.get());
                s->loop = true;
                s->spatialBlend = 1;
                s->minDistance = 3;
                s->Play();
                list.push_back(s);
            };
            add(engines);
            for (int w = 0; w < 4; ++w) add(skids);
            add(nitros);
        }
        Place(0);
        engine->RunFrame(1.0f / 60);
    }

    // One frame's worth of change: cars and listener move, engines change pitch, some wheels skid.
    void Place(int frame) {
        const float t = static_cast<float>(frame) / 60;
        listener->SetPosition({std::sin(t) * 20, 2, t * 10});
        for (size_t c = 0; c < cars.size(); ++c) {
            const float a = t + static_cast<float>(c) * 0.7f;
            cars[c]->SetPosition({std::sin(a) * 30, 0, t * 10 + static_cast<float>(c) * 4});
            engines[c]->pitch = 1 + 0.5f * std::sin(a * 3);
            engines[c]->SetVolume(0.75f + 0.25f * std::sin(a));
        }
        for (size_t s = 0; s < skids.size(); ++s) skids[s]->SetVolume((frame / 30 + s) % 3 == 0 ? 0.6f : 0);
        for (size_t n = 0; n < nitros.size(); ++n) nitros[n]->SetVolume((frame / 60 + n) % 4 == 0 ? 0.5f : 0);
    }
};

void BM_AudioSyncPerFrame(benchmark::State& state) {
    Grid grid(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int frame = 1;
    float mix[2 * 735];
    for (auto _ : state) {
        state.PauseTiming();
        grid.Place(frame++);
        grid.device->RenderLoopback(mix, 735);  // the card plays the frame before (not ours to time)
        state.ResumeTiming();
        grid.device->Render();
    }
    state.counters["sounds"] = grid.device->soundCount();
    state.counters["voices_in_use"] = grid.device->voicesInUse();
}
// 8 cars × 6 sounds = 48 sounds, with the default 32 voices and with fewer voices than sounds heard.
BENCHMARK(BM_AudioSyncPerFrame)->Args({8, 32})->Args({8, 8})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl
