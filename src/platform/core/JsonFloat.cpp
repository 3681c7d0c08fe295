#include "platform/core/JsonFloat.hpp"

#include <cmath>

#include "platform/core/FloatChars.hpp"

namespace platform {

double JsonFloat::Of(float f) {
    // Infinities and NaN have no JSON form; they stay what they are (and print as null).
    if (!std::isfinite(f)) return double(f);
    char buf[64];
    char* end = FloatChars::Format(buf, buf + sizeof buf, f);
    double d = 0;
    FloatChars::Parse(buf, end, d);
    return d;
}

}  // namespace platform
