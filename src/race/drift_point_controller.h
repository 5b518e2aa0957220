// Drift scoring of the player's car in a drift race: points while sliding, a multiplier that grows with
// the drift's length, banking after a few seconds of grip, and a lost drift on a hard hit. The car
// controller writes `drifting` every frame.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Car_Controller;
class Rigidbody;
class Statistics;

class DriftPointController : public Behaviour {
    NL_COMPONENT(DriftPointController, Behaviour)

  public:
    Ref<Statistics> stats;
    Ref<Car_Controller> controller;
    Ref<Rigidbody> rigid;
    bool drifting = false;       // the rear-left wheel slides sideways beyond the car's limit
    float minDriftSpeed = 10;    ///< mph
    float driftSuccessTime = 3;  ///< s
    float multiplyRate = 5;      ///< s
    int maxMultiply = 10;
    int driftMultiplier = 1;
    float lastMultiply = 0;  ///< s
    float totalDriftPoints = 0;
    float currentDriftPoints = 0;
    float currentDriftTime = 0;  ///< s
    float bestDrift = 0;
    float longestDrift = 0;         ///< s
    float driftSuccessCounter = 0;  ///< s
    float lastcrash = 0;            ///< s of engine time
    bool countedLastDrift = false;
    bool countedFinalDrift = false;

    static void Reflect(TypeBuilder<DriftPointController>& t);

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    void SuccessfulDrift();
    void FailedDrift();
    void CountDriftMultiplier();
};

}  // namespace nl
