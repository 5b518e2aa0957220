// Three-component vector: positions, directions, velocities and Euler angles in the left-handed
// world (x right, y up, z forward). Inline because physics and the car code call it millions of times.
#pragma once

#include <cassert>
#include <cmath>
#include <iosfwd>
#include <limits>

#include "platform/core/vector2.h"

namespace nl {

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const Vector3 zero, one, up, down, left, right, forward, back;

    // Index 0, 1, 2 is x, y, z. Out of range is a programming error; release builds clamp.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i <= 0 ? x : (i == 1 ? y : z);
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i <= 0 ? x : (i == 1 ? y : z);
    }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Below 1e-5 the direction is noise, so callers get zero rather than a wild unit vector.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // The usual component formula; in this left-handed world Cross(up, forward) is right.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
    }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    // Steps at most maxDistanceDelta and lands exactly on target instead of overshooting.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d{target.x - current.x, target.y - current.y, target.z - current.z};
        float dist = d.magnitude();
        if (dist <= maxDistanceDelta || dist == 0) return target;
        float s = maxDistanceDelta / dist;
        return {current.x + d.x * s, current.y + d.y * s, current.z + d.z * s};
    }
    // Unsigned degrees in [0, 180]. atan2 of |cross| and dot stays exact for tiny angles,
    // where acos of a dot product near 1 would round to zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-30f) return 0;
        return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * 57.29577951308232f;
    }
    // Positive when rotating `from` towards `to` is a positive rotation about `axis`
    // (e.g. forward to right about up is +90).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        float a = Angle(from, to);
        return Dot(axis, Cross(from, to)) < 0 ? -a : a;
    }
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = onNormal.sqrMagnitude();
        if (sq < std::numeric_limits<float>::min()) return {};
        float s = Dot(v, onNormal) / sq;
        return {onNormal.x * s, onNormal.y * s, onNormal.z * s};
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    // Mirror inDirection about the plane with unit normal inNormal.
    static constexpr Vector3 Reflect(const Vector3& inDirection, const Vector3& inNormal) {
        float f = -2.0f * Dot(inNormal, inDirection);
        return {inDirection.x + f * inNormal.x, inDirection.y + f * inNormal.y,
                inDirection.z + f * inNormal.z};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    // A non-positive limit gives zero rather than flipping the vector.
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        if (maxLength <= 0) return {};
        float sq = v.sqrMagnitude();
        if (sq <= maxLength * maxLength) return v;
        float s = maxLength / std::sqrt(sq);
        return {v.x * s, v.y * s, v.z * s};
    }
    // Critically damped spring towards target: eases in and out, never overshoots, and caps the
    // speed at maxSpeed. `velocity` carries state between calls. A non-positive deltaTime
    // leaves everything as it was.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    // Same, with no speed limit and the current frame's Time::deltaTime().
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime);
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed);
};

inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
inline constexpr Vector3 Vector3::right{1, 0, 0};
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator*(const Vector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, const Vector3& v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(const Vector3& v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
constexpr bool operator==(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(const Vector3& a, const Vector3& b) {
    return !(a == b);
}

// Componentwise comparison within eps; what tests and gameplay checks want instead of exact ==.
inline bool ApproxEqual(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// Explicit conversions: dropping or adding z is never silent.
constexpr Vector2 ToVector2(const Vector3& v) {
    return {v.x, v.y};
}
constexpr Vector3 ToVector3(Vector2 v, float z = 0) {
    return {v.x, v.y, z};
}

std::ostream& operator<<(std::ostream& os, const Vector3& v);

}  // namespace nl
