#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The master bus's look-ahead peak limiter, stereo-linked: the mix is delayed by kLookAhead
// samples, the gain ramps down over that time before a peak arrives and recovers smoothly after
// it, so no output sample reaches the ceiling. Material below the ceiling passes bit for bit
// (only delayed). One instance per output; not thread-safe.
class Limiter {
  public:
    static constexpr int kChannels = 2;
    // 128 samples at 44100 Hz: 2.9 ms, long enough for the ramp not to click.
    static constexpr int kLookAhead = 128;
    // -1.5 dBFS: everything stays under -1 dBFS, a little room for the encoders' overshoot.
    static constexpr float kCeilingDb = -1.5f;
    static float Ceiling();
    // Gain recovery time constant after a peak; slow enough not to pump on a beat.
    static constexpr float kReleaseSeconds = 0.25f;

    explicit Limiter(int frequency = 44100);
    // Interleaved stereo, in place: the output is the input kLookAhead samples ago, limited.
    void Process(std::span<float> interleaved);
    // Silence in the delay line, unity gain.
    void Reset();
    // The gain applied to the last sample (1 when idle), and the lowest since Reset.
    float gain() const { return gain_; }
    float lowestGain() const { return lowest_; }

  private:
    float Step(float need);

    float releaseCoef_;
    std::vector<float> delay_;  // kLookAhead frames, a ring
    size_t at_ = 0;
    // Sliding minimum of the needed gain over the last kLookAhead + 1 frames: a monotonic queue
    // in a fixed ring, so the sound card's thread never allocates.
    struct Minimum {
        uint64_t frame;
        float gain;
    };
    std::vector<Minimum> minima_;
    size_t minHead_ = 0, minCount_ = 0;
    uint64_t frame_ = 0;
    float released_ = 1;          // the held minimum with its smooth recovery
    std::vector<double> ramp_;    // the last kLookAhead values of released_, a ring
    double rampSum_ = 0;
    size_t rampAt_ = 0;
    float gain_ = 1;
    float lowest_ = 1;
    // Frames in a row that came in under the ceiling and left every step at rest (nothing held,
    // unity gain). Past kLookAhead of them the delay line holds only such frames and each step
    // would give exactly 1: the next quiet frames only pass through the delay line.
    uint64_t restFrames_ = 0;
};

}  // namespace platform
