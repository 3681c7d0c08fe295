#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"
#include "presentation/UIDisplays.hpp"

namespace gulpo {

// The five screens, their switching and their controls; the displays of the game state on them
// are kept by UIDisplays, to which the display calls here are handed on.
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

    // Control handlers; the run's start, pause and way home hand on to the run's life.
    void TapToPlayBtn();
    void StartPlaying();
    void HomeBtn();
    // ISPOČETKA and KUĆI pressed while a car or power mode keeps them off.
    void SayWhyNotNow();
    void PauseBtn();
    void ShopUIGulpoDezoriButton();
    void PauseUISpeedmoterCheckBoxClicked();
    void PauseUISoundEffectCheckBoxClicked();

    void EnablePauseButton(bool enable);
    void EnableResetUIRewardedAddBtn(bool enable);
    void EnableHomeButtonInPausePanel(bool enable);
    void EnableResetButtonInPausePanel(bool enable);

    // Displays (UIDisplays).
    void SetScore();
    void SetHighScore();
    void SetMoney();
    void SetHP();
    void SetUltimateBar();
    void SetScoreMultiplier();
    void SetGulpoExtraLife();
    void SetFortuneWheelWinningText(const std::string& prize);
    void UpdateScoreColor();

    int TriggerGameUIScoreAnimation() const { return displays.TriggerGameUIScoreAnimation(); }
    // The next level-up score lasts from run to run; a replayed run resumes it.
    void SetTriggerGameUIScoreAnimation(int score) { displays.SetTriggerGameUIScoreAnimation(score); }

    // The "+N" and "-1" texts left on the in-game screen.
    void ClearFloatingTexts();

  private:
    platform::Sequence ContinuePlayingMenuAfterGulpoDezoriSong();

    UIDisplays displays;
};

}  // namespace gulpo
