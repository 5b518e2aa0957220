/*
 * Checks that the seeded generator is reproducible, that its ranges keep their bounds, and that
 * its samples are spread as promised. Integer, float and geometric samples all draw from one
 * underlying sequence, so two generators agree only while they receive the same calls in the same
 * order; several tests rely on such a twin for their expected values. Fixed seeds make the
 * statistical checks repeatable. The last part covers the static facade, which forwards to
 * whichever generator is installed.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace nl {
namespace {

TEST(RandomGeneratorTest, MatchesThePcg32ReferenceSequence) {
    // The published PCG32 demo output for seed 42 on stream 54: if this changes, every seeded
    // race and replay changes with it.
    RandomGenerator rng(42);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(rng.NextUInt(), e);
}

TEST(RandomGeneratorTest, SameSeedSameSequenceAndReseedRestarts) {
    // The third generator has a neighbouring seed. Single draws may coincide by chance, so the
    // test asks for at least one difference in 100.
    RandomGenerator a(12345), b(12345), c(12346);
    std::vector<uint32_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t va = a.NextUInt();
        first.push_back(va);
        EXPECT_EQ(va, b.NextUInt());
        differs |= va != c.NextUInt();
    }
    EXPECT_TRUE(differs);
    a.Seed(12345);
    // Reseeding has to discard all earlier progress, so the replay starts from the first stored
    // value.
    for (uint32_t v : first) EXPECT_EQ(a.NextUInt(), v);
    // Derived values follow the same sequence.
    RandomGenerator d(7), e(7);
    for (int i = 0; i < 20; ++i) {
        // The literal types choose the overload: -5.0f selects the float range and 0, 1000 the
        // integer one.
        EXPECT_EQ(d.Range(-5.0f, 5.0f), e.Range(-5.0f, 5.0f));
        EXPECT_EQ(d.Range(0, 1000), e.Range(0, 1000));
        EXPECT_EQ(d.onUnitSphere(), e.onUnitSphere());
    }
}

TEST(RandomGeneratorTest, UnitFloatMappingReachesBothEndsExactly) {
    struct Case {
        uint32_t bits;
        float expected;
    };
    // The top 24 bits are divided by 2^24 - 1 = 16777215, which is why 1 is reached exactly.
    // 0x7FFFFF80 without its low 8 bits is 0x7FFFFF, or 8388607.
    const Case cases[] = {
        {0u, 0.0f},
        {0xFFu, 0.0f},  // The low 8 bits are dropped.
        {0xFFFFFFFFu, 1.0f},
        {0xFFFFFF00u, 1.0f},
        {0x100u, 1.0f / 16777215.0f},
        {0x7FFFFF80u, 8388607.0f / 16777215.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RandomGenerator::ToUnitFloat(c.bits), c.expected) << std::hex << c.bits;
    // Monotone over the whole input range, so the mapping is uniform in order.
    float previous = -1;
    // The counter is 64 bits wide because a 32-bit one would wrap and never pass the limit. The
    // step of 65537 divides 0xFFFFFFFF exactly, so the last of the 65536 samples is the largest
    // input.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 0x10001u) {
        float v = RandomGenerator::ToUnitFloat(static_cast<uint32_t>(bits));
        ASSERT_GE(v, previous);
        previous = v;
    }
}

TEST(RandomGeneratorTest, IntRangeExcludesMaxAndCoversEveryValue) {
    RandomGenerator rng(99);
    int seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        int v = rng.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // Shifts -3..3 to indexes 0..6; the asserts above must come first to keep this write
        // inside the array.
        ++seen[v + 3];
    }
    for (int count : seen) EXPECT_GT(count, 200);  // ~286 expected each; unbiased enough to see.
    // An empty or reversed integer range returns min.
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, 2), 5);
    EXPECT_EQ(rng.Range(0, 1), 0);
    for (int i = 0; i < 1000; ++i) {
        // This span is 2^32 - 1, too large for an int, so max - min can't be computed in plain int
        // arithmetic.
        int v = rng.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomGeneratorTest, IntRangeHasNoModuloBias) {
    // A span of 3 * 2^30: a plain `NextUInt() % span` would land in the lowest third half the time
    // instead of a third of the time.
    RandomGenerator rng(8);
    const int min = INT_MIN;
    // 3 * 2^30 doesn't fit in an int, so the sum is done in 64 bits; the result, 2^30, does fit.
    const int max = static_cast<int>(static_cast<int64_t>(INT_MIN) + 3 * (int64_t(1) << 30));
    int low = 0;
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) {
        // Widened before subtracting, since offsets reach 3 * 2^30 - 1.
        int64_t offset = static_cast<int64_t>(rng.Range(min, max)) - min;
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, 3 * (int64_t(1) << 30));
        low += offset < (int64_t(1) << 30);
    }
    // Chance spread over 3000 draws is about 0.009, so 0.04 leaves ample room while a biased 0.5
    // still fails.
    EXPECT_NEAR(double(low) / draws, 1.0 / 3, 0.04);
}

TEST(RandomGeneratorTest, FloatRangeStaysWithinInclusiveBounds) {
    RandomGenerator rng(3);
    struct Case {
        float min, max;
    };
    // {5, -5} shows that reversed float bounds are accepted, unlike integer ones. In the last row
    // max - min exceeds the largest float, so scaling that difference would give infinity.
    const Case cases[] = {{0, 1}, {-2, 3}, {10, 10.001f}, {5, -5}, {-3.4e38f, 3.4e38f}};
    for (const Case& c : cases) {
        float lo = c.min < c.max ? c.min : c.max, hi = c.min < c.max ? c.max : c.min;
        for (int i = 0; i < 1000; ++i) {
            float v = rng.Range(c.min, c.max);
            ASSERT_GE(v, lo) << c.min << ".." << c.max;
            ASSERT_LE(v, hi) << c.min << ".." << c.max;
        }
    }
    EXPECT_EQ(rng.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 1000; ++i) {
        float v = rng.value();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 1);
    }
}

TEST(RandomGeneratorTest, GeometricSamplesLieWhereTheySay) {
    RandomGenerator rng(2024);
    float maxCircle = 0, maxSphere = 0;
    for (int i = 0; i < 2000; ++i) {
        Vector2 c = rng.insideUnitCircle();
        Vector3 s = rng.insideUnitSphere();
        ASSERT_LE(c.sqrMagnitude(), 1.0f);
        ASSERT_LE(s.sqrMagnitude(), 1.0f);
        maxCircle = std::fmax(maxCircle, c.magnitude());
        maxSphere = std::fmax(maxSphere, s.magnitude());
        ASSERT_NEAR(rng.onUnitSphere().magnitude(), 1, 1e-5f);
        Quaternion q = rng.rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1, 1e-5f);
    }
    // About one in ten uniform points in the disc lies beyond 0.95, so 2000 draws can hardly miss
    // that rim.
    EXPECT_GT(maxCircle, 0.95f);  // Fills the disc rather than a shrunken one.
    EXPECT_GT(maxSphere, 0.95f);
}

class RandomFacadeTest : public testing::Test {
  protected:
    // The installed generator is a local of the test body and is gone by now, so the global
    // pointer must be cleared. Doing it here also covers a test that returns early.
    ~RandomFacadeTest() override { Random::SetCurrent(nullptr); }
};

TEST_F(RandomFacadeTest, ForwardsToTheInstalledGeneratorAndFallsBackToTheDefault) {
    // The reference starts from the same seed and mirrors each draw below; an unmatched call on
    // either side would put the two out of step.
    RandomGenerator installed(5), reference(5);
    Random::SetCurrent(&installed);
    EXPECT_EQ(&Random::Current(), &installed);
    EXPECT_EQ(Random::Range(0, 1000000), reference.Range(0, 1000000));
    EXPECT_EQ(Random::value(), reference.value());
    EXPECT_EQ(Random::insideUnitSphere(), reference.insideUnitSphere());
    Random::InitState(77);
    reference.Seed(77);
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), reference.Range(-1.0f, 1.0f));
    // Drawing from the installed object directly proves that InitState reseeded it and not the
    // default.
    EXPECT_EQ(installed.NextUInt(), reference.NextUInt());

    Random::SetCurrent(nullptr);
    EXPECT_NE(&Random::Current(), &installed);
    Random::InitState(77);
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), RandomGenerator(77).Range(-1.0f, 1.0f));
}

}  // namespace
}  // namespace nl
