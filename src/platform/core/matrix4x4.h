// 4x4 matrix for transforms and projections, stored column-major (m[col * 4 + row]) so it can be
// handed to OpenGL as is. Points are column vectors: (A * B) * p applies B first.
#pragma once

#include <cassert>
#include <iosfwd>

#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"
#include "platform/core/vector4.h"

namespace nl {

struct Matrix4x4 {
    // A default matrix is all zeros; start from Matrix4x4::identity when building transforms.
    float m[16] = {};

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    // Indices outside 0..3 are a programming error (asserted); release builds wrap them rather
    // than touch memory outside the matrix.
    constexpr float& operator()(int row, int col) { return m[Index(col) * 4 + Index(row)]; }
    constexpr float operator()(int row, int col) const { return m[Index(col) * 4 + Index(row)]; }

    Vector4 GetColumn(int i) const {
        const float* c = m + Index(i) * 4;
        return {c[0], c[1], c[2], c[3]};
    }
    Vector4 GetRow(int i) const {
        i = Index(i);
        return {m[i], m[4 + i], m[8 + i], m[12 + i]};
    }
    void SetColumn(int i, const Vector4& v) {
        float* c = m + Index(i) * 4;
        c[0] = v.x, c[1] = v.y, c[2] = v.z, c[3] = v.w;
    }
    void SetRow(int i, const Vector4& v) {
        i = Index(i);
        m[i] = v.x, m[4 + i] = v.y, m[8 + i] = v.z, m[12 + i] = v.w;
    }

    // Full projective transform: divides by the resulting w (skipped when w is 0, so a point on
    // the camera plane comes back unscaled instead of infinite).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform (rotation, scale, translation); ignores the bottom row. The fast path for TRS.
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Directions: the upper 3x3 only, no translation.
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    // The inverse, or the zero matrix when this one is singular (see TryInverse to tell the two apart).
    Matrix4x4 inverse() const;
    // Writes the inverse and returns true, or returns false and leaves `result` alone when singular.
    bool TryInverse(Matrix4x4& result) const;
    Matrix4x4 transpose() const;
    float determinant() const;

    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& v);
    // OpenGL-style projections: view space looks down -z (so a camera's world-to-view matrix flips z
    // of our left-handed world), clip space z runs from -1 at near to +1 at far. Degenerate
    // arguments (zero aspect, near == far, zero field of view) give identity.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

  private:
    static constexpr int Index(int i) {
        assert(i >= 0 && i < 4);
        return i & 3;
    }
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) {
    return !(a == b);
}

// Every element within eps.
bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-4f);

std::ostream& operator<<(std::ostream& os, const Matrix4x4& mat);

}  // namespace nl
