#include "platform/core/mathf.h"

#include <cmath>
#include <cstdint>

#include "platform/core/time.h"

// Noise and rounding must give identical bits on every device (replays and seeded races depend on
// it), so no fused multiply-add may be formed here. GCC does not contract in ISO mode; clang would.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace nl {

float Mathf::Repeat(float t, float length) {
    if (!(length > 0)) return 0;
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on `length` (e.g. a tiny negative t); keep the half-open range.
    return r >= length || r < 0 ? 0.0f : r;
}

float Mathf::PingPong(float t, float length) {
    if (!(length > 0)) return 0;
    t = Repeat(t, length * 2);
    return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float Mathf::LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::Round(float v) {
    if (!std::isfinite(v)) return v;
    float f = std::floor(v);
    float frac = v - f;  // Exact: v and floor(v) share the exponent range.
    if (frac > 0.5f) return f + 1;
    if (frac < 0.5f) return f;
    return std::fmod(f, 2.0f) == 0 ? f : f + 1;
}

namespace {

int SaturateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

int Mathf::RoundToInt(float v) {
    return SaturateToInt(Round(v));
}
int Mathf::FloorToInt(float v) {
    return SaturateToInt(std::floor(double(v)));
}
int Mathf::CeilToInt(float v) {
    return SaturateToInt(std::ceil(double(v)));
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    if (!(deltaTime > 0)) return current;
    // The closed form of a critically damped spring, with the exponential replaced by its cheap
    // and accurate-enough Pade approximation.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = Max(0.0f, maxSpeed * smoothTime);
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never pass the real target: arrive and stop.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0;
    }
    return output;
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime) {
    return SmoothDamp(current, target, velocity, smoothTime, Infinity, Time::deltaTime());
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed) {
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

namespace {

// Ken Perlin's reference permutation of 0..255. Fixed forever: changing it changes every track's
// generated bumps and every recorded replay.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int Hash(int ix, int iy) {
    return kPermutation[(kPermutation[ix & 255] + iy) & 255];
}

// Eight gradient directions: the four axes and the four diagonals.
double Gradient(int hash, double dx, double dy) {
    switch (hash & 7) {
        case 0:
            return dx + dy;
        case 1:
            return -dx + dy;
        case 2:
            return dx - dy;
        case 3:
            return -dx - dy;
        case 4:
            return dx;
        case 5:
            return -dx;
        case 6:
            return dy;
        default:
            return -dy;
    }
}

// 6t^5 - 15t^4 + 10t^3: zero first and second derivatives at the cell edges, so no creases.
double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// Lattice cell index in [0, 256) without converting a huge float to int (which is undefined).
int CellIndex(double cell) {
    return static_cast<int>(cell - 256.0 * std::floor(cell / 256.0)) & 255;
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    double fx = std::floor(double(x)), fy = std::floor(double(y));
    double dx = double(x) - fx, dy = double(y) - fy;
    int ix = CellIndex(fx), iy = CellIndex(fy);
    double u = Fade(dx), v = Fade(dy);
    double n00 = Gradient(Hash(ix, iy), dx, dy);
    double n10 = Gradient(Hash(ix + 1, iy), dx - 1, dy);
    double n01 = Gradient(Hash(ix, iy + 1), dx, dy - 1);
    double n11 = Gradient(Hash(ix + 1, iy + 1), dx - 1, dy - 1);
    double nx0 = n00 + u * (n10 - n00);
    double nx1 = n01 + u * (n11 - n01);
    double n = nx0 + v * (nx1 - nx0);  // In [-1, 1]: the diagonal gradients reach 1 at a cell centre.
    double r = 0.5 + 0.5 * n;
    return static_cast<float>(r < 0 ? 0 : (r > 1 ? 1 : r));
}

}  // namespace nl
