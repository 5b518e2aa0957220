/*
 * Builds the starting grid from one car template, gives each car a DemoDriver, and starts a
 * countdown that releases them all together. After that, Update only watches the drivers' finished
 * flags. If Start gives up early the countdown never runs, so started and finished both stay
 * false.
 */
#include "demo/demo_race.h"

#include <string>

#include "control/opponent_control.h"
#include "control/player_control.h"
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
        // Two abreast, rows behind the line, facing along the route.
        float back = gridSpacing * static_cast<float>(k / 2 + 1);
        // Negative distances lie behind the line: with 9 m spacing, cars 0 and 1 stand at -9 and
        // cars 2 and 3 at -18.
        WaypointCircuit::RoutePoint place = circuit->GetRoutePoint(-back);
        Vector3 side = Vector3::Cross(Vector3::up, place.direction).normalized();
        Vector3 at = place.position + side * (k % 2 == 0 ? -gridWidth * 0.5f : gridWidth * 0.5f) + Vector3::up * 0.5f;
        GameObject* car = Instantiate(carTemplate.get(), at, Quaternion::LookRotation(place.direction));
        car->name = "Car " + std::to_string(k + 1);
        auto* controller = car->GetComponent<Car_Controller>();
        if (!controller) {
            Log::Error("DemoRace: the car template has no Car_Controller");
            return;
        }
        // The demo driver is the only control source here: the template's own ones stay off.
        if (auto* player = car->GetComponent<PlayerControl>()) player->SetEnabled(false);
        if (auto* ai = car->GetComponent<OpponentControl>()) ai->SetEnabled(false);
        auto* driver = car->AddComponent<DemoDriver>();
        driver->circuit = circuit.get();
        driver->car = controller;
        driver->lapsToRun = laps;
        // Must match the grid place, or the driver's progress point would start away from its car.
        driver->progressDistance = -back;
        // Each driver gets its own pace, so the seed decides the race.
        driver->pace = Random::Range(0.9f, 1.0f);
        racers.push_back(driver);
    }
    StartCoroutine(Countdown());
}

// A fractional countdownFrom is cut to whole seconds, so 3.5 counts 3, 2, 1. Drivers and
// controllers are released in the same pass, so no car gets a head start.
Coroutine DemoRace::Countdown() {
    for (int n = static_cast<int>(countdownFrom); n > 0; --n) {
        Log::Info(std::to_string(n));
        co_await WaitForSeconds(1);
    }
    Log::Info("GO!");
    for (auto& r : racers) {
        if (!r) continue;
        r->racing = true;
        if (r->car) r->car->controllable = true;
    }
    started = true;
}

void DemoRace::Update() {
    if (!started || finished) return;
    // A driver that no longer exists does not hold up the end of the race.
    for (auto& r : racers)
        if (r && !r->finished) return;
    finished = true;
}

}  // namespace nl
