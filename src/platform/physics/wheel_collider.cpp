// Our wheel. Bullet integrates the car body; everything between the body and the road is here.
//
// The model, per physics step (the world runs every wheel before it integrates the bodies):
//
// Suspension. A ray is cast from the mount (`center` in the wheel object's frame) along the object's down
//   axis, `suspensionDistance + radius` long, ignoring the car's own colliders (hits whose body is the
//   attached body) and triggers. compression x = length - hit distance, clamped to [0, suspensionDistance].
//   The spring is preloaded by the wheel's static load, so the rest point does not depend on the stiffness:
//       F = sprungWeight + spring * (x - xRest) + damper * dx/dt,   xRest = (1 - targetPosition) * travel
//   targetPosition 0.5 rests mid-travel, 1 rests fully extended. dx/dt comes from the body's velocity at
//   the mount (not from last step's compression), so the damper does not lag a step. F is clamped >= 0:
//   the suspension pushes and never pulls the car down. It acts along the suspension axis at the contact.
// Sprung mass. The body's mass shared evenly by the enabled wheels on it; it sets the static load above and
//   the mass the low-speed grip and the force limits work against.
// Tyre axes. The object's forward turned by steerAngle about its up, projected on the ground plane; the
//   sideways axis is normal x forward (to the right).
// Slip (dimensionless). With vf, vs the ground speed under the contact along and across the tyre and
//   scale = max(|vf|, 1 m/s):
//       forwardSlip  = (omega * radius - vf) / scale     (slip ratio; +1 spins twice as fast as the road)
//       sidewaysSlip = vs / scale                        (tan of the slip angle)
//   The 1 m/s floor keeps both finite at a standstill; with it the default curves peak at a sensible 40 %
//   wheelspin and 11 degrees of slip angle.
// Curve. Per unit load: from 0 it rises as v_e * t * (2 - t), t = slip / extremumSlip (steepest at 0, flat
//   at the peak), then eases (smoothstep) to the asymptote value at asymptoteSlip and stays flat beyond.
//   force = curve(|slip|) * stiffness * load (load = the suspension force), against the slip. The two
//   forces are then scaled together onto the ellipse whose semi-axes are the two peaks, so the total
//   never exceeds the peak times the load. Each force is also limited to what would cancel its slip
//   speed within one step for the sprung mass, so a stiff curve can not overshoot at 0.02 s.
// Spin. I = mass * radius^2 / 2;  I domega/dt = motor - Ff * radius - damping * omega, brake against
//   omega. The tyre force is very stiff in omega (at a standstill 1 rad/s of spin is a whole slip unit), so
//   the step is split into kSubSteps sub-steps with the body's velocity held, and each sub-step is
//   linearised backward Euler in omega (the ground's and the damper's stiffness go into the denominator).
//   The brake then moves omega towards zero by brake * h / I and never past it, which is what locks a
//   wheel without chatter. The body gets the sub-steps' mean tyre force. In the air there is no tyre
//   force. rpm = omega * 60 / 2 pi.
// Low speed. Slip-based friction can only push back once something slides, so a parked car would creep.
//   Below kStickEnter m/s of ground speed (left above kStickExit) the tyre holds a ground point (an
//   anchor): the sideways force, and with the brake holding the wheel (brake > |motor|) the forward force
//   too, becomes a damped spring towards the anchor, per unit sprung mass, capped by the peak friction (and
//   the forward one by what the brake can hold). Past the cap the anchor slides with the tyre. Along an
//   axis that is not held the anchor follows the tyre, so a slowly rolling car still steers.
// Forces go to the attached body with AddForceAtPosition (Force mode), integrated in the same step.
// Every input is sanitised first (non-finite becomes its default, lengths are kept positive), so nothing
// here can produce NaN.
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(WheelCollider, 0)

void WheelCollider::Reflect(TypeBuilder<WheelCollider>& t) {
    t.Field("center", &WheelCollider::center)
        .Field("radius", &WheelCollider::radius)
        .Field("mass", &WheelCollider::mass)
        .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .Field("suspensionDistance", &WheelCollider::suspensionDistance)
        .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .Field("suspensionSpring", &WheelCollider::suspensionSpring)
        .Field("forwardFriction", &WheelCollider::forwardFriction)
        .Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
}

