#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The menu button that opens the fortune wheel once an hour has passed since the last spin, and
// counts down until then.
class TimedReward : public platform::Behaviour<TimedReward> {
  public:
    platform::Ref<platform::GameObject> Button;
    platform::Ref<platform::GameObject> Text;
    static constexpr float MSToWait = 3600000;

    void Start() override;
    void Update() override;

    float CalculateSecondsLeft();
    bool IsReady() { return CalculateSecondsLeft() <= 0; }
    void Open();

    // The caption for that many seconds left, such as "0h 25m 07s".
    static std::string Countdown(float secondsLeft);

  private:
    void SetInteractable(bool on);
    void SetCaption(const std::string& caption);
    // The countdown shown, as whole seconds and as text: rewritten only when it changes.
    void ShowCountdown(float secondsLeft);
    static long long WholeSeconds(float secondsLeft);
    std::string reportedBadTime;
    long long shownSeconds_ = -1;
    std::string shownCaption_;
};

}  // namespace gulpo
