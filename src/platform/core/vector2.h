// Two-component vector for screen positions, touch input and the interface. Inline so the
// interface layout and input code pay nothing for the abstraction.
#pragma once

#include <cassert>
#include <cmath>
#include <iosfwd>

namespace nl {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Only declared here, since Vector2 is still incomplete inside its own body; the constexpr
    // definitions follow the class.
    static const Vector2 zero, one, up, down, left, right;

    // Index 0 is x, 1 is y. Out-of-range indices are a programming error; release builds clamp
    // rather than read past the object.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i <= 0 ? x : y;
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2);
        return i <= 0 ? x : y;
    }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    // Below 1e-5 the direction is noise, so callers get zero rather than a wild unit vector.
    Vector2 normalized() const {
        float m = magnitude();
        // A NaN length fails this comparison, so it also gives zero.
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        // t is not limited, so values outside [0, 1] extrapolate: from 2 to 6 with t = 1.5 gives
        // 8.
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        Vector2 d{target.x - current.x, target.y - current.y};
        float dist = d.magnitude();
        // Returning target itself avoids overshoot and rounding error on arrival. The zero test
        // matters for a negative delta, which would otherwise reach the division below with dist
        // 0.
        if (dist <= maxDistanceDelta || dist == 0) return target;
        // From (0, 0) towards (3, 4) with a delta of 1, dist is 5 and s is 0.2, giving (0.6, 0.8).
        // A negative delta makes s negative and moves away from target.
        float s = maxDistanceDelta / dist;
        return {current.x + d.x * s, current.y + d.y * s};
    }
    // Unsigned degrees in [0, 180]; atan2 keeps small angles exact where acos would not.
    static float Angle(Vector2 from, Vector2 to) {
        // A zero vector has no direction, so the angle is reported as 0. The test is on the
        // product of the squared lengths, so two very short vectors can trip it together.
        if (from.sqrMagnitude() * to.sqrMagnitude() < 1e-30f) return 0;
        float cross = from.x * to.y - from.y * to.x;
        // Cross and dot both scale with the product of the two lengths, which cancels in atan2, so
        // the inputs need not be unit length. The factor converts radians to degrees.
        return std::atan2(std::fabs(cross), Dot(from, to)) * 57.29577951308232f;
    }
    // Counter-clockwise is positive: right to up is +90, matching a +z rotation in 3D.
    static float SignedAngle(Vector2 from, Vector2 to) {
        float a = Angle(from, to);
        // Right to down has cross -1 and gives -90. Exactly opposite axis directions have cross 0,
        // so they give +180 rather than -180.
        return (from.x * to.y - from.y * to.x) < 0 ? -a : a;
    }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        // Works per component, so the result can be neither input: (1, 5) and (3, 2) give (1, 2).
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        // A negative limit has to stop here, because squaring it below would make it look like a
        // valid positive one.
        if (maxLength <= 0) return {};
        float sq = v.sqrMagnitude();
        // Comparing squares saves the square root for vectors already within the limit. With (6,
        // 8) and a limit of 5, 100 exceeds 25, s is 0.5 and the result is (3, 4).
        if (sq <= maxLength * maxLength) return v;
        float s = maxLength / std::sqrt(sq);
        return {v.x * s, v.y * s};
    }
    // A quarter turn counter-clockwise with the length kept: right (1, 0) becomes up (0, 1).
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
};

inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator*(Vector2 v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, Vector2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, float s) {
    return {v.x / s, v.y / s};
}
constexpr bool operator==(Vector2 a, Vector2 b) {
    // Exact comparison, so rounding differences count as unequal; ApproxEqual allows a tolerance.
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2 a, Vector2 b) {
    return !(a == b);
}

// The tolerance applies to each axis separately and includes eps itself, so two accepted points
// can lie up to about 1.41 * eps apart. A NaN component makes the result false.
inline bool ApproxEqual(Vector2 a, Vector2 b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

std::ostream& operator<<(std::ostream& os, Vector2 v);

}  // namespace nl
