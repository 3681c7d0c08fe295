#pragma once

#include <cstdint>
#include <vector>

#include "Score.hpp"

namespace gulpo::cliprender {

struct SynthEvent {
    // Order of kinds at one frame: set up the channel, release, bend, then strike.
    enum Kind { Program = 0, Control = 1, NoteOff = 2, PitchBend = 3, NoteOn = 4 };
    int64_t frame = 0;
    Kind kind = NoteOn;
    int channel = 0;
    int a = 0;  // program, controller, key or bend value (0..16383)
    int b = 0;  // controller value or velocity
};

// Turns a parsed score into synth events timed in sample frames.
class MidiSequencer {
  public:
    explicit MidiSequencer(int sampleRate) : sampleRate_(sampleRate) {}

    int64_t framesForTicks(const Score& score, int64_t ticks) const;
    std::vector<SynthEvent> sequence(const Score& score) const;

    static int bendValue(double semitones);

  private:
    void addBends(const Score& score, const Track& track, std::vector<SynthEvent>& out) const;

    int sampleRate_;
};

}  // namespace gulpo::cliprender
