#include "wiring/ui/GameScreen.hpp"

#include <initializer_list>
#include <utility>

#include "platform/animation/Animator.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/HudFade.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "wiring/AnimationStates.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec2;

// Where the two bars sit: their left end and their lines.
constexpr float kBarX = -975, kHpY = 480, kPowerY = 405;
// The bars' percentages and counts: 12 dp on a phone 360 dp high.
constexpr float kBarText = 36;

// The nodes that fade as a group but have no screen-object entry of their own.
struct Unnamed {
    GameObject* hpFrame = nullptr;
    GameObject* powerFrame = nullptr;
    GameObject* heart = nullptr;
};

// The HP bar and the power bar, each with its percentage, its count and its picture.
void Bars(UiBuilder& b, GameObject& game, GameObjects& o, Unnamed& u) {
    GameObject& hpFrame = b.Node("HpBarFrame", game, {kBarX, kHpY, 0});
    u.hpFrame = &hpFrame;
    b.Image(hpFrame, "ui_bar_frame", {520, 50}, Color::White(), {0, 0.5f});
    o.HPBar = b.Node("HPBar", game, {kBarX + 10, kHpY, 0}).ref();
    b.Image(*o.HPBar, "ui_hpbar", {500, 34}, Color::White(), {0, 0.5f});
    AnimationStates::Add(*o.HPBar, {"BarGoGreenOnStart", "HpBarGoodFood", "HpBarBadFood", "HpBarPigEffect",
                                    "HpBarBurningAnimation", "HpBarLowHp"});
    o.GameUIHpPercantage = b.Node("GameUIHpPercantage", game, {kBarX + 260, kHpY + 2, 0}).ref();
    b.Text(*o.GameUIHpPercantage, "", kBarText);
    o.GameUIGulpoBarExtraInfo = b.Node("GameUIGulpoBarExtraInfo", game, {kBarX + 530, kHpY, 0}).ref();
    b.Text(*o.GameUIGulpoBarExtraInfo, "", kBarText, Color::White(), UIText::Align::Left);
    o.GameUIGulpoOnHpBar = b.Node("GameUIGulpoOnHpBar", game, {-1040, kHpY - 10, 0}).ref();
    b.Image(*o.GameUIGulpoOnHpBar, "GulpoDrinkingBeerSprite", {120, 120});
    AnimationStates::Add(*o.GameUIGulpoOnHpBar, {"GulpoOnHpBarAnimation"});

    // The power bar's frame is its parent: the bar is shown and hidden through it.
    GameObject& powerFrame = b.Node("UltimateBarFrame", game, {kBarX, kPowerY, 0});
    u.powerFrame = &powerFrame;
    b.Image(powerFrame, "ui_bar_frame", {520, 50}, Color::White(), {0, 0.5f});
    o.UltimateBar = b.Node("UltimateBar", powerFrame, {10, 0, 0}).ref();
    b.Image(*o.UltimateBar, "ui_powerbar", {500, 34}, Color::White(), {0, 0.5f});
    o.GameUIUltimateHpPercentage = b.Node("GameUIUltimateHpPercentage", powerFrame, {260, 2, 0}).ref();
    b.Text(*o.GameUIUltimateHpPercentage, "", kBarText);
    o.GameUIGulpoUltimateBarExtraInfo =
        b.Node("GameUIGulpoUltimateBarExtraInfo", powerFrame, {530, 0, 0}).ref();
    b.Text(*o.GameUIGulpoUltimateBarExtraInfo, "", kBarText, Color::White(), UIText::Align::Left);
    o.GameUIGulpoOnUltimateBar = b.Node("GameUIGulpoOnUltimateBar", powerFrame, {-45, 0, 0}).ref();
    b.Image(*o.GameUIGulpoOnUltimateBar, "particle_flame", {70, 70}, {1, 0.75f, 0.2f, 1});
    AnimationStates::Add(*o.GameUIGulpoOnUltimateBar, {"GameUIGulpoOnUltimateBar"});
    powerFrame.SetActive(false);
}

// The score, its multiplier and the progress towards the high score under it.
void Score(UiBuilder& b, GameObject& game, GameObjects& o) {
    o.GameUIScoreText = b.Node("GameUIScoreText", game, {0, 470, 0}).ref();
    b.Text(*o.GameUIScoreText, "0", 96, Color::White(), UIText::Align::Center, 7);
    AnimationStates::Add(*o.GameUIScoreText, {"ScoreNewStageAnimation"});
    o.GameUIScoreMultiplier = b.Node("GameUIScoreMultiplier", game, {0, 388, 0}).ref();
    b.Text(*o.GameUIScoreMultiplier, "", 40, {1, 0.85f, 0.3f, 1});
    o.GameUIHighScoreProgressContainer =
        b.Node("GameUIHighScoreProgressContainer", game, {-160, 355, 0}).ref();
    b.Image(*o.GameUIHighScoreProgressContainer, nullptr, {320, 14}, {0.1f, 0.05f, 0.15f, 0.6f}, {0, 0.5f});
    o.GameUIHighScoreProgress = b.Node("GameUIHighScoreProgress", *o.GameUIHighScoreProgressContainer).ref();
    b.Image(*o.GameUIHighScoreProgress, nullptr, {320, 10}, {1, 0.8f, 0.2f, 1}, {0, 0.5f});
}

