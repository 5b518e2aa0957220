// Our wheel: a suspension cast from the wheel's mount along its down axis, a spring and damper pushing
// the body up, the wheel's spin from motor and brake torque, and tyre forces from forward and sideways
// slip through an extremum/asymptote friction curve scaled by the load. The tyre model and the slip
// definitions are documented in wheel_collider.cpp.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/object.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Collider;
class MeshCollider;
class Rigidbody;

struct JointSpring {
    float spring = 35000;         ///< N/m
    float damper = 4500;          ///< N·s/m
    float targetPosition = 0.5f;  ///< 0 fully compressed .. 1 fully extended rest point
    static void Reflect(RecordBuilder<JointSpring>& r) {
        r.Field("spring", &JointSpring::spring).Field("damper", &JointSpring::damper).Field("targetPosition", &JointSpring::targetPosition);
    }
};

struct WheelFrictionCurve {
    float extremumSlip = 1;   // slip at the peak of the curve
    float extremumValue = 1;  // force per unit load at the peak
    float asymptoteSlip = 2;
    float asymptoteValue = 0.5f;
    float stiffness = 1;  // multiplies the whole curve

    static WheelFrictionCurve Forward() { return {0.4f, 1, 0.8f, 0.5f, 1}; }
    static WheelFrictionCurve Sideways() { return {0.2f, 1, 0.5f, 0.75f, 1}; }
    float Evaluate(float slip) const;  // for |slip|, before stiffness
    static void Reflect(RecordBuilder<WheelFrictionCurve>& r) {
        r.Field("extremumSlip", &WheelFrictionCurve::extremumSlip)
            .Field("extremumValue", &WheelFrictionCurve::extremumValue)
            .Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
            .Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
            .Field("stiffness", &WheelFrictionCurve::stiffness);
    }
};

struct WheelHit {
    Collider* collider = nullptr;
    Vector3 point;           // contact point on the ground, world
    Vector3 normal;          // ground normal; zero when not grounded
    Vector3 forwardDir;      // tyre's rolling direction on the ground
    Vector3 sidewaysDir;     // tyre's sideways direction on the ground
    float force = 0;         ///< N, suspension force
    float forwardSlip = 0;   // dimensionless, see wheel_collider.cpp
    float sidewaysSlip = 0;  // dimensionless
};

class WheelCollider : public Component {
    NL_COMPONENT(WheelCollider, Component)

public:
    // Set on the template.
    Vector3 center;                  ///< m, mount point in the object's local frame
    float radius = 0.5f;             ///< m
    float mass = 20;                 ///< kg
    float wheelDampingRate = 0.25f;  ///< N·m·s of spin damping
    float suspensionDistance = 0.3f;  ///< m of travel
    float forceAppPointDistance = 0;  ///< m above the contact at which tyre forces act
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction = WheelFrictionCurve::Forward();
    WheelFrictionCurve sidewaysFriction = WheelFrictionCurve::Sideways();

    // Written by the vehicle controller.
    float motorTorque = 0;  ///< N·m, positive drives forward
    float brakeTorque = 0;  ///< N·m, >= 0
    float steerAngle = 0;   ///< degrees about the local up axis, positive turns right

    static void Reflect(TypeBuilder<WheelCollider>& t);

    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    bool GetGroundHit(WheelHit& hit) const;  // false (and an empty hit) in the air
    // The wheel's centre and rotation (steer and spin) in the world, for the visible model.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    Rigidbody* attachedRigidbody() const;
    float sprungMass() const { return sprungMass_; }
    float suspensionCompression() const;  // 0 fully extended .. 1 fully compressed

    // One physics step of the wheel, run by the world before the bodies are integrated. The body's
    // mass is shared by its enabled wheels; the world finds the body and counts them once per step.
    void PhysicsStep(float dt, int wheelsOnBody, Rigidbody* body);

    void OnEnable() override;
    void OnDisable() override;

private:
    void ResetState();
    void StepInAir(float dt);
    // The suspension ray against the ground triangle of the last full query, without the world.
    bool CachedGround(const Vector3& mount, const Vector3& down, float length, RaycastHit& hit) const;

    WheelHit hit_;
    bool grounded_ = false;
    float rpm_ = 0;
    float omega_ = 0;        ///< rad/s of spin, positive rolls forward
    float spinAngle_ = 0;    ///< degrees
    float compression_ = 0;  ///< m
    float lastCompression_ = 0;
    float sprungMass_ = 0;
    // The low-speed grip: a ground point the tyre is held to by a damped spring (see the .cpp).
    bool anchored_ = false;
    Vector3 anchor_;
    // The static mesh triangle the wheel last stood on, and the steps since the world was last asked.
    Ref<MeshCollider> groundMesh_;
    int groundTriangle_ = -1;
    int stepsSinceQuery_ = 0;
};

// The pieces of the tyre model that need no world, so they can be checked by hand.
namespace wheel_model {

// Below this ground speed along the tyre (m/s) the slip scale stops shrinking.
inline constexpr float kSlipSpeedFloor = 1.0f;

struct Slip {
    float forward = 0;   // (surface speed - ground speed) / scale
    float sideways = 0;  // sideways ground speed / scale
};
// Dimensionless slips from the wheel's surface speed (omega * radius) and the ground's speed under the
// contact, along and across the tyre.
Slip ComputeSlip(float surfaceSpeed, float forwardSpeed, float sidewaysSpeed);

// The tyre force along one axis, N: curve(|slip|) * stiffness * load, with the sign of the slip (the
// caller turns it against the motion).
float CurveForce(const WheelFrictionCurve& curve, float slip, float load);

// d(curve)/d(slip) for |slip|, before stiffness; used to make the spin integration implicit.
float CurveSlope(const WheelFrictionCurve& curve, float slip);

// Scales (forward, sideways) onto the friction ellipse whose semi-axes are the two peaks, when outside it.
Vector2 FrictionEllipse(float forward, float sideways, float forwardPeak, float sidewaysPeak);

// Suspension push along the suspension axis, N, never negative. `compression` in m (0 fully extended),
// `compressionSpeed` in m/s (positive compressing), `sprungWeight` the static load in N.
float SuspensionForce(const JointSpring& spring, float suspensionDistance, float compression,
                      float compressionSpeed, float sprungWeight);

// The mass a force along `direction` at `arm` from the centre of mass feels, kg: 1 / (1/m + (r x d)·I⁻¹(r x d))
// with the principal moments `inertia` on the axes of `rotation`. Tiny for a push low under a narrow car
// that mostly rolls it, which is what the tyre's force limits and low-speed grip must respect.
float EffectiveMass(float mass, const Vector3& inertia, const Quaternion& rotation, const Vector3& arm,
                    const Vector3& direction);

struct SpinTorques {
    float inertia = 1;          ///< kg·m², > 0
    float motor = 0;            ///< N·m
    float brake = 0;            ///< N·m, >= 0
    float damping = 0;          ///< N·m·s
    float groundTorque = 0;     ///< N·m, the tyre's forward force times the radius (resists positive spin)
    float groundStiffness = 0;  ///< N·m·s, d(groundTorque)/d(omega), >= 0
};
// One implicit step of the wheel's spin; the brake slows the wheel towards zero and never past it.
float StepSpin(float omega, float dt, const SpinTorques& t);

}  // namespace wheel_model

}  // namespace nl
