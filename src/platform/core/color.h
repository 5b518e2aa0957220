// Colours as linear floats (Color) and as bytes (Color32, for textures and vertex colours).
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>

namespace nl {

// Color32 names Color in its constructor and in ToColor, so the name must exist first; those two
// bodies come after Color is complete.
struct Color;

// One byte per channel. Converting from Color clamps to [0, 1] and rounds to the nearest byte, so
// a Color32 -> Color -> Color32 round trip gives back the same bytes.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    explicit Color32(const Color& c);

    Color ToColor() const;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Byte 255 gives exactly 1 and 128 gives about 0.502. Color32 must be complete here because
    // its channels are read.
    explicit constexpr Color(const Color32& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Only declared here, because a constexpr object of type Color cannot be defined while Color
    // is still incomplete.
    static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;

    // t may lie outside [0, 1] and then extrapolates: from 0.2 to 0.5 with t = 2 gives 0.8. Alpha
    // is blended like the other channels.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        // A NaN t fails both tests and passes through, so the result is NaN too.
        return LerpUnclamped(x, y, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    // Perceived brightness (Rec. 601 weights), for greying out disabled interface elements.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
// Not pure (1, 1, 0): as bytes it is 255, 235, 4.
inline constexpr Color Color::yellow{1, 0.92f, 0.016f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
// Black with zero alpha, so a Lerp from it to white passes through half-transparent grey.
inline constexpr Color Color::clear{0, 0, 0, 0};

// Alpha is added too and nothing is clamped: two opaque colours sum to alpha 2, which only the
// conversion to Color32 limits.
constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Componentwise: tinting a colour by another.
constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
// Scales alpha as well, so white * 0.5f is grey at half opacity.
constexpr Color operator*(const Color& c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator*(float s, const Color& c) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator/(const Color& c, float s) {
    return {c.r / s, c.g / s, c.b / s, c.a / s};
}
// Exact comparison; use ApproxEqual for computed values.
constexpr bool operator==(const Color& x, const Color& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Color& x, const Color& y) {
    return !(x == y);
}

constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Color32& x, const Color32& y) {
    return !(x == y);
}

// Each channel must be within eps by itself, and a NaN channel makes the result false.
inline bool ApproxEqual(const Color& x, const Color& y, float eps = 1e-4f) {
    return std::fabs(x.r - y.r) <= eps && std::fabs(x.g - y.g) <= eps && std::fabs(x.b - y.b) <= eps &&
           std::fabs(x.a - y.a) <= eps;
}

namespace detail {
// NaN counts as 0 so a bad colour never becomes an arbitrary byte.
inline uint8_t ChannelToByte(float v) {
    // Written as a negation because NaN fails every ordered comparison; v <= 0 would let it
    // through.
    if (!(v > 0)) return 0;
    // Also keeps infinity away from lround.
    if (v >= 1) return 255;
    // Here v is between 0 and 1, so the result fits a byte; 0.5 gives 127.5, which rounds up to
    // 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}
}  // namespace detail

inline Color32::Color32(const Color& c)
    : r(detail::ChannelToByte(c.r)),
      g(detail::ChannelToByte(c.g)),
      b(detail::ChannelToByte(c.b)),
      a(detail::ChannelToByte(c.a)) {}

inline Color Color32::ToColor() const {
    return Color(*this);
}

std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);

}  // namespace nl
