/*
 * Checks vector arithmetic, products, angles, movement and conversions in two, three and four
 * dimensions. Exact equality is used where small whole numbers or a guaranteed landing leave no
 * rounding, and tolerances where square roots or trigonometry are involved. Zero or tiny vectors
 * give zero instead of NaN, and movement helpers must reach their target without passing it.
 * Repeated-step tests feed each result into the next call, as a frame loop would.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"
#include "platform/core/vector4.h"

namespace nl {
namespace {

TEST(Vector3Test, ConstantsAndCrossFollowTheLeftHandedAxes) {
    // The three products form a cycle, and swapping the operands of any of them would negate its
    // result.
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(-Vector3::left, Vector3::right);
    EXPECT_EQ(-Vector3::down, Vector3::up);
    EXPECT_EQ(-Vector3::back, Vector3::forward);
    static_assert(Vector3::up.y == 1, "constants are usable in constant expressions");
}

TEST(Vector3Test, ArithmeticAndIndexing) {
    Vector3 a{1, 2, 3}, b{4, -5, 6};
    EXPECT_EQ(a + b, Vector3(5, -3, 9));
    EXPECT_EQ(a - b, Vector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, Vector3(2, -2.5f, 3));
    Vector3 c = a;
    // Adding b and taking a away again leaves exactly b, because these small values have no
    // rounding in a float.
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    c *= 3;
    c /= 3;
    EXPECT_EQ(c, b);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[2], 3);
    // Indexing yields a reference, so writing through [1] changes y.
    a[1] = 7;
    EXPECT_EQ(a.y, 7);
    EXPECT_NE(a, b);
}

TEST(Vector3Test, NormalizedGivesZeroForTinyVectors) {
    EXPECT_EQ(Vector3(0, 0, 0).normalized(), Vector3::zero);
    // Normalising this by plain division would give right; below the cut-off length, direction is
    // treated as noise and the result is zero.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
    EXPECT_TRUE(ApproxEqual(Vector3(3, 0, 4).normalized(), Vector3(0.6f, 0, 0.8f), 1e-6f));
    Vector3 v{0, -5, 0};
    v.Normalize();
    EXPECT_EQ(v, Vector3::down);
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).magnitude(), 7);
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).sqrMagnitude(), 49);
}

TEST(Vector3Test, AngleAndSignedAngle) {
    struct Case {
        Vector3 from, to, axis;
        float angle, signedAngle;
    };
    // Order decides the sign: forward to right is +90 about up, and the reverse is -90. Opposite
    // vectors have a zero cross product, which gives no sign, so +180 is expected. A zero vector
    // on either side yields 0.
    const Case cases[] = {
        {Vector3::forward, Vector3::right, Vector3::up, 90, 90},  // +90 about up turns forward into right
        {Vector3::right, Vector3::forward, Vector3::up, 90, -90},
        {Vector3::forward, Vector3::down, Vector3::right, 90, 90},
        {Vector3::right, Vector3::up, Vector3::forward, 90, 90},
        {Vector3::forward, Vector3::back, Vector3::up, 180, 180},
        {Vector3::forward, Vector3(1, 0, 1), Vector3::up, 45, 45},
        {Vector3(2, 0, 0), Vector3(5, 0, 0), Vector3::up, 0, 0},
        {Vector3::zero, Vector3::right, Vector3::up, 0, 0},
        {Vector3::right, Vector3::zero, Vector3::up, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-4f);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-4f);
    }
    // A hundredth of a degree is still resolved (acos of the dot product would round it away).
    Vector3 tilted{std::sin(1e-4f * 0.01745329f), 0, std::cos(1e-4f * 0.01745329f)};
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, tilted), 1e-4f, 1e-6f);
}

TEST(Vector3Test, MoveTowardsStepsWithoutOvershoot) {
    Vector3 from{0, 0, 0}, to{3, 4, 0};
    // The distance is 5, so a step of 1 covers a fifth of (3, 4, 0).
    EXPECT_TRUE(ApproxEqual(Vector3::MoveTowards(from, to, 1), Vector3(0.6f, 0.8f, 0)));
    EXPECT_EQ(Vector3::MoveTowards(from, to, 5), to);
    EXPECT_EQ(Vector3::MoveTowards(from, to, 100), to);
    EXPECT_EQ(Vector3::MoveTowards(to, to, 1), to);
    Vector3 p = from;
    // Seven steps of 0.7 cover 4.9 and the eighth is cut to the last 0.1. The remaining two must
    // not move the point off the target.
    for (int i = 0; i < 10; ++i) p = Vector3::MoveTowards(p, to, 0.7f);
    EXPECT_EQ(p, to);
}

TEST(Vector3Test, LerpClampsAndLerpUnclampedExtrapolates) {
    Vector3 a{0, 10, 0}, b{10, 20, -10};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(5, 15, -5));
    EXPECT_EQ(Vector3::Lerp(a, b, -1), a);
    EXPECT_EQ(Vector3::Lerp(a, b, 2), b);
    // At t = 2 the result is a + 2 * (b - a), which for x is 0 + 2 * 10 = 20.
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2), Vector3(20, 30, -20));
}

TEST(Vector3Test, ProjectionsReflectionAndClamp) {
    Vector3 v{3, 4, 5};
    // The axis need not be unit length: the dot product 8 over the squared length 4 gives 2, and 2
    // * (0, 2, 0) is (0, 4, 0).
    EXPECT_EQ(Vector3::Project(v, Vector3(0, 2, 0)), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);
    EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::up), Vector3(3, 0, 5));
    // The normal is unit length here. The dot product is -1, so twice the normal is added and y
    // goes from -1 to 1.
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::Scale(v, Vector3(2, 0, -1)), Vector3(6, 0, -5));
    EXPECT_EQ(Vector3::Min(v, Vector3(4, 0, 5)), Vector3(3, 0, 5));
    EXPECT_EQ(Vector3::Max(v, Vector3(4, 0, 5)), Vector3(4, 4, 5));
    EXPECT_TRUE(ApproxEqual(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2), Vector3(0, 0, 2)));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2), Vector3(0, 1, 0));
    // A negative limit acts as zero; scaling by it would turn the vector round.
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), -2), Vector3::zero);
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(3, 1, 1)), 2);
}

TEST(Vector3Test, SmoothDampArrivesWithoutOvershootAndRespectsMaxSpeed) {
    const float dt = 0.02f;
    Vector3 target{10, 0, 0};
    Vector3 p, velocity;
    float previous = 0;
    for (int i = 0; i < 500; ++i) {
        // Velocity is both input and output, so the same variable must be passed on each step. The
        // 500 steps make 10 seconds, over 30 smoothing times, enough to settle.
        p = Vector3::SmoothDamp(p, target, velocity, 0.3f, Mathf::Infinity, dt);
        ASSERT_LE(p.x, target.x);
        ASSERT_GE(p.x, previous);  // Monotone: a critically damped spring never turns back.
        previous = p.x;
    }
    EXPECT_NEAR(p.x, 10, 1e-3f);

    // With a speed cap every step covers at most maxSpeed * dt.
    p = Vector3::zero;
    // Cleared so that speed left from the first run can't influence this one.
    velocity = Vector3::zero;
    for (int i = 0; i < 50; ++i) {
        Vector3 next = Vector3::SmoothDamp(p, target, velocity, 0.3f, 2.0f, dt);
        // The limit is 2 * 0.02 = 0.04 per step, with 0.1 percent allowed for rounding. Fifty
        // steps cover at most about 2 of the 10 units, so the target is still far off.
        ASSERT_LE(Vector3::Distance(next, p), 2.0f * dt * 1.001f);
        p = next;
    }

    // No time passing changes nothing.
    velocity = Vector3(1, 2, 3);
    // With a zero time step, both the position and the stored velocity must come back unchanged.
    EXPECT_EQ(Vector3::SmoothDamp(p, target, velocity, 0.3f, 2.0f, 0), p);
    EXPECT_EQ(velocity, Vector3(1, 2, 3));
}

TEST(Vector2Test, AnglesFollowCounterClockwise) {
    // Right to up is the positive sense, so swapping the two vectors negates the angle.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90, 1e-4f);
    EXPECT_NEAR(Vector2::Angle(Vector2::right, Vector2::left), 180, 1e-4f);
    EXPECT_EQ(Vector2::Angle(Vector2::zero, Vector2::up), 0);
    EXPECT_EQ(Vector2::MoveTowards(Vector2::zero, Vector2(3, 4), 10), Vector2(3, 4));
    // 2.5 is half of the distance 5, hence half of (3, 4).
    EXPECT_TRUE(ApproxEqual(Vector2::MoveTowards(Vector2::zero, Vector2(3, 4), 2.5f), Vector2(1.5f, 2)));
    EXPECT_EQ(Vector2::Lerp(Vector2::zero, Vector2::one, 3), Vector2::one);
    EXPECT_FLOAT_EQ(Vector2::Distance(Vector2(1, 1), Vector2(4, 5)), 5);
    EXPECT_EQ(Vector2(1e-7f, 0).normalized(), Vector2::zero);
}

TEST(VectorConversionTest, ExplicitHelpers) {
    EXPECT_EQ(ToVector2(Vector3(1, 2, 3)), Vector2(1, 2));
    // z defaults to 0 when no second argument is given.
    EXPECT_EQ(ToVector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(ToVector3(Vector2(1, 2), 5), Vector3(1, 2, 5));
    EXPECT_EQ(ToVector4(Vector3(1, 2, 3), 1), Vector4(1, 2, 3, 1));
    // w is dropped without dividing by it.
    EXPECT_EQ(ToVector3(Vector4(1, 2, 3, 4)), Vector3(1, 2, 3));
}

TEST(Vector4Test, ArithmeticAndMagnitude) {
    Vector4 a{1, 2, 3, 4};
    EXPECT_EQ(a + a, a * 2.0f);
    EXPECT_EQ(a - a, Vector4::zero);
    // A dot product with all ones adds up the components: 1 + 2 + 3 + 4 = 10.
    EXPECT_FLOAT_EQ(Vector4::Dot(a, Vector4::one), 10);
    EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).magnitude(), 2);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(Vector4::Lerp(Vector4::zero, a, 0.5f), Vector4(0.5f, 1, 1.5f, 2));
    // A step longer than the distance lands exactly on the target, as with the smaller vectors.
    EXPECT_EQ(Vector4::MoveTowards(Vector4::zero, a, 100), a);
}

}  // namespace
}  // namespace nl
