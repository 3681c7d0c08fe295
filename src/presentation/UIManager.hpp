#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// The UI screens, their controls and the displays of the game state.
class UIManager : public platform::Behaviour<UIManager> {
  public:
    void SetHP() {}
    void SetScore() {}
    void SetHighScore() {}
    void SetMoney() {}
    void SetUltimateBar() {}
    void SetScoreMultiplier() {}
    void SetGulpoExtraLife() {}
    void EnableUI(const std::string&) {}
};

}  // namespace gulpo
