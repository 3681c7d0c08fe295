/*
 * Works out how long the player must still wait from the saved tick count of the last reward, and
 * drives the menu button from it. The button's interactable flag doubles as the state: while it is
 * set Update does nothing, and once it is cleared Update counts down and sets it again at zero.
 */
#include "meta/TimedReward.hpp"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cues/AnimationPlayer.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

void TimedReward::Start() {
    if (CalculateSecondsLeft() <= 0) {
        SetInteractable(true);
        SetCaption("OTVORI");
    } else {
        // No caption is set here; with the button dimmed, the next Update writes the countdown.
        SetInteractable(false);
    }
}

void TimedReward::Update() {
    auto* button = Button->GetComponent<platform::UIButton>();
    if (!button) throw platform::NullReference("NullReferenceException: the timed reward has no button");
    if (button->interactable) return;
    const float left = CalculateSecondsLeft();
    if (left <= 0) {
        SetInteractable(true);
        SetCaption("OTVORI");
    } else {
        ShowCountdown(left);
    }
}

void TimedReward::ShowCountdown(float secondsLeft) {
    auto* t = Text->GetComponent<platform::UIText>();
    if (!t) return;
    const long long whole = WholeSeconds(secondsLeft);
    // The text is compared too, because SetCaption writes to the same object without touching
    // these fields; the same second count must then still be written again.
    if (whole == shownSeconds_ && t->text == shownCaption_) return;
    shownSeconds_ = whole;
    shownCaption_ = Countdown(secondsLeft);
    t->text = shownCaption_;
}

long long TimedReward::WholeSeconds(float s) {
    // Clamping first turns negative time into 0 and keeps the value in range for llround. 59.5
    // rounds to 60.
    return std::llround(std::clamp(double(s), 0.0, 1e9));
}

float TimedReward::CalculateSecondsLeft() {
    const std::string& stored = TheGameManager::Instance->LastRewardRecivedTime;
    uint64_t last = 0;
    auto res = std::from_chars(stored.data(), stored.data() + stored.size(), last);
    if (res.ec != std::errc() || res.ptr != stored.data() + stored.size()) {
        // Not a tick count (a damaged save): the wheel is simply ready.
        if (reportedBadTime != stored) {
            platform::Log::Error("The time of the last spin is not a number: \"" + stored + "\"");
            // SpiningManager::Update can ask every frame while the wheel is open, so remembering
            // the bad text keeps one damaged save from logging the same error each time.
            reportedBadTime = stored;
        }
        last = 0;
    }
    uint64_t now = uint64_t(platform::LocalClock::NowTicks());
    // Ticks are 100 ns, so 10000 make a millisecond. Twenty minutes are 12,000,000,000 ticks or
    // 1,200,000 ms, which leaves 2400 seconds.
    uint64_t elapsedMs = (now - last) / 10000;
    return (MSToWait - float(elapsedMs)) / 1000.0f;
}

std::string TimedReward::Countdown(float s) {
    // Rounded to whole seconds once, before the split, so no caption reads "59m 60s".
    const long long total = WholeSeconds(s);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lldh %02lldm %02llds", total / 3600, total / 60 % 60, total % 60);
    return buf;
}

void TimedReward::Open() {
    if (CalculateSecondsLeft() <= 0) {
        GameObjects::Instance->MenuUIWhellOfFortune->SetActive(true);
        SetInteractable(false);
    } else {
        Reference::Instance->AnimationPlayer->PlayInfoMassageAnimation("Cekaj rodjak da prodje vrijeme!!");
    }
}

void TimedReward::SetInteractable(bool on) {
    if (auto* b = Button->GetComponent<platform::UIButton>()) b->interactable = on;
}

void TimedReward::SetCaption(const std::string& caption) {
    if (auto* t = Text->GetComponent<platform::UIText>()) t->text = caption;
}

}  // namespace gulpo
