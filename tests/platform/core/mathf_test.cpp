#include "platform/core/mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace nl {
namespace {

TEST(MathfTest, DeltaAngleIsTheShortSignedDifference) {
    struct Case {
        float current, target, expected;
    };
    const Case cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 181, -179}, {0, -181, 179},
        {720, 10, 10}, {-30, 30, 60},  {90, 90, 0},   {0, 540, 180},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-4f)
            << c.current << " -> " << c.target;
}

TEST(MathfTest, LerpAngleGoesTheShortWayRound) {
    // 360 and 0 are the same heading; the result is allowed to leave [0, 360).
    float mid = Mathf::LerpAngle(350, 10, 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0, mid), 0, 1e-4f) << mid;
    EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.5f), 0, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(0, 90, 0.5f), 45, 1e-4f);
    EXPECT_NEAR(Mathf::LerpAngle(0, 90, 3), 90, 1e-4f);  // t clamped
}

TEST(MathfTest, MoveTowardsNeverOvershoots) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    const Case cases[] = {
        {0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 1, 1, 1}, {0, 10, -2, -2},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target;

    const Case angles[] = {
        {350, 10, 5, 355},
        {350, 10, 50, 10},
        {10, 350, 5, 5},
        {0, 180, 10, 10},
    };
    for (const Case& c : angles)
        EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target;
}

TEST(MathfTest, RoundHalvesToEven) {
    struct Case {
        float in, expected;
    };
    const Case cases[] = {
        {2.5f, 2},
        {3.5f, 4},
        {-2.5f, -2},
        {-3.5f, -4},
        {0.5f, 0},
        {1.5f, 2},
        {-0.5f, -0},
        {2.4f, 2},
        {2.6f, 3},
        {-2.6f, -3},
        {0, 0},
        {1e9f, 1e9f},
        {8388609.0f, 8388609.0f},
        {0.49999997f, 0},
        {-1.5f, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Round(c.in), c.expected) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.expected)) << c.in;
    }
}

TEST(MathfTest, IntConversionsFloorCeilAndSaturate) {
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(2.999f), 2);
    EXPECT_EQ(Mathf::CeilToInt(2.001f), 3);
    EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::CeilToInt(Mathf::Infinity), INT_MAX);
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(MathfTest, RepeatPingPongClampAndInverseLerp) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(370, 360), 10);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(Mathf::Repeat(360, 360), 0);
    EXPECT_LT(Mathf::Repeat(-1e-6f, 360), 360);
    EXPECT_EQ(Mathf::Repeat(5, 0), 0);
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(4, 2), 0);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-5.0f, 0.0f, 3.0f), 0);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1);
    // Mixed argument types resolve (to float unless all are integers) instead of being ambiguous.
    float speed = 140.5f;
    EXPECT_EQ(Mathf::Clamp(speed, 0, 100), 100.0f);
    EXPECT_EQ(Mathf::Clamp(0.25, 0, 1), 0.25f);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_EQ(Mathf::Max(speed, 200), 200.0f);
    EXPECT_EQ(Mathf::Min(3, 2), 2);
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1);
    EXPECT_EQ(Mathf::InverseLerp(10, 10, 30), 0);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 7), 10);
}

TEST(MathfTest, SignAndApproximately) {
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(3), 1);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0, 0));
    EXPECT_FALSE(Mathf::Approximately(0, 1e-30f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_GT(Mathf::Epsilon, 0);
}

TEST(MathfTest, SmoothDampArrivesMonotonicallyAndStops) {
    float x = 0, velocity = 0;
    float previous = 0;
    for (int i = 0; i < 400; ++i) {
        x = Mathf::SmoothDamp(x, 5, velocity, 0.2f, Mathf::Infinity, 0.02f);
        ASSERT_LE(x, 5);
        ASSERT_GE(x, previous);
        previous = x;
    }
    EXPECT_NEAR(x, 5, 1e-3f);
    // Capped speed: at most maxSpeed * dt per step from rest.
    x = 0;
    velocity = 0;
    for (int i = 0; i < 20; ++i) {
        float next = Mathf::SmoothDamp(x, 100, velocity, 0.2f, 3, 0.02f);
        ASSERT_LE(next - x, 3 * 0.02f * 1.001f);
        x = next;
    }
    velocity = 4;
    EXPECT_EQ(Mathf::SmoothDamp(1, 100, velocity, 0.2f, 3, 0), 1);
    EXPECT_EQ(velocity, 4);
    // The angle version takes the short way: from 350 towards 10 it increases.
    velocity = 0;
    EXPECT_GT(Mathf::SmoothDampAngle(350, 10, velocity, 0.2f, Mathf::Infinity, 0.02f), 350);
}

TEST(MathfTest, PerlinNoiseIsHalfOnTheLatticeAndInRange) {
    for (int y = -20; y <= 20; y += 3)
        for (int x = -20; x <= 20; x += 3)
            EXPECT_EQ(Mathf::PerlinNoise(float(x), float(y)), 0.5f) << x << "," << y;
    float lo = 1, hi = 0;
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 200; ++i) {
            float v = Mathf::PerlinNoise(i * 0.137f - 13, j * 0.071f + 2.5f);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 1);
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
        }
    // Real noise, not a constant: the samples spread well across the range.
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
}

TEST(MathfTest, PerlinNoiseIsSmoothAcrossCellBorders) {
    // The gradient is bounded (about 2 per unit for these gradients); a seam or a wrong fade would
    // show up as a jump far larger than that over a step of 1e-3.
    const float h = 1e-3f;
    for (int cell = -5; cell <= 5; ++cell)
        for (float other : {0.1f, 0.37f, 0.5f, 0.93f}) {
            float x = float(cell);
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + h, other) - Mathf::PerlinNoise(x - h, other)), 4 * h);
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(other, x + h) - Mathf::PerlinNoise(other, x - h)), 4 * h);
        }
}

TEST(MathfTest, PerlinNoiseMatchesHandComputedValues) {
    // Cell (0, 0): hash(0,0) = perm[perm[0]] = perm[151] = 17 -> gradient (-1, 1); hash(1,0) =
    // perm[perm[1]] = perm[160] = 119 -> gradient (0, -1). At (0.5, 0): the corner terms are
    // -0.5 and 0, faded half way: n = -0.25, noise = 0.5 + n / 2 = 0.375.
    EXPECT_EQ(Mathf::PerlinNoise(0.5f, 0), 0.375f);
    EXPECT_EQ(Mathf::PerlinNoise(0.5f, 0.5f), 0.25f);
    // Reference values from an independent double-precision evaluation of the same algorithm:
    // bit-for-bit, on every platform, forever (tracks and replays are built on them).
    EXPECT_EQ(Mathf::PerlinNoise(1.25f, 3.75f), 0.5500421524047852f);
    EXPECT_EQ(Mathf::PerlinNoise(-7.3f, 2.1f), 0.38582006096839905f);
    EXPECT_EQ(Mathf::PerlinNoise(100.6f, -42.2f), 0.29632261395454407f);
    // Far from the origin it keeps working, and bad input is neutral rather than NaN.
    EXPECT_EQ(Mathf::PerlinNoise(3e9f, -3e9f), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(std::nanf(""), 1), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(Mathf::Infinity, 1), 0.5f);
    float a = Mathf::PerlinNoise(256.5f + 0.25f, 0.75f), b = Mathf::PerlinNoise(0.5f + 0.25f, 0.75f);
    EXPECT_EQ(a, b);  // The lattice repeats every 256 cells.
}

}  // namespace
}  // namespace nl
