#pragma once

namespace platform {

// Turns the real time between display refreshes into whole logic steps of a fixed length, so
// the game runs at the same speed on a 30, 60, 90 or 120 Hz display. A refresh that comes within
// a small tolerance of a step boundary counts as on it: a 60 Hz display whose callbacks jitter
// by a few milliseconds still gets exactly one step each. After a long stall (a hidden tab) the lost
// time is dropped rather than raced through.
class StepClock {
  public:
    explicit StepClock(double stepSeconds = 1.0 / 60.0, int maxStepsPerCall = 4)
        : step_(stepSeconds), maxSteps_(maxStepsPerCall) {}

    // Steps due for this refresh, given the seconds since the last one.
    int Advance(double elapsedSeconds);
    double pending() const { return pending_; }

  private:
    double step_;
    int maxSteps_;
    double pending_ = 0;
};

}  // namespace platform
