/*
 * Turns a 64-bit integer into text with a separator every three digits. Grouped prefers the test
 * separator and otherwise takes the one UserSeparator found on its first call.
 */
#include "platform/NumberFormat.hpp"

#include <locale>
#include <stdexcept>

namespace platform {
namespace {

std::optional<char>& testSeparator() {
    static std::optional<char> s;
    return s;
}

// The user's separator, read once; the global locale is never changed.
char UserSeparator() {
    static const char sep = [] {
        try {
            std::locale user("");
            const auto& np = std::use_facet<std::numpunct<char>>(user);
            if (!np.grouping().empty() && np.grouping()[0] > 0) return np.thousands_sep();
        } catch (const std::runtime_error&) {
        }
        return ',';
    }();
    return sep;
}

}  // namespace

void NumberFormat::SetSeparatorForTests(std::optional<char> separator) {
    testSeparator() = separator;
}

std::string NumberFormat::Grouped(int64_t value) {
    char sep = testSeparator() ? *testSeparator() : UserSeparator();
    // Unsigned subtraction also handles the lowest int64_t, whose magnitude 9223372036854775808
    // does not fit the signed type.
    uint64_t mag = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // 1234567 has 7 digits: separators go in at i = 1 and i = 4, giving 1,234,567 with a
        // comma.
        if (i && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

}  // namespace platform
