/*
 * Prints a rectangle as its origin and size, without the far edges.
 */
#include "platform/core/rect.h"

#include <ostream>

namespace nl {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ')';
}

}  // namespace nl
