/*
 * Writes the game state into the texts and bars of the screens. The displays hold no copy of the
 * values, so a changed score or HP shows only after the matching Set call. The score's colour and
 * the high-score progress are polled instead, and compare the current score with their bounds on
 * each call. What lasts between calls is the gradients, the band bounds and the score at which the
 * next level-up fires. Start must run before UpdateScoreColor can have an effect.
 */
#include "presentation/UIDisplays.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/core/Component.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

using platform::GameObject;

void SetText(GameObject& o, const std::string& text) {
    o.Require<platform::UIText>().text = text;
}

}  // namespace

void UIDisplays::Start() {
    scoreGradients = Resources::Instance->ScoreGradients;
    // Band bounds in rising order; UpdateScoreColor reads all nine by position and returns early
    // until they are filled in.
    changeScoreCollorTriggers = {0, 10000, 25000, 35000, 50000, 75000, 100000, 125000, 150000};
}

void UIDisplays::SetScore() {
    int s = GameState().Score();
    SetText(*Objects().GameUIScoreText, std::to_string(s));
    SetText(*Objects().ResetUIScoreText, platform::NumberFormat::Grouped(s));
}

void UIDisplays::SetHighScore() {
    std::string t = "Najveci skor : " + platform::NumberFormat::Grouped(GameState().HighScore);
    SetText(*Objects().MenuUIHighScoreText, t);
    SetText(*Objects().ResetUIHighScoreText, t);
}

void UIDisplays::SetMoney() {
    std::string m = platform::NumberFormat::Grouped(GameState().Money());
    SetText(*Objects().MenuUIMoneyText, m + "KM");
    SetText(*Objects().GameUIMoneyText, m);
    SetText(*Objects().ShopUIMoneyText, m + "KM");
}

void UIDisplays::SetBar(GameObject& bar, GameObject& percentText, GameObject& extraText, float value, int max,
                        int percent) {
    // The filled share of the bar: 30 of 120 gives 0.25. It is held to 0..1 so the bar neither
    // outgrows its frame nor flips over on a negative value.
    float f = value / float(max);
    f = std::min(f, 1.0f);
    f = std::max(f, 0.0f);
    // With value and max both 0 the division gives NaN, which passes through min and max unchanged
    // because comparisons with it are false. A positive value over 0 is infinite and has already
    // become 1.
    if (std::isnan(f)) f = 0;
    platform::Vec3 s = bar.transform().localScale();
    bar.transform().SetLocalScale({f, s.y, s.z});
    SetText(percentText, std::to_string(percent) + "%");
    // The texts are not clamped: 130 of 100 fills the bar to 1 but reads (130/100).
    SetText(extraText,
            "(" + std::to_string(platform::TruncateToInt(value)) + "/" + std::to_string(max) + ")");
}

void UIDisplays::SetHP() {
    GameObjects& o = Objects();
    TheGameManager& gm = GameState();
    SetBar(*o.HPBar, *o.GameUIHpPercantage, *o.GameUIGulpoBarExtraInfo, gm.HP(), gm.MaxHP,
           Managers().PlayerMotor->GetHpPercantage());
}

void UIDisplays::SetUltimateBar() {
    GameObjects& o = Objects();
    TheGameManager& gm = GameState();
    SetBar(*o.UltimateBar, *o.GameUIUltimateHpPercentage, *o.GameUIGulpoUltimateBarExtraInfo, gm.Power(),
           gm.MaxPower, Managers().PlayerMotor->GetUltimateHpPercantage());
}

void UIDisplays::SetScoreMultiplier() {
    int m = GameState().ScoreMultiplier;
    GameObject& text = *Objects().GameUIScoreMultiplier;
    // A multiplier below 1 leaves the text shown or hidden as it was, though its wording is still
    // updated.
    if (m == 1)
        text.SetActive(false);
    else if (m >= 2)
        text.SetActive(true);
    SetText(text, "[" + std::to_string(m) + "]XSCORE");
}

void UIDisplays::SetGulpoExtraLife() {
    SetText(*Objects().GameUIGulpoExtraLifeText, std::to_string(GameState().GulpoExtraLives));
}

