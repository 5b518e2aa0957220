// Four-component vector: homogeneous points, matrix rows and columns, shader parameters.
#pragma once

#include <cassert>
#include <cmath>
#include <iosfwd>

#include "platform/core/vector3.h"

namespace nl {

// Plain value type whose four floats default to zero. w takes part in lengths, dots, blends and
// comparisons just as x, y and z do, so a point's w = 1 adds to its magnitude.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Only declared here, because the struct is still incomplete inside its own body; the
    // constexpr definitions follow it.
    static const Vector4 zero, one;

    // Index 0..3 is x, y, z, w. Out of range is a programming error; release builds clamp.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(const Vector4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(const Vector4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    // The length test keeps a zero or nearly zero vector from being divided by its own length: at
    // 1e-5 or less the result is all zeros. (2, 0, 0, 0) has length 2 and gives (1, 0, 0, 0).
    Vector4 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Vector4{};
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.magnitude();
    }
    // t is not limited, so values outside 0..1 extrapolate: from 2 to 6, t = 1.5 gives 2 + 4 * 1.5
    // = 8.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    // Clamps t to 0..1 first, so the same t = 1.5 ends at 6.
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
        Vector4 d{target.x - current.x, target.y - current.y, target.z - current.z, target.w - current.w};
        float dist = d.magnitude();
        // Returning target itself avoids rounding on arrival. The zero test also prevents a
        // division by zero when the points are equal and the step is negative.
        if (dist <= maxDistanceDelta || dist == 0) return target;
        // Scales the offset down to the allowed step: a distance of 10 with a step of 2 gives s =
        // 0.2, a fifth of the way.
        float s = maxDistanceDelta / dist;
        return {current.x + d.x * s, current.y + d.y * s, current.z + d.z * s, current.w + d.w * s};
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
    }
};

inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator*(const Vector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, const Vector4& v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(const Vector4& v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
// Exact float comparison: a NaN component makes a vector unequal even to itself, while 0 equals
// -0.
constexpr bool operator==(const Vector4& a, const Vector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Vector4& a, const Vector4& b) {
    return !(a == b);
}

// Tests each component on its own against an absolute, inclusive eps, so large values may need a
// larger one; a NaN difference fails.
inline bool ApproxEqual(const Vector4& a, const Vector4& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
           std::fabs(a.w - b.w) <= eps;
}

// Points carry w = 1 and directions w = 0; the caller says which.
constexpr Vector4 ToVector4(const Vector3& v, float w) {
    return {v.x, v.y, v.z, w};
}
// Drops w without dividing by it, so a projected point needs its perspective divide before this
// call.
constexpr Vector3 ToVector3(const Vector4& v) {
    return {v.x, v.y, v.z};
}

std::ostream& operator<<(std::ostream& os, const Vector4& v);

}  // namespace nl
