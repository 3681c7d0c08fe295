#pragma once

#include <string>

#include "AudioClip.hpp"

namespace gulpo::cliprender {

// Reads PCM WAV (8/16/24/32-bit integer or 32-bit float, any rate, mono or stereo)
// and returns it as stereo at the target rate.
class WavReader {
  public:
    static AudioClip read(const std::string& path, int targetRate = kSampleRate);
    static AudioClip decode(const std::string& bytes, const std::string& name, int targetRate = kSampleRate);
};

}  // namespace gulpo::cliprender
