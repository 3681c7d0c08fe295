#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The scene objects that operations reach by name, wired in the scene.
class GameObjects : public platform::Behaviour<GameObjects> {
  public:
    static platform::Ref<GameObjects> Instance;

    // Player and world
    platform::Ref<platform::GameObject> Player;
    platform::Ref<platform::GameObject> PauseButton;
    platform::Ref<platform::GameObject> HPBar;
    platform::Ref<platform::GameObject> UltimateBar;
    platform::Ref<platform::GameObject> FirstBackground;
    platform::Ref<platform::GameObject> InfoMessage;
    platform::Ref<platform::GameObject> NewHighScoreAlert;
    platform::Ref<platform::GameObject> SurpasingSomeonesScore;
    platform::Ref<platform::GameObject> TransitionImage;

    // Menu screen
    platform::Ref<platform::GameObject> MenuUIMoneyText;
    platform::Ref<platform::GameObject> MenuUITitleText;
    platform::Ref<platform::GameObject> MenuUIHighScoreText;
    platform::Ref<platform::GameObject> MenuUIEpicTitleTextAnimation;
    platform::Ref<platform::GameObject> MenuUIWhellOfFortune;
    platform::Ref<platform::GameObject> MenuUIWheelOfFortuneWinningText;

    // Game screen
    platform::Ref<platform::GameObject> GameUIMoneyItem;
    platform::Ref<platform::GameObject> GameUIMoneyText;
    platform::Ref<platform::GameObject> GameUIScoreText;
    platform::Ref<platform::GameObject> GameUIHpPercantage;
    platform::Ref<platform::GameObject> GameUIUltimateHpPercentage;
    platform::Ref<platform::GameObject> GawmeUIToxicFlashing;
    platform::Ref<platform::GameObject> GameUIGulpoOnHpBar;
    platform::Ref<platform::GameObject> GameUIGulpoOnUltimateBar;
    platform::Ref<platform::GameObject> GameUISpeedometer;
    platform::Ref<platform::GameObject> GameUIToxicFlashing;
    platform::Ref<platform::GameObject> GameUIHighScoreProgress;
    platform::Ref<platform::GameObject> GameUIHighScoreProgressContainer;
    platform::Ref<platform::GameObject> Kazna;
    platform::Ref<platform::GameObject> KaznaText;
    platform::Ref<platform::GameObject> GameUIGulpoExtraLifeText;
    platform::Ref<platform::GameObject> GameUIGulpoBarExtraInfo;
    platform::Ref<platform::GameObject> GameUIGulpoUltimateBarExtraInfo;
    platform::Ref<platform::GameObject> GameUIScoreMultiplier;
    platform::Ref<platform::GameObject> GameUIBlurImage;

    // Reset (game over) screen
    platform::Ref<platform::GameObject> ResetUIScoreText;
    platform::Ref<platform::GameObject> ResetUIHighScoreText;
    platform::Ref<platform::GameObject> RestartUIRewardAddButton;
    platform::Ref<platform::GameObject> ResetUINewImage;

    // Pause panel
    platform::Ref<platform::GameObject> PauseUIResetButtom;
    platform::Ref<platform::GameObject> PauseUIHomeButton;
    platform::Ref<platform::GameObject> PauseUISpeedomterCheckbox;
    platform::Ref<platform::GameObject> PauseUIMuteCheckbox;

    // Animated texts
    platform::Ref<platform::GameObject> AnimationUINewHpText;
    platform::Ref<platform::GameObject> AnimationUINeUltimateHpText;
    platform::Ref<platform::GameObject> AnimationUIUltimateScore;
    platform::Ref<platform::GameObject> AnimationUITarmunTextAnimation;
    platform::Ref<platform::GameObject> AnimationUIZumbarTextAnimation;
    platform::Ref<platform::GameObject> AnimationUINewHighScore;
    platform::Ref<platform::GameObject> AnimationUINewUltimateHpText;

    // Shop screen
    platform::Ref<platform::GameObject> ShopUIGulpoDezori;
    platform::Ref<platform::GameObject> ShopUIMoneyText;
    platform::Ref<platform::GameObject> ShopUIGulpoDezoriButtonText;
    platform::Ref<platform::GameObject> ShopUIGulpoDezoriIsBougtText;

    // Particle effects
    platform::Ref<platform::GameObject> BadFoodParticles;
    platform::Ref<platform::GameObject> GoodFoodParticle;
    platform::Ref<platform::GameObject> PlayerFlagParticles;
    platform::Ref<platform::GameObject> PlayerUltimateParticles;
    platform::Ref<platform::GameObject> PlayerDrunkStarParticle;
    platform::Ref<platform::GameObject> PlayerSparkParticles;
    platform::Ref<platform::GameObject> GulpoDezoriParticles;
    platform::Ref<platform::GameObject> ZumbarExplosion;
    platform::Ref<platform::GameObject> TarmunExplosion;
    platform::Ref<platform::GameObject> UltimateExplosion;
    platform::Ref<platform::GameObject> MoneyExplosion;
    platform::Ref<platform::GameObject> AudiExplosion;
    platform::Ref<platform::GameObject> VWExplosion;
    platform::Ref<platform::GameObject> StarExposion;

    platform::Vec3 PlayerStartPosition{};

    void Awake() override;
    void Update() override;

    // Every object entry with its name, in declaration order.
    std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Entries();
};

}  // namespace gulpo
