#pragma once

#include <cstdint>

#include "AudioClip.hpp"

namespace gulpo::cliprender {

// Shapes a rendered clip for the game: loop seam, silence trimming, fade, level.
class PostProcessor {
  public:
    // Folds everything after loopFrames back onto the start, so a looping clip keeps its reverb tail.
    static void wrapLoop(AudioClip& clip, int64_t loopFrames);
    // Cuts trailing audio quieter than thresholdDb below the clip's peak, never before keepFrames.
    static void trimTail(AudioClip& clip, int64_t keepFrames, double thresholdDb);
    // Cuts leading audio quieter than thresholdDb below the clip's peak.
    static void trimHead(AudioClip& clip, double thresholdDb);
    static void fadeOut(AudioClip& clip, double seconds);
    static float peak(const AudioClip& clip);
    // Scales to the given peak in dBFS; throws if the clip is silent.
    static void normalise(AudioClip& clip, double peakDb);
};

}  // namespace gulpo::cliprender
