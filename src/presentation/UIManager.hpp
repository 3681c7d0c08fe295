#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/Gradient.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

// The five screens and their controls, and the displays of the game state on them.
class UIManager : public platform::Behaviour<UIManager> {
  public:
    platform::Ref<platform::GameObject> Player;
    platform::Ref<platform::GameObject> MenuUI;
    platform::Ref<platform::GameObject> GameUI;
    platform::Ref<platform::GameObject> ResetUI;
    platform::Ref<platform::GameObject> PauseUI;
    platform::Ref<platform::GameObject> TapToPlayUI;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    UIManager* GetReference() { return this; }

    // Screens.
    void EnableUI(const std::string& name);
    platform::GameObject* GetUI(const std::string& name);
    bool GetUIStatus(const std::string& ui);

    // Control handlers.
    void TapToPlayBtn();
    void StartPlaying();
    void HomeBtn();
    void PauseBtn();
    void ShopUIGulpoDezoriButton();
    void PauseUISpeedmoterCheckBoxClicked();
    void PauseUISoundEffectCheckBoxClicked();

    void EnablePauseButton(bool enable);
    void EnableResetUIRewardedAddBtn(bool enable);
    void EnableHomeButtonInPausePanel(bool enable);
    void EnableResetButtonInPausePanel(bool enable);

    // Displays.
    void SetScore();
    void SetHighScore();
    void SetMoney();
    void SetHP();
    void SetUltimateBar();
    void SetScoreMultiplier();
    void SetGulpoExtraLife();
    void SetFortuneWheelWinningText(const std::string& prize);
    void UpdateScoreColor();

    int TriggerGameUIScoreAnimation() const { return triggerGameUIScoreAnimation; }
    // The next level-up score lasts from run to run; a replayed run resumes it.
    void SetTriggerGameUIScoreAnimation(int score) { triggerGameUIScoreAnimation = score; }

  private:
    void ClearFloatingTexts();
    platform::Sequence ContinuePlayingMenuAfterGulpoDezoriSong();
    void UpdateScoreProgress();
    void SetBar(platform::GameObject& bar, platform::GameObject& percentText, platform::GameObject& extraText,
                float value, int max, int percent);

    std::vector<platform::GradientRef> scoreGradients;
    std::vector<int> changeScoreCollorTriggers;
    int triggerGameUIScoreAnimation = 5;
    // The player's mode when the pause panel opened, for the resume.
    std::string modeBeforePause = "normal";
};

}  // namespace gulpo
