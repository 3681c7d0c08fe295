#include "meta/SpiningManager.hpp"

#include <charconv>
#include <cmath>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/LocalClock.hpp"
#include "platform/Scene.hpp"
#include "platform/UIButton.hpp"
#include "platform/UIText.hpp"
#include "presentation/UIManager.hpp"

namespace gulpo {
namespace {

Reference& Ref() {
    return *Reference::Instance;
}
TheGameManager& Gm() {
    return *TheGameManager::Instance;
}
void Say(const std::string& m) {
    Ref().AnimationPlayer->PlayInfoMassageAnimation(m);
}
int NearestEven(float v) {
    return int(std::nearbyint(v));
}

}  // namespace

void SpiningManager::Start() {
    IsSpinning = false;
    totalAngle = section > 0 ? float(360 / section) : 360.0f;
    if (auto* t = GameObjects::Instance->MenuUIWheelOfFortuneWinningText->GetComponent<platform::UIText>())
        t->text = "Nagrada...";
}

void SpiningManager::StartSpinning() {
    if (IsSpinning || Ref().TimedReward->CalculateSecondsLeft() > 0) {
        Say("Vec se okrece ko janje rodjak! ili Nije proslo vrijeme za novi!");
        return;
    }
    Gm().LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks());
    Ref().AudioManager->PlayEffect("slotmachinestart");
    Ref().AudioManager->Mute("normal", true);
    Gm().Save();
    StartSequence(Spin());
}

platform::Sequence SpiningManager::Spin() {
    IsSpinning = true;
    randVal = scene().random().Range(200, 299);
    timeInterval = 2 * 0.0001f * scene().deltaTime();
    const float r = float(randVal);
    for (int i = 0; i < randVal; ++i) {
        transform().Rotate(totalAngle * 0.5f);
        float dt = scene().deltaTime();
        if (i > NearestEven(r * 0.2f)) timeInterval = 0.5f * dt;
        if (i > NearestEven(r * 0.5f)) timeInterval = dt;
        if (i > NearestEven(r * 0.7f)) timeInterval = 1.5f * dt;
        if (i > NearestEven(r * 0.8f)) timeInterval = 2 * dt;
        if (i > NearestEven(r * 0.9f)) timeInterval = 2.5f * dt;
        co_await platform::WaitSeconds{timeInterval};
    }
    auto angle = [&] {
        float a = std::fmod(transform().localRotation(), 360.0f);
        return a < 0 ? a + 360 : a;
    };
    int whole = int(totalAngle);
    if (whole > 0 && int(std::lround(angle())) % whole != 0) transform().Rotate(totalAngle * 0.5f);
    finalAngle = NearestEven(angle());
    for (int j = 0; j < section && size_t(j) < PrizeName.size(); ++j) {
        if (totalAngle * float(j) != float(finalAngle)) continue;
        Award(PrizeName[size_t(j)]);
    }
    IsSpinning = false;
}

void SpiningManager::Award(const std::string& prize) {
    TheGameManager& gm = Gm();
    UIManager& ui = *Ref().UIManager;
    AudioManager& audio = *Ref().AudioManager;
    if (prize == "5x") {
        gm.ScoreMultiplier = 5;
        Say("5X SCORE!");
        ui.SetScoreMultiplier();
        audio.PlayEffect("slotmachinewin");
    } else if (prize == "extra zivot") {
        gm.GulpoExtraLives += 1;
        ui.SetGulpoExtraLife();
        audio.PlayEffect("slotmachinewin");
    } else {
        int n = 0;
        auto res = std::from_chars(prize.data(), prize.data() + prize.size(), n);
        if (res.ec == std::errc() && res.ptr == prize.data() + prize.size()) {
            gm.SetMoney(int64_t(gm.Money()) + n);
            Say("Role bgm dobi ti " + std::to_string(n) + "KM");
            ui.SetMoney();
            audio.PlayEffect(n >= 300 ? "slotmachinewin" : "slotmachineloss");
        } else {
            Say("Nes se sjebalo role :(");
        }
    }
    ui.SetFortuneWheelWinningText(prize);
    gm.LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks());
    if (auto* b = Ref().TimedReward->Button->GetComponent<platform::UIButton>()) b->interactable = false;
    Ref().AnimationPlayer->PlayFortneWheelWinningTextAnimation();
    gm.Save();
}

void SpiningManager::Close() {
    if (IsSpinning)
        Say("Mores izaci kad se bude zavrsio sa okretanjem!!");
    else
        GameObjects::Instance->MenuUIWhellOfFortune->SetActive(false);
    Ref().AudioManager->Stop("effect");
    Ref().AudioManager->Mute("normal", false);
}

void SpiningManager::EnableWheel(bool enable) {
    GameObjects::Instance->MenuUIWhellOfFortune->SetActive(enable);
}

}  // namespace gulpo
