/*
 * Declares a registry of scene object handles in which one macro list yields both the members and
 * their names as text. Code holding a name can find the slot through Entries(), while other code
 * uses the member directly through Instance. The list macro stays defined past this header because
 * the .cpp expands it a second time for Entries(). Its group headings are block comments for a
 * reason: the lines are joined by backslashes, so a line comment would swallow every entry after
 * it.
 */
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"

// The scene objects that operations reach by name, one entry each: the members and Entries()
// are made from this one list, in its order.
#define GULPO_GAME_OBJECTS(X)           \
    /* Player and world */              \
    X(Player)                           \
    X(PauseButton)                      \
    X(HPBar)                            \
    X(UltimateBar)                      \
    X(FirstBackground)                  \
    X(InfoMessage)                      \
    X(NewHighScoreAlert)                \
    X(SurpasingSomeonesScore)           \
    X(TransitionImage)                  \
    /* Menu screen */                   \
    X(MenuUIMoneyText)                  \
    X(MenuUITitleText)                  \
    X(MenuUIHighScoreText)              \
    X(MenuUIEpicTitleTextAnimation)     \
    X(MenuUIWhellOfFortune)             \
    X(MenuUIWheelOfFortuneWinningText)  \
    /* Game screen */                   \
    X(GameUIMoneyItem)                  \
    X(GameUIMoneyText)                  \
    X(GameUIScoreText)                  \
    X(GameUIHpPercantage)               \
    X(GameUIUltimateHpPercentage)       \
    X(GawmeUIToxicFlashing)             \
    X(GameUIGulpoOnHpBar)               \
    X(GameUIGulpoOnUltimateBar)         \
    X(GameUISpeedometer)                \
    X(GameUIToxicFlashing)              \
    X(GameUIHighScoreProgress)          \
    X(GameUIHighScoreProgressContainer) \
    X(Kazna)                            \
    X(KaznaText)                        \
    X(GameUIGulpoExtraLifeText)         \
    X(GameUIGulpoBarExtraInfo)          \
    X(GameUIGulpoUltimateBarExtraInfo)  \
    X(GameUIScoreMultiplier)            \
    X(GameUIBlurImage)                  \
    /* Reset (game over) screen */      \
    X(ResetUIScoreText)                 \
    X(ResetUIHighScoreText)             \
    X(RestartUIRewardAddButton)         \
    X(ResetUINewImage)                  \
    /* Pause panel */                   \
    X(PauseUIResetButtom)               \
    X(PauseUIHomeButton)                \
    X(PauseUISpeedomterCheckbox)        \
    X(PauseUIMuteCheckbox)              \
    /* Animated texts */                \
    X(AnimationUINewHpText)             \
    X(AnimationUINeUltimateHpText)      \
    X(AnimationUIUltimateScore)         \
    X(AnimationUITarmunTextAnimation)   \
    X(AnimationUIZumbarTextAnimation)   \
    X(AnimationUINewHighScore)          \
    X(AnimationUINewUltimateHpText)     \
    /* Shop screen */                   \
    X(ShopUIGulpoDezori)                \
    X(ShopUIMoneyText)                  \
    X(ShopUIGulpoDezoriButtonText)      \
    X(ShopUIGulpoDezoriIsBougtText)     \
    /* Particle effects */              \
    X(BadFoodParticles)                 \
    X(GoodFoodParticle)                 \
    X(PlayerFlagParticles)              \
    X(PlayerUltimateParticles)          \
    X(PlayerDrunkStarParticle)          \
    X(PlayerSparkParticles)             \
    X(GulpoDezoriParticles)             \
    X(ZumbarExplosion)                  \
    X(TarmunExplosion)                  \
    X(UltimateExplosion)                \
    X(MoneyExplosion)                   \
    X(AudiExplosion)                    \
    X(VWExplosion)                      \
    X(StarExposion)

namespace gulpo {

// The scene objects that operations reach by name, wired in the scene.
class GameObjects : public platform::Behaviour<GameObjects> {
  public:
    // Empty until Awake has run. registry::Objects() dereferences it without a test, so nothing
    // may call that before this component is awake.
    static platform::Ref<GameObjects> Instance;

// X(Player) becomes the member "platform::Ref<platform::GameObject> Player;" here and the pair
// {"Player", &Player} in Entries(). Renaming an entry therefore changes the text it is found by as
// well, and a name listed twice does not compile.
#define GULPO_OBJECT_MEMBER(name) platform::Ref<platform::GameObject> name;
    GULPO_GAME_OBJECTS(GULPO_OBJECT_MEMBER)
#undef GULPO_OBJECT_MEMBER

    platform::Vec3 PlayerStartPosition{};

    // Sets PlayerStartPosition to (-8, 0, 10), replacing any value given to it earlier, and then
    // claims Instance.
    void Awake() override;
    // Claims Instance again whenever it does not lead to this component. With two of them
    // updating, each would take it from the other in turn, so a scene should hold one.
    void Update() override;

    // Every object entry with its name, in declaration order.
    std::vector<std::pair<std::string_view, platform::Ref<platform::GameObject>*>> Entries();
};

}  // namespace gulpo