void UIDisplays::SetFortuneWheelWinningText(const std::string& prize) {
    SetText(*Objects().MenuUIWheelOfFortuneWinningText, prize);
    Managers().AnimationPlayer->PlayInfoMassageAnimation("Bravo dobio si role " + prize + " !!!");
}

// Finds the score's band, recolours the text on each call, and runs the level-up cues only once
// the score has reached the trigger.
void UIDisplays::UpdateScoreColor(platform::Component& owner, const platform::Ref<GameObject>& player) {
    const int s = GameState().Score();
    const std::vector<int>& T = changeScoreCollorTriggers;
    if (T.size() < 9) return;
    int band;
    // Upper bounds belong to the lower band: 10000 is still band 0 and 10001 is band 1, while
    // 30000 lies between 25000 and 35000 and gives band 2.
    if (T[0] <= s && s <= T[1])
        band = 0;
    else if (T[1] < s && s <= T[2])
        band = 1;
    else if (T[2] < s && s <= T[3])
        band = 2;
    else if (T[3] < s && s <= T[4])
        band = 3;
    else if (T[4] < s && s <= T[5])
        band = 4;
    else if (T[5] < s && s <= T[6])
        band = 5;
    else if (T[6] < s && s <= T[7])
        band = 6;
    else if (s > T[8])
        band = 7;
    else
        return;  // between T7 and T8, or below T0: nothing changes
    auto& text = Objects().GameUIScoreText->Require<platform::UIText>();
    // A band without a gradient keeps the colour the text already has.
    if (size_t(band) < scoreGradients.size()) text.gradient = scoreGradients[size_t(band)];
    // Below the trigger only the colour is updated. Past this line the trigger moves on to the
    // band's entry in kLevelUps, so the cues do not repeat on the next frame as long as that entry
    // is above the score. The table needs an entry for each band from 0 to 7.
    if (s < triggerGameUIScoreAnimation) return;
    // The run's start bounds check against the same list: a record carries where it stands.
    triggerGameUIScoreAnimation = kLevelUps[band];
    Reference& ref = Managers();
    ref.AnimationPlayer->PlayGameUIScoreAniamtiom();
    switch (band) {
        case 0: {
            // This class is no component, so the sequence has to be started on the owner. The
            // player handle must be set by the time this band's level-up fires.
            owner.StartSequence(ref.PlayerMotor->EnableSaveMode());
            platform::Vec3 p = player->transform().position();
            ref.ParticleManager->SpawnUltimateExposion(p.x, p.y, p.z);
            ref.AudioManager->PlayEffect("levelup");
            break;
        }
        case 1:
            platform::Log::Info("radi skor na 10K predjenih pusta se pjesma mario");
            break;
        case 4:
            ref.AudioManager->PlayEffect("levelup");
            ref.AudioManager->PlaySong("mario");
            break;
        case 7:
            ref.AudioManager->PlaySong("100k");
            ref.AudioManager->PlayEffect("levelup");
            break;
        default:
            // Bands 2, 3, 5 and 6 get the sound alone.
            ref.AudioManager->PlayEffect("levelup");
    }
}

void UIDisplays::UpdateScoreProgress() {
    TheGameManager& gm = GameState();
    GameObjects& o = Objects();
    // With no record yet, or one already beaten, there is nothing to run towards. Testing for 0
    // first also keeps the division below from dividing by zero. This method only hides the
    // container and does not show it again.
    if (gm.HighScore == 0 || gm.Score() > gm.HighScore) {
        o.GameUIHighScoreProgressContainer->SetActive(false);
        return;
    }
    float x = std::fmod(float(gm.Score()) / float(gm.HighScore), 1.0f);
    if (x >= 1) {
        o.GameUIHighScoreProgressContainer->SetActive(false);
        return;
    }
    platform::Transform& bar = o.GameUIHighScoreProgress->transform();
    platform::Vec3 s = bar.localScale();
    // Only the width follows the progress: 2500 points against a record of 10000 scale x to 0.25.
    bar.SetLocalScale({x, s.y, s.z});
}

}  // namespace gulpo
