#include "demo/demo_race.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"

namespace nl {

NL_REGISTER_COMPONENT(DemoRace, 0)

void DemoRace::Start() {
    if (!circuit || !carTemplate) {
        Log::Error("DemoRace: the scene gives no circuit or no car template; nothing to race");
        return;
    }
    for (int k = 0; k < cars; ++k) {
        GameObject* car = Instantiate(carTemplate.get(), Vector3::zero, Quaternion::identity);
        car->name = "Pace Car " + std::to_string(k + 1);
        auto* pace = car->GetComponent<PaceCar>();
        if (!pace) {
            Log::Error("DemoRace: the car template has no PaceCar");
            return;
        }
        pace->circuit = circuit.get();
        pace->lapsToRun = laps;
        pace->distance = -gridSpacing * static_cast<float>(k + 1);
        // Each car gets its own pace, so the seed decides the race.
        pace->topSpeed *= Random::Range(0.92f, 1.08f);
        pace->Place();
        racers.push_back(pace);
    }
    StartCoroutine(Countdown());
}

Coroutine DemoRace::Countdown() {
    for (int n = static_cast<int>(countdownFrom); n > 0; --n) {
        Log::Info(std::to_string(n));
        co_await WaitForSeconds(1);
    }
    Log::Info("GO!");
    for (auto& r : racers)
        if (r) r->racing = true;
    started = true;
}

void DemoRace::Update() {
    if (!started || finished) return;
    for (auto& r : racers)
        if (r && !r->finished) return;
    finished = true;
}

}  // namespace nl
