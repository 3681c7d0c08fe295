/*
 * Holds decoded audio as one interleaved buffer, left then right, so frame f sits at samples 2f
 * and 2f+1.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace gulpo::cliprender {

constexpr int kSampleRate = 44100;

// Interleaved stereo float samples.
struct AudioClip {
    int sampleRate = kSampleRate;
    std::vector<float> samples;

    // 88200 samples are 44100 frames, which is one second at the default rate.
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
    double seconds() const { return static_cast<double>(frames()) / sampleRate; }
};

}  // namespace gulpo::cliprender