namespace {

constexpr int kSubSteps = 10;
constexpr float kStickEnter = 0.5f;  ///< m/s: below this the tyre grips an anchor point
constexpr float kStickExit = 1.0f;   ///< m/s: above this it is back on the slip curves
// The anchor spring per kg of sprung mass: 10 rad/s, damping ratio 0.7; stable at 0.02 s.
constexpr float kAnchorStiffness = 100;  ///< 1/s²
constexpr float kAnchorDamping = 14;     ///< 1/s
constexpr float kMaxOmega = 2000;        ///< rad/s: a wheel spun in the air stops somewhere
constexpr float kTwoPi = 6.28318530718f;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
float FiniteClamp(float v, float lo, float hi, float fallback) { return std::clamp(Finite(v, fallback), lo, hi); }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

WheelFrictionCurve Sanitized(const WheelFrictionCurve& c, const WheelFrictionCurve& d) {
    WheelFrictionCurve s;
    s.extremumSlip = FiniteClamp(c.extremumSlip, 0, 1e6f, d.extremumSlip);
    s.extremumValue = FiniteClamp(c.extremumValue, 0, 1e6f, d.extremumValue);
    s.asymptoteSlip = FiniteClamp(c.asymptoteSlip, 0, 1e6f, d.asymptoteSlip);
    s.asymptoteValue = FiniteClamp(c.asymptoteValue, 0, 1e6f, d.asymptoteValue);
    s.stiffness = FiniteClamp(c.stiffness, 0, 1e6f, d.stiffness);
    return s;
}

// Hermite smoothstep on [0, 1] and its derivative.
float Smooth(float t) { return t * t * (3 - 2 * t); }
float SmoothSlope(float t) { return 6 * t * (1 - t); }

}  // namespace

// ---- the pure model ----

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(Finite(slip, 0));
    const float se = std::max(0.0f, Finite(extremumSlip, 0));
    const float ve = std::max(0.0f, Finite(extremumValue, 0));
    const float sa = std::max(se, Finite(asymptoteSlip, se));
    const float va = std::max(0.0f, Finite(asymptoteValue, 0));
    if (s < se) {
        float t = s / se;
        return ve * t * (2 - t);
    }
    if (s < sa) return ve + (va - ve) * Smooth((s - se) / (sa - se));
    // A curve whose asymptote comes before its extremum drops straight to the asymptote.
    return s == se && sa == se ? ve : va;
}

