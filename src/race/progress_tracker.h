// How far along the circuit a racer has come, summed over laps, and its race completion; also moves the
// racer's look-ahead target along the circuit ahead of it.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"
#include "race/waypoint_circuit.h"

namespace nl {

class GameObject;
class Statistics;

class ProgressTracker : public Behaviour {
    NL_COMPONENT(ProgressTracker, Behaviour)

  public:
    Ref<WaypointCircuit> circuit;
    float lookAheadForTargetOffset = 20;
    float lookAheadForTargetFactor = 0.1f;  ///< s
    float lookAheadForSpeedOffset = 20;
    float lookAheadForSpeedFactor = 0.5f;  ///< s
    Ref<GameObject> target;
    Ref<Statistics> _statistics;
    float progressDistance = 0;
    float raceCompletion = 0;  ///< percent, rounded to two decimals
    Vector3 lastPosition;
    float speed = 0;

    const WaypointCircuit::RoutePoint& progressPoint() const { return progressPoint_; }
    void SetProgressPoint(const WaypointCircuit::RoutePoint& p) { progressPoint_ = p; }

    static void Reflect(TypeBuilder<ProgressTracker>& t);

    // A completion in percent to two decimals, halves to the even hundredth, in single precision:
    // 12.345 -> 12.34, 12.355 -> 12.36.
    static float RoundCompletion(float percent);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The target at its look-ahead point on the circuit, facing the route's way further on.
    void PlaceTarget();

    WaypointCircuit::RoutePoint progressPoint_;
};

}  // namespace nl
