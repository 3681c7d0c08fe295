#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Whole numbers with digit grouping. The game speaks Bosnian, so groups of three are set apart
// with a dot ("1.000"), whatever the machine's own locale says.
class NumberFormat {
  public:
    static constexpr char kDefaultSeparator = '.';
    static std::string Grouped(int64_t value);
    // For tests: another separator (nullopt returns to the default).
    static void SetSeparatorForTests(std::optional<char> separator);
};

}  // namespace platform
