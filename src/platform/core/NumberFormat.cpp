/*
 * Formats whole numbers with a separator between groups of three digits, which tests can override.
 */
#include "platform/core/NumberFormat.hpp"

namespace platform {
namespace {

std::optional<char>& testSeparator() {
    static std::optional<char> s;
    return s;
}

}  // namespace

void NumberFormat::SetSeparatorForTests(std::optional<char> separator) {
    testSeparator() = separator;
}

std::string NumberFormat::Grouped(int64_t value) {
    char sep = testSeparator().value_or(kDefaultSeparator);
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit
    // int64_t.
    uint64_t mag = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 the separator lands before indexes 1 and 4, where six and three digits
        // remain.
        if (i && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

}  // namespace platform
