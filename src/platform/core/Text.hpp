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

// UTF-8 text as one short line: at most maxChars letters, the last an ellipsis when letters
// were cut (a letter of several bytes is never split), control characters such as line breaks
// shown as spaces.
inline std::string ShortLine(std::string_view utf8, size_t maxChars) {
    if (maxChars == 0) return "";
    std::string out;
    size_t letters = 0;
    size_t keep = 0;  // where the text is cut when it is too long
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xc0) != 0x80) {
            if (letters + 1 == maxChars) keep = out.size();
            if (++letters > maxChars) {
                out.resize(keep);
                return out + "…";
            }
        }
        out += c < 0x20 || c == 0x7f ? ' ' : char(c);
    }
    return out;
}

}  // namespace platform
