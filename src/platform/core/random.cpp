#include "platform/core/random.h"

#include <cmath>

// Bit-identical sequences need plain IEEE arithmetic: no fused multiply-add (clang would form them).
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace nl {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// PCG's stream selector; any odd increment works, this one is the reference demo's stream 54.
constexpr uint64_t kIncrement = (54ULL << 1) | 1;

}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
    // The reference seeding: step once from zero, add the seed, step again.
    state_ = 0;
    NextUInt();
    state_ += seed;
    NextUInt();
}

uint32_t RandomGenerator::NextUInt() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float RandomGenerator::Range(float min, float max) {
    if (min == max) return min;
    float t = value();
    // Weighted form rather than min + (max - min) * t: it returns exactly min at 0 and exactly max
    // at 1, and never overflows for bounds of opposite sign.
    float r = min * (1.0f - t) + max * t;
    float lo = min < max ? min : max, hi = min < max ? max : min;
    return r < lo ? lo : (r > hi ? hi : r);
}

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Reject the lowest (2^32 mod span) outputs so every residue is equally likely.
    uint32_t threshold = static_cast<uint32_t>(-span) % span;
    uint32_t r;
    do {
        r = NextUInt();
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vector2 RandomGenerator::insideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomGenerator::insideUnitSphere() {
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomGenerator::onUnitSphere() {
    for (;;) {
        // Points very near the centre have no reliable direction; draw again.
        Vector3 p = insideUnitSphere();
        float sq = p.sqrMagnitude();
        if (sq > 1e-6f) return p / std::sqrt(sq);
    }
}

Quaternion RandomGenerator::rotation() {
    for (;;) {
        // A uniform point in the 4D unit ball, projected onto the sphere, is a uniform rotation.
        Quaternion q{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        float sq = Quaternion::Dot(q, q);
        if (sq <= 1.0f && sq > 1e-6f) {
            float inv = 1.0f / std::sqrt(sq);
            return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
        }
    }
}

namespace {

RandomGenerator& DefaultGenerator() {
    static RandomGenerator generator;
    return generator;
}

RandomGenerator* g_current = nullptr;

}  // namespace

RandomGenerator& Random::Current() {
    return g_current ? *g_current : DefaultGenerator();
}
void Random::SetCurrent(RandomGenerator* generator) {
    g_current = generator;
}

}  // namespace nl
