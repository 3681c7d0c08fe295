#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Loudness.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/Limiter.hpp"

using namespace gulpo::cliprender;

namespace {

// Stereo: a sine of `amp` on both channels, with a spike of `spike` every half second.
AudioClip Tone(double seconds, float amp, float spike = 0) {
    AudioClip c;
    c.samples.resize(static_cast<size_t>(seconds * kSampleRate) * 2);
    for (int64_t f = 0; f < c.frames(); ++f) {
        float v = amp * std::sin(6.2831853f * 997.0f * float(f) / float(kSampleRate));
        if (spike > 0 && f % (kSampleRate / 2) < 20) v += spike * (f % 2 ? 1.0f : -1.0f);
        c.samples[static_cast<size_t>(f) * 2] = v;
        c.samples[static_cast<size_t>(f) * 2 + 1] = v;
    }
    return c;
}

TEST(CliprenderLoudness, MeasuresTheReferenceSine) {
    // BS.1770: a 997 Hz sine at -20 dBFS on both channels reads -20 LUFS.
    Loudness::Measure m = Loudness::measure(Tone(3.0, 0.1f));
    EXPECT_NEAR(m.lufs, -20.0, 0.1);
    EXPECT_NEAR(m.truePeakDb, -20.0, 0.1);
    // Under 0.4 s there is no gating block: the whole clip is the window.
    EXPECT_NEAR(Loudness::measure(Tone(0.2, 0.1f)).lufs, -20.0, 0.2);
    EXPECT_THROW(Loudness::measure(Tone(1.0, 0.0f)), std::runtime_error);
}

TEST(CliprenderLoudness, NormaliseLandsOnTargetWithPeaksUnderTheCeiling) {
    struct Case {
        const char* what;
        double seconds;
        float amp, spike;
        double target;
        bool limited;
    } cases[] = {
        {"quiet song raised", 3.0, 0.02f, 0, -16, false},
        {"loud song lowered", 3.0, 0.7f, 0, -16, false},
        {"spiky song rounded off", 3.0, 0.1f, 0.8f, -16, true},
        {"loud song far over", 3.0, 0.3f, 0.9f, -10, true},
        {"short effect", 0.25, 0.05f, 0, -19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClip clip = Tone(c.seconds, c.amp, c.spike);
        const double before = Loudness::measure(clip).truePeakDb;
        Loudness::Measure m = Loudness::normalise(clip, c.target, -2.0);
        EXPECT_NEAR(m.lufs, c.target, 0.1);
        EXPECT_LE(m.truePeakDb, -2.0 + 0.05);
        EXPECT_EQ(before + (c.target - Loudness::measure(Tone(c.seconds, c.amp, c.spike)).lufs) > -2.0, c.limited);
    }
}

// The clips the build rendered: every song on one loudness, effects and curses a step under,
// true peaks under the master limiter's ceiling. The browser's lower-quality rendering too, if built.
TEST(CliprenderLoudness, TheRenderedClipsSitOnTheirTargets) {
    int checked = 0;
    for (const char* dir : {GULPO_CLIPS_DIR, GULPO_CLIPS_DIR "-web"}) {
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (e.path().extension() != ".ogg") continue;
            const std::string rel = std::filesystem::relative(e.path(), dir).string();
            SCOPED_TRACE(std::string(dir) + "/" + rel);
            platform::ClipRef ogg = platform::AudioClip::LoadOgg(e.path().string(), rel);
            ASSERT_TRUE(ogg);
            ASSERT_EQ(ogg->channels(), 2);
            AudioClip clip;
            clip.samples.resize(size_t(ogg->samples()) * 2);
            ASSERT_TRUE(ogg->GetData(clip.samples, 0));
            const bool effect = rel.find("SoundEffect") != std::string::npos || rel.rfind("Psovke", 0) == 0;
            Loudness::Measure m = Loudness::measure(clip);
            EXPECT_NEAR(m.lufs, effect ? -19.0 : -16.0, 1.0);
            EXPECT_LT(m.truePeakDb, platform::Limiter::kCeilingDb);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
