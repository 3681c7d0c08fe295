#include "Loudness.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace gulpo::cliprender {

namespace {

struct StateDeleter {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

double dB(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-12));
}

// A look-ahead gain (the same shape as the game's master limiter, offline) that keeps every
// sample under `ceiling`: the needed gain is held over the look-ahead, ramped down over it and
// recovered smoothly, so a rounded-off peak does not click.
void limitPeaks(AudioClip& clip, float ceiling, int rate) {
    const int64_t frames = clip.frames();
    const int look = rate / 200;  // 5 ms
    const float recover = 1.0f - std::exp(-1.0f / (0.1f * float(rate)));
    std::vector<float> need(static_cast<size_t>(frames));
    for (int64_t f = 0; f < frames; ++f) {
        const size_t i = static_cast<size_t>(f) * 2;
        const float p = std::max(std::fabs(clip.samples[i]), std::fabs(clip.samples[i + 1]));
        need[static_cast<size_t>(f)] = p > ceiling ? ceiling / p : 1.0f;
    }
    // held[f]: the lowest need over f..f+look; then released, then a box ramp ending at f+look.
    std::vector<float> gain(static_cast<size_t>(frames), 1.0f);
    std::deque<std::pair<int64_t, float>> minima;
    float released = 1.0f;
    std::vector<float> ring(static_cast<size_t>(look), 1.0f);
    double sum = look;
    for (int64_t k = 0; k < frames + look; ++k) {
        const float n = k < frames ? need[static_cast<size_t>(k)] : 1.0f;
        while (!minima.empty() && minima.back().second >= n) minima.pop_back();
        minima.emplace_back(k, n);
        while (minima.front().first + look < k) minima.pop_front();
        const float held = minima.front().second;
        released = held < released ? held : std::min(held, released + (1.0f - released) * recover);
        const size_t r = static_cast<size_t>(k % look);
        sum += double(released) - double(ring[r]);
        ring[r] = released;
        const int64_t f = k - look;
        if (f >= 0) gain[static_cast<size_t>(f)] = std::min(1.0f, float(sum / look));
    }
    for (int64_t f = 0; f < frames; ++f) {
        const size_t i = static_cast<size_t>(f) * 2;
        float g = gain[static_cast<size_t>(f)];
        const float p = std::max(std::fabs(clip.samples[i]), std::fabs(clip.samples[i + 1])) * g;
        if (p > ceiling) g *= ceiling / p;
        clip.samples[i] *= g;
        clip.samples[i + 1] *= g;
    }
}

}  // namespace

Loudness::Measure Loudness::measure(const AudioClip& clip) {
    const double seconds = clip.seconds();
    const bool shortClip = seconds < 0.4;
    const int mode = EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | (shortClip ? EBUR128_MODE_M : 0);
    std::unique_ptr<ebur128_state, StateDeleter> st(
        ebur128_init(2, static_cast<unsigned long>(clip.sampleRate), mode));
    if (!st) throw std::runtime_error("libebur128 cannot measure this clip");
    const auto windowMs = static_cast<unsigned long>(std::max(1.0, std::floor(seconds * 1000.0)));
    if (clip.frames() > 0 &&
        ebur128_add_frames_float(st.get(), clip.samples.data(), static_cast<size_t>(clip.frames())) !=
            EBUR128_SUCCESS)
        throw std::runtime_error("libebur128 cannot read the clip");
    double lufs = -HUGE_VAL;
    if (shortClip)
        ebur128_loudness_window(st.get(), windowMs, &lufs);
    else
        ebur128_loudness_global(st.get(), &lufs);
    if (!std::isfinite(lufs)) throw std::runtime_error("clip is silent");
    double tp = 0;
    for (unsigned ch = 0; ch < 2; ++ch) {
        double v = 0;
        ebur128_true_peak(st.get(), ch, &v);
        tp = std::max(tp, v);
    }
    return {lufs, dB(tp)};
}

Loudness::Measure Loudness::normalise(AudioClip& clip, double targetLufs, double maxTruePeakDb) {
    Measure m = measure(clip);
    // Sample peaks are held a little under the true-peak ceiling (peaks between samples run higher),
    // and lower again if the result still reads over it; rounding off takes a little loudness
    // away, which the next pass's gain makes up.
    double sampleCeilingDb = maxTruePeakDb - 0.5;
    for (int pass = 0; pass < 8; ++pass) {
        const bool onTarget = std::fabs(m.lufs - targetLufs) <= 0.05;
        const bool underPeak = m.truePeakDb <= maxTruePeakDb;
        if (onTarget && underPeak) break;
        if (pass > 0 && !underPeak) sampleCeilingDb -= 0.5;
        const double gainDb = targetLufs - m.lufs;
        const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
        for (float& v : clip.samples) v *= gain;
        if (m.truePeakDb + gainDb > maxTruePeakDb)
            limitPeaks(clip, static_cast<float>(std::pow(10.0, sampleCeilingDb / 20.0)), clip.sampleRate);
        m = measure(clip);
    }
    return m;
}

}  // namespace gulpo::cliprender
