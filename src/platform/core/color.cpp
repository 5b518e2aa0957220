/*
 * Writes colours to a stream as text; byte channels are cast to int so they print as numbers, not
 * characters.
 */
#include "platform/core/color.h"

#include <ostream>

namespace nl {

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "RGBA32(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

}  // namespace nl