namespace wheel_model {

Slip ComputeSlip(float surfaceSpeed, float forwardSpeed, float sidewaysSpeed) {
    surfaceSpeed = Finite(surfaceSpeed, 0);
    forwardSpeed = Finite(forwardSpeed, 0);
    sidewaysSpeed = Finite(sidewaysSpeed, 0);
    const float scale = std::max(std::fabs(forwardSpeed), kSlipSpeedFloor);
    return {(surfaceSpeed - forwardSpeed) / scale, sidewaysSpeed / scale};
}

float CurveForce(const WheelFrictionCurve& c, float slip, float load) {
    slip = Finite(slip, 0);
    const float f = Mathf::SignOrZero(slip) * c.Evaluate(slip) * std::max(0.0f, Finite(c.stiffness, 0)) * std::max(0.0f, Finite(load, 0));
    return Finite(f, 0);
}

float CurveSlope(const WheelFrictionCurve& c, float slip) {
    float s = std::fabs(Finite(slip, 0));
    const float se = std::max(0.0f, Finite(c.extremumSlip, 0));
    const float ve = std::max(0.0f, Finite(c.extremumValue, 0));
    const float sa = std::max(se, Finite(c.asymptoteSlip, se));
    const float va = std::max(0.0f, Finite(c.asymptoteValue, 0));
    if (s < se) return 2 * ve * (1 - s / se) / se;
    if (s < sa) return (va - ve) * SmoothSlope((s - se) / (sa - se)) / (sa - se);
    return 0;
}

Vector2 FrictionEllipse(float forward, float sideways, float forwardPeak, float sidewaysPeak) {
    forward = Finite(forward, 0);
    sideways = Finite(sideways, 0);
    if (!(forwardPeak > 0)) forward = 0;
    if (!(sidewaysPeak > 0)) sideways = 0;
    const float nf = forwardPeak > 0 ? forward / forwardPeak : 0;
    const float ns = sidewaysPeak > 0 ? sideways / sidewaysPeak : 0;
    const float r2 = nf * nf + ns * ns;
    if (!(r2 > 1) || !std::isfinite(r2)) return {forward, sideways};
    const float k = 1 / std::sqrt(r2);
    return {forward * k, sideways * k};
}

float SuspensionForce(const JointSpring& spring, float suspensionDistance, float compression,
                      float compressionSpeed, float sprungWeight) {
    const float travel = FiniteClamp(suspensionDistance, 0, 1e3f, 0);
    const float target = FiniteClamp(spring.targetPosition, 0, 1, 0.5f);
    const float k = FiniteClamp(spring.spring, 0, 1e9f, 0);
    const float c = FiniteClamp(spring.damper, 0, 1e9f, 0);
    const float x = FiniteClamp(compression, 0, travel, 0);
    const float xRest = (1 - target) * travel;
    const float f = FiniteClamp(sprungWeight, 0, 1e9f, 0) + k * (x - xRest) + c * Finite(compressionSpeed, 0);
    return FiniteClamp(f, 0, 1e9f, 0);
}

float EffectiveMass(float mass, const Vector3& inertia, const Quaternion& rotation, const Vector3& arm,
                    const Vector3& direction) {
    if (!(mass > 0) || !std::isfinite(mass)) return 0;
    const Vector3 c = Quaternion::Inverse(rotation) * Vector3::Cross(arm, direction.normalized());
    float k = 1 / mass;
    for (int i = 0; i < 3; ++i)
        if (inertia[i] > 0 && std::isfinite(inertia[i]) && std::isfinite(c[i])) k += c[i] * c[i] / inertia[i];
    return Finite(1 / k, 0);
}

float StepSpin(float omega, float dt, const SpinTorques& t) {
    omega = FiniteClamp(omega, -kMaxOmega, kMaxOmega, 0);
    if (!(dt > 0) || !std::isfinite(dt)) return omega;
    const float inertia = FiniteClamp(t.inertia, 1e-4f, 1e9f, 1);
    const float damping = FiniteClamp(t.damping, 0, 1e9f, 0);
    const float stiffness = FiniteClamp(t.groundStiffness, 0, 1e12f, 0);
    const float effective = inertia + dt * (damping + stiffness);
    const float net = Finite(t.motor, 0) - Finite(t.groundTorque, 0) - damping * omega;
    float w = omega + dt * net / effective;
    const float brakeStep = dt * FiniteClamp(t.brake, 0, 1e9f, 0) / effective;
    w = std::fabs(w) <= brakeStep ? 0 : w - Mathf::SignOrZero(w) * brakeStep;
    return FiniteClamp(w, -kMaxOmega, kMaxOmega, 0);
}

}  // namespace wheel_model

// ---- the component ----

Rigidbody* WheelCollider::attachedRigidbody() const {
    return gameObject() ? GetComponentInParent<Rigidbody>() : nullptr;
}

