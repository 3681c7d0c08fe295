/*
 * Edits a clip's interleaved samples in place: folding a loop tail, cutting quiet ends, fading and
 * scaling. Both trims and the scaling measure against peak(), so their thresholds follow the
 * clip's own level. Folding adds samples together and can raise the peak, so a level set before it
 * may no longer hold. Lengths are handled in frames and doubled for indexing, which keeps left and
 * right paired.
 */
#include "PostProcessor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gulpo::cliprender {

void PostProcessor::wrapLoop(AudioClip& clip, int64_t loopFrames) {
    if (loopFrames <= 0) throw std::runtime_error("loop length is zero");
    auto& s = clip.samples;
    size_t loopSamples = static_cast<size_t>(loopFrames) * 2;
    // A clip shorter than the loop is padded with silence, so the result has exactly loopFrames
    // frames.
    if (s.size() < loopSamples) s.resize(loopSamples, 0.0f);
    // The modulo lets a tail longer than the loop wrap several times. With a loop of 1000 frames,
    // samples 2001 and 4001 both land on sample 1; the even length keeps them in the right
    // channel.
    for (size_t i = loopSamples; i < s.size(); ++i) s[i % loopSamples] += s[i];
    s.resize(loopSamples);
}

float PostProcessor::peak(const AudioClip& clip) {
    float p = 0.0f;
    for (float v : clip.samples) p = std::max(p, std::fabs(v));
    return p;
}

void PostProcessor::trimTail(AudioClip& clip, int64_t keepFrames, double thresholdDb) {
    // thresholdDb is negative for a level below the peak: -60 gives a limit of 0.001 times the
    // peak.
    float limit = peak(clip) * static_cast<float>(std::pow(10.0, thresholdDb / 20.0));
    int64_t last = 0;
    for (int64_t f = clip.frames() - 1; f >= 0; --f) {
        size_t i = static_cast<size_t>(f) * 2;
        if (std::fabs(clip.samples[i]) > limit || std::fabs(clip.samples[i + 1]) > limit) {
            last = f + 1;
            break;
        }
    }
    // A silent clip leaves last at 0, so keepFrames decides; the outer min stops the resize from
    // lengthening a short clip.
    int64_t keep = std::min(clip.frames(), std::max(last, keepFrames));
    clip.samples.resize(static_cast<size_t>(keep) * 2);
}

void PostProcessor::trimHead(AudioClip& clip, double thresholdDb) {
    float limit = peak(clip) * static_cast<float>(std::pow(10.0, thresholdDb / 20.0));
    int64_t first = 0;
    while (first < clip.frames() && std::fabs(clip.samples[static_cast<size_t>(first) * 2]) <= limit &&
           std::fabs(clip.samples[static_cast<size_t>(first) * 2 + 1]) <= limit)
        ++first;
    // A few milliseconds of lead-in so the first consonant is not clicked off.
    first = std::max<int64_t>(0, first - clip.sampleRate / 200);
    clip.samples.erase(clip.samples.begin(), clip.samples.begin() + static_cast<std::ptrdiff_t>(first * 2));
}

void PostProcessor::fadeOut(AudioClip& clip, double seconds) {
    int64_t n = std::min<int64_t>(clip.frames(), static_cast<int64_t>(seconds * clip.sampleRate));
    int64_t start = clip.frames() - n;
    for (int64_t k = 0; k < n; ++k) {
        // The gain steps from 1 down to 1/n: four frames get 1, 0.75, 0.5 and 0.25. A fade longer
        // than the clip covers the whole clip.
        float g = static_cast<float>(n - k) / static_cast<float>(n);
        size_t i = static_cast<size_t>(start + k) * 2;
        clip.samples[i] *= g;
        clip.samples[i + 1] *= g;
    }
}

void PostProcessor::normalise(AudioClip& clip, double peakDb) {
    float p = peak(clip);
    // Rejecting a near-zero peak avoids dividing by it and blowing noise up to full level.
    if (p < 1e-6f) throw std::runtime_error("clip is silent");
    // For peakDb -1 the target is about 0.891, so a clip peaking at 0.5 is scaled by about 1.78.
    float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0)) / p;
    for (float& v : clip.samples) v *= gain;
}

}  // namespace gulpo::cliprender
