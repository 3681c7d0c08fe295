/*
 * Runs the fortune wheel from the draw to the shown prize. StartSpinning draws a number of
 * half-section steps, and PlanSpin turns it into a stop angle and a prize index without moving
 * anything. The prize is paid and saved at once, then the Spin sequence plays the turning and
 * calls Show at the end. The odds text walks the possible step counts through the same PlanSpin,
 * so it depends on the wheel's present angle and is rebuilt after each stop. IsSpinning and the
 * saved time of the last reward together block a second spin.
 */
#include "meta/SpiningManager.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "meta/RunStartBounds.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

void Say(const std::string& m) {
    Managers().AnimationPlayer->PlayInfoMassageAnimation(m);
}
int NearestEven(float v) {
    return int(std::nearbyint(v));
}
// A prize text that is a whole number of KM.
std::optional<int> WholeNumber(const std::string& text) {
    // The whole text has to be digits, with an optional minus: "500" gives 500, while "5x", "500
    // KM" and a number too large for int give no value.
    int n = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

void SpiningManager::Start() {
    IsSpinning = false;
    // Integer division keeps a section at whole degrees: 8 sections give 45. Zero sections fall
    // back to a full turn instead of dividing by zero.
    totalAngle = section > 0 ? float(360 / section) : 360.0f;
    if (auto* t = GameObjects::Instance->MenuUIWheelOfFortuneWinningText->GetComponent<platform::UIText>())
        t->text = "Nagrada...";
    ShowOdds();
}

std::vector<SpiningManager::Chance> SpiningManager::NextSpinOdds() const {
    // Every prize in section order first, so the list reads like the wheel even where a prize
    // cannot be won from this angle.
    std::vector<Chance> odds;
    // The returned reference points into odds and may dangle once another prize is appended, so
    // use it at once and don't keep it.
    auto entry = [&](const std::string& prize) -> Chance& {
        for (Chance& c : odds)
            if (c.prize == prize) return c;
        return odds.emplace_back(Chance{prize, 0});
    };
    for (int j = 0; j < section && size_t(j) < PrizeName.size(); ++j) entry(PrizeName[size_t(j)]);
    int nothing = 0;
    for (int steps = kMinSteps; steps <= kMaxSteps; ++steps) {
        SpinPlan plan = PlanSpin(steps);
        if (plan.prizeIndex >= 0)
            ++entry(PrizeName[size_t(plan.prizeIndex)]).draws;
        else
            ++nothing;
    }
    if (nothing > 0) odds.push_back({"", nothing});
    return odds;
}

std::string SpiningManager::PrizeLabel(const std::string& prize) {
    if (prize.empty()) return "Ništa";
    if (prize == "5x") return "5X SKOR";
    if (prize == "extra zivot") return "+1 ŽIVOT";
    if (auto n = WholeNumber(prize)) return platform::NumberFormat::Grouped(*n) + " KM";
    return prize;
}

std::string SpiningManager::OddsDescription() const {
    std::string text = "Šanse za sljedeći okret:";
    for (const Chance& c : NextSpinOdds()) {
        // Tenths of a percent, rounded half up: exact whenever the draws divide evenly.
        int tenths = (c.draws * 1000 * 2 + kDraws) / (kDraws * 2);
        std::string pct = std::to_string(tenths / 10);
        if (tenths % 10 != 0) pct += "," + std::to_string(tenths % 10);
        text += "\n" + PrizeLabel(c.prize) + " - " + pct + "%";
    }
    return text;
}

void SpiningManager::ShowOdds() {
    if (auto* t = OddsText ? OddsText->GetComponent<platform::UIText>() : nullptr) t->text = OddsDescription();
}

void SpiningManager::StartSpinning() {
    if (IsSpinning || Managers().TimedReward->CalculateSecondsLeft() > 0) {
        Say("Vec se okrece ko janje rodjak! ili Nije proslo vrijeme za novi!");
        return;
    }
    randVal = scene().random().Range(kMinSteps, kMaxSteps);
    // Plan before the wheel turns, since the result depends on its current rotation; this is the
    // same angle the displayed odds were worked out from.
    SpinPlan plan = PlanSpin(randVal);
    TheGameManager& gm = GameState();
    gm.LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks());
    Managers().AudioManager->PlayEffect("slotmachinestart");
    Managers().AudioManager->Mute("normal", true);
    // The prize goes into the same save as the new waiting period: a spin cut short by closing
    // the game keeps both.
    decidedPrize = plan.prizeIndex >= 0 ? PrizeName[size_t(plan.prizeIndex)] : "";
    if (plan.prizeIndex >= 0) Pay(decidedPrize);
    gm.Save();
    IsSpinning = true;
    StartSequence(Spin(plan));
}

SpiningManager::SpinPlan SpiningManager::PlanSpin(int steps) const {
    auto normalised = [](float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360 : a;
    };
    SpinPlan plan;
    plan.steps = std::max(0, steps);
    // Each step turns half a section; sections are whole degrees, so these sums are exact.
    float half = totalAngle * 0.5f;
    float angle = normalised(transform().localRotation() + float(plan.steps) * half);
    int whole = int(totalAngle);
    // Odd step counts stop in mid-section. From rotation 0, 201 steps reach 202.5, which rounds to
    // 203 and is no multiple of 45, so half a section more gives 225.
    if (whole > 0 && int(std::lround(angle)) % whole != 0) {
        plan.snap = true;
        angle = normalised(angle + half);
    }
    plan.endAngle = angle;
    plan.finalAngle = NearestEven(angle);
    // Section j pays only at exactly j times the section angle: 225 is index 5 with 45-degree
    // sections. A wheel that starts off this grid, say at 10 degrees, ends at 190 plus the snap,
    // 212.5, and keeps -1.
    for (int j = 0; j < section && size_t(j) < PrizeName.size(); ++j)
        if (totalAngle * float(j) == float(plan.finalAngle)) {
            plan.prizeIndex = j;
            break;
        }
    return plan;
}

