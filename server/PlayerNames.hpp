#pragma once

#include <string>

namespace leaderboard {

// Players' names: a generated nickname for each new install, and the rule for names players pick.
class PlayerNames {
  public:
    static std::string Generate();
    // 1 to 20 characters: letters (Bosnian ones included), digits, spaces and _ - . only.
    static bool Valid(const std::string& utf8);
};

}  // namespace leaderboard
