#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gulpo::cliprender {

constexpr int kTicksPerQuarter = 480;
// Pitch-wheel range set on every channel, so scoops and falls can span an octave.
constexpr int kBendRangeSemitones = 12;
constexpr int kDrumChannel = 9;

struct Note {
    int64_t startTick = 0;
    int64_t lengthTicks = 0;  // sounding length
    int key = 60;
    int velocity = 90;
    double scoop = 0.0;  // start this many semitones below, glide up
    double fall = 0.0;   // drop this many semitones over the second half
    bool vibrato = false;
    int line = 0;
};

struct Track {
    std::string name;
    int line = 0;
    int program = 0;
    bool drums = false;
    int channel = 0;
    int volume = 100;
    int pan = 0;  // -64 .. 63
    int reverb = 40;
    int chorus = 0;
    int transpose = 0;
    double wobble = 0.0;  // slow drunken pitch sway, semitones
    int humanize = 0;     // velocity jitter
    std::vector<Note> notes;
    int64_t endTick = 0;
};

struct Score {
    std::string file;
    std::string title;
    double tempo = 120.0;  // quarter notes per minute
    int timeNum = 4;
    int timeDen = 4;
    int64_t barTicks = 4 * kTicksPerQuarter;
    bool loop = false;
    double tail = 2.0;  // seconds kept after the last note for the release
    double peakDb = -1.0;
    std::vector<Track> tracks;

    int64_t lengthTicks() const {
        int64_t n = 0;
        for (const auto& t : tracks) n = t.endTick > n ? t.endTick : n;
        return n;
    }
};

}  // namespace gulpo::cliprender