// The plan is passed by value so that the coroutine holds its own copy; a reference to the
// caller's local would dangle after the first wait.
platform::Sequence SpiningManager::Spin(SpinPlan plan) {
    IsSpinning = true;
    timeInterval = 2 * 0.0001f * scene().deltaTime();
    const float r = float(plan.steps);
    for (int i = 0; i < plan.steps; ++i) {
        transform().Rotate(totalAngle * 0.5f);
        float dt = scene().deltaTime();
        // Later tests override earlier ones, so the wait grows in stages. With 200 steps the
        // changes come after steps 40, 100, 140, 160 and 180.
        if (i > NearestEven(r * 0.2f)) timeInterval = 0.5f * dt;
        if (i > NearestEven(r * 0.5f)) timeInterval = dt;
        if (i > NearestEven(r * 0.7f)) timeInterval = 1.5f * dt;
        if (i > NearestEven(r * 0.8f)) timeInterval = 2 * dt;
        if (i > NearestEven(r * 0.9f)) timeInterval = 2.5f * dt;
        co_await platform::WaitSeconds{timeInterval};
    }
    // The wheel stops exactly where the decided prize is, whatever rounding the turning gathered.
    transform().SetLocalRotation(plan.endAngle);
    finalAngle = plan.finalAngle;
    if (plan.prizeIndex >= 0) Show(decidedPrize);
    decidedPrize.clear();
    IsSpinning = false;
    // Has to follow the final rotation, because the next spin's odds are counted from where the
    // wheel now rests.
    ShowOdds();
}

void SpiningManager::Pay(const std::string& prize) {
    TheGameManager& gm = GameState();
    if (prize == "5x") {
        gm.ScoreMultiplier = 5;
    } else if (prize == "extra zivot") {
        // At the cap the count stays as it is, so a saved value stays within what RunStartBounds
        // allows.
        if (gm.GulpoExtraLives < RunStartBounds::kMaxExtraLives) gm.GulpoExtraLives += 1;
    } else if (auto n = WholeNumber(prize)) {
        // The sum is made in 64 bits, so a large balance plus the prize cannot overflow int before
        // SetMoney receives it.
        gm.SetMoney(int64_t(gm.Money()) + *n);
    }
}

// Adds nothing to the balance, lives or multiplier: Pay has to run first, so that the displays
// refreshed here have the new values to read.
void SpiningManager::Show(const std::string& prize) {
    UIManager& ui = *Managers().UIManager;
    AudioManager& audio = *Managers().AudioManager;
    if (prize == "5x") {
        Say("5X SCORE!");
        ui.SetScoreMultiplier();
        audio.PlayEffect("slotmachinewin");
    } else if (prize == "extra zivot") {
        ui.SetGulpoExtraLife();
        audio.PlayEffect("slotmachinewin");
    } else if (auto n = WholeNumber(prize)) {
        Say("Role bgm dobi ti " + platform::NumberFormat::Grouped(*n) + "KM");
        ui.SetMoney();
        audio.PlayEffect(*n >= 300 ? "slotmachinewin" : "slotmachineloss");
    } else {
        Say("Nes se sjebalo role :(");
    }
    // The caption names the prize with its unit, as the odds list does.
    ui.SetFortuneWheelWinningText(PrizeLabel(prize));
    // TimedReward::Update skips its work while this button is interactable; clearing the flag
    // makes it start the countdown again.
    if (auto* b = Managers().TimedReward->Button->GetComponent<platform::UIButton>()) b->interactable = false;
    Managers().AnimationPlayer->PlayFortneWheelWinningTextAnimation();
}

void SpiningManager::Award(const std::string& prize) {
    Pay(prize);
    GameState().LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks());
    Show(prize);
    GameState().Save();
}

void SpiningManager::Update() {
    if (!GameObjects::Instance->MenuUIWhellOfFortune->activeSelf()) return;
    auto show = [](const platform::Ref<platform::GameObject>& o, bool can) {
        if (auto* b = o ? o->GetComponent<platform::UIButton>() : nullptr) b->interactable = can;
    };
    // Uses the same two conditions that StartSpinning refuses on; change both together, or the
    // button's look will disagree with what its press does.
    show(SpinButton, !IsSpinning && Managers().TimedReward->CalculateSecondsLeft() <= 0);
    show(CloseButton, !IsSpinning);
}

void SpiningManager::Close() {
    if (IsSpinning)
        Say("Mores izaci kad se bude zavrsio sa okretanjem!!");
    else
        GameObjects::Instance->MenuUIWhellOfFortune->SetActive(false);
    Managers().AudioManager->Stop("effect");
    // Lifts the mute that StartSpinning put on "normal"; the Spin sequence does not lift it.
    Managers().AudioManager->Mute("normal", false);
}

void SpiningManager::EnableWheel(bool enable) {
    GameObjects::Instance->MenuUIWhellOfFortune->SetActive(enable);
}

}  // namespace gulpo
