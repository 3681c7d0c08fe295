/*
 * Flattens the tracks of a score into one list of channel events timed in sample frames.
 * sequence() writes channel setup and note on/off pairs track by track, addBends() appends
 * pitch-wheel moves for melodic tracks, and a final sort merges the lot into playing order.
 * Nothing before that sort is in time order. Both methods convert ticks with framesForTicks(), so
 * bends line up with the notes they belong to.
 */
#include "MidiSequencer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gulpo::cliprender {

namespace {

// One stretch of bend movement cut from a note, covering start up to but not including end.
struct Ornament {
    int64_t start, end;  // frames
    double scoop, fall;
    bool vibrato;
    int64_t noteStart, noteEnd;
};

}  // namespace

// Callers pass ticks counted from the start of the score, so rounding to a frame does not add up
// from note to note. At tempo 120 and 44100 Hz, 480 ticks are 0.5 s, or 22050 frames.
int64_t MidiSequencer::framesForTicks(const Score& score, int64_t ticks) const {
    double seconds = static_cast<double>(ticks) / kTicksPerQuarter * 60.0 / score.tempo;
    return static_cast<int64_t>(std::llround(seconds * sampleRate_));
}

// 8192 is the wheel's centre. One semitone up gives 8875, and twelve up would give 16384, which
// the clamp brings back to 16383.
int MidiSequencer::bendValue(double semitones) {
    long v = std::lround(8192.0 + semitones * 8192.0 / kBendRangeSemitones);
    return static_cast<int>(std::clamp(v, 0L, 16383L));
}

std::vector<SynthEvent> MidiSequencer::sequence(const Score& score) const {
    std::vector<SynthEvent> out;
    std::vector<bool> setUp(16, false);
    for (const Track& t : score.tracks) {
        // Tracks may share a channel, as drum tracks do; the first one seen sets its program,
        // volume, pan and effects.
        if (!setUp[static_cast<size_t>(t.channel)]) {
            setUp[static_cast<size_t>(t.channel)] = true;
            out.push_back({0, SynthEvent::Program, t.channel, t.drums ? 0 : t.program, 0});
            out.push_back({0, SynthEvent::Control, t.channel, 7, t.volume});
            out.push_back({0, SynthEvent::Control, t.channel, 10, 64 + t.pan});
            out.push_back({0, SynthEvent::Control, t.channel, 91, t.reverb});
            out.push_back({0, SynthEvent::Control, t.channel, 93, t.chorus});
        }
        for (const Note& n : t.notes) {
            int64_t on = framesForTicks(score, n.startTick);
            // A note lasts at least one frame. With equal frames the sort would put its NoteOff
            // before its NoteOn and the note would keep sounding.
            int64_t off = std::max(on + 1, framesForTicks(score, n.startTick + n.lengthTicks));
            out.push_back({on, SynthEvent::NoteOn, t.channel, n.key, n.velocity});
            out.push_back({off, SynthEvent::NoteOff, t.channel, n.key, 0});
        }
        if (!t.drums) addBends(score, t, out);
    }
    // Kind breaks ties at one frame, so a repeated key is released before it is struck again and a
    // bend is in place before its note starts.
    std::stable_sort(out.begin(), out.end(), [](const SynthEvent& x, const SynthEvent& y) {
        return x.frame != y.frame ? x.frame < y.frame : x.kind < y.kind;
    });
    return out;
}

// Samples the summed bend curve of a track every few milliseconds and emits only changes.
void MidiSequencer::addBends(const Score& score, const Track& track, std::vector<SynthEvent>& out) const {
    std::vector<Ornament> orns;
    const int64_t scoopFrames = sampleRate_ * 9 / 100;
    const int64_t vibratoDelay = sampleRate_ * 15 / 100;
    for (const Note& n : track.notes) {
        int64_t s = framesForTicks(score, n.startTick);
        int64_t e = framesForTicks(score, n.startTick + n.lengthTicks);
        if (e <= s) continue;
        int64_t len = e - s;
        // The scoop lasts 90 ms or half the note, whichever is shorter, which leaves the rest of
        // the note at pitch.
        if (n.scoop > 0) orns.push_back({s, s + std::min(scoopFrames, len / 2), n.scoop, 0, false, s, e});
        if (n.fall > 0) orns.push_back({s + len / 2, e, 0, n.fall, false, s, e});
        if (n.vibrato) orns.push_back({s + std::min(vibratoDelay, len / 3), e, 0, 0, true, s, e});
    }
    if (orns.empty() && track.wobble <= 0) return;

    const int64_t step = sampleRate_ / 200;
    std::vector<int64_t> times;
    for (const auto& o : orns) {
        for (int64_t f = o.start; f < o.end; f += step) times.push_back(f);
        // The end frame is sampled too. The ornament no longer counts there, so the wheel moves
        // back instead of staying at its last bend.
        times.push_back(o.end);
    }
    if (track.wobble > 0) {
        // The sway runs one second past the last tick, so release tails keep moving.
        int64_t end = framesForTicks(score, track.endTick) + sampleRate_;
        for (int64_t f = 0; f < end; f += step * 2) times.push_back(f);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    const double tau = 2.0 * std::numbers::pi;
    int last = 8192;
    for (int64_t f : times) {
        double semis = 0;
        for (const auto& o : orns) {
            // The half-open test also skips an ornament of zero length, which would otherwise
            // divide by zero below.
            if (f < o.start || f >= o.end) continue;
            double p = static_cast<double>(f - o.start) / static_cast<double>(o.end - o.start);
            // A scoop of 2 starts 2 semitones low and is 1 low halfway; the squared fall of 2 is
            // just 0.5 down at its halfway point.
            if (o.scoop > 0) semis -= o.scoop * (1.0 - p);
            if (o.fall > 0) semis -= o.fall * p * p;
            if (o.vibrato) {
                double since = static_cast<double>(f - o.start) / sampleRate_;
                // The depth grows to 0.3 semitones over the first quarter second, so the vibrato
                // starts without a jump.
                semis += 0.3 * std::min(1.0, since * 4.0) * std::sin(tau * 5.5 * since);
            }
        }
        if (track.wobble > 0) {
            double sec = static_cast<double>(f) / sampleRate_;
            // The weights add up to 1, so the sway stays within wobble semitones either way.
            semis +=
                track.wobble * (0.7 * std::sin(tau * 0.45 * sec) + 0.3 * std::sin(tau * 1.3 * sec + 1.0));
        }
        int v = bendValue(semis);
        if (v != last) {
            out.push_back({f, SynthEvent::PitchBend, track.channel, v, 0});
            last = v;
        }
    }
}

}  // namespace gulpo::cliprender
