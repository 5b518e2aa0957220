// Axis-aligned 2D rectangle: screen areas, interface layout and texture regions.
#pragma once

#include <iosfwd>

#include "platform/core/vector2.h"

namespace nl {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(Vector2 position, Vector2 size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 size() const { return {width, height}; }

    // Half-open on the far edges, so rectangles that tile the screen never both claim a touch on
    // their shared border. A negative width or height counts from the other side.
    constexpr bool Contains(Vector2 p) const {
        float x0 = width < 0 ? x + width : x, x1 = width < 0 ? x : x + width;
        float y0 = height < 0 ? y + height : y, y1 = height < 0 ? y : y + height;
        return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
    }
    // Assumes non-negative sizes, as layout produces.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace nl
