/*
 * Checks quaternion construction, conversion, interpolation and normalisation against directions
 * and angles worked out by hand. Most tests build a table of inputs, run one operation, then judge
 * the result by rotating known vectors or by measuring the angle between two rotations. Comparing
 * that way matters because a quaternion and its negation describe the same turn, and one rotation
 * can have several Euler triples. Angles are in degrees and the axes are left-handed. The
 * degenerate inputs (zero axis, zero direction, opposite vectors, gimbal lock, NaN) pin down which
 * fallback value callers can rely on.
 */
#include "platform/core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nl {
namespace {

// Dot(q, q) is the squared length, so no square root is needed and the tolerance allows about 5e-6
// on the length itself. A NaN component makes the comparison false, so it fails here too.
bool IsUnit(const Quaternion& q) {
    return std::fabs(Quaternion::Dot(q, q) - 1) < 1e-5f;
}

// The range is half-open: 0 is accepted and 360 is not. NaN fails as well, because its comparisons
// are false.
bool InDegreeRange(const Vector3& e) {
    return e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360;
}

// The angle-axis and Euler rows state the same three turns twice, which ties pitch to right, yaw
// to up and roll to forward. A flipped sign or a swapped axis breaks at least one row.
TEST(QuaternionTest, PositiveRotationsFollowTheLeftHandedAxes) {
    struct Case {
        const char* name;
        Quaternion q;
        Vector3 in, out;
    };
    const Case cases[] = {
        {"90 about up", Quaternion::AngleAxis(90, Vector3::up), Vector3::forward, Vector3::right},
        {"90 about right", Quaternion::AngleAxis(90, Vector3::right), Vector3::forward, Vector3::down},
        {"90 about forward", Quaternion::AngleAxis(90, Vector3::forward), Vector3::right, Vector3::up},
        {"Euler yaw 90", Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
        {"Euler pitch 90", Quaternion::Euler(90, 0, 0), Vector3::forward, Vector3::down},
        {"Euler roll 90", Quaternion::Euler(0, 0, 90), Vector3::right, Vector3::up},
        {"Euler yaw -90", Quaternion::Euler(0, -90, 0), Vector3::forward, Vector3::left},
        {"axis need not be unit", Quaternion::AngleAxis(180, Vector3(0, 7, 0)), Vector3::forward,
         Vector3::back},
        {"identity", Quaternion::identity, Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {"zero axis is identity", Quaternion::AngleAxis(90, Vector3::zero), Vector3::forward,
         Vector3::forward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rotation must keep length as well as direction; the identity row uses (1, 2, 3), which
        // is not a unit vector, and expects it back unscaled.
        EXPECT_TRUE(ApproxEqual(c.q * c.in, c.out, 1e-6f)) << c.q * c.in;
        EXPECT_TRUE(IsUnit(c.q));
    }
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // The list mixes ordinary angles with both poles (pitch 90 and -90) and values beyond one
    // turn, such as 400 and 725.
    const Vector3 angles[] = {{30, 60, 10}, {-45, 170, 300}, {90, 20, 30},
                              {0, 0, 0},    {400, -30, 725}, {-90, 5, -5}};
    for (const Vector3& e : angles) {
        SCOPED_TRACE(testing::Message() << e);
        // A product of quaternions applies its rightmost factor first, so this spells out roll,
        // then pitch, then yaw. Reordering the factors would describe a different convention.
        Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) *
                              Quaternion::AngleAxis(e.x, Vector3::right) *
                              Quaternion::AngleAxis(e.z, Vector3::forward);
        Quaternion q = Quaternion::Euler(e);
        // The sign check below depends on angles not being wrapped before they are halved. Pitch
        // 400 has a half angle of 200 degrees, while 40 has 20; sine and cosine both change sign
        // between the two, so wrapping would give the negated quaternion and a dot product near
        // -1.
        EXPECT_TRUE(ApproxEqual(q, composed, 1e-3f)) << q << " vs " << composed;
        // Same sign convention too, not just the same rotation.
        EXPECT_GT(Quaternion::Dot(q, composed), 0.9999f);
    }
    // Hand-computed: yaw 90 after pitch 90 makes forward point down and right point back.
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // Pitch 90 takes forward to down, and the yaw about up then leaves down where it is. Right
    // lies on the pitch axis, so it is untouched until yaw 90 takes it to back.
    EXPECT_TRUE(ApproxEqual(q * Vector3::forward, Vector3::down, 1e-6f));
    EXPECT_TRUE(ApproxEqual(q * Vector3::right, Vector3::back, 1e-6f));
}

TEST(QuaternionTest, EulerAnglesComeBackInRangeAndEquivalent) {
    struct Case {
        Vector3 in, expected;
    };
    // Negative inputs come back with 360 added (-30 becomes 330) and whole turns are dropped (450
    // becomes 90). The rows at 89 and -89.5 sit close to the poles and still expect yaw 10 and
    // roll 20 separately, so the special handling of gimbal lock must not begin that early.
    const Case cases[] = {
        {{30, 60, 10}, {30, 60, 10}},
        {{-30, -60, -10}, {330, 300, 350}},
        {{0, 450, 0}, {0, 90, 0}},
        {{0, 0, -90}, {0, 0, 270}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{89, 10, 20}, {89, 10, 20}},
        {{-89.5f, 10, 20}, {270.5f, 10, 20}},
        // Pitch past the pole comes back as pitch 60 seen from behind and upside down.
        {{120, 0, 0}, {60, 180, 180}},
        {{0, 180, 0}, {0, 180, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in);
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        EXPECT_TRUE(ApproxEqual(e, c.expected, 2e-3f)) << e;
        EXPECT_TRUE(InDegreeRange(e)) << e;
    }
}

// At a pole just one combined turn can be recovered, so the whole of it is reported as yaw and
// roll is 0. Input (90, 30, 20) gives 30 - 20 = 10; (90, 0, 40) gives -40, wrapped to 320; (-90,
// 30, 20) gives 30 + 20 = 50. Pitch 270 is the same pole as -90.
TEST(QuaternionTest, EulerAnglesAtGimbalLockPutTheTurnIntoY) {
    struct Case {
        Vector3 in, expected;
    };
    // At pitch +90 roll and yaw turn about the same axis in opposite senses (y - z); at -90 they add.
    const Case cases[] = {
        {{90, 0, 0}, {90, 0, 0}},      {{90, 30, 20}, {90, 10, 0}},    {{90, 0, 40}, {90, 320, 0}},
        {{-90, 30, 20}, {270, 50, 0}}, {{270, 100, 0}, {270, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in);
        Quaternion q = Quaternion::Euler(c.in);
        Vector3 e = q.eulerAngles();
        EXPECT_TRUE(ApproxEqual(e, c.expected, 2e-3f)) << e;
        // Rebuilding from the wrapped angles can give the negated quaternion. For (90, 0, 40) the
        // yaw comes back as 320, whose half angle of 160 has a negative cosine, so this check
        // needs ApproxEqual to compare rotations and not raw components.
        EXPECT_TRUE(ApproxEqual(Quaternion::Euler(e), q, 1e-2f));
    }
}

TEST(QuaternionTest, EulerRoundTripOverASweepStaysEquivalentAndInRange) {
    // All three steps are exact in binary floating point, so the counters land precisely on the
    // end values and on pitch 90 and -90. That makes 17 * 17 * 13 = 3757 combinations, with the
    // poles included.
    for (float x = -180; x <= 180; x += 22.5f)
        for (float y = -360; y <= 360; y += 45)
            for (float z = -180; z <= 180; z += 30) {
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 e = q.eulerAngles();
                // ASSERT ends the test at the first bad combination, which keeps one fault from
                // printing thousands of failures.
                ASSERT_TRUE(InDegreeRange(e)) << e;
                // Pitch is reported within 90 degrees of level, which after wrapping means 0 to 90
                // or 270 to 360. Steeper inputs are re-expressed through yaw and roll.
                ASSERT_TRUE(e.x <= 90 || e.x >= 270) << e;
                // The angles themselves can't be compared with the input, since an equivalent
                // triple may come back: (180, 0, 0) is the same rotation as (0, 180, 180). The
                // angle between the two rotations ignores that difference.
                ASSERT_LT(Quaternion::Angle(Quaternion::Euler(e), q), 1e-2f)
                    << Vector3(x, y, z) << " -> " << e;
            }
    // Tiny negative angles must wrap to just under 360 or to 0, never to 360 itself.
    for (float tiny : {-1e-3f, -1e-5f, -1e-7f, -1e-20f}) {
        // Floats near 360 are about 3e-5 apart, so adding 360 to -1e-5 or anything smaller rounds
        // to exactly 360. A wrap that just adds 360 to negative values would therefore leave the
        // half-open range, while -1e-3 still gives about 359.999.
        Vector3 e = Quaternion::Euler(tiny, tiny, tiny).eulerAngles();
        EXPECT_TRUE(InDegreeRange(e)) << tiny << " -> " << e;
    }
}

TEST(QuaternionTest, LookRotationPointsForwardWithUpAsCloseAsPossible) {
    // Covers level, tilted and non-unit directions, one that is almost level, and two that are
    // parallel to the default up and so leave the roll undecided.
    const Vector3 directions[] = {Vector3::forward,      Vector3::back,     Vector3::right,
                                  Vector3::left,         Vector3(1, 2, 3),  Vector3(-0.3f, -0.9f, 0.2f),
                                  Vector3(0, 1e-3f, -1), Vector3(0, 10, 0), Vector3(0, -0.5f, 0)};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d);
        Quaternion q = Quaternion::LookRotation(d);
        EXPECT_TRUE(IsUnit(q));
        // The input need not be unit length, but a unit quaternion keeps forward at length 1, so
        // the result is compared with the normalised direction.
        EXPECT_TRUE(ApproxEqual(q * Vector3::forward, d.normalized(), 1e-5f)) << q * Vector3::forward;
        Vector3 up = q * Vector3::up, right = q * Vector3::right;
        EXPECT_NEAR(Vector3::Dot(up, d.normalized()), 0, 1e-5f);
        // This cross product's length is the horizontal part of d: 1 for (0, 1e-3, -1) and 0 for
        // (0, 10, 0). Vertical directions skip the level check because up can't lean upwards when
        // forward itself is vertical.
        if (Vector3::Cross(d, Vector3::up).magnitude() > 1e-3f) {
            // The closest up: right stays level and up leans upwards.
            EXPECT_NEAR(right.y, 0, 1e-5f);
            EXPECT_GT(up.y, 0);
        }
    }
    // Straight up or down: the smallest turn from forward, so up tips back (or forward).
    EXPECT_TRUE(ApproxEqual(Quaternion::LookRotation(Vector3::up) * Vector3::up, Vector3::back, 1e-5f));
    // Looking down is a turn of +90 about right, which takes forward to down and up to forward.
    // Looking up is -90 about the same axis, which takes up to back.
    EXPECT_TRUE(ApproxEqual(Quaternion::LookRotation(Vector3::down) * Vector3::up, Vector3::forward, 1e-5f));
    EXPECT_TRUE(
        ApproxEqual(Quaternion::LookRotation(Vector3::right), Quaternion::AngleAxis(90, Vector3::up)));
    EXPECT_TRUE(ApproxEqual(Quaternion::LookRotation(Vector3::forward), Quaternion::identity));
    // A zero direction gives nothing to look at, and the fallback is exactly identity, hence the
    // equality check without a tolerance.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
}

TEST(QuaternionTest, LookRotationHonoursACustomUp) {
    // Forward already points the right way, so what remains is a pure roll of -90 about forward,
    // taking up to right.
    Quaternion q = Quaternion::LookRotation(Vector3::forward, Vector3::right);
    EXPECT_TRUE(ApproxEqual(q * Vector3::up, Vector3::right, 1e-5f));
    EXPECT_TRUE(ApproxEqual(q * Vector3::forward, Vector3::forward, 1e-5f));
    // A non-perpendicular, non-unit up is straightened against forward.
    q = Quaternion::LookRotation(Vector3::right, Vector3(3, 3, 0));
    // Removing the part of (3, 3, 0) that lies along right leaves (0, 3, 0), which normalises to
    // up.
    EXPECT_TRUE(ApproxEqual(q * Vector3::up, Vector3::up, 1e-5f));
    // Zero up behaves like an up parallel to forward: still a valid rotation onto forward.
    q = Quaternion::LookRotation(Vector3::left, Vector3::zero);
    // Just forward is checked, because a zero up leaves the roll about it open.
    EXPECT_TRUE(ApproxEqual(q * Vector3::forward, Vector3::left, 1e-5f));
}

TEST(QuaternionTest, FromToRotationTakesFromOntoTo) {
    struct Case {
        Vector3 from, to;
    };
    // The opposite pairs are the hard rows: their cross product is zero, so it supplies no axis,
    // and any perpendicular one gives a correct half turn. The checks below accept whichever axis
    // is picked.
    const Case cases[] = {
        {Vector3::forward, Vector3::right},
        {Vector3::up, Vector3(1, 1, 0)},
        {Vector3(2, 0, 0), Vector3(0, 0, -3)},
        {Vector3::forward, Vector3::back},
        {Vector3::up, Vector3::down},
        {Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {Vector3(1, 1, 1), Vector3(-1, -1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(IsUnit(q));
        EXPECT_TRUE(ApproxEqual(q * c.from.normalized(), c.to.normalized(), 1e-5f))
            << q * c.from.normalized();
        // Landing on the target is not enough, since an extra twist about it would land there too.
        // Requiring the turn to equal the angle between the vectors rules that out.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-3f);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

// Covers the range from 0 to 180 and both ends of precision. For a turn of 0.01 degrees the dot
// product is the cosine of half of it, about 1 - 4e-9, which rounds to 1 in a float; taking acos
// of that would report 0.
TEST(QuaternionTest, AngleIsTheShortestTurnBetweenRotations) {
    Quaternion yaw90 = Quaternion::AngleAxis(90, Vector3::up);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, yaw90), 90, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(yaw90, Quaternion::identity), 90, 1e-4f);
    // 270 one way round is 90 the other way, and the shorter turn is reported.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(270, Vector3::up)), 90, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(180, Vector3::right)), 180,
                1e-4f);
    // Negating all four components leaves the rotation unchanged, so the angle must be exactly 0
    // and not 360.
    Quaternion negated{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
    EXPECT_EQ(Quaternion::Angle(yaw90, negated), 0);
    EXPECT_EQ(Quaternion::Angle(yaw90, yaw90), 0);
    // Small angles stay resolvable, and a slightly unnormalised input never gives NaN.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(0.01f, Vector3::up)), 0.01f,
                1e-5f);
    // The dot product here is 1.0001, outside the domain of acos, which would return NaN unless
    // the value is limited first.
    Quaternion fat{0, 0, 0, 1.0001f};
    EXPECT_EQ(Quaternion::Angle(fat, Quaternion::identity), 0);
}

TEST(QuaternionTest, SlerpAndLerpTakeTheShortArcAndClampT) {
    Quaternion yaw90 = Quaternion::AngleAxis(90, Vector3::up);
    Quaternion yaw45 = Quaternion::AngleAxis(45, Vector3::up);
    // Same rotation as yaw90, but its dot product with identity is negative. Without a sign flip,
    // interpolation would take the long way, and the halfway point would be yaw -135 instead of
    // 45.
    Quaternion negated{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
    struct Case {
        const char* name;
        Quaternion result, expected;
    };
    // The lerp rows use t = 0.5 or a clamped end, where a normalised lerp and a slerp agree by
    // symmetry. Elsewhere along the arc the two differ, so a lerp row at 0.25 could not simply
    // reuse the slerp expectation.
    const Case cases[] = {
        {"slerp half", Quaternion::Slerp(Quaternion::identity, yaw90, 0.5f), yaw45},
        {"slerp quarter", Quaternion::Slerp(Quaternion::identity, yaw90, 0.25f),
         Quaternion::AngleAxis(22.5f, Vector3::up)},
        {"slerp clamps above", Quaternion::Slerp(Quaternion::identity, yaw90, 2), yaw90},
        {"slerp clamps below", Quaternion::Slerp(Quaternion::identity, yaw90, -1), Quaternion::identity},
        {"slerp unclamped extrapolates", Quaternion::SlerpUnclamped(Quaternion::identity, yaw90, 2),
         Quaternion::AngleAxis(180, Vector3::up)},
        {"slerp short way round", Quaternion::Slerp(Quaternion::identity, negated, 0.5f), yaw45},
        {"slerp same", Quaternion::Slerp(yaw90, yaw90, 0.3f), yaw90},
        {"lerp half", Quaternion::Lerp(Quaternion::identity, yaw90, 0.5f), yaw45},
        {"lerp clamps", Quaternion::Lerp(Quaternion::identity, yaw90, 5), yaw90},
        {"lerp short way round", Quaternion::Lerp(Quaternion::identity, negated, 0.5f), yaw45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ApproxEqual(c.result, c.expected, 1e-3f)) << c.result << " vs " << c.expected;
        // This catches a lerp that skips normalising: the plain average of identity and yaw90 has
        // length cos(22.5 degrees), about 0.92.
        EXPECT_TRUE(IsUnit(c.result));
    }
}

TEST(QuaternionTest, RotateTowardsStepsAndLandsExactly) {
    Quaternion target = Quaternion::AngleAxis(90, Vector3::up);
    EXPECT_TRUE(ApproxEqual(Quaternion::RotateTowards(Quaternion::identity, target, 30),
                            Quaternion::AngleAxis(30, Vector3::up), 1e-3f));
    EXPECT_TRUE(ApproxEqual(Quaternion::RotateTowards(Quaternion::identity, target, 200), target, 1e-4f));
    Quaternion q = Quaternion::identity;
    // The steps reach 25, 50 and 75, and the fourth is cut to the remaining 15. The other six
    // calls must stay on the target, and the exact 0 below allows no leftover drift.
    for (int i = 0; i < 10; ++i) q = Quaternion::RotateTowards(q, target, 25);
    EXPECT_EQ(Quaternion::Angle(q, target), 0);
    // Turning away stops at the opposite rotation.
    Quaternion away = Quaternion::RotateTowards(Quaternion::identity, target, -1000);
    // The gap starts at 90 and can't exceed 180, so a step of -1000 turns by 90 and ends at yaw
    // -90.
    EXPECT_NEAR(Quaternion::Angle(away, target), 180, 1e-2f);
}

TEST(QuaternionTest, InverseUndoesARotation) {
    Quaternion q = Quaternion::Euler(12, -70, 33);
    Vector3 v{1, -2, 5};
    EXPECT_TRUE(ApproxEqual(Quaternion::Inverse(q) * (q * v), v, 1e-5f));
    EXPECT_TRUE(ApproxEqual(q * Quaternion::Inverse(q), Quaternion::identity, 1e-3f));
    // Works for non-unit quaternions too (conjugate over squared norm).
    Quaternion scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    Quaternion inv = Quaternion::Inverse(scaled);
    Quaternion product = scaled * inv;
    // The scaled quaternion has a squared norm of 4, so multiplying by its conjugate alone would
    // give w = 4. Dividing by the squared norm brings it to 1.
    EXPECT_NEAR(product.w, 1, 1e-5f);
    // A zero quaternion has no inverse and would divide by zero; identity is returned instead.
    EXPECT_EQ(Quaternion::Inverse(Quaternion{0, 0, 0, 0}), Quaternion::identity);
}

TEST(QuaternionTest, ToAngleAxisInvertsAngleAxis) {
    // Both are output parameters, overwritten by each ToAngleAxis call below, so the checks must
    // follow their own call.
    float angle;
    Vector3 axis;
    Quaternion::AngleAxis(75, Vector3(1, 2, 3)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75, 1e-3f);
    EXPECT_TRUE(ApproxEqual(axis, Vector3(1, 2, 3).normalized(), 1e-5f));
    Quaternion::AngleAxis(300, Vector3::up).ToAngleAxis(angle, axis);
    // The angle isn't shortened to 60 about down: the stored sign of w keeps 300 about up
    // distinguishable.
    EXPECT_NEAR(angle, 300, 1e-3f);
    EXPECT_TRUE(ApproxEqual(axis, Vector3::up, 1e-5f));
    Quaternion::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0);
    // A zero turn has no axis of its own, so callers get right, a usable unit vector, rather than
    // zero.
    EXPECT_EQ(axis, Vector3::right);
}

TEST(QuaternionTest, NormalizeNeverProducesNaN) {
    EXPECT_EQ(Quaternion::Normalize(Quaternion{0, 0, 0, 0}), Quaternion::identity);
    Quaternion nan{std::nanf(""), 0, 0, 1};
    // One NaN component makes the length NaN, which an ordinary "too small" comparison doesn't
    // catch, so the fallback to identity has to cover it.
    EXPECT_EQ(nan.normalized(), Quaternion::identity);
    // Length is sqrt(9 + 16) = 5, giving 3 / 5 = 0.6 and 4 / 5 = 0.8. Normalize() changes the
    // object in place, whereas normalized() above returns its result.
    Quaternion q{0, 3, 0, 4};
    q.Normalize();
    EXPECT_TRUE(ApproxEqual(Vector3(q.x, q.y, q.z), Vector3(0, 0.6f, 0), 1e-6f));
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    // Zero quaternion Euler angles are zero, not NaN.
    EXPECT_EQ((Quaternion{0, 0, 0, 0}).eulerAngles(), Vector3::zero);
}

}  // namespace
}  // namespace nl
