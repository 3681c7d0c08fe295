/*
 * Turns each cue call into one animator state played on one scene object, writing the object's
 * text first where the cue carries a value or message. Objects are looked up in the shared
 * registry at the moment of the call, except the player: Init finds it by tag and the three player
 * cues reuse that reference, so it must be set before they run. Percentages are worked out against
 * the maximum held by TheGameManager.
 */
#include "cues/AnimationPlayer.hpp"

#include <climits>
#include <cmath>

#include "cues/InfoMessageSpots.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "state/Registries.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

using platform::GameObject;

void Play(GameObject& o, const char* state) {
    o.Require<platform::Animator>().Play(state);
}

platform::UIText& TextOf(GameObject& o) {
    return o.Require<platform::UIText>();
}

// Looks at child 0 alone, so the text must be on the first child in the hierarchy. A missing child
// throws with the parent's name, which tells which scene object is set up wrongly.
GameObject& FirstChild(GameObject& o) {
    GameObject* c = o.transform().GetChild(0);
    if (!c) throw platform::NullReference("NullReferenceException: " + o.name + " has no child");
    return *c;
}

}  // namespace

// For example, 1 of 8 is 12.5 and becomes 12, while 3 of 8 is 37.5 and becomes 38. Nothing is
// clamped: 150 of 100 gives 150, and a negative value gives a negative percentage.
int AnimationPlayer::RoundedPercent(float value, int max) {
    // Keeps a zero maximum from reaching the division.
    if (max <= 0) return 0;
    return platform::TruncateToInt(std::nearbyint(value / float(max) * 100.0f));
}

void AnimationPlayer::Init() {
    // When no object has the tag, Player keeps whatever it held before.
    if (GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
}

void AnimationPlayer::PlayEpicTitleAnimation() {
    Play(*Objects().MenuUIEpicTitleTextAnimation, "EpicTitleAnimation");
}
void AnimationPlayer::PlayKaznaAnimation() {
    Play(*Objects().Kazna, "KaznaAnimation");
}

// The operation character is both the printed prefix and the choice of colour: hp 25 with a MaxHP
// of 200 and '+' shows "+12%" in the green gradient. Pass hp as a magnitude, since a negative one
// prints its own minus after the prefix.
void AnimationPlayer::PlayNewHPTextAnimation(float hp, char operation) {
    GameObject& o = *Objects().AnimationUINewHpText;
    platform::UIText& text = TextOf(o);
    text.text =
        std::string(1, operation) + std::to_string(RoundedPercent(hp, TheGameManager::Instance->MaxHP)) + "%";
    Play(o, "NewHpTextAnimation");
    // The text object is reused between calls, so any other character leaves the gradient of the
    // call before.
    if (operation == '+') text.gradient = Resources::Instance->Green1;
    if (operation == '-') text.gradient = Resources::Instance->Red1;
}

// The plus sign is fixed here, so this cue is for gains only.
void AnimationPlayer::PlayNewUltimateHPTextAnimation(float power) {
    GameObject& o = *Objects().AnimationUINewUltimateHpText;
    TextOf(o).text = "+" + std::to_string(RoundedPercent(power, TheGameManager::Instance->MaxPower)) + "%";
    Play(o, "NewUltimateHpText");
}

void AnimationPlayer::PlayGameUIMoneyTextAnimation() {
    Play(*Objects().GameUIMoneyText, "GameUIMoneyTextAnimation");
}
void AnimationPlayer::PlayGameUIBlurImageAnimation() {
    Play(*Objects().GameUIBlurImage, "GameUIBlurEffectAnimation");
}

void AnimationPlayer::PlayHPBarAnimation(const std::string& name) {
    // Matching ignores letter case, so "Good" and "good" choose the same state.
    std::string n = platform::ToLower(name);
    const char* state = n == "good"      ? "HpBarGoodFood"
                        : n == "bad"     ? "HpBarBadFood"
                        : n == "pig"     ? "HpBarPigEffect"
                        : n == "burning" ? "HpBarBurningAnimation"
                                         : nullptr;
    // An unknown name is logged as the caller spelled it, and the bar's current animation is left
    // alone.
    if (!state) {
        platform::Log::Info(name);
        platform::Log::Error("VURKo YOU FUCKED IT UP!!!");
        return;
    }
    Play(*Objects().HPBar, state);
}

void AnimationPlayer::PlayUltimateGulpoOnHPBarGrowAnimation() {
    Play(*Objects().GameUIGulpoOnUltimateBar, "GameUIGulpoOnUltimateBar");
}
void AnimationPlayer::PlayNewHighScoreAnimation() {
    Play(*Objects().AnimationUINewHighScore, "NewRecordTextAnimation");
}
void AnimationPlayer::PlayGameUIScoreAniamtiom() {
    Play(*Objects().GameUIScoreText, "ScoreNewStageAnimation");
}
void AnimationPlayer::PlayGulpoOnHPBarAnimation() {
    Play(*Objects().GameUIGulpoOnHpBar, "GulpoOnHpBarAnimation");
}
void AnimationPlayer::PlayTransitionImageAnimation() {
    Play(*Objects().TransitionImage, "TransitionImageAnimation");
}
void AnimationPlayer::PlayPlayerGoGreenAnimation() {
    Play(*Player, "PlayerGoGreen");
}
void AnimationPlayer::PlayPlayerRedGreenAnimation() {
    Play(*Player, "PlayerGoRed");
}
void AnimationPlayer::PlayPlayerWhiteAnimation() {
    Play(*Player, "PlayerGoWhite");
}

// The amount is written on the first child while the animator is on the parent. The money string
// goes in unchanged: "50" shows as "-50KM".
void AnimationPlayer::PlayTarmunTextAnimation(const std::string& money) {
    GameObject& o = *Objects().AnimationUITarmunTextAnimation;
    TextOf(FirstChild(o)).text = "-" + money + "KM";
    Play(o, "TarmunTextAnimation");
}

void AnimationPlayer::PlayZumbarTextAnimation(const std::string& money) {
    GameObject& o = *Objects().AnimationUIZumbarTextAnimation;
    TextOf(FirstChild(o)).text = "+" + money + "KM";
    Play(o, "ZumbarAnimation");
}

// All messages share one object, so a new one replaces the text of the last. Without an
// InfoMessageSpots component the object stays where it is; with one, x and z are set to 0 and only
// the height varies.
void AnimationPlayer::PlayInfoMassageAnimation(const std::string& text) {
    GameObject& o = *Objects().InfoMessage;
    TextOf(o).text = text;
    // On the panel it speaks for; the animation rises from wherever it is put.
    if (const auto* spots = o.GetComponent<InfoMessageSpots>())
        o.transform().SetLocalPosition({0, spots->LineNow(), 0});
    Play(o, "ShopSkinBoughtMessage");
}

void AnimationPlayer::PlayUltimateScoreAnimation(int scoreBonus) {
    // A bonus of zero or less plays nothing and leaves the earlier text in place.
    if (scoreBonus <= 0) return;
    GameObject& o = *Objects().AnimationUIUltimateScore;
    TextOf(o).text = "+" + std::to_string(scoreBonus) + " Score";
    Play(o, "UltimateBarScoreAnimation");
}

void AnimationPlayer::PlayFortneWheelWinningTextAnimation() {
    Play(*Objects().MenuUIWheelOfFortuneWinningText, "WinningTextAnimation");
}

}  // namespace gulpo
