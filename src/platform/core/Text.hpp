#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace platform {

// ASCII lower-casing, as every keyword comparison of the game uses.
inline std::string ToLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace platform
