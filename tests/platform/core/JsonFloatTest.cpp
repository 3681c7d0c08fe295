#include "platform/core/JsonFloat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/FloatChars.hpp"

using platform::FloatChars;
using platform::JsonFloat;

namespace {

template <class F>
std::string Text(F v, bool portable) {
    char buf[64];
    return std::string(buf, portable ? FloatChars::PortableFormat(buf, buf + sizeof buf, v)
                                     : FloatChars::Format(buf, buf + sizeof buf, v));
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// A float held as JsonFloat's double prints with the float's own digits (both formatters) and
// comes back as the same float through nlohmann-json's text: over a stride through every bit
// pattern and every float of [1, 1 + 2^-7) and of the smallest subnormals.
TEST(JsonFloatTest, AFloatKeepsItsDigitsAndReadsBackAsItself) {
    std::vector<float> floats;
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521) floats.push_back(FromBits(uint32_t(bits)));
    for (uint32_t i = 0; i < 65536; ++i) floats.push_back(FromBits(0x3f800000u + i));
    for (uint32_t i = 0; i < 4096; ++i) floats.push_back(FromBits(i));
    for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 1.0f / 60,
                    0.1f, -0.0f, 1e-7f, 16777216.0f})
        floats.push_back(f);
    int faults = 0;
    for (float f : floats) {
        if (!std::isfinite(f)) continue;
        double d = JsonFloat::Of(f);
        bool same = Text(d, false) == Text(f, false) && Text(d, true) == Text(f, true) &&
                    float(nlohmann::json::parse(nlohmann::json(d).dump()).get<double>()) == f &&
                    std::signbit(d) == std::signbit(f);
        if (!same && ++faults <= 5) ADD_FAILURE() << Text(f, false) << " held as " << Text(d, false);
    }
    EXPECT_EQ(faults, 0);
    EXPECT_TRUE(std::isnan(JsonFloat::Of(std::nanf(""))));
    EXPECT_EQ(JsonFloat::Of(-std::numeric_limits<float>::infinity()),
              -std::numeric_limits<double>::infinity());
}
