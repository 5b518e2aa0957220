#include "platform/core/vector3.h"

#include <ostream>

#include "platform/core/time.h"

namespace nl {

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& targetIn, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0)) return current;
    // The closed form of a critically damped spring, with the exponential replaced by its cheap
    // and accurate-enough Pade approximation; the speed limit caps the remaining distance.
    smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = ClampMagnitude(current - targetIn, maxSpeed * smoothTime);
    Vector3 target = current - change;
    Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    Vector3 output = target + (change + temp) * exp;
    // Never pass the real target: arrive and stop.
    if (Dot(targetIn - current, output - targetIn) > 0) {
        output = targetIn;
        velocity = zero;
    }
    return output;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime) {
    return SmoothDamp(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                      Time::deltaTime());
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed) {
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace nl
