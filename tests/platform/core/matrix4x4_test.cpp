/*
 * Checks 4x4 matrices as transforms and projections: composition, inversion, element layout and
 * mapping to clip space. The transform tests share one table of cases and compare the matrix
 * results with the same work done by vectors and quaternions. Floating-point products are compared
 * within a tolerance, while stored elements and the fixed fallback results are compared exactly.
 */
#include "platform/core/matrix4x4.h"

#include <gtest/gtest.h>

namespace nl {
namespace {

struct TrsCase {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

// From plain to awkward: identity, a single rotation with an offset, uneven scale under a mixed
// rotation, and a negative scale, whose determinant is negative but which can still be inverted.
const TrsCase kTransforms[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{10, -2, 5}, {0, 90, 0}, {1, 1, 1}},
    {{-3, 4, 100}, {30, 60, 10}, {2, 0.5f, 3}},
    {{0.5f, 0, -7}, {-80, 200, 45}, {-1, 1, 1}},  // Mirrored, as a flipped mesh would be.
};

TEST(Matrix4x4Test, TrsAppliesScaleThenRotationThenTranslation) {
    for (const TrsCase& c : kTransforms) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.euler << " " << c.scale);
        Quaternion rot = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.position, rot, c.scale);
        // The zero point isolates the translation: as a point it must land on c.position, as a
        // vector it must stay zero.
        for (Vector3 p : {Vector3(1, 2, 3), Vector3(-4, 0.5f, 9), Vector3::zero}) {
            Vector3 expected = c.position + rot * Vector3::Scale(p, c.scale);
            EXPECT_TRUE(ApproxEqual(m.MultiplyPoint3x4(p), expected, 1e-4f)) << m.MultiplyPoint3x4(p);
            EXPECT_TRUE(ApproxEqual(m.MultiplyPoint(p), expected, 1e-4f));
            EXPECT_TRUE(ApproxEqual(m.MultiplyVector(p), rot * Vector3::Scale(p, c.scale), 1e-4f));
        }
        // The rightmost factor acts on a point first, so this product scales, rotates, then
        // translates. Another order would scale or rotate the offset too.
        EXPECT_TRUE(ApproxEqual(
            m, Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(c.scale)));
    }
}

TEST(Matrix4x4Test, InverseRoundTripsPointsAndGivesIdentity) {
    for (const TrsCase& c : kTransforms) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.euler << " " << c.scale);
        Matrix4x4 m = Matrix4x4::TRS(c.position, Quaternion::Euler(c.euler), c.scale);
        Matrix4x4 inv = m.inverse();
        // Both orders are checked, so the result has to work as a left and as a right inverse.
        EXPECT_TRUE(ApproxEqual(m * inv, Matrix4x4::identity, 1e-5f)) << m * inv;
        EXPECT_TRUE(ApproxEqual(inv * m, Matrix4x4::identity, 1e-5f));
        // World -> local -> world, the way a transform's InverseTransformPoint undoes TransformPoint.
        Vector3 world{7, -3, 12};
        EXPECT_TRUE(ApproxEqual(m.MultiplyPoint3x4(inv.MultiplyPoint3x4(world)), world, 1e-4f));
    }
    // A projection's bottom row is not (0, 0, 0, 1), so this case needs a full 4x4 inverse; one
    // that assumes an affine matrix would fail here.
    Matrix4x4 projection = Matrix4x4::Perspective(60, 16.0f / 9, 0.3f, 1000);
    EXPECT_TRUE(ApproxEqual(projection * projection.inverse(), Matrix4x4::identity, 1e-4f));
}

TEST(Matrix4x4Test, SingularMatrixReportsFailureInsteadOfInfinities) {
    // Scale 0 on y flattens space to a plane, so the determinant is 0 and no inverse exists.
    Matrix4x4 flat = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(1, 0, 1));
    // Starts as a known non-zero value, to show that a failed TryInverse leaves its output
    // untouched, whereas inverse() returns zero.
    Matrix4x4 out = Matrix4x4::identity;
    EXPECT_FALSE(flat.TryInverse(out));
    EXPECT_EQ(out, Matrix4x4::identity);
    EXPECT_EQ(flat.inverse(), Matrix4x4::zero);
    EXPECT_EQ(Matrix4x4::zero.inverse(), Matrix4x4::zero);
    EXPECT_NEAR(flat.determinant(), 0, 1e-6f);
    EXPECT_NEAR(Matrix4x4::Scale(Vector3(2, 3, 4)).determinant(), 24, 1e-5f);
}

