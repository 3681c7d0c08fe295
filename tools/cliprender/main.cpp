// gulpo-cliprender: turns one score (or one speech WAV) into one Ogg Vorbis clip at build time.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Loudness.hpp"
#include "MidiSequencer.hpp"
#include "OggWriter.hpp"
#include "PostProcessor.hpp"
#include "ScoreError.hpp"
#include "ScoreParser.hpp"
#include "SynthRenderer.hpp"
#include "WavReader.hpp"

using namespace gulpo::cliprender;

namespace {

// Defaults hold for whatever the command line leaves out. wavPeakDb is used only with --wav, as a
// score brings its own peakDb, and maxTruePeakDb matters only with --loudness.
struct Options {
    std::string input, output;
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    float quality = 0.4f;
    double wavPeakDb = -1.0;
    // --loudness: integrated loudness target in LUFS (the game's songs and effects sit on fixed
    // levels); without it the clip is peak-normalised as before.
    bool loudness = false;
    double lufs = -16.0;
    double maxTruePeakDb = -2.0;
    bool wav = false, checkOnly = false, verbose = false;
};

const char* kUsage =
    "usage: gulpo-cliprender [--sf2 FILE] [--quality Q] [--loudness LUFS [--true-peak DB]] [-v]\n"
    "                        -o OUT.ogg SCORE.score\n"
    "       gulpo-cliprender --wav [--peak DB | --loudness LUFS [--true-peak DB]] [-v] -o OUT.ogg SPEECH.wav\n"
    "       gulpo-cliprender --check SCORE.score\n";

// Reads the arguments in one pass, in any order; a repeated option keeps its last value. Faults
// throw, and main prints the message.
Options parseArgs(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Steps i on to the value so the loop doesn't read it as an option. That is why --peak -3
    // works although -3 starts with a dash.
    auto value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a value\n" + kUsage);
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o")
            o.output = value(i);
        else if (a == "--sf2")
            o.soundFont = value(i);
        else if (a == "--quality")
            o.quality = std::stof(value(i));
        else if (a == "--peak")
            o.wavPeakDb = std::stod(value(i));
        else if (a == "--loudness") {
            o.loudness = true;
            o.lufs = std::stod(value(i));
        } else if (a == "--true-peak")
            o.maxTruePeakDb = std::stod(value(i));
        else if (a == "--wav")
            o.wav = true;
        else if (a == "--check")
            o.checkOnly = true;
        else if (a == "-v")
            o.verbose = true;
        else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-')
            throw std::runtime_error("unknown option " + a + "\n" + kUsage);
        else if (o.input.empty())
            o.input = a;
        else
            throw std::runtime_error("more than one input given\n" + std::string(kUsage));
    }
    if (o.input.empty()) throw std::runtime_error(std::string("no input given\n") + kUsage);
    // A score check stops after parsing and writes nothing, so it needs no output path.
    if (o.output.empty() && !o.checkOnly)
        throw std::runtime_error(std::string("no -o output given\n") + kUsage);
    if (o.quality < -0.1f || o.quality > 1.0f) throw std::runtime_error("--quality must be within -0.1..1");
    return o;
}

// Renders the song plus a tail for ringing notes, then shapes the end and sets the peak last,
// since wrapping and fading change the samples.
AudioClip renderScore(const Score& score, const Options& o) {
    MidiSequencer sequencer(kSampleRate);
    int64_t songFrames = sequencer.framesForTicks(score, score.lengthTicks());
    // A loop gets at least 2 seconds of tail for wrapLoop to work with: a score tail of 0.5
    // becomes 2, one of 3 stays.
    double tail = score.loop ? std::max(score.tail, 2.0) : score.tail;
    int64_t tailFrames = static_cast<int64_t>(tail * kSampleRate);
    SynthRenderer synth(o.soundFont, kSampleRate);
    AudioClip clip = synth.render(sequencer.sequence(score), songFrames + tailFrames);
    if (score.loop) {
        PostProcessor::wrapLoop(clip, songFrames);
    } else {
        PostProcessor::trimTail(clip, songFrames, -60.0);
        // Measured after the trim, so the fade fits what is left past the song: 0.1 s left gives a
        // 0.1 s fade, 3 s gives 0.25, and nothing left still gives 0.02.
        int64_t after = clip.frames() - songFrames;
        PostProcessor::fadeOut(clip, std::clamp(static_cast<double>(after) / kSampleRate, 0.02, 0.25));
    }
    PostProcessor::normalise(clip, score.peakDb);
    return clip;
}

}  // namespace

// Builds the clip from a WAV or a score, then writes it. A std::exception from any step ends here
// as a message on stderr and exit code 1.
int main(int argc, char** argv) {
    try {
        Options o = parseArgs(argc, argv);
        AudioClip clip;
        std::string title = std::filesystem::path(o.input).stem().string();
        if (o.wav) {
            clip = WavReader::read(o.input);
            // Trimming goes first so the fade lands on the end of the speech and not on a part
            // that is cut away. The 0 stands where a score passes its song length.
            PostProcessor::trimHead(clip, -45.0);
            PostProcessor::trimTail(clip, 0, -45.0);
            PostProcessor::fadeOut(clip, 0.02);
            PostProcessor::normalise(clip, o.wavPeakDb);
            if (o.loudness) Loudness::normalise(clip, o.lufs, o.maxTruePeakDb);
        } else {
            Score score = ScoreParser().parseFile(o.input);
            if (o.checkOnly) return 0;
            // A score's own title wins over the file name.
            if (!score.title.empty()) title = score.title;
            try {
                clip = renderScore(score, o);
                if (o.loudness) Loudness::normalise(clip, o.lufs, o.maxTruePeakDb);
            } catch (const ScoreError&) {
                // Already carries its file and line, so it passes unchanged; other errors, such as
                // FluidSynth's, get the input file's name below.
                throw;
            } catch (const std::exception& e) {
                throw ScoreError(o.input, 0, e.what());
            }
        }
        OggWriter::write(clip, o.output, o.quality, title);
        if (o.verbose) {
            // The floor keeps log10 off zero: a silent clip reports -180 dBFS.
            double peak = 20.0 * std::log10(std::max(1e-9f, PostProcessor::peak(clip)));
            std::cout << o.output << ": " << clip.seconds() << " s, peak " << peak << " dBFS";
            if (o.loudness) {
                const Loudness::Measure m = Loudness::measure(clip);
                std::cout << ", " << m.lufs << " LUFS, true peak " << m.truePeakDb << " dBTP";
            }
            std::cout << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "gulpo-cliprender: " << e.what() << "\n";
        return 1;
    }
}
