/*
 * Moves a car along the route by distance alone, without physics: Update picks a speed from the
 * bend ahead, advances the distance, counts laps, and Place then sets the transform from the new
 * distance.
 */
#include "demo/pace_car.h"

#include "platform/core/time.h"

namespace nl {

NL_REGISTER_COMPONENT(PaceCar, 0)

void PaceCar::Place() {
    if (!circuit) return;
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(distance);
    transform()->SetPositionAndRotation(p.position, Quaternion::LookRotation(p.direction));
}

void PaceCar::Update() {
    if (!circuit || !racing || finished) return;
    const float dt = Time::deltaTime();
    // How much the road turns over the look-ahead tells how fast the next bend can be taken.
    Vector3 here = circuit->GetRoutePoint(distance).direction;
    Vector3 ahead = circuit->GetRoutePoint(distance + lookAhead).direction;
    float bend = Mathf::Clamp01(Vector3::Angle(here, ahead) / 90.0f);
    // With the defaults, a 45 degree bend gives 40 * (1 - 0.45 * 0.5) = 31 m/s.
    float wanted = topSpeed * (1.0f - cornerGrip * bend);
    // The step stops at the wanted speed, so a long frame cannot overshoot it.
    speed = Mathf::MoveTowards(speed, wanted, (speed < wanted ? acceleration : braking) * dt);
    distance += speed * dt;
    totalTime += dt;
    const float length = circuit->Length();
    // A start at a negative distance adds the run up to the line to the first lap.
    if (length > 0 && distance >= static_cast<float>(lap + 1) * length) {
        ++lap;
        float lapTime = totalTime - lapStart;
        if (bestLap == 0 || lapTime < bestLap) bestLap = lapTime;
        lapStart = totalTime;
        if (lap >= lapsToRun) finished = true;
    }
    Place();
}

}  // namespace nl
