// The computer driver of a racer. Every physics step it drives at the racer's look-ahead target, shifted
// sideways by a slow wander or, while overtaking, away from the racer it passes; it lifts for bends and
// spins, and feeds throttle, brake and steering into the vehicle. Ten times a second it looks around with
// its sensor rays. It backs out when stuck, asks for a respawn when stuck for long, fires nitro at the
// track's nitro markers and keeps the speed limits of Brakezone volumes.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Car_Controller;
class Collider;
class GameObject;
class Rigidbody;
class Statistics;
struct Collision;
struct RaycastHit;

class OpponentControl : public Behaviour {
    NL_COMPONENT(OpponentControl, Behaviour)

  public:
    enum class AiDifficulty : int32_t { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };
    enum class AiState : int32_t { FollowingPath = 0, Overtaking = 1 };

    AiDifficulty difficulty = AiDifficulty::Meduim;
    AiState aiState = AiState::FollowingPath;
    Ref<Statistics> stats;
    Ref<Car_Controller> car_controller;
    // The motorbike controller joins here (bike_controller) once bikes exist; where both are present the
    // bike's read-outs win and the bike gets the inputs too.
    float accelerationSensitivity = 1;        ///< throttle per unit of speed shortfall
    float accelerationWander = 0.1f;          ///< 0..1, depth of the throttle fluctuation
    float accelerationFluctationRate = 0.5f;  ///< noise frequency of the throttle fluctuation
    float brakeSensitivity = 1;               ///< brake per unit of speed excess
    float steerSensitivity = 0.01f;           ///< steering per degree of target angle
    float avoidanceSensitivity = 0.1f;        ///< strength of the sensors' avoidance steering
    float maxWanderDistance = 3;              ///< m, largest sideways wander off the racing line
    float wanderRate = 0.1f;                  ///< noise frequency of the wander
    float cautionSpeed = 0.3f;                ///< 0..1, fraction of top speed at full caution
    float overtakeStrength = 1.5f;            ///< m, sideways offset while overtaking
    float nitroProbability = 0.5f;            ///< 0..1, chance of nitro at a nitro marker
    float cautionAngle = 45;                  ///< degrees at which caution is full
    float cautionAmount = 30;                 ///< degrees of caution per rad/s of spin
    float maxOvertakeTime = 5;                ///< s, longest overtake
    bool randomBehaviour = true;              // draw our own wander and fluctuation rates at start
    float forwardDistance = 18;               ///< m, length of the three forward rays
    float forwardLateralDistance = 1.5f;      ///< m, sideways offset of the two outer forward rays
    float sidewayDistance = 2.5f;             ///< m, length of the two side rays
    float angleDistance = 8;                  ///< m, length of the two diagonal rays
    float sensorHeight = 0;                   ///< m, height of the ray origins above the racer's origin
    float respawnTime = 10;                   ///< s stuck before asking for a respawn
    Ref<GameObject> target;                   // the look-ahead target, copied from the statistics
    Ref<GameObject> overtakeTarget;           // the racer being overtaken
    Vector3 offsetTargetPos;                  // the point actually steered at
    Vector3 steerVector;                      // that point in the racer's own frame
    float newSteer = 0;
    float avoidanceSteer = 0;   // added by the side sensors
    float avoidOffset = 0;      ///< m, sideways offset while overtaking
    float randomValue = 0;      ///< 0..100, second noise coordinate, different per racer
    float requiredSpeed = 0;    ///< speed unit, aimed at this step
    float aproachingAngle = 0;  ///< degrees between our heading and the target's
    float spinningAngle = 0;    // spin rate x cautionAmount
    float cautionRequired = 0;  ///< 0..1
    float throttleSensitvity = 0;
    float throttle = 0;         ///< -1 (full brake) .. 1 (full throttle)
    float targetAngle = 0;      ///< degrees to the steered-at point, positive to the right
    float stuckTimer = 0;       ///< s slower than 3
    float reverseTimer = 0;     ///< s reversing
    float topSpeed = 0;         ///< speed unit, allowed this step
    float currentSpeed = 0;     ///< speed unit
    float brakeSpeed = 50;      ///< speed unit, top speed in a speed-limit zone and once knocked out
    float overtakeCounter = 0;  ///< s into the current overtake
    bool overtakeNow = false;
    bool reverse = false;
    bool somethingFront = false;
    bool somethingLeft = false;
    bool somethingRight = false;
    bool brakezone = false;

    static void Reflect(TypeBuilder<OpponentControl>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;

    // Takes the race's difficulty; Custom keeps the template's own tuning.
    void SetDifficulty(AiDifficulty difficulty);
    void RandomizeAIBehaviour();
    void Sensors();
    void NavigateAI();
    void FeedInput(float motor, float brake, float steer);
    Coroutine AttemptOvertake();
    void EndOvertake();
    void CheckIfStuck();
    Coroutine Reverse();
    void RespawnRacer();
    static float PositionDifference(const Vector3& a, const Vector3& b);
    Coroutine UseNitro(float time);

  private:
    // Nearest hit of one sensor ray that is not part of this racer; false when there is none.
    bool Sense(const Vector3& origin, const Vector3& direction, float length, RaycastHit& hit) const;
    bool IsRacer(const RaycastHit& hit) const;
    void StartOvertake();

    Ref<Rigidbody> body_;
    int ignoreCollisionLayer_ = -1;
    // Each overtake routine knows its number; a routine left over from an earlier overtake quits instead
    // of running the new one's clock a second time.
    uint32_t overtakeRun_ = 0;
};

NL_ENUM(OpponentControl::AiDifficulty, Custom, Easy, Meduim, Hard)
NL_ENUM(OpponentControl::AiState, FollowingPath, Overtaking)

}  // namespace nl
