#pragma once

#include "AudioClip.hpp"

namespace gulpo::cliprender {

// EBU R128 / ITU-R BS.1770 measurement by libebur128, and level matching on it.
class Loudness {
  public:
    struct Measure {
        double lufs;        // integrated loudness (a clip under 0.4 s: its whole length as one window)
        double truePeakDb;  // dBTP, 4x oversampled
    };
    // Throws for a silent clip.
    static Measure measure(const AudioClip& clip);
    // Scales the clip to targetLufs; where that would take its true peak over maxTruePeakDb, the
    // peaks over it are rounded off by a smooth look-ahead gain (so the loudness still lands on
    // target). Returns the measure of the result.
    static Measure normalise(AudioClip& clip, double targetLufs, double maxTruePeakDb);
};

}  // namespace gulpo::cliprender
