/*
 * Drives one car round a circuit: each frame it moves a progress point along the route to stay by
 * the car, counts laps from that distance, then sets throttle, brake and steering from route
 * points further ahead. The progress point is kept up before the start too, but the clock, laps
 * and inputs wait for racing and stop at finished.
 */
#include "demo/demo_driver.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"

namespace nl {

NL_REGISTER_COMPONENT(DemoDriver, 10)

void DemoDriver::Update() {
    if (!circuit || !car) return;
    Transform* t = car->transform();
    const Vector3 position = t->position();
    const float dt = Time::deltaTime();
    // The progress point chases the car: half the gap each frame, so it never jumps across the track.
    for (int i = 0; i < 4; ++i) {
        WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(progressDistance);
        Vector3 delta = p.position - position;
        float along = Vector3::Dot(delta, p.direction);
        // A point 0 to 5 m ahead of the car is left alone, which ends the loop early.
        if (along < 0) progressDistance += delta.magnitude() * 0.5f;
        else if (along > 5) progressDistance -= delta.magnitude() * 0.5f;
        else break;
    }
    if (!racing || finished) return;
    raceTime += dt;
    const float length = circuit->Length();
    // Distance is negative on the grid, so the first crossing of the line counts nothing; on a
    // 1000 m loop, laps end at 1000, 2000 and so on.
    if (length > 0 && progressDistance >= static_cast<float>(lap + 1) * length) {
        ++lap;
        float lapTime = raceTime - lapStart;
        if (bestLap == 0 || lapTime < bestLap) bestLap = lapTime;
        lapStart = raceTime;
        if (lap >= lapsToRun) {
            finished = true;
            car->motorInput = 0;
            car->brakeInput = 1;
            car->steerInput = 0;
            return;
        }
    }

    const float speed = car->rigid ? car->rigid->velocity().magnitude() : 0;  // m/s
    Vector3 aim = circuit->GetRoutePoint(progressDistance + steerLookAhead + 0.3f * speed).position;
    Vector3 local = t->InverseTransformPoint(aim);
    float angle = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
    float lock = car->currentSteerAngle > 1 ? car->currentSteerAngle : car->maxSteerAngle;
    car->steerInput = Mathf::Clamp(angle / lock, -1.0f, 1.0f);

    Vector3 here = circuit->GetRoutePoint(progressDistance).direction;
    Vector3 ahead = circuit->GetRoutePoint(progressDistance + brakeLookAhead + 1.2f * speed).direction;
    float bend = Mathf::Clamp01(Vector3::Angle(here, ahead) / 90.0f);
    // With a top speed of 100, pace 1 and a 45 degree bend, bend is 0.5 and the wanted speed 62.5.
    float wanted = car->topSpeed * pace * (1.0f - cornerSlowdown * bend);
    float current = car->currentSpeed;
    car->motorInput = current < wanted ? 1.0f : 0.0f;
    // Up to 10 over the wanted speed the car only coasts; beyond that the brake grows with the
    // excess and is full at 30 over.
    car->brakeInput = current > wanted + 10 ? Mathf::Clamp01((current - wanted) / 30.0f) : 0.0f;
    car->handbrakeInput = 0;
    if (current > topSpeedSeen) topSpeedSeen = current;
}

}  // namespace nl
