/*
 * Checks the stages that turn a text score into a sound clip: timing notes as synth events in
 * sample frames, looping, levelling and trimming the samples, and decoding WAV speech. These
 * stages are called directly on tiny inputs whose results can be worked out by hand. The last test
 * is built only when GULPO_CLIPRENDER gives the tool's path; it runs the whole program and checks
 * its exit status, messages and output file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MidiSequencer.hpp"
#include "PostProcessor.hpp"
#include "ScoreParser.hpp"
#include "WavReader.hpp"

using namespace gulpo::cliprender;

namespace {

Score parse(const std::string& text) {
    return ScoreParser().parse(text, "t.score");
}

TEST(CliprenderSequencer, EventsAreTimedInFramesAndReleaseBeforeRestrike) {
    // 120 bpm: a quarter is half a second.
    Score s = parse("tempo 120\ntrack m program=71\nm: c4/4 c4/4 r/2 |\n");
    MidiSequencer seq(44100);
    EXPECT_EQ(seq.framesForTicks(s, kTicksPerQuarter), 22050);
    std::vector<std::pair<int64_t, SynthEvent::Kind>> notes;
    // Other kinds of event, such as pitch bends, are left out, so the list holds just strikes and
    // releases. The rest adds neither.
    for (const auto& e : seq.sequence(s))
        if (e.kind == SynthEvent::NoteOn || e.kind == SynthEvent::NoteOff) notes.push_back({e.frame, e.kind});
    // Multiplying before dividing keeps the loss from integer division below one frame.
    const int64_t gapEnd = 22050 - 40 * 22050 / kTicksPerQuarter;  // 40-tick articulation gap
    std::vector<std::pair<int64_t, SynthEvent::Kind>> want = {{0, SynthEvent::NoteOn},
                                                              {gapEnd, SynthEvent::NoteOff},
                                                              {22050, SynthEvent::NoteOn},
                                                              {22050 + gapEnd, SynthEvent::NoteOff}};
    EXPECT_EQ(notes, want);

    // Same-frame order: a tied-off repeat must release before it strikes again.
    Score legato = parse("track d drums\nd: kick/4*2\n");
    auto ev = seq.sequence(legato);
    // Two strikes and two releases are the least to expect; without them the loop below could pass
    // on an empty list.
    ASSERT_GE(ev.size(), 4u);
    // Events in the same frame must not go down in Kind, so the check relies on the enum placing a
    // release before a strike.
    for (size_t i = 1; i < ev.size(); ++i)
        EXPECT_TRUE(ev[i - 1].frame < ev[i].frame || ev[i - 1].kind <= ev[i].kind);
}

TEST(CliprenderSequencer, ScoopStartsLowAndReturnsToCentre) {
    Score s = parse("tempo 60\ntrack m program=71\nm: c4/4<2 d4/4\n");
    MidiSequencer seq(44100);
    auto ev = seq.sequence(s);
    std::vector<SynthEvent> bends;
    for (const auto& e : ev)
        if (e.kind == SynthEvent::PitchBend) bends.push_back(e);
    // Several bends are needed for a glide; a single jump back to centre would fail here.
    ASSERT_GT(bends.size(), 3u);
    EXPECT_EQ(bends.front().frame, 0);
    EXPECT_EQ(bends.front().a, MidiSequencer::bendValue(-2.0));
    // 8192 is the centre of MIDI's 14-bit pitch bend range.
    EXPECT_EQ(bends.back().a, 8192);
    // At tempo 60 a quarter lasts one second, so the second note starts at frame 44100.
    EXPECT_LT(bends.back().frame, 44100);  // centred before the second note
    for (size_t i = 1; i < bends.size(); ++i) EXPECT_GT(bends[i].a, bends[i - 1].a);
}

// Gives each frame its own value, f + 1 on the left and the negative on the right, so a sum
// reveals which frames were added and whether the channels were mixed up.
AudioClip ramp(int64_t frames) {
    AudioClip c;
    for (int64_t f = 0; f < frames; ++f) {
        c.samples.push_back(static_cast<float>(f + 1));
        c.samples.push_back(-static_cast<float>(f + 1));
    }
    return c;
}

TEST(CliprenderPostProcessor, LoopFoldsTailOntoStartAndKeepsExactLength) {
    AudioClip c = ramp(10);
    PostProcessor::wrapLoop(c, 4);
    ASSERT_EQ(c.frames(), 4);
    // frame 0 gets frames 4 and 8 added: 1 + 5 + 9
    EXPECT_FLOAT_EQ(c.samples[0], 15.0f);
    EXPECT_FLOAT_EQ(c.samples[1], -15.0f);
    // Sample 6 is the left side of frame 3. It gets only frame 7 added, as frame 11 is past the
    // end of the clip.
    EXPECT_FLOAT_EQ(c.samples[6], 4.0f + 8.0f);
}

TEST(CliprenderPostProcessor, NormaliseHitsPeakAndSilenceIsAnError) {
    AudioClip c = ramp(100);
    PostProcessor::normalise(c, -1.0);
    EXPECT_NEAR(20.0 * std::log10(PostProcessor::peak(c)), -1.0, 1e-4);
    // Silence has a peak of 0, which no gain can raise to -1 dB.
    AudioClip silent;
    silent.samples.assign(200, 0.0f);
    EXPECT_THROW(PostProcessor::normalise(silent, -1.0), std::runtime_error);
}

TEST(CliprenderPostProcessor, TrimTailStopsAtLastAudibleFrameButNotBeforeTheMusic) {
    AudioClip c;
    c.samples.assign(2000, 0.0f);
    // The 2000 samples are 1000 stereo frames, and only frame 300 is audible on its left side.
    c.samples[2 * 300] = 1.0f;
    // Trimming changes the clip in place, so the first check works on a copy.
    AudioClip a = c;
    PostProcessor::trimTail(a, 100, -60.0);
    // Frame 300 itself is kept, which makes 301 frames.
    EXPECT_EQ(a.frames(), 301);
    // The minimum of 700 frames wins over the last audible frame.
    PostProcessor::trimTail(c, 700, -60.0);
    EXPECT_EQ(c.frames(), 700);
}

// Builds a 16-bit PCM WAV in memory. With streamedSize the header claims far more data than
// follows, so a reader has to stop at the bytes it really has.
std::string wav16(int rate, int channels, const std::vector<int16_t>& pcm, bool streamedSize) {
    // Bytes go lowest first. The brace list keeps zero bytes, at which a C string would end.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    for (int16_t s : pcm) data += u16(static_cast<uint16_t>(s));
    uint32_t dataSize = streamedSize ? 0x7ffff000u : static_cast<uint32_t>(data.size());
    return "RIFF" + u32(36 + dataSize) + "WAVE" + "fmt " + u32(16) + u16(1) +
           u16(static_cast<uint16_t>(channels)) + u32(static_cast<uint32_t>(rate)) +
           u32(static_cast<uint32_t>(rate * channels * 2)) + u16(static_cast<uint16_t>(channels * 2)) +
           u16(16) + "data" + u32(dataSize) + data;
}

TEST(CliprenderWavReader, MonoSpeechBecomesStereoAtTheGameRate) {
    // espeak-ng writes 22050 Hz mono, sometimes with a placeholder data size.
    AudioClip c = WavReader::decode(wav16(22050, 1, {0, 16384, -16384, 8192}, true), "s.wav");
    EXPECT_EQ(c.sampleRate, 44100);
    // Doubling the rate turns 4 mono frames into 8 stereo ones.
    ASSERT_EQ(c.frames(), 8);
    EXPECT_FLOAT_EQ(c.samples[0], 0.0f);
    EXPECT_FLOAT_EQ(c.samples[2], 0.25f);  // halfway between 0 and 0.5
    EXPECT_FLOAT_EQ(c.samples[4], 0.5f);
    EXPECT_FLOAT_EQ(c.samples[5], 0.5f);  // right copies left
    EXPECT_THROW(WavReader::decode("RIFF....WAVEjunk", "bad.wav"), std::runtime_error);
}

#ifdef GULPO_CLIPRENDER
struct ToolRun {
    // The tool's exit code, or -1 if it did not end by a normal exit.
    int status;
    std::string output;
};

ToolRun runTool(const std::string& args) {
    // The arguments reach the shell unquoted, so paths must hold no spaces. Error output is joined
    // to normal output so that messages can be checked.
    std::string cmd = std::string(GULPO_CLIPRENDER) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(CliprenderTool, RendersAScoreAndRefusesABrokenOne) {
    // The process id keeps test runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("cliprender-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it. The bar adds up to 1/8 + 1/8 + 1/4 + 1/2, a full 4/4.
    std::ofstream(dir / "good.score") << "tempo 140\ntrack t program=56\nt: | d5/8 f#5 a5/4 d6/2 |\n";
    std::ofstream(dir / "bad.score") << "tempo 140\ntrack t program=56\n\nt: | d5/8 f#5 a5/4 |\n";

    ToolRun good = runTool("-o " + (dir / "good.ogg").string() + " " + (dir / "good.score").string());
    EXPECT_EQ(good.status, 0) << good.output;
    std::ifstream ogg(dir / "good.ogg", std::ios::binary);
    std::string head(4, '\0');
    ogg.read(head.data(), 4);
    EXPECT_EQ(head, "OggS");
    EXPECT_GT(std::filesystem::file_size(dir / "good.ogg"), 4000u);

    ToolRun bad = runTool("-o " + (dir / "bad.ogg").string() + " " + (dir / "bad.score").string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("bad.score:4: error: track 't': bar holds 2/4"), std::string::npos)
        << bad.output;
    // A refused score must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.ogg"));
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
