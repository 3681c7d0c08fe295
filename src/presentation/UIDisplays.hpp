#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/ui/Gradient.hpp"
#include "state/GameLimits.hpp"

namespace platform {
class Component;
}

namespace gulpo {

// The displays of the game state on the screens: score, high score, money, the HP and power
// bars, the multiplier, the lives, the wheel's prize, the score's colour with its level-ups, and
// the progress towards the high score. UIManager owns one and forwards its display calls to it,
// so the screens and their controls stay apart from what they show.
class UIDisplays {
  public:
    // Takes the score's colours and the scores they change at.
    void Start();

    void SetScore();
    void SetHighScore();
    void SetMoney();
    void SetHP();
    void SetUltimateBar();
    void SetScoreMultiplier();
    void SetGulpoExtraLife();
    void SetFortuneWheelWinningText(const std::string& prize);
    // Each frame: the score's colour band and, on reaching the next level, its cues. The level-up
    // protection runs as a sequence of `owner`; the explosion goes off at `player`.
    void UpdateScoreColor(platform::Component& owner, const platform::Ref<platform::GameObject>& player);
    // Each physics step: the bar of progress towards the high score.
    void UpdateScoreProgress();

    int TriggerGameUIScoreAnimation() const { return triggerGameUIScoreAnimation; }
    void SetTriggerGameUIScoreAnimation(int score) { triggerGameUIScoreAnimation = score; }

  private:
    void SetBar(platform::GameObject& bar, platform::GameObject& percentText, platform::GameObject& extraText,
                float value, int max, int percent);

    std::vector<platform::GradientRef> scoreGradients;
    std::vector<int> changeScoreCollorTriggers;
    int triggerGameUIScoreAnimation = kFirstLevelUp;
};

}  // namespace gulpo
