/*
 * Holds the portable number formatter and parser to the results of their standard counterparts.
 * Formatting runs through the two Format helpers, whose flag picks the implementation, and the
 * results are compared as text. Parsing is compared with std::from_chars on error code, stop
 * position and value together. The last test joins both halves: portable output goes back through
 * the portable parser and must give the same double.
 */
#include "platform/core/FloatChars.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::FloatChars;

// The portable form must agree with the standard library wherever that has these, so the web
// build (which uses the portable form) reads and writes numbers exactly as the desktop does.
std::string Format(double v, bool portable) {
    char buf[64];
    char* end = portable ? FloatChars::PortableFormat(buf, buf + sizeof buf, v)
                         : FloatChars::Format(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}
// A float needs its own overload. Widened to double, 0.1f would print the double's digits,
// 0.10000000149011612, instead of 0.1.
std::string Format(float v, bool portable) {
    char buf[64];
    char* end = portable ? FloatChars::PortableFormat(buf, buf + sizeof buf, v)
                         : FloatChars::Format(buf, buf + sizeof buf, v);
    // The returned pointer alone marks the end of the text; the buffer is not zeroed, so nothing
    // past it may be read.
    return std::string(buf, end);
}

TEST(FloatCharsTest, PortableFormatMatchesTheStandardLibrary) {
    std::vector<double> doubles = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.5,
                                   0.1,
                                   1.0 / 3,
                                   100.0,
                                   1e20,
                                   1e21,
                                   123456789012.0,
                                   1e-5,
                                   1.5e-7,
                                   0.000123,
                                   6.02214076e23,
                                   5e-324,
                                   1.7976931348623157e308,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   27.959953,
                                   639336707300281994.0};
    // Comparing text rather than values also catches a lost sign: 0.0 == -0.0 holds as numbers,
    // but the strings differ.
    for (double v : doubles) EXPECT_EQ(Format(v, true), Format(v, false)) << v;
    std::vector<float> floats = {0.0f,          -2.5f,  0.1f,       27.959953f, 1.0f / 60, 1e10f,
                                 3.4028235e38f, 1e-45f, 5.2321987f, -4.601617f, 1e-3f,     12345678.0f};
    for (float v : floats) EXPECT_EQ(Format(v, true), Format(v, false)) << v;
    // A walk over float bit patterns covers every exponent and many mantissas.
    for (uint32_t bits = 1; bits < 0x7f800000u; bits += 0x00123457u) {
        float v;
        // The walk starts at the smallest subnormal and stops short of infinity, 0x7f800000. One
        // exponent spans 0x00800000 patterns, so this stride samples each about seven times.
        // Copying the bytes reads the pattern as a float without breaking aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_EQ(Format(v, true), Format(v, false)) << bits;
    }
    // Only the beginning is fixed, so a suffix after nan would pass but a leading sign would not.
    EXPECT_EQ(Format(std::nan(""), true).find("nan"), 0u);
}

TEST(FloatCharsTest, PortableParseMatchesTheStandardLibrary) {
    struct Case {
        const char* text;
        double value;   // when accepted
        size_t length;  // characters read; 0: rejected
    };
    // Reading stops at the last character that still completes a number: "1e+" yields 1 with
    // length 1 because the exponent has no digits, and "0x10" yields 0, stopping at the x.
    const Case cases[] = {
        {"1", 1, 1},      {"-2.5", -2.5, 4},    {"0.1", 0.1, 3},
        {"1e3", 1000, 3}, {"1E-2x", 0.01, 4},   {"12px", 12, 2},
        {".5", 0.5, 2},   {"5.", 5, 2},         {"1e", 1, 1},
        {"1e+", 1, 1},    {"-", 0, 0},          {"+1", 0, 0},
        {" 1", 0, 0},     {"", 0, 0},           {"abc", 0, 0},
        {"0x10", 0, 1},   {"inf", INFINITY, 3}, {"-Infinity", -INFINITY, 9},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // No row has the value -7, so finding it afterwards proves that a rejected text left the
        // output untouched.
        double mine = -7, theirs = -7;
        auto a = FloatChars::PortableParse(c.text, end, mine);
        auto b = std::from_chars(c.text, end, theirs);
        EXPECT_EQ(a.ec, b.ec) << c.text;
        EXPECT_EQ(a.ptr, b.ptr) << c.text;
        EXPECT_EQ(mine, theirs) << c.text;
        if (c.length) {
            EXPECT_EQ(size_t(a.ptr - c.text), c.length) << c.text;
            EXPECT_EQ(mine, c.value) << c.text;
        } else {
            EXPECT_EQ(a.ec, std::errc::invalid_argument) << c.text;
            EXPECT_EQ(mine, -7) << c.text;
        }
    }
    // Too large: reported, and the value left alone.
    const char* big = "1e400";
    double v = 3;
    auto r = FloatChars::PortableParse(big, big + 5, v);
    EXPECT_EQ(r.ec, std::errc::result_out_of_range);
    EXPECT_EQ(v, 3);
    float f = 3;
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the float overload has to
    // apply its own range.
    const char* bigFloat = "1e39";
    EXPECT_EQ(FloatChars::PortableParse(bigFloat, bigFloat + 4, f).ec, std::errc::result_out_of_range);
    EXPECT_EQ(f, 3);
    // NaN parses as NaN.
    const char* nan = "nan";
    EXPECT_EQ(FloatChars::PortableParse(nan, nan + 3, v).ec, std::errc());
    EXPECT_TRUE(std::isnan(v));
}

TEST(FloatCharsTest, EveryFormattedNumberReadsBackTheSame) {
    // Some 28,800 positive finite doubles, about fourteen for each exponent, starting with the
    // smallest subnormal.
    for (uint64_t bits = 1; bits < 0x7ff0000000000000ull; bits += 0x0001234567890abcull) {
        double v;
        std::memcpy(&v, &bits, sizeof v);
        std::string text = Format(v, true);
        double back = 0;
        auto r = FloatChars::PortableParse(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ec, std::errc()) << text;
        // Exact equality is intended: the printed digits must identify one double, not merely come
        // close.
        ASSERT_EQ(back, v) << text;
    }
}

}  // namespace