// Money, lives, the pause button and the speedometer, in the corners.
void Corners(UiBuilder& b, GameObject& game, GameObjects& o, Unnamed& u) {
    // Money at the bottom right, where the burn texts rise; it hides while the player burns there.
    o.GameUIMoneyItem = b.Node("GameUIMoneyItem", game, {830, -470, 0}).ref();
    b.Image(*o.GameUIMoneyItem, "1KM1", {80, 80});
    o.GameUIMoneyText = b.Node("GameUIMoneyText", *o.GameUIMoneyItem, {55, 0, 0}).ref();
    b.Text(*o.GameUIMoneyText, "", 56, Color::White(), UIText::Align::Left);
    AnimationStates::Add(*o.GameUIMoneyText, {"GameUIMoneyTextAnimation"});

    GameObject& heart = b.Node("ExtraLifeIcon", game, {820, 480, 0});
    u.heart = &heart;
    b.Image(heart, "particle_heart", {64, 64}, {1, 0.3f, 0.35f, 1});
    o.GameUIGulpoExtraLifeText = b.Node("GameUIGulpoExtraLifeText", game, {865, 480, 0}).ref();
    b.Text(*o.GameUIGulpoExtraLifeText, "", 52, Color::White(), UIText::Align::Left);

    o.PauseButton = b.Node("PauseButton", game, {1040, 470, 0}).ref();
    b.Image(*o.PauseButton, "ui_pause", {100, 100});
    {
        auto& pause = o.PauseButton->AddComponent<platform::UIButton>();
        pause.size = {120, 120};
        // A controller pauses with Start; its A button is the finger throughout a run.
        pause.navigable = false;
    }

    // The speedometer dial (its label and needle are made with the player).
    o.GameUISpeedometer = b.Node("GameUISpeedometer", game, {-920, -390, 0}).ref();
    b.Image(*o.GameUISpeedometer, "ui_dial", {220, 220});
}

// The texts the animation cues show for a moment: the fine, the HP and power gains, the
// encounters' words, the new record.
void CueTexts(UiBuilder& b, GameObject& game, GameObjects& o) {
    // Each in a place of its own, so none lands on another: the "+N" texts keep the rows under the
    // score (Event::FreeSpotForScoreText), the fine and the record stand below them, the HP and
    // power gains under their bars, the power mode's bonus and the money texts on the right.
    o.Kazna = b.Node("Kazna", game, {0, -100, 0}).ref();
    {
        GameObject& k = b.Node("KaznaTitle", *o.Kazna, {0, 60, 0});
        b.Text(k, "KAZNA!", 110, {1, 0.25f, 0.2f, 1});
        o.KaznaText = b.Node("KaznaText", *o.Kazna, {0, -50, 0}).ref();
        b.Text(*o.KaznaText, "", 70, Color::White());
        k.SetActive(false);
        o.KaznaText->SetActive(false);
    }
    AnimationStates::Add(*o.Kazna, {"KaznaAnimation"});

    o.AnimationUINewHpText = b.Node("AnimationUINewHpText", game, {-715, 280, 0}).ref();
    b.Hidden(*o.AnimationUINewHpText, 60, Color::White());
    AnimationStates::Add(*o.AnimationUINewHpText, {"NewHpTextAnimation"});
    o.AnimationUINeUltimateHpText = b.Node("AnimationUINeUltimateHpText", game, {-560, 280, 0}).ref();
    b.Hidden(*o.AnimationUINeUltimateHpText, 50, {1, 0.8f, 0.3f, 1});
    o.AnimationUINewUltimateHpText = b.Node("AnimationUINewUltimateHpText", game, {-560, 280, 0}).ref();
    b.Hidden(*o.AnimationUINewUltimateHpText, 50, {1, 0.8f, 0.3f, 1});
    AnimationStates::Add(*o.AnimationUINewUltimateHpText, {"NewUltimateHpText"});
    o.AnimationUIUltimateScore = b.Node("AnimationUIUltimateScore", game, {640, 250, 0}).ref();
    b.Hidden(*o.AnimationUIUltimateScore, 64, {1, 0.9f, 0.3f, 1});
    AnimationStates::Add(*o.AnimationUIUltimateScore, {"UltimateBarScoreAnimation"});
    o.AnimationUITarmunTextAnimation = b.Node("AnimationUITarmunTextAnimation", game, {760, 120, 0}).ref();
    b.Text(b.Node("TarmunText", *o.AnimationUITarmunTextAnimation), "", 64, {1, 0.3f, 0.25f, 1});
    o.AnimationUITarmunTextAnimation->transform().GetChild(0)->SetActive(false);
    AnimationStates::Add(*o.AnimationUITarmunTextAnimation, {"TarmunTextAnimation"});
    o.AnimationUIZumbarTextAnimation = b.Node("AnimationUIZumbarTextAnimation", game, {860, -220, 0}).ref();
    b.Text(b.Node("ZumbarText", *o.AnimationUIZumbarTextAnimation), "", 60, {0.6f, 1, 0.4f, 1});
    o.AnimationUIZumbarTextAnimation->transform().GetChild(0)->SetActive(false);
    AnimationStates::Add(*o.AnimationUIZumbarTextAnimation, {"ZumbarAnimation"});
    o.AnimationUINewHighScore = b.Node("AnimationUINewHighScore", game, {0, -300, 0}).ref();
    b.Text(b.Node("NewRecordText", *o.AnimationUINewHighScore), "NOVI REKORD!", 96, {1, 0.85f, 0.2f, 1});
    o.AnimationUINewHighScore->transform().GetChild(0)->SetActive(false);
    AnimationStates::Add(*o.AnimationUINewHighScore, {"NewRecordTextAnimation"});
}

