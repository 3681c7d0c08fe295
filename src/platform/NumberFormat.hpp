#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Whole numbers with digit grouping in the user's number format; where the user's locale groups
// nothing (the C locale), groups of three with a comma, as the invariant format does.
class NumberFormat {
  public:
    static std::string Grouped(int64_t value);
    // For tests: a fixed separator (nullopt returns to the user's locale).
    static void SetSeparatorForTests(std::optional<char> separator);
};

}  // namespace platform
