// A body moved by the physics world: mass, velocities, forces and torques. Bullet does the integration;
// the Bullet objects live in the backend and never show in this header.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/math.h"
#include "platform/scene/component_macros.h"

namespace nl {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Bit flags; the rotation flags freeze rotation about the body's local axes.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

NL_ENUM(RigidbodyConstraints, None, FreezePositionX, FreezePositionY, FreezePositionZ, FreezeRotationX,
        FreezeRotationY, FreezeRotationZ, FreezePosition, FreezeRotation, FreezeAll)

struct RigidbodyBackend;  // owned by the physics world's backend

class Rigidbody : public Component {
    NL_COMPONENT(Rigidbody, Component)

public:
    Rigidbody();
    ~Rigidbody() override;

    // Serialized settings. Changing them through the setters below takes effect at once.
    float mass = 1;             ///< kg, > 0
    float drag = 0;             ///< 1/s, linear damping
    float angularDrag = 0.05f;  ///< 1/s, angular damping
    bool useGravity = true;
    bool isKinematic = false;
    float maxAngularVelocity = 7;  ///< rad/s
    bool sleepingAllowed = true;   // vehicles turn this off so a parked car still answers its wheels
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    static void Reflect(TypeBuilder<Rigidbody>& t);

    void SetMass(float kg);
    void SetDrag(float perSecond);
    void SetAngularDrag(float perSecond);
    void SetUseGravity(bool on);
    void SetKinematic(bool on);
    void SetMaxAngularVelocity(float radPerSecond);
    void SetConstraints(RigidbodyConstraints c);
    void SetSleepingAllowed(bool allowed);

    Vector3 velocity() const;  ///< m/s, world
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  ///< rad/s, world
    void SetAngularVelocity(const Vector3& w);

    // Centre of mass in the body's local frame; computed from the colliders until set.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    Vector3 inertiaTensor() const;  ///< kg·m², principal moments

    // Direct placement (teleport): the body and its transform move now, velocities are kept.
    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    // Interpolated moves for kinematic bodies: reached at the end of the next physics step.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    // Forces act over the next physics step; Force and Acceleration are continuous, Impulse and
    // VelocityChange instantaneous. Acceleration and VelocityChange ignore the mass.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);

    Vector3 GetPointVelocity(const Vector3& worldPoint) const;  ///< m/s of the body at that point

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    RigidbodyBackend* backend() const { return backend_.get(); }

private:
    friend class BulletWorld;
    std::unique_ptr<RigidbodyBackend> backend_;
    // What the body remembers while it is in no world (inactive, or a null world installed).
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 centerOfMass_;
    bool centerOfMassSet_ = false;
};

}  // namespace nl
