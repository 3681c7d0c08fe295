/*
 * Converts floats and doubles to and from text. Where __cpp_lib_to_chars is defined, Parse and
 * Format use std::from_chars and std::to_chars; elsewhere they forward to the portable pair, which
 * is built either way. Portable parsing first finds where the number ends, then has strtof or
 * strtod convert just that piece. Portable formatting looks for the fewest digits that survive a
 * round trip, then picks the shorter notation.
 */
#include "platform/core/FloatChars.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// word must be in lower case: setting bit 0x20 folds an ASCII capital, so 'I' (0x49) matches 'i'
// (0x69). Text that ends before the word does is no match.
bool StartsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

// The end of the longest number the general format accepts at p, or p when there is none.
const char* ScanNumber(const char* p, const char* last) {
    const char* start = p;
    if (p != last && *p == '-') ++p;
    // The long word goes first, or "infinity" would end after its first three letters.
    if (StartsWithNoCase(p, last, "infinity")) return p + 8;
    if (StartsWithNoCase(p, last, "inf")) return p + 3;
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        // nan(chars): only when the parenthesis closes.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        return p;
    }
    int digits = 0;
    while (p != last && IsDigit(*p)) ++p, ++digits;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, ++digits;
    }
    // A lone "-" or "." has moved p but holds no digit, so it counts as no number.
    if (digits == 0) return start;
    if (p != last && (*p == 'e' || *p == 'E')) {
        // q looks ahead and p follows only once a digit is found: "1e+" ends after the "1".
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

template <class F>
FloatChars::Parsed ParseWithC(const char* first, const char* last, F& value) {
    const char* end = ScanNumber(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // The copy adds the terminating zero the C functions need and hides what follows the number:
    // "0x10" scans as "0", so strtod never gets to read it as hexadecimal.
    std::string text(first, end);
    // The C functions set errno on failure but do not clear it, so an old ERANGE would look like a
    // new one.
    errno = 0;
    char* stop = nullptr;
    F v;
    if constexpr (sizeof(F) == sizeof(float))
        v = std::strtof(text.c_str(), &stop);
    else
        v = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    // Too large, or so small that nothing but zero is left.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
    // A nonzero subnormal gets here even if ERANGE was set. The failing paths return earlier and
    // leave the caller's value as it was.
    value = v;
    return {end, std::errc()};
}

template <class F>
char* FormatWithC(char* first, char* last, F value) {
    std::string out;
    // signbit rather than a comparison with zero, so that negative zero comes out as "-0".
    if (std::signbit(value)) out += '-';
    F magnitude = std::fabs(value);
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += "inf";
    } else if (magnitude == 0) {
        out += '0';
    } else {
        // The fewest significant digits that read back as the same value.
        constexpr int kMaxDigits = sizeof(F) == sizeof(float) ? 9 : 17;
        char buf[48];
        // 9 digits for float and 17 for double are enough for any value to read back, so the last
        // pass matches at the latest. 0.1f already matches at one digit, as "1e-01".
        for (int digits = 1; digits <= kMaxDigits; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*e", digits - 1, double(magnitude));
            F back;
            if constexpr (sizeof(F) == sizeof(float))
                back = std::strtof(buf, nullptr);
            else
                back = std::strtod(buf, nullptr);
            if (back == magnitude) break;
        }
        // buf is d[.ddd]e[+-]xx: split it into digits and a decimal exponent.
        std::string mantissa;
        const char* p = buf;
        for (; *p && *p != 'e'; ++p)
            if (IsDigit(*p)) mantissa += *p;
        // p stands on the 'e'. For 1250 buf is "1.25e+03", which gives mantissa "125" and exponent
        // 3; as 3 digits fit in 4 places, it is a whole number.
        int exponent = std::atoi(p + 1);
        std::string plain;
        int count = int(mantissa.size());
        if (exponent >= 0 && count <= exponent + 1) {
            // A whole number in the plain form shows all its digits exactly, as printf's %f.
            char whole[400];
            // The largest double has 309 digits before the point, which fits.
            std::snprintf(whole, sizeof whole, "%.0f", double(magnitude));
            plain = whole;
        } else if (exponent >= 0) {
            // 12.5 has mantissa "125" and exponent 1, so two digits go before the point.
            plain = mantissa.substr(0, size_t(exponent + 1)) + "." + mantissa.substr(size_t(exponent + 1));
        } else {
            // 0.00125 has mantissa "125" and exponent -3, so two zeros follow the point.
            plain = "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
        }
        std::string scientific = mantissa.substr(0, 1);
        if (count > 1) scientific += "." + mantissa.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        scientific += exp;
        // A tie goes to the plain form: 10000 is as long as "1e+04" and stays plain, while 100000
        // becomes "1e+05".
        out += plain.size() <= scientific.size() ? plain : scientific;
    }
    // Text beyond last is cut off without notice, and no terminating zero is written. The longest
    // result is 24 characters: sign, 17 digits, point and a five-character exponent.
    size_t n = std::min(out.size(), size_t(last - first));
    std::memcpy(first, out.data(), n);
    return first + n;
}

}  // namespace

FloatChars::Parsed FloatChars::PortableParse(const char* first, const char* last, double& value) {
    return ParseWithC(first, last, value);
}
FloatChars::Parsed FloatChars::PortableParse(const char* first, const char* last, float& value) {
    return ParseWithC(first, last, value);
}
char* FloatChars::PortableFormat(char* first, char* last, double value) {
    return FormatWithC(first, last, value);
}
char* FloatChars::PortableFormat(char* first, char* last, float value) {
    return FormatWithC(first, last, value);
}

// libstdc++ announces floating-point support through the feature macro; libc++ 13 does not have it.
#if defined(__cpp_lib_to_chars)
FloatChars::Parsed FloatChars::Parse(const char* first, const char* last, double& value) {
    auto r = std::from_chars(first, last, value);
    return {r.ptr, r.ec};
}
FloatChars::Parsed FloatChars::Parse(const char* first, const char* last, float& value) {
    auto r = std::from_chars(first, last, value);
    return {r.ptr, r.ec};
}
char* FloatChars::Format(char* first, char* last, double value) {
    return std::to_chars(first, last, value).ptr;
}
char* FloatChars::Format(char* first, char* last, float value) {
    return std::to_chars(first, last, value).ptr;
}
#else
FloatChars::Parsed FloatChars::Parse(const char* first, const char* last, double& value) {
    return PortableParse(first, last, value);
}
FloatChars::Parsed FloatChars::Parse(const char* first, const char* last, float& value) {
    return PortableParse(first, last, value);
}
char* FloatChars::Format(char* first, char* last, double value) {
    return PortableFormat(first, last, value);
}
char* FloatChars::Format(char* first, char* last, float value) {
    return PortableFormat(first, last, value);
}
#endif

}  // namespace platform