// The full-screen tints the cues lay over a run.
void Tints(UiBuilder& b, GameObject& game, GameObjects& o) {
    o.GameUIBlurImage = b.Node("GameUIBlurImage", game).ref();
    b.Image(*o.GameUIBlurImage, nullptr, kUiWholeCanvas, {0.55f, 0.2f, 0.6f, 0.22f});
    AnimationStates::Add(*o.GameUIBlurImage, {"GameUIBlurEffectAnimation"});
    o.GameUIBlurImage->SetActive(false);
    o.GameUIToxicFlashing = b.Node("GameUIToxicFlashing", game).ref();
    b.Image(*o.GameUIToxicFlashing, nullptr, kUiWholeCanvas, {0.3f, 0.9f, 0.2f, 0.2f});
    AnimationStates::Add(*o.GameUIToxicFlashing, {"GameUIToxicFlashing"});
    o.GameUIToxicFlashing->GetComponent<platform::Animator>()->Play("GameUIToxicFlashing");
    o.GameUIToxicFlashing->SetActive(false);
    o.GawmeUIToxicFlashing = b.Node("GawmeUIToxicFlashing", game).ref();
    o.GawmeUIToxicFlashing->SetActive(false);
}

// The displays fade while the player flies under them.
void FadeRegions(GameObject& game, GameObjects& o, const Unnamed& u) {
    GameObject &hpFrame = *u.hpFrame, &powerFrame = *u.powerFrame, &heart = *u.heart;
    auto& fade = game.AddComponent<HudFade>();
    auto region = [&](Vec2 min, Vec2 max, std::initializer_list<GameObject*> members) {
        HudFade::Region r{min, max, {}};
        for (GameObject* m : members) r.members.push_back(m->ref());
        fade.Regions.push_back(std::move(r));
    };
    region({kBarX - 130, kHpY - 40}, {kBarX + 680, kHpY + 60},
           {&hpFrame, o.HPBar.Get(), o.GameUIHpPercantage.Get(), o.GameUIGulpoBarExtraInfo.Get(),
            o.GameUIGulpoOnHpBar.Get()});
    region({kBarX - 90, kPowerY - 35}, {kBarX + 680, kPowerY + 35}, {&powerFrame});
    region(
        {-220, 340}, {220, 540},
        {o.GameUIScoreText.Get(), o.GameUIScoreMultiplier.Get(), o.GameUIHighScoreProgressContainer.Get()});
    region({780, 440}, {960, 520}, {&heart, o.GameUIGulpoExtraLifeText.Get()});
    region({980, 410}, {1110, 540}, {o.PauseButton.Get()});
    region({780, -520}, {1040, -420}, {o.GameUIMoneyItem.Get()});
    region({-1040, -510}, {-800, -270}, {o.GameUISpeedometer.Get()});
}

}  // namespace

void GameScreen::Build(UiBuilder& b, GameObject& game, GameObjects& o) {
    Unnamed u;
    Bars(b, game, o, u);
    Score(b, game, o);
    Corners(b, game, o, u);
    CueTexts(b, game, o);
    Tints(b, game, o);
    FadeRegions(game, o, u);
}

void GameScreen::Wire(NamedWiring& wiring, GameObjects& o, UIManager& uiManager) {
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    wiring.OnClick(o.PauseButton.Get(), "PauseButton", "pausing a run", [ui] { ui->PauseBtn(); });
}

}  // namespace gulpo
