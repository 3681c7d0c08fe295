/*
 * Declares a class that turns a frame-ordered event list into a stereo clip and owns its
 * FluidSynth handles from construction to destruction.
 */
#pragma once

#include <string>
#include <vector>

#include "AudioClip.hpp"
#include "MidiSequencer.hpp"

// Matches FluidSynth's own typedefs, tags included, so users of this header need not include
// fluidsynth.h.
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace gulpo::cliprender {

// Offline FluidSynth: no audio driver, events applied between blocks we pull ourselves.
class SynthRenderer {
public:
    SynthRenderer(const std::string& soundFontPath, int sampleRate);
    ~SynthRenderer();
    SynthRenderer(const SynthRenderer&) = delete;
    SynthRenderer& operator=(const SynthRenderer&) = delete;

    AudioClip render(const std::vector<SynthEvent>& events, int64_t totalFrames);

private:
    void pull(AudioClip& clip, int64_t frames);
    void apply(const SynthEvent& e);

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int sampleRate_;
};

}  // namespace gulpo::cliprender
