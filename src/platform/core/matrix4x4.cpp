/*
 * Builds, combines, inverts and prints column-major 4x4 matrices. TRS is the common builder for
 * affine transforms, and Translate, Rotate and Scale call it with neutral values for the parts
 * they don't set; the two projections fill their own entries. Inversion and determinant share one
 * cofactor routine, which works in double on the raw element array and narrows to float only at
 * the end. Builders and operators start from an all-zero matrix and write only the entries that
 * differ, so an entry not assigned is a deliberate zero.
 */
#include "platform/core/matrix4x4.h"

#include <cmath>
#include <ostream>

namespace nl {

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector3 r = MultiplyPoint3x4(p);
    // The bottom row gives w. For an affine matrix that row is 0 0 0 1, so w is 1 and the division
    // below changes nothing.
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (w == 0 || !std::isfinite(w)) return r;
    float inv = 1.0f / w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

namespace {

// Cofactor expansion in double: the 2x2 sub-determinants are shared between the adjugate and the
// determinant, and double keeps a near-singular camera matrix usable.
bool Invert(const float* a, double* out, double& det) {
    // The s terms come from columns 0 and 1, the c terms from columns 2 and 3. Widening one factor
    // first makes the whole product double; a product of two floats fits a double exactly, so only
    // the subtraction can round.
    double s0 = double(a[0]) * a[5] - double(a[4]) * a[1];
    double s1 = double(a[0]) * a[6] - double(a[4]) * a[2];
    double s2 = double(a[0]) * a[7] - double(a[4]) * a[3];
    double s3 = double(a[1]) * a[6] - double(a[5]) * a[2];
    double s4 = double(a[1]) * a[7] - double(a[5]) * a[3];
    double s5 = double(a[2]) * a[7] - double(a[6]) * a[3];
    double c5 = double(a[10]) * a[15] - double(a[14]) * a[11];
    double c4 = double(a[9]) * a[15] - double(a[13]) * a[11];
    double c3 = double(a[9]) * a[14] - double(a[13]) * a[10];
    double c2 = double(a[8]) * a[15] - double(a[12]) * a[11];
    double c1 = double(a[8]) * a[14] - double(a[12]) * a[10];
    double c0 = double(a[8]) * a[13] - double(a[12]) * a[9];
    det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The determinant-only call ends here, so true says nothing about whether the matrix can be
    // inverted. `det` is set on every path, including the failing ones below.
    if (!out) return true;
    // Singular when the columns are dependent: Hadamard's bound says |det| is at most the product of
    // the column lengths, with equality for orthogonal columns, so the ratio is scale-free.
    double bound = 1;
    for (int c = 0; c < 4; ++c) {
        const float* col = a + c * 4;
        bound *= std::sqrt(double(col[0]) * col[0] + double(col[1]) * col[1] + double(col[2]) * col[2] +
                           double(col[3]) * col[3]);
    }
    // A uniform scale of 0.001 has det 1e-9 and bound 1e-9, ratio 1, so it still inverts, where a
    // fixed threshold on det could reject it. Writing the test as !(bound > 0) also catches NaN
    // elements as well as a zero column.
    if (!(bound > 0) || !std::isfinite(det) || std::fabs(det) <= 1e-12 * bound) return false;
    double inv = 1.0 / det;
    // This is the row-major expansion; run on column-major storage it reads the transpose and
    // writes the transpose of its inverse, which is exactly our inverse in column-major order.
    out[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    out[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    out[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    out[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    out[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    out[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    out[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    out[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    // The roles swap for the last two rows of the result: elements of columns 2 and 3 now pair
    // with the s terms.
    out[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    out[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    out[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    out[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    out[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    out[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    out[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    out[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(out[i])) return false;
    return true;
}

}  // namespace

bool Matrix4x4::TryInverse(Matrix4x4& result) const {
    // A local buffer keeps `result` untouched on failure, and lets `result` be this same matrix,
    // since every element is read before any is written.
    double out[16];
    double det;
    if (!Invert(m, out, det)) return false;
    for (int i = 0; i < 16; ++i) result.m[i] = static_cast<float>(out[i]);
    return true;
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 r;
    if (!TryInverse(r)) return zero;
    return r;
}

float Matrix4x4::determinant() const {
    double det;
    Invert(m, nullptr, det);
    return static_cast<float>(det);
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[row * 4 + c] = m[c * 4 + row];
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    // The products below describe a pure rotation only for a unit quaternion; any other length
    // would leak into the scale.
    Quaternion q = rot.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    // Each column is a rotated axis times one scale component, which is rotation * scale without a
    // matrix product. For 90 degrees about z, zz and wz are both 0.5, so scale.x = 2 makes the
    // first column (0, 2, 0).
    r.m[0] = (1 - 2 * (yy + zz)) * scale.x;
    r.m[1] = 2 * (xy + wz) * scale.x;
    r.m[2] = 2 * (xz - wy) * scale.x;
    r.m[4] = 2 * (xy - wz) * scale.y;
    r.m[5] = (1 - 2 * (xx + zz)) * scale.y;
    r.m[6] = 2 * (yz + wx) * scale.y;
    r.m[8] = 2 * (xz + wy) * scale.z;
    r.m[9] = 2 * (yz - wx) * scale.z;
    r.m[10] = (1 - 2 * (xx + yy)) * scale.z;
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    r.m[15] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
    return TRS(v, Quaternion::identity, Vector3::one);
}
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    return TRS(Vector3::zero, q, Vector3::one);
}
Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
    return TRS(Vector3::zero, Quaternion::identity, v);
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    double halfFov = double(fovDeg) * 0.5 * 3.14159265358979323846 / 180.0;
    double t = std::tan(halfFov);
    // Rejects whatever would divide by zero or spread a non-finite value through the matrix.
    if (aspect == 0 || zNear == zFar || t == 0 || !std::isfinite(t) || !std::isfinite(aspect) ||
        !std::isfinite(zNear) || !std::isfinite(zFar))
        return identity;
    double f = 1.0 / t;
    double depth = double(zNear) - zFar;
    Matrix4x4 r;
    r(0, 0) = static_cast<float>(f / aspect);
    r(1, 1) = static_cast<float>(f);
    // With near 1 and far 3 this entry is -2 and the next is -3. A point at z = -1 gets clip z -1
    // and w 1, so -1 after the divide; one at z = -3 gets 3 and w 3, so +1.
    r(2, 2) = static_cast<float>((double(zFar) + zNear) / depth);
    r(2, 3) = static_cast<float>(2.0 * zFar * zNear / depth);
    // Copies -z into w, so the later divide shrinks distant points. The last diagonal entry must
    // stay 0 for that.
    r(3, 2) = -1;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    if (left == right || bottom == top || zNear == zFar) return identity;
    Matrix4x4 r;
    // Maps each range onto [-1, 1]: for left 0 and right 10 the scale is 0.2 and the offset -1, so
    // x = 0 gives -1 and x = 10 gives 1.
    r(0, 0) = 2 / (right - left);
    r(1, 1) = 2 / (top - bottom);
    r(2, 2) = -2 / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    r(3, 3) = 1;
    return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            // Column c of the product is `a` applied to column c of `b`. Writing to a separate
            // matrix keeps both operands intact while they are still being read.
            r.m[c * 4 + row] = a.m[row] * b.m[c * 4] + a.m[4 + row] * b.m[c * 4 + 1] +
                               a.m[8 + row] * b.m[c * 4 + 2] + a.m[12 + row] * b.m[c * 4 + 3];
        }
    }
    return r;
}

// Keeps the resulting w and does not divide by it, unlike MultiplyPoint.
Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

// Exact comparison: 0 equals -0, and a matrix holding a NaN is not equal even to itself.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

// The tolerance is absolute and inclusive, so it does not grow with the size of the elements.
bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
    return true;
}

// Prints by rows although storage is by columns, so identity reads [1 0 0 0; 0 1 0 0; 0 0 1 0; 0 0
// 0 1].
std::ostream& operator<<(std::ostream& os, const Matrix4x4& mat) {
    os << '[';
    for (int row = 0; row < 4; ++row) {
        os << (row ? "; " : "");
        for (int c = 0; c < 4; ++c) os << (c ? " " : "") << mat(row, c);
    }
    return os << ']';
}

}  // namespace nl