float WheelCollider::suspensionCompression() const {
    const float travel = Finite(suspensionDistance, 0);
    return travel > 1e-6f ? std::clamp(compression_ / travel, 0.0f, 1.0f) : (grounded_ ? 1.0f : 0.0f);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    hit = grounded_ ? hit_ : WheelHit{};
    return grounded_;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform* t = transform();
    const Quaternion rot = t->rotation();
    const Vector3 up = rot * Vector3::up;
    const float travel = FiniteClamp(suspensionDistance, 0, 1e3f, 0);
    Vector3 mount = t->TransformPoint(Finite(center) ? center : Vector3::zero);
    position = mount - up * (travel - std::clamp(compression_, 0.0f, travel));
    rotation = rot * Quaternion::AngleAxis(FiniteClamp(steerAngle, -180, 180, 0), Vector3::up) *
               Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

void WheelCollider::OnEnable() {
    ResetState();
    if (!gameObject()->isTemplate()) gameObject()->engine().physics().AddWheel(this);
}

void WheelCollider::OnDisable() {
    gameObject()->engine().physics().RemoveWheel(this);
    ResetState();
}

void WheelCollider::ResetState() {
    hit_ = WheelHit{};
    grounded_ = false;
    compression_ = lastCompression_ = 0;
    anchored_ = false;
}

void WheelCollider::StepInAir(float dt) {
    ResetState();
    wheel_model::SpinTorques torques;
    const float r = FiniteClamp(radius, 0.01f, 100, 0.5f);
    torques.inertia = 0.5f * FiniteClamp(mass, 0.01f, 1e6f, 20) * r * r;
    torques.motor = Finite(motorTorque, 0);
    torques.brake = std::max(0.0f, Finite(brakeTorque, 0));
    torques.damping = std::max(0.0f, Finite(wheelDampingRate, 0));
    omega_ = wheel_model::StepSpin(omega_, dt, torques);
}

namespace {
constexpr int kGroundRequery = 8;  // steps a remembered ground triangle may answer before the world is asked
}

bool WheelCollider::CachedGround(const Vector3& mount, const Vector3& down, float length, RaycastHit& hit) const {
    MeshCollider* mesh = groundMesh_.get();
    if (!mesh || groundTriangle_ < 0 || mesh->convex || mesh->isTrigger || !mesh->enabled() ||
        !mesh->gameObject()->activeInHierarchy())
        return false;
    const int layer = mesh->gameObject()->layer();
    if (layer < 0 || layer > 31 || !((kDefaultRaycastLayers >> layer) & 1u)) return false;
    const size_t base = static_cast<size_t>(groundTriangle_) * 3;
    if (base + 2 >= mesh->triangles.size()) return false;
    const int count = static_cast<int>(mesh->vertices.size());
    const int i0 = mesh->triangles[base], i1 = mesh->triangles[base + 1], i2 = mesh->triangles[base + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) return false;
    const Transform* t = mesh->transform();
    const Vector3 a = t->TransformPoint(mesh->vertices[static_cast<size_t>(i0)]);
    const Vector3 b = t->TransformPoint(mesh->vertices[static_cast<size_t>(i1)]);
    const Vector3 c = t->TransformPoint(mesh->vertices[static_cast<size_t>(i2)]);
    // Moller-Trumbore: where the ray meets the triangle's plane, in barycentric terms.
    const Vector3 e1 = b - a, e2 = c - a;
    const Vector3 p = Vector3::Cross(down, e2);
    const float det = Vector3::Dot(e1, p);
    if (std::fabs(det) < 1e-9f) return false;
    const float inv = 1.0f / det;
    const Vector3 s = mount - a;
    const float u = Vector3::Dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(down, q) * inv;
    if (v < 0 || u + v > 1) return false;
    const float distance = Vector3::Dot(e2, q) * inv;
    if (!(distance >= 0 && distance <= length)) return false;
    Vector3 normal = Vector3::Cross(e1, e2).normalized();
    if (Vector3::Dot(normal, down) > 0) normal = -normal;
    hit = RaycastHit{};
    hit.point = mount + down * distance;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = mesh;
    hit.transform = mesh->transform();
    hit.triangleIndex = groundTriangle_;
    return Finite(hit.point) && Finite(hit.normal);
}

void WheelCollider::PhysicsStep(float dt, int wheelsOnBody, Rigidbody* body) {
    using namespace wheel_model;
    if (!(dt > 0) || !std::isfinite(dt)) return;

    // Sanitised inputs: bad values from a template or a controller never reach the arithmetic.
    const float r = FiniteClamp(radius, 0.01f, 100, 0.5f);
    const float travel = FiniteClamp(suspensionDistance, 0, 100, 0.3f);
    const float motor = FiniteClamp(motorTorque, -1e7f, 1e7f, 0);
    const float brake = FiniteClamp(brakeTorque, 0, 1e7f, 0);
    const float steer = FiniteClamp(steerAngle, -89, 89, 0);
    const float damping = FiniteClamp(wheelDampingRate, 0, 1e6f, 0.25f);
    const float inertia = 0.5f * FiniteClamp(mass, 0.01f, 1e6f, 20) * r * r;
    const WheelFrictionCurve fwdCurve = Sanitized(forwardFriction, WheelFrictionCurve::Forward());
    const WheelFrictionCurve sideCurve = Sanitized(sidewaysFriction, WheelFrictionCurve::Sideways());

    Transform* t = transform();
    const Quaternion rot = t->rotation();
    const Vector3 up = (rot * Vector3::up).normalized();
    const Vector3 down = -up;
    const Vector3 mount = t->TransformPoint(Finite(center) ? center : Vector3::zero);
    const float length = travel + r;

    PhysicsWorld& world = gameObject()->engine().physics();
    if (!Finite(mount) || up == Vector3::zero) {
        StepInAir(dt);
        return;
    }

    // Sprung mass: the body's mass over its enabled wheels.
    sprungMass_ = 0;
    const int wheels = body ? std::max(wheelsOnBody, 1) : 1;
    if (body) sprungMass_ = FiniteClamp(body->mass, 0, 1e9f, 0) / static_cast<float>(wheels);

    // The ground: most steps the wheel is still over the road triangle it stood on in the last one, and
    // a ray against that triangle answers without walking the world. The world is asked again whenever
    // the triangle is missed, and every few steps anyway, so whatever else comes under the wheel (another
    // car, a kerb piece) is seen within a fraction of a second.
    RaycastHit ground;
    bool found = false;
    if (stepsSinceQuery_ < kGroundRequery && CachedGround(mount, down, length, ground)) {
        found = true;
        ++stepsSinceQuery_;
    } else {
        found = world.RaycastIgnoring(mount, down, length, ground, kDefaultRaycastLayers, body) &&
                !(ground.collider && ground.collider->isTrigger) && Finite(ground.point) &&
                std::isfinite(ground.distance);
        stepsSinceQuery_ = 0;
        auto* mesh = found && !ground.rigidbody && ground.triangleIndex >= 0 ? GameObject::As<MeshCollider>(ground.collider)
                                                                            : nullptr;
        groundMesh_ = mesh;
        groundTriangle_ = mesh ? ground.triangleIndex : -1;
    }
    if (!found) {
        StepInAir(dt);
        spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * 57.2957795f, 360.0f);
        rpm_ = omega_ * 60 / kTwoPi;
        return;
    }

    Vector3 normal = ground.normal.normalized();
    if (normal == Vector3::zero) normal = up;
    lastCompression_ = compression_;
    compression_ = std::clamp(length - ground.distance, 0.0f, travel);
    grounded_ = true;

    // Velocities relative to the ground (which may itself be a moving body).
    const Vector3 point = ground.point;
    Vector3 groundVelocity;
    if (ground.rigidbody && ground.rigidbody != body) groundVelocity = ground.rigidbody->GetPointVelocity(point);
    const Vector3 mountVelocity = (body ? body->GetPointVelocity(mount) : Vector3::zero) - groundVelocity;
    const Vector3 contactVelocity = (body ? body->GetPointVelocity(point) : Vector3::zero) - groundVelocity;

    // The ray's length shrinks with the approach along the normal over the ray's angle to the ground.
    const float cosine = std::max(Vector3::Dot(up, normal), 0.3f);
    const float compressionSpeed = -Vector3::Dot(mountVelocity, normal) / cosine;
    const float gravity = world.gravity.magnitude();
    const float load = SuspensionForce(suspensionSpring, travel, compression_, compressionSpeed,
                                       sprungMass_ * (std::isfinite(gravity) ? gravity : 9.81f));

    // Tyre axes on the ground plane.
    const Vector3 wheelForward = rot * (Quaternion::AngleAxis(steer, Vector3::up) * Vector3::forward);
    Vector3 fwd = Vector3::ProjectOnPlane(wheelForward, normal).normalized();
    if (fwd == Vector3::zero) fwd = Vector3::ProjectOnPlane(rot * Vector3::forward, normal).normalized();
    if (fwd == Vector3::zero) fwd = Vector3::Cross(Vector3::right, normal).normalized();
    const Vector3 side = Vector3::Cross(normal, fwd).normalized();

    const float vf = Vector3::Dot(contactVelocity, fwd);
    const float vs = Vector3::Dot(contactVelocity, side);
    const float fwdPeak = fwdCurve.extremumValue * fwdCurve.stiffness * load;
    const float sidePeak = sideCurve.extremumValue * sideCurve.stiffness * load;
    // The mass each tyre axis pushes against: the body's effective mass at the contact, shared by the
    // wheels, since they push on the same roll, pitch and yaw modes together.
    float massForward = 0, massSide = 0;
    if (body) {
        const Vector3 arm = point - body->worldCenterOfMass();
        const Vector3 inertia = body->inertiaTensor();
        const Quaternion bodyRotation = body->rotation();
        const float m = FiniteClamp(body->mass, 0, 1e9f, 0);
        massForward = std::min(EffectiveMass(m, inertia, bodyRotation, arm, fwd) / wheels, sprungMass_);
        massSide = std::min(EffectiveMass(m, inertia, bodyRotation, arm, side) / wheels, sprungMass_);
    }
    // N per m/s that cancels a slip speed within the step.
    const float limitForward = massForward / dt, limitSide = massSide / dt;

    // Low-speed grip: hold an anchor point on the ground.
    const float groundSpeed = std::sqrt(vf * vf + vs * vs);
    const bool wasAnchored = anchored_;
    anchored_ = body && groundSpeed < (anchored_ ? kStickExit : kStickEnter);
    const bool holdForward = anchored_ && brake > std::fabs(motor) && std::fabs(omega_) * r < kStickExit;
    float anchorForward = 0, anchorSide = 0;
    if (anchored_) {
        if (!wasAnchored || !Finite(anchor_)) anchor_ = point;
        Vector3 offset = Vector3::ProjectOnPlane(point - anchor_, normal);
        if (!holdForward) offset -= fwd * Vector3::Dot(offset, fwd);  // the tyre rolls freely along
        const float of = Vector3::Dot(offset, fwd), os = Vector3::Dot(offset, side);
        const float springF = -kAnchorStiffness * massForward * of, springS = -kAnchorStiffness * massSide * os;
        anchorForward = holdForward ? springF - kAnchorDamping * massForward * vf : 0;
        anchorSide = springS - kAnchorDamping * massSide * vs;
        // What the friction and the brake can hold; past it the anchor slides along with the tyre.
        const float forwardCap = holdForward ? std::min(fwdPeak, (brake - std::fabs(motor)) / r) : fwdPeak;
        const Vector2 held = FrictionEllipse(anchorForward, anchorSide, forwardCap, sidePeak);
        const float asked = std::sqrt(anchorForward * anchorForward + anchorSide * anchorSide);
        const float got = std::sqrt(held.x * held.x + held.y * held.y);
        if (asked > got && asked > 0) offset *= got / asked;
        anchorForward = held.x;
        anchorSide = held.y;
        anchor_ = point - offset;
    }

    // Spin and tyre forces in sub-steps, the body's velocity held.
    const float h = dt / kSubSteps;
    float sumForward = 0, sumSide = 0;
    for (int i = 0; i < kSubSteps; ++i) {
        float forward, sideways, stiffness = 0;
        if (holdForward) {
            omega_ = 0;  // the brake holds the wheel; the anchor carries the force
            forward = anchorForward;
        } else {
            const Slip slip = ComputeSlip(omega_ * r, vf, vs);
            const float scale = std::max(std::fabs(vf), kSlipSpeedFloor);
            forward = CurveForce(fwdCurve, slip.forward, load);
            stiffness = CurveSlope(fwdCurve, slip.forward) * fwdCurve.stiffness * load * r * r / scale;
            const float limit = limitForward * std::fabs(omega_ * r - vf);
            if (std::fabs(forward) > limit) {
                // Limited, the force is limitForward * slip speed: that is the stiffness the spin sees.
                forward = Mathf::SignOrZero(forward) * limit;
                stiffness = limitForward * r * r;
            }
        }
        if (anchored_) {
            sideways = anchorSide;
        } else {
            const Slip slip = ComputeSlip(omega_ * r, vf, vs);
            sideways = -CurveForce(sideCurve, slip.sideways, load);
            sideways = std::clamp(sideways, -limitSide * std::fabs(vs), limitSide * std::fabs(vs));
        }
        const Vector2 f = FrictionEllipse(forward, sideways, fwdPeak, sidePeak);
        if (!holdForward) {
            SpinTorques torques;
            torques.inertia = inertia;
            torques.motor = motor;
            torques.brake = brake;
            torques.damping = damping;
            torques.groundTorque = f.x * r;
            torques.groundStiffness = stiffness;
            omega_ = StepSpin(omega_, h, torques);
        }
        sumForward += f.x;
        sumSide += f.y;
    }
    const float forwardForce = sumForward / kSubSteps;
    const float sideForce = sumSide / kSubSteps;

    spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * 57.2957795f, 360.0f);
    rpm_ = omega_ * 60 / kTwoPi;

    const float scale = std::max(std::fabs(vf), kSlipSpeedFloor);
    hit_.collider = ground.collider;
    hit_.point = point;
    hit_.normal = normal;
    hit_.forwardDir = fwd;
    hit_.sidewaysDir = side;
    hit_.force = load;
    hit_.forwardSlip = holdForward ? 0 : (omega_ * r - vf) / scale;
    hit_.sidewaysSlip = vs / scale;

    if (!body) return;
    const Vector3 suspension = up * load;
    const Vector3 tyre = fwd * forwardForce + side * sideForce;
    if (!Finite(suspension) || !Finite(tyre)) return;
    const float lift = Finite(forceAppPointDistance, 0);
    if (lift == 0) {
        body->AddForceAtPosition(suspension + tyre, point, ForceMode::Force);
    } else {
        body->AddForceAtPosition(suspension, point, ForceMode::Force);
        body->AddForceAtPosition(tyre, point + up * lift, ForceMode::Force);
    }
}

}  // namespace nl
