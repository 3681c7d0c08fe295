#include "platform/audio/Limiter.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform {

float Limiter::Ceiling() {
    return std::pow(10.0f, kCeilingDb / 20.0f);
}

Limiter::Limiter(int frequency)
    : releaseCoef_(1.0f - std::exp(-1.0f / (kReleaseSeconds * float(std::max(1, frequency))))) {
    Reset();
}

void Limiter::Reset() {
    delay_.assign(size_t(kLookAhead) * kChannels, 0.0f);
    at_ = 0;
    minima_.assign(size_t(kLookAhead) + 1, Minimum{0, 1.0f});
    minHead_ = 0;
    minCount_ = 0;
    frame_ = 0;
    released_ = 1;
    ramp_.assign(size_t(kLookAhead), 1.0);
    rampSum_ = double(kLookAhead);
    rampAt_ = 0;
    gain_ = 1;
    lowest_ = 1;
    restFrames_ = 0;
}

// One frame: the gain for the frame that leaves the delay line now, given the gain the frame
// entering it needs. A peak entering at frame p needs its gain from p on; the held minimum covers
// p..p+kLookAhead, so the mean of its last kLookAhead values is at most that gain at p+kLookAhead,
// when the peak leaves the delay line: a ramp down of kLookAhead samples, never too late.
float Limiter::Step(float need) {
    // Out of the window first, so the ring (kLookAhead + 1 long) always has room for this frame.
    const size_t cap = minima_.size();
    while (minCount_ > 0 && minima_[minHead_].frame + uint64_t(kLookAhead) < frame_) {
        minHead_ = (minHead_ + 1) % cap;
        --minCount_;
    }
    while (minCount_ > 0 && minima_[(minHead_ + minCount_ - 1) % cap].gain >= need) --minCount_;
    minima_[(minHead_ + minCount_) % cap] = {frame_, need};
    ++minCount_;
    ++frame_;
    const float held = minima_[minHead_].gain;
    // Down at once (the ramp below smooths it), up with a smooth exponential recovery.
    released_ = held < released_ ? held : std::min(held, released_ + (1.0f - released_) * releaseCoef_);
    if (released_ > 0.999999f && held >= 1.0f) released_ = 1.0f;
    rampSum_ += double(released_) - ramp_[rampAt_];
    ramp_[rampAt_] = double(released_);
    rampAt_ = (rampAt_ + 1) % ramp_.size();
    // The running sum is made exact again once a ring, so rounding never builds up.
    if (rampAt_ == 0) rampSum_ = std::accumulate(ramp_.begin(), ramp_.end(), 0.0);
    return std::min(1.0f, float(rampSum_ / double(kLookAhead)));
}

void Limiter::Process(std::span<float> interleaved) {
    const float ceiling = Ceiling();
    float* io = interleaved.data();
    const size_t size = interleaved.size();
    for (size_t i = 0; i + 1 < size; i += kChannels) {
        float l = io[i], r = io[i + 1];
        // False for a broken sample too: those take the full step below.
        const bool quiet = std::fabs(l) <= ceiling && std::fabs(r) <= ceiling;
        if (quiet && restFrames_ > uint64_t(kLookAhead)) {
            // The quiet frames from here on only pass through the delay line: what the steps at
            // rest would do, without their arithmetic, so the output is bit for bit the same.
            float* delay = delay_.data();
            const size_t ring = delay_.size();
            size_t at = at_, j = i;
            for (; j + 1 < size; j += kChannels) {
                const float a = io[j], b = io[j + 1];
                if (!(std::fabs(a) <= ceiling && std::fabs(b) <= ceiling)) break;
                io[j] = delay[at];
                io[j + 1] = delay[at + 1];
                delay[at] = a;
                delay[at + 1] = b;
                if ((at += kChannels) == ring) at = 0;
            }
            const size_t n = (j - i) / kChannels;
            at_ = at;
            frame_ += n;
            restFrames_ += n;
            minima_[minHead_] = {frame_ - 1, 1.0f};
            minCount_ = 1;
            // The ramp holds only ones: a full turn of it makes its sum exact again, as a step does.
            if (rampAt_ + n >= ramp_.size()) rampSum_ = double(kLookAhead);
            rampAt_ = (rampAt_ + n) % ramp_.size();
            gain_ = 1.0f;
            i = j - kChannels;
            continue;
        }
        // A broken source must not poison the delay line.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float need = peak > ceiling ? ceiling / peak : 1.0f;
        float g = Step(need);
        const bool rest = quiet && g == 1.0f && released_ == 1.0f && minima_[minHead_].gain == 1.0f;
        restFrames_ = rest ? restFrames_ + 1 : 0;
        const float outL = delay_[at_], outR = delay_[at_ + 1];
        delay_[at_] = l;
        delay_[at_ + 1] = r;
        at_ = (at_ + kChannels) % delay_.size();
        // Rounding in the ramp can leave a hair over the ceiling: the gain is trimmed to fit.
        const float outPeak = std::max(std::fabs(outL), std::fabs(outR)) * g;
        if (outPeak > ceiling) g *= ceiling / outPeak * 0.99999f;
        gain_ = g;
        lowest_ = std::min(lowest_, g);
        io[i] = g == 1.0f ? outL : outL * g;
        io[i + 1] = g == 1.0f ? outR : outR * g;
    }
}

}  // namespace platform
