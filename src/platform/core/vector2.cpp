/*
 * Writes a vector to a stream as (x, y).
 */
#include "platform/core/vector2.h"

#include <ostream>

namespace nl {

std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << '(' << v.x << ", " << v.y << ')';
}

}  // namespace nl
