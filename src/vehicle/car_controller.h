// The behaviour on every four-wheeled racer: turns the driver's throttle, brake, steering, handbrake and
// nitro into wheel torques and body forces, with the arcade aids that give our cars their feel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class AudioClip;
class AudioSource;
class GameObject;
class Rigidbody;
class Transform;
class WheelCollider;
class Wheels;
struct Collision;

class Car_Controller : public Behaviour {
    NL_COMPONENT(Car_Controller, Behaviour)

  public:
    enum class Propulsion : int32_t { RWD = 0, FWD = 1 };
    enum class SpeedUnit : int32_t { MPH = 0, KPH = 1 };

    Propulsion _propulsion =
        Propulsion::RWD;  // the driven axle; it also gets the foot brake and traction help
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    // Visible wheel models.
    Ref<Transform> FL_Wheel;
    Ref<Transform> FR_Wheel;
    Ref<Transform> RL_Wheel;
    Ref<Transform> RR_Wheel;
    std::vector<Ref<Transform>> wheeltransformList;  // FL, FR, RL, RR
    Ref<WheelCollider> FL_WheelCollider;
    Ref<WheelCollider> FR_WheelCollider;
    Ref<WheelCollider> RL_WheelCollider;
    Ref<WheelCollider> RR_WheelCollider;
    std::vector<Ref<WheelCollider>> wheelcolliderList;  // FL, FR, RL, RR
    std::vector<Ref<Wheels>> wheelsComponent;           // the Wheels on each collider's object, same order
    float engineTorque = 800;                           ///< N·m per driven wheel at full throttle
    float brakeTorque = 2000;                           ///< N·m per braked wheel at full brake
    float handbrakeTourque = 6000;                      ///< N·m per rear wheel at full handbrake
    float maxSteerAngle = 30;                           ///< degrees of lock at standstill
    float topSpeed = 150;           ///< forward limit in the speed unit; raised while nitro burns
    float boost = 100;              ///< N forward while accelerating below the limit
    float currentSpeed = 0;         ///< whole number in the speed unit, never negative
    float maxReverseSpeed = 75;     ///< limit while reversing, speed unit
    float currentSteerAngle = 0;    ///< degrees of lock for the present speed
    float brakeForce = 15000;       ///< N rearward on the body while braking
    int numberOfGears = 6;          ///< at least 2
    int currentGear = 1;            ///< index into gearSpeeds, 1 .. numberOfGears - 1
    std::vector<float> gearSpeeds;  ///< speed unit at which each gear hands over to the next
    Ref<Rigidbody> rigid;
    Vector3 centerOfMass;            ///< m, in the car's local frame
    float antiRollAmount = 8000;     ///< N per unit of suspension-travel difference
    float downforce = 50;            ///< N per m/s of speed
    float steerHelper = 20;          ///< gain, 0 switches the helper off
    float traction = 0.5f;           ///< the driven axle's sideways stiffness is 1 + traction
    float forwardSlipLimit = 0.4f;   ///< forward slip from which a wheel counts as spinning
    float sidewaySlipLimit = 0.35f;  ///< sideways slip from which a wheel counts as sliding
    Ref<AudioSource> engineAudioSource;
    Ref<AudioSource> nitroAudioSource;  // optional
    AssetRef<AudioClip> engineSound;
    AssetRef<AudioClip> nitroSound;
    std::vector<AssetRef<AudioClip>> crashSounds;
    bool controllable = false;  // the car obeys its inputs
    bool reversing = false;
    bool enableSlipstream = false;
    bool enableNitro = false;
    bool usingNitro = false;
    bool onPenaltySurface = false;       // the rear-right wheel stands on a penalty surface
    Ref<GameObject> brakelightGroup;     // optional
    Ref<Transform> steeringWheel;        // optional cockpit model
    float speedLimit = 0;                ///< speed unit, the limit in force
    Vector3 velocityDir;                 ///< m/s, body velocity in the car's local frame
    float currentRotation = 0;           ///< degrees, body yaw at the previous steer-helper step
    float topspeedCache = 0;             ///< topSpeed as configured, restored when nitro stops
    float slipstreamRayHeight = 0;       ///< m above the car's origin
    float slipstreamRayLength = 20;      ///< m
    float slipstreamStrength = 2.5f;     ///< m/s²
    float nitroStrength = 5;             ///< m/s²
    float addedNitroSpeed = 25;          // kept with the templates; nothing reads it
    float nitroRegenerationRate = 0.1f;  ///< reserve fraction per second
    float nitroDepletionRate = 0.25f;    ///< reserve fraction per second
    float nitroCapacity = 1;             ///< 0 empty .. 1 full
    float nitroAddedSpeed = 20;          ///< speed unit added to the limit while nitro burns
    float nitroTopSpeed = 0;             ///< topSpeed + nitroAddedSpeed
    Ref<GameObject> nitroGroup;          // optional parent of the flame emitters
    float motorInput = 0;                ///< 0 .. 1
    float brakeInput = 0;                ///< 0 .. 1, reverse throttle when slow
    float steerInput = 0;                ///< -1 full left .. 1 full right
    float handbrakeInput = 0;            ///< 0 .. 1

    static void Reflect(TypeBuilder<Car_Controller>& t);

    void Start() override;
    void Update() override;
    // Poses the wheel models on their colliders: only a drawn picture looks at them.
    void PreRender() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    void SetupWheels();
    void SetupGears();
    void ShiftGears();
    void EngineSound();
    void UpdateWheelModels();
    void UpdateSlipFlags();
    void Drive();
    void Brakes();
    void SteerHelper();
    void Traction();
    void Slipstream();
    void Nitro();
    void SpeedLimiter();
    void Downforce();
    void AntiRollBars();
    void AntiRoll(WheelCollider* left, WheelCollider* right);
    bool Operational() const;
    bool IsDriven(int wheelIndex) const;
    WheelCollider* Wheel(int index) const;
    float ToDisplaySpeed(float metresPerSecond) const;
    float FromDisplaySpeed(float displaySpeed) const;

    // Without a body and four wheel colliders there is nothing to drive; the car stays inert.
    bool ready_ = false;
    // Crash clips are picked from a sequence of their own: a draw from the race's random numbers would
    // make a car with crash sounds race differently from one without.
    RandomGenerator crashSoundPicks_{0xC4A54};
};

NL_ENUM(Car_Controller::Propulsion, RWD, FWD)
NL_ENUM(Car_Controller::SpeedUnit, MPH, KPH)

}  // namespace nl