TEST(Matrix4x4Test, LayoutIsColumnMajorWithRowColumnAccess) {
    // Element (row, column) is stored at m[column * 4 + row], so the translation in column 3
    // occupies m[12] to m[14].
    Matrix4x4 t = Matrix4x4::Translate(Vector3(5, 6, 7));
    EXPECT_EQ(t.m[12], 5);
    EXPECT_EQ(t.m[13], 6);
    EXPECT_EQ(t.m[14], 7);
    EXPECT_EQ(t(0, 3), 5);
    EXPECT_EQ(t.GetColumn(3), Vector4(5, 6, 7, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 5));
    EXPECT_EQ(t.transpose().GetRow(3), Vector4(5, 6, 7, 1));
    Matrix4x4 m;
    EXPECT_EQ(m, Matrix4x4::zero);
    m.SetRow(1, Vector4(1, 2, 3, 4));
    EXPECT_EQ(m(1, 2), 3);
    // Column 0 overwrites only the first element of row 1, changing 1 to 8; m(1, 1) keeps the 2
    // set by SetRow.
    m.SetColumn(0, Vector4(9, 8, 7, 6));
    EXPECT_EQ(m.GetColumn(0), Vector4(9, 8, 7, 6));
    EXPECT_EQ(m(1, 1), 2);
    // With w = 1 the translation is added, 1 + 5 = 6 for x; with w = 0 it drops out, as for a
    // direction.
    EXPECT_EQ(t * Vector4(1, 1, 1, 1), Vector4(6, 7, 8, 1));
    EXPECT_EQ(t * Vector4(1, 1, 1, 0), Vector4(1, 1, 1, 0));
}

// For the perspective edge case at depth 10, the view is 10 high and 20 wide each side of the
// centre, so x = 2 maps to 2 / 20 = 0.1 and y = 10 to 1.
TEST(Matrix4x4Test, ProjectionsMapTheViewVolumeToClipSpace) {
    // View space looks down -z: the near plane lands on z = -1, the far plane on z = +1.
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 100);
    EXPECT_TRUE(ApproxEqual(p.MultiplyPoint(Vector3(0, 0, -1)), Vector3(0, 0, -1), 1e-5f));
    EXPECT_TRUE(ApproxEqual(p.MultiplyPoint(Vector3(0, 0, -100)), Vector3(0, 0, 1), 1e-4f));
    // 90 degree vertical field of view: y = -z is the top edge; aspect 2 halves x.
    EXPECT_TRUE(ApproxEqual(p.MultiplyPoint(Vector3(2, 10, -10)),
                            Vector3(0.1f, 1, p.MultiplyPoint(Vector3(0, 0, -10)).z)));
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 10);
    // Opposite corners of the box, one on the near plane and one on the far, fix the scale and
    // offset of all three axes.
    EXPECT_TRUE(ApproxEqual(o.MultiplyPoint(Vector3(4, 2, -0.5f)), Vector3(1, 1, -1), 1e-5f));
    EXPECT_TRUE(ApproxEqual(o.MultiplyPoint(Vector3(-4, -2, -10)), Vector3(-1, -1, 1), 1e-5f));
    // Degenerate arguments give identity, not infinities.
    EXPECT_EQ(Matrix4x4::Perspective(60, 0, 1, 100), Matrix4x4::identity);
    EXPECT_EQ(Matrix4x4::Perspective(60, 1, 5, 5), Matrix4x4::identity);
    EXPECT_EQ(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1), Matrix4x4::identity);
    // A point on the camera plane (w = 0) is returned undivided rather than infinite.
    Vector3 onPlane = p.MultiplyPoint(Vector3(1, 1, 0));
    EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y) && std::isfinite(onPlane.z));
}

}  // namespace
}  // namespace nl
