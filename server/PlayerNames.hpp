#pragma once

#include <string>

namespace leaderboard {

// Players' names: a generated nickname for each new install, and the rule for names players pick.
class PlayerNames {
  public:
    static std::string Generate();
    // 1 to 20 characters: letters (Bosnian ones included), digits, spaces and _ - . only.
    static bool Valid(const std::string& utf8);
    // Without leading and trailing spaces: the form a picked name is checked and stored in.
    static std::string Trimmed(const std::string& utf8);
    // The key two names clash on: lower case, Bosnian letters without their marks (č ć -> c,
    // đ -> d, š -> s, ž -> z), so "Đuro" and "duro" are one name; "Djuro" is another.
    static std::string Folded(const std::string& utf8);
};

}  // namespace leaderboard
