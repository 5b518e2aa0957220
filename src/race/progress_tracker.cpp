#include "race/progress_tracker.h"

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {

NL_REGISTER_COMPONENT(ProgressTracker, 0)

void ProgressTracker::Reflect(TypeBuilder<ProgressTracker>& t) {
    t.Field("circuit", &ProgressTracker::circuit)
        .Field("lookAheadForTargetOffset", &ProgressTracker::lookAheadForTargetOffset)
        .Field("lookAheadForTargetFactor", &ProgressTracker::lookAheadForTargetFactor)
        .Field("lookAheadForSpeedOffset", &ProgressTracker::lookAheadForSpeedOffset)
        .Field("lookAheadForSpeedFactor", &ProgressTracker::lookAheadForSpeedFactor)
        .Field("target", &ProgressTracker::target)
        .Field("_statistics", &ProgressTracker::_statistics)
        .Field("progressDistance", &ProgressTracker::progressDistance)
        .Field("raceCompletion", &ProgressTracker::raceCompletion)
        .Field("lastPosition", &ProgressTracker::lastPosition)
        .Field("speed", &ProgressTracker::speed);
}

float ProgressTracker::RoundCompletion(float percent) {
    // nearbyint rounds halves to even in the default rounding mode.
    const float scaled = percent * 100.0f;
    return std::nearbyint(scaled) / 100.0f;
}

void ProgressTracker::Awake() {
    // The target is ours: a fresh one per racer, even when this racer was copied from another live one.
    target = GameObject::Create("pt");
    circuit = FindObjectOfType<WaypointCircuit>();
    _statistics = GetComponentInParent<Statistics>();
    if (_statistics) _statistics->target = target;
    // Straight to where the first frame puts it: left at the world origin, it could register a path node
    // near the origin before the racer has moved.
    if (circuit) PlaceTarget();
}

void ProgressTracker::PlaceTarget() {
    GameObject* t = target.get();
    WaypointCircuit* route = circuit.get();
    if (!t || !route) return;
    const WaypointCircuit::RoutePoint aim =
        route->GetRoutePoint(progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * speed);
    const WaypointCircuit::RoutePoint heading =
        route->GetRoutePoint(progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * speed);
    t->transform()->SetPositionAndRotation(aim.position, Quaternion::LookRotation(heading.direction));
}

void ProgressTracker::Start() {
    // Spawning has named the racer by now.
    if (target && _statistics) target->name = _statistics->racerDetails.racerName + " Progress Tracker";
    // Measured speed starts from where the racer stands, not from the world origin: from the origin the
    // first frame reads the grid's distance from it as a speed (hundreds of m/s on a big track), which
    // throws the target tens of metres ahead past the first path nodes.
    lastPosition = transform()->position();
}

void ProgressTracker::Update() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    WaypointCircuit* route = circuit.get();
    if (!route) return;  // a track without a circuit has nothing to measure against

    const Vector3 position = transform()->position();
    const float dt = Time::deltaTime();
    if (dt > 0) {
        const float measured = Vector3::Distance(lastPosition, position) / dt;
        speed = Mathf::Lerp(speed, measured, dt);
    }

    PlaceTarget();

    progressPoint_ = route->GetRoutePoint(progressDistance);
    // The progress point chases the racer by half the gap a frame, forwards while the racer is ahead of
    // it and backwards once the racer is more than 5 m behind it (reversing).
    const Vector3 delta = progressPoint_.position - position;
    const float along = Vector3::Dot(delta, progressPoint_.direction);
    if (along < 0) progressDistance += delta.magnitude() * 0.5f;
    if (along > 5) progressDistance -= delta.magnitude() * 0.5f;

    lastPosition = position;

    Statistics* stats = _statistics.get();
    if (stats && stats->finishedRace) {
        raceCompletion = 100;
    } else if (stats && stats->knockedOut) {
        // frozen where the racer left the race
    } else {
        const float whole = route->Length() * static_cast<float>(race->totalLaps);
        // Before the route has been sampled (or on a degenerate one) there is no race length to divide by.
        if (whole > 0) raceCompletion = progressDistance / whole * 100.0f;
    }
    raceCompletion = RoundCompletion(raceCompletion);
}

void ProgressTracker::OnDestroy() {
    if (target) Destroy(target.get());
}

}  // namespace nl
