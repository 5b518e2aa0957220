// Rotations as unit Hamilton quaternions (x, y, z, w). In our left-handed world a positive angle
// about up turns forward into right, about right turns forward into down, and about forward turns
// right into up. Euler angles are degrees applied z first, then x, then y.
#pragma once

#include <cmath>
#include <iosfwd>

#include "platform/core/vector3.h"

namespace nl {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion identity;

    // Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
    // A zero axis gives identity; other axes need not be unit length.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // The rotation whose +z is `forward` and whose +y is as close to `upwards` as it can be. A zero
    // forward gives identity. When forward is parallel to upwards, the result is the smallest
    // rotation taking +z to forward (looking straight up leaves the top of the view pointing back).
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up);
    // The smallest rotation taking direction `from` to direction `to`; identity if either is zero.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Conjugate over squared norm; a zero quaternion gives identity.
    static Quaternion Inverse(const Quaternion& q);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Degrees of the smallest rotation between a and b, in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    // Spherical interpolation along the shorter arc; Slerp clamps t to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalised linear interpolation along the shorter arc, t clamped: cheaper than Slerp and
    // indistinguishable for the small steps smoothing code takes.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns `from` towards `to` by at most maxDegreesDelta, landing exactly on `to`. A negative
    // delta turns away, but never past the opposite rotation.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
    // Unit length; a zero (or non-finite) quaternion becomes identity so nothing downstream gets NaN.
    static Quaternion Normalize(const Quaternion& q);

    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    // Degrees, each in [0, 360). Pitch (x) is in [0, 90] or [270, 360). At pitch +-90 the roll is
    // reported as 0 and the whole turn about the vertical goes into y.
    Vector3 eulerAngles() const;
    // Angle in degrees in [0, 360] and a unit axis; identity gives 0 about +x.
    void ToAngleAxis(float& angle, Vector3& axis) const;
};

inline constexpr Quaternion Quaternion::identity{0, 0, 0, 1};

// Hamilton product: (a * b) applies b first, then a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by the unit quaternion q (q v q*), written in the cheaper two-cross-product form.
constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
    Vector3 u{q.x, q.y, q.z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

// Exact componentwise equality. q and -q are the same rotation but not equal here; use
// ApproxEqual to ask whether two quaternions rotate alike.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) {
    return !(a == b);
}

// True when a and b are the same rotation to within `degrees` (q and -q count as equal).
bool ApproxEqual(const Quaternion& a, const Quaternion& b, float degrees = 1e-2f);

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

}  // namespace nl
