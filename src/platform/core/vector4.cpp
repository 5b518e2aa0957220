/*
 * Prints a Vector4 to a stream as "(x, y, z, w)".
 */
#include "platform/core/vector4.h"

#include <ostream>

namespace nl {

std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

}  // namespace nl
