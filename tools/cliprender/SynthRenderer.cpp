/*
 * Turns a list of timed events into an interleaved stereo clip with FluidSynth. The constructor
 * builds the settings, then the synth, then loads the soundfont; render walks the events and pulls
 * audio up to each event's frame before applying it. The synth is not reset between renders, so
 * notes still sounding or controllers set in one call carry into the next.
 */
#include "SynthRenderer.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <stdexcept>

namespace gulpo::cliprender {

SynthRenderer::SynthRenderer(const std::string& soundFontPath, int sampleRate) : sampleRate_(sampleRate) {
    // Keep FluidSynth chatter out of the build log; its errors still show.
    for (int level = FLUID_WARN; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    settings_ = new_fluid_settings();
    if (!settings_) throw std::runtime_error("fluidsynth: cannot create settings");
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings_, "synth.audio-channels", 1);
    fluid_settings_setint(settings_, "synth.polyphony", 256);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 1);
    // Loads only the samples the score plays: the GM font is large and each clip is its own process.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
        // A throwing constructor never runs the destructor, so each failure path frees what was
        // created so far.
        delete_fluid_settings(settings_);
        throw std::runtime_error("fluidsynth: cannot create synth");
    }
    if (fluid_synth_sfload(synth_, soundFontPath.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        throw std::runtime_error("cannot load soundfont " + soundFontPath);
    }
    fluid_synth_set_reverb_group_roomsize(synth_, -1, 0.55);
    fluid_synth_set_reverb_group_level(synth_, -1, 0.7);
    // Gives the 16 channels one bend range, so a bend value means the same interval on each.
    for (int ch = 0; ch < 16; ++ch) fluid_synth_pitch_wheel_sens(synth_, ch, kBendRangeSemitones);
}

SynthRenderer::~SynthRenderer() {
    // The synth was built from the settings and has to go before them.
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

void SynthRenderer::pull(AudioClip& clip, int64_t frames) {
    while (frames > 0) {
        int n = static_cast<int>(std::min<int64_t>(frames, 4096));
        size_t at = clip.samples.size();
        clip.samples.resize(at + static_cast<size_t>(n) * 2);
        // Taken after the resize, which may move the buffer; left goes to even slots, right to
        // odd.
        float* buf = clip.samples.data() + at;
        if (fluid_synth_write_float(synth_, n, buf, 0, 2, buf, 1, 2) != FLUID_OK)
            throw std::runtime_error("fluidsynth: rendering failed");
        frames -= n;
    }
}

void SynthRenderer::apply(const SynthEvent& e) {
    switch (e.kind) {
        case SynthEvent::Program: fluid_synth_program_change(synth_, e.channel, e.a); break;
        case SynthEvent::Control: fluid_synth_cc(synth_, e.channel, e.a, e.b); break;
        case SynthEvent::NoteOff: fluid_synth_noteoff(synth_, e.channel, e.a); break;
        case SynthEvent::PitchBend: fluid_synth_pitch_bend(synth_, e.channel, e.a); break;
        case SynthEvent::NoteOn: fluid_synth_noteon(synth_, e.channel, e.a, e.b); break;
    }
}

AudioClip SynthRenderer::render(const std::vector<SynthEvent>& events, int64_t totalFrames) {
    AudioClip clip;
    clip.sampleRate = sampleRate_;
    clip.samples.reserve(static_cast<size_t>(totalFrames) * 2);
    int64_t pos = 0;
    for (const auto& e : events) {
        // Events must come in frame order. With events at 0, 0 and 4800 and a total of 9600, the
        // first two are applied at once, then 4800 frames are pulled, the third is applied and the
        // last 4800 are pulled.
        if (e.frame > pos) {
            pull(clip, e.frame - pos);
            pos = e.frame;
        }
        apply(e);
    }
    if (totalFrames > pos) pull(clip, totalFrames - pos);
    return clip;
}

}  // namespace gulpo::cliprender
