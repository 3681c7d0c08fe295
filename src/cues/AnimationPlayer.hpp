/*
 * Gives game code one component to ask for on-screen cues, so that callers need not know which
 * object or animator state carries each of them.
 */
#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The named on-screen animation cues and the shared info message.
class AnimationPlayer : public platform::Behaviour<AnimationPlayer> {
  public:
    // Filled by Init from the object tagged "Player"; the player colour cues need it set.
    platform::Ref<platform::GameObject> Player;

    void Start() override { Init(); }
    void Init();
    AnimationPlayer* GetReference() { return this; }

    void PlayEpicTitleAnimation();
    void PlayKaznaAnimation();
    // The operation is '+' or '-'; it is printed before the percentage and picks the gradient.
    void PlayNewHPTextAnimation(float hp, char operation);
    void PlayNewUltimateHPTextAnimation(float power);
    void PlayGameUIMoneyTextAnimation();
    void PlayGameUIBlurImageAnimation();
    // Takes "good", "bad", "pig" or "burning" in any letter case.
    void PlayHPBarAnimation(const std::string& name);
    void PlayUltimateGulpoOnHPBarGrowAnimation();
    void PlayNewHighScoreAnimation();
    void PlayGameUIScoreAniamtiom();
    void PlayGulpoOnHPBarAnimation();
    void PlayTransitionImageAnimation();
    void PlayPlayerGoGreenAnimation();
    void PlayPlayerRedGreenAnimation();
    void PlayPlayerWhiteAnimation();
    void PlayTarmunTextAnimation(const std::string& money);
    void PlayZumbarTextAnimation(const std::string& money);
    void PlayInfoMassageAnimation(const std::string& text);
    void PlayUltimateScoreAnimation(int scoreBonus);
    void PlayFortneWheelWinningTextAnimation();

    // A value as a whole percentage of max: single precision, halves to the even neighbour.
    static int RoundedPercent(float value, int max);
};

}  // namespace gulpo
