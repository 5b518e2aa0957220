// Scalar helpers the gameplay code leans on: clamping, interpolation, angle arithmetic in degrees,
// rounding with halves to even, smoothing and deterministic 2D noise.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace nl {

// Whether a number read as a double (a JSON value) has a finite float of its own. Compared, never
// converted: a conversion out of the float range is undefined.
inline bool FitsFloat(double v) {
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float (not the machine epsilon): "x > Epsilon" means "x is not zero".
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static constexpr float Clamp(float value, float min, float max) {
        return value < min ? min : (value > max ? max : value);
    }
    static constexpr int Clamp(int value, int min, int max) {
        return value < min ? min : (value > max ? max : value);
    }
    // Mixed arguments such as Clamp(speed, 0, 100) pick the float version unless every argument is
    // an integer, instead of being ambiguous between the two overloads above.
    template <typename V, typename L, typename H>
    requires(std::is_arithmetic_v<V>&& std::is_arithmetic_v<L>&&
                 std::is_arithmetic_v<H>) static constexpr auto Clamp(V value, L min, H max) {
        if constexpr (std::is_integral_v<V> && std::is_integral_v<L> && std::is_integral_v<H>)
            return Clamp(static_cast<int>(value), static_cast<int>(min), static_cast<int>(max));
        else
            return Clamp(static_cast<float>(value), static_cast<float>(min), static_cast<float>(max));
    }
    static constexpr float Clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    template <typename A, typename B>
    requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>) static constexpr auto Min(A a, B b) {
        if constexpr (std::is_integral_v<A> && std::is_integral_v<B>)
            return Min(static_cast<int>(a), static_cast<int>(b));
        else
            return Min(static_cast<float>(a), static_cast<float>(b));
    }
    template <typename A, typename B>
    requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>) static constexpr auto Max(A a, B b) {
        if constexpr (std::is_integral_v<A> && std::is_integral_v<B>)
            return Max(static_cast<int>(a), static_cast<int>(b));
        else
            return Max(static_cast<float>(a), static_cast<float>(b));
    }
    static float Abs(float v) { return std::fabs(v); }
    static constexpr int Abs(int v) { return v < 0 ? -v : v; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Pow(float b, float e) { return std::pow(b, e); }
    static float Exp(float v) { return std::exp(v); }
    static float Log(float v) { return std::log(v); }
    static float Log10(float v) { return std::log10(v); }
    static float Sin(float rad) { return std::sin(rad); }
    static float Cos(float rad) { return std::cos(rad); }
    static float Tan(float rad) { return std::tan(rad); }
    static float Asin(float v) { return std::asin(Clamp(v, -1, 1)); }  // Clamped: no NaN from rounding.
    static float Acos(float v) { return std::acos(Clamp(v, -1, 1)); }
    static float Atan(float v) { return std::atan(v); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float v) { return std::floor(v); }
    static float Ceil(float v) { return std::ceil(v); }

    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    // t wrapped into [0, length); a non-positive length gives 0.
    static float Repeat(float t, float length);
    // Bounces t between 0 and length.
    static float PingPong(float t, float length);
    // Shortest signed difference from current to target in degrees, in [-180, 180].
    static float DeltaAngle(float current, float target);
    // Interpolates the short way round; the result may leave [0, 360), e.g. (350, 10, 0.5) gives 360.
    static float LerpAngle(float a, float b, float t);
    // Steps at most maxDelta towards target without overshooting; a negative maxDelta moves away.
    static float MoveTowards(float current, float target, float maxDelta);
    // MoveTowards for angles: takes the short way round and lands exactly on target.
    static float MoveTowardsAngle(float current, float target, float maxDelta);

    // Nearest integer with halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), independent of the
    // floating-point rounding mode.
    static float Round(float v);
    // The *ToInt functions saturate at the int range and map NaN to 0, so no float is undefined.
    static int RoundToInt(float v);
    static int FloorToInt(float v);
    static int CeilToInt(float v);
    // 1 for zero and positive values, -1 for negative ones.
    static constexpr float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
    // 1, -1, or 0 for zero (and NaN).
    static constexpr float SignOrZero(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
    // Equal within a millionth of the larger magnitude (or a few smallest-floats near zero).
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8);
    }
    // Hermite ease between from and to; t is clamped.
    static constexpr float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1 - t);
    }
    // Critically damped spring towards target, never overshooting, with the speed capped at
    // maxSpeed; `velocity` carries state between calls. A non-positive deltaTime changes nothing.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    // Same, with no speed limit and the current frame's Time::deltaTime().
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime);
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed);
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float maxSpeed, float deltaTime);

    // 2D gradient noise over a fixed permutation table, in [0, 1], exactly 0.5 on integer lattice
    // points, smooth everywhere. Computed in double with plain IEEE arithmetic so every platform
    // gives the same bits; non-finite input gives 0.5.
    static float PerlinNoise(float x, float y);
};

}  // namespace nl
