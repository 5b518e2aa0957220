// The rotation work here runs in double: inputs are floats, but Euler extraction near the poles and
// rotation matrices built from nearly parallel vectors lose most of a float's precision otherwise.
#include "platform/core/quaternion.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace nl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kRad2Deg = 180.0 / kPi;

struct DQuat {
    double x, y, z, w;
};

DQuat ToD(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

Quaternion ToF(const DQuat& q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

DQuat Mul(const DQuat& a, const DQuat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Unit length, identity for zero or non-finite input.
DQuat NormalizeD(const DQuat& q) {
    double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(n > 1e-30) || !std::isfinite(n)) return {0, 0, 0, 1};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

struct DVec {
    double x, y, z;
};

DVec ToD(const Vector3& v) {
    return {v.x, v.y, v.z};
}
double Dot(const DVec& a, const DVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec Cross(const DVec& a, const DVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const DVec& v) {
    return std::sqrt(Dot(v, v));
}
DVec Scaled(const DVec& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}

// Quaternion of the rotation matrix whose columns are the orthonormal basis r, u, f
// (Shepperd's method: pivot on the largest diagonal term so the square root never goes near 0).
DQuat FromBasis(const DVec& r, const DVec& u, const DVec& f) {
    // m[row][col]: column 0 is r, column 1 is u, column 2 is f.
    double m00 = r.x, m01 = u.x, m02 = f.x;
    double m10 = r.y, m11 = u.y, m12 = f.y;
    double m20 = r.z, m21 = u.z, m22 = f.z;
    double trace = m00 + m11 + m22;
    DQuat q;
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
    }
    return NormalizeD(q);
}

// Smallest rotation between unit vectors a and b.
DQuat FromToUnit(const DVec& a, const DVec& b) {
    double d = Dot(a, b);
    if (d >= 1.0 - 1e-12) return {0, 0, 0, 1};
    if (d <= -1.0 + 1e-12) {
        // Opposite directions: any perpendicular axis works; pick one that is well defined.
        DVec axis = Cross(a, DVec{1, 0, 0});
        if (Dot(axis, axis) < 1e-12) axis = Cross(a, DVec{0, 1, 0});
        axis = Scaled(axis, 1.0 / Length(axis));
        return {axis.x, axis.y, axis.z, 0};
    }
    // The half-way construction: (a x b, 1 + a.b) normalised is the rotation by the angle between them.
    DVec c = Cross(a, b);
    return NormalizeD({c.x, c.y, c.z, 1.0 + d});
}

// Wraps degrees into [0, 360) after the float conversion, where 359.99999999 would round up to 360.
float WrapDegrees(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    float f = static_cast<float>(r);
    return f >= 360.0f ? 0.0f : f;
}

DQuat SlerpD(DQuat a, DQuat b, double t) {
    a = NormalizeD(a);
    b = NormalizeD(b);
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {  // Shorter arc: -b is the same rotation as b.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double wa, wb;
    if (d > 1.0 - 1e-9) {
        // Nearly the same rotation: sin(theta) is too small to divide by; lerp is exact enough.
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(std::min(d, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return NormalizeD({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// Angle in degrees of the unit rotation q, in [0, 180]: atan2 keeps tiny angles exact.
double RotationAngleDegrees(const DQuat& q) {
    double v = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    return 2.0 * std::atan2(v, std::fabs(q.w)) * kRad2Deg;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    double hx = x * 0.5 * kDeg2Rad, hy = y * 0.5 * kDeg2Rad, hz = z * 0.5 * kDeg2Rad;
    DQuat qx{std::sin(hx), 0, 0, std::cos(hx)};
    DQuat qy{0, std::sin(hy), 0, std::cos(hy)};
    DQuat qz{0, 0, std::sin(hz), std::cos(hz)};
    return ToF(Mul(Mul(qy, qx), qz));
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    DVec a = ToD(axis);
    double len = Length(a);
    if (!(len > 1e-12) || !std::isfinite(len)) return identity;
    double h = degrees * 0.5 * kDeg2Rad;
    double s = std::sin(h) / len;
    return ToF({a.x * s, a.y * s, a.z * s, std::cos(h)});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    DVec f = ToD(forward);
    double flen = Length(f);
    if (!(flen > 1e-12) || !std::isfinite(flen)) return identity;
    f = Scaled(f, 1.0 / flen);
    DVec r = Cross(ToD(upwards), f);
    double rlen = Length(r);
    if (!(rlen > 1e-9 * std::max(1.0, Length(ToD(upwards)))) || !std::isfinite(rlen)) {
        // Up is parallel to forward (or zero): there is no "closest up", so take the smallest
        // turn from +z onto forward, which keeps looking straight up or down continuous with
        // pitching the default orientation.
        return ToF(FromToUnit(DVec{0, 0, 1}, f));
    }
    r = Scaled(r, 1.0 / rlen);
    DVec u = Cross(f, r);
    return ToF(FromBasis(r, u, f));
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    DVec a = ToD(from), b = ToD(to);
    double la = Length(a), lb = Length(b);
    if (!(la > 1e-12) || !(lb > 1e-12) || !std::isfinite(la) || !std::isfinite(lb)) return identity;
    return ToF(FromToUnit(Scaled(a, 1.0 / la), Scaled(b, 1.0 / lb)));
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    if (!(n > 1e-30) || !std::isfinite(n)) return identity;
    return ToF({-q.x / n, -q.y / n, -q.z / n, q.w / n});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    DQuat na = NormalizeD(ToD(a)), nb = NormalizeD(ToD(b));
    DQuat rel = Mul({-na.x, -na.y, -na.z, na.w}, nb);
    return static_cast<float>(RotationAngleDegrees(rel));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return ToF(SlerpD(ToD(a), ToD(b), Clamp01(t)));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    return ToF(SlerpD(ToD(a), ToD(b), t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quaternion r{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                 a.w + (s * b.w - a.w) * t};
    return Normalize(r);
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0) return Normalize(to);
    float t = maxDegreesDelta / angle;
    if (t >= 1) return Normalize(to);
    // Turning away stops at the opposite rotation (180 degrees from `to`).
    float tMin = (angle - 180.0f) / angle;
    if (t < tMin) t = tMin;
    return SlerpUnclamped(from, to, t);
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    return ToF(NormalizeD(ToD(q)));
}

Vector3 Quaternion::eulerAngles() const {
    DQuat q = ToD(*this);
    double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(n > 1e-30) || !std::isfinite(n)) return {};
    double s = 2.0 / n;
    // Rotation matrix entries of R = Ry * Rx * Rz that the decomposition needs.
    double m00 = 1 - s * (q.y * q.y + q.z * q.z);
    double m02 = s * (q.x * q.z + q.w * q.y);
    double m10 = s * (q.x * q.y + q.w * q.z);
    double m11 = 1 - s * (q.x * q.x + q.z * q.z);
    double m12 = s * (q.y * q.z - q.w * q.x);
    double m20 = s * (q.x * q.z - q.w * q.y);
    double m22 = 1 - s * (q.x * q.x + q.y * q.y);
    // Row 1 is (cos x sin z, cos x cos z, -sin x), column 2 is (cos x sin y, -sin x, cos x cos y).
    double cosX = std::sqrt(m10 * m10 + m11 * m11);
    double ex, ey, ez;
    // A float quaternion meant as pitch +-90 lands within ~1e-7 of the pole; 1e-5 catches that
    // with room to spare while moving the rotation by under a thousandth of a degree.
    if (cosX < 1e-5) {
        // Gimbal lock: y and z turn about the same axis. Report roll 0 and put the turn into y;
        // with z = 0 the matrix is Ry * Rx, whose row 0 and row 2 give y directly.
        ex = m12 < 0 ? 90.0 : -90.0;
        ey = std::atan2(-m20, m00) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::atan2(-m12, cosX) * kRad2Deg;
        ey = std::atan2(m02, m22) * kRad2Deg;
        ez = std::atan2(m10, m11) * kRad2Deg;
    }
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    DQuat q = NormalizeD(ToD(*this));
    double v = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (v < 1e-12) {
        angle = 0;
        axis = Vector3::right;
        return;
    }
    angle = static_cast<float>(2.0 * std::atan2(v, q.w) * kRad2Deg);
    axis = {static_cast<float>(q.x / v), static_cast<float>(q.y / v), static_cast<float>(q.z / v)};
}

bool ApproxEqual(const Quaternion& a, const Quaternion& b, float degrees) {
    return Quaternion::Angle(a, b) <= degrees;
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace nl
