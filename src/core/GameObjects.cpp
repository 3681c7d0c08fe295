#include "core/GameObjects.hpp"

namespace gulpo {

platform::Ref<GameObjects> GameObjects::Instance;

void GameObjects::Awake() {
    PlayerStartPosition = {-8, 0, 10};
    Instance = SelfRef<GameObjects>();
}

void GameObjects::Update() {
    if (Instance.Get() != this) Instance = SelfRef<GameObjects>();
}

std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> GameObjects::Entries() {
    return {
        {"Player", &Player},
        {"PauseButton", &PauseButton},
        {"HPBar", &HPBar},
        {"UltimateBar", &UltimateBar},
        {"FirstBackground", &FirstBackground},
        {"InfoMessage", &InfoMessage},
        {"NewHighScoreAlert", &NewHighScoreAlert},
        {"SurpasingSomeonesScore", &SurpasingSomeonesScore},
        {"TransitionImage", &TransitionImage},
        {"MenuUIMoneyText", &MenuUIMoneyText},
        {"MenuUITitleText", &MenuUITitleText},
        {"MenuUIHighScoreText", &MenuUIHighScoreText},
        {"MenuUIEpicTitleTextAnimation", &MenuUIEpicTitleTextAnimation},
        {"MenuUIWhellOfFortune", &MenuUIWhellOfFortune},
        {"MenuUIWheelOfFortuneWinningText", &MenuUIWheelOfFortuneWinningText},
        {"GameUIMoneyItem", &GameUIMoneyItem},
        {"GameUIMoneyText", &GameUIMoneyText},
        {"GameUIScoreText", &GameUIScoreText},
        {"GameUIHpPercantage", &GameUIHpPercantage},
        {"GameUIUltimateHpPercentage", &GameUIUltimateHpPercentage},
        {"GawmeUIToxicFlashing", &GawmeUIToxicFlashing},
        {"GameUIGulpoOnHpBar", &GameUIGulpoOnHpBar},
        {"GameUIGulpoOnUltimateBar", &GameUIGulpoOnUltimateBar},
        {"GameUISpeedometer", &GameUISpeedometer},
        {"GameUIToxicFlashing", &GameUIToxicFlashing},
        {"GameUIHighScoreProgress", &GameUIHighScoreProgress},
        {"GameUIHighScoreProgressContainer", &GameUIHighScoreProgressContainer},
        {"Kazna", &Kazna},
        {"KaznaText", &KaznaText},
        {"GameUIGulpoExtraLifeText", &GameUIGulpoExtraLifeText},
        {"GameUIGulpoBarExtraInfo", &GameUIGulpoBarExtraInfo},
        {"GameUIGulpoUltimateBarExtraInfo", &GameUIGulpoUltimateBarExtraInfo},
        {"GameUIScoreMultiplier", &GameUIScoreMultiplier},
        {"GameUIBlurImage", &GameUIBlurImage},
        {"ResetUIScoreText", &ResetUIScoreText},
        {"ResetUIHighScoreText", &ResetUIHighScoreText},
        {"RestartUIRewardAddButton", &RestartUIRewardAddButton},
        {"ResetUINewImage", &ResetUINewImage},
        {"PauseUIResetButtom", &PauseUIResetButtom},
        {"PauseUIHomeButton", &PauseUIHomeButton},
        {"PauseUISpeedomterCheckbox", &PauseUISpeedomterCheckbox},
        {"PauseUIMuteCheckbox", &PauseUIMuteCheckbox},
        {"AnimationUINewHpText", &AnimationUINewHpText},
        {"AnimationUINeUltimateHpText", &AnimationUINeUltimateHpText},
        {"AnimationUIUltimateScore", &AnimationUIUltimateScore},
        {"AnimationUITarmunTextAnimation", &AnimationUITarmunTextAnimation},
        {"AnimationUIZumbarTextAnimation", &AnimationUIZumbarTextAnimation},
        {"AnimationUINewHighScore", &AnimationUINewHighScore},
        {"AnimationUINewUltimateHpText", &AnimationUINewUltimateHpText},
        {"ShopUIGulpoDezori", &ShopUIGulpoDezori},
        {"ShopUIMoneyText", &ShopUIMoneyText},
        {"ShopUIGulpoDezoriButtonText", &ShopUIGulpoDezoriButtonText},
        {"ShopUIGulpoDezoriIsBougtText", &ShopUIGulpoDezoriIsBougtText},
        {"BadFoodParticles", &BadFoodParticles},
        {"GoodFoodParticle", &GoodFoodParticle},
        {"PlayerFlagParticles", &PlayerFlagParticles},
        {"PlayerUltimateParticles", &PlayerUltimateParticles},
        {"PlayerDrunkStarParticle", &PlayerDrunkStarParticle},
        {"PlayerSparkParticles", &PlayerSparkParticles},
        {"GulpoDezoriParticles", &GulpoDezoriParticles},
        {"ZumbarExplosion", &ZumbarExplosion},
        {"TarmunExplosion", &TarmunExplosion},
        {"UltimateExplosion", &UltimateExplosion},
        {"MoneyExplosion", &MoneyExplosion},
        {"AudiExplosion", &AudiExplosion},
        {"VWExplosion", &VWExplosion},
        {"StarExposion", &StarExposion},
    };
}

}  // namespace gulpo
