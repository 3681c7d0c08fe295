#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <deque>
#include <numeric>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/audio/Limiter.hpp"
#include "platform/core/Log.hpp"

namespace {

using platform::Audio;
using platform::AudioSource;
using platform::ClipRef;
using platform::Limiter;

const float kMinusOneDb = std::pow(10.0f, -1.0f / 20.0f);

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

// Interleaved stereo: quiet noise with bursts of a sine `overDb` above full scale.
std::vector<float> Bursts(float overDb, float hz, int seconds) {
    std::mt19937 rng(uint32_t(gulpo::test::TestSeed()));
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    const float amp = std::pow(10.0f, overDb / 20.0f);
    std::vector<float> s(size_t(seconds) * 44100 * 2);
    for (size_t f = 0; f < s.size() / 2; ++f) {
        const bool burst = (f / 11025) % 4 == 1;  // a quarter second loud in every second
        const float tone = burst ? amp * std::sin(6.2831853f * hz * float(f) / 44100.0f) : 0.0f;
        s[2 * f] = tone + noise(rng);
        s[2 * f + 1] = -tone + noise(rng);
    }
    return s;
}

TEST(LimiterTest, OversUnderTheCeilingWithSmoothGainAndFullRecovery) {
    struct Case {
        float overDb, hz;
    } cases[] = {{0.5f, 440}, {6, 200}, {12, 3000}, {20, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "+" << c.overDb << " dB at " << c.hz << " Hz");
        std::vector<float> s = Bursts(c.overDb, c.hz, 2);
        Limiter lim;
        std::vector<float> gains;
        // In odd block sizes, as the mixer hands them over.
        for (size_t at = 0; at < s.size();) {
            const size_t n = std::min<size_t>(s.size() - at, 2 * 367);
            for (size_t i = 0; i < n; i += 2) {
                lim.Process(std::span<float>(s.data() + at + i, 2));
                gains.push_back(lim.gain());
            }
            at += n;
        }
        EXPECT_LT(Peak(s), kMinusOneDb);
        EXPECT_LE(Peak(s), Limiter::Ceiling());
        // It did act, as deep as the over asks.
        EXPECT_LT(lim.lowestGain(), std::pow(10.0f, -c.overDb / 20.0f) * 1.01f);
        // No click: the gain moves by a small step per sample, down over the look-ahead at most
        // as fast as a linear ramp, and up slower still.
        float worst = 0;
        for (size_t i = 1; i < gains.size(); ++i) worst = std::max(worst, std::fabs(gains[i] - gains[i - 1]));
        EXPECT_LT(worst, 1.0f / Limiter::kLookAhead + 1e-4f);
        // Between the bursts (0.5 s later) the gain is back near unity: no lasting duck.
        EXPECT_GT(gains[size_t(44100 * 0.99)], 0.85f);
        // Inside a sustained burst the gain holds steady (no pumping on the waveform).
        const auto mid = gains.begin() + 11025 + 4000;
        const auto [lo, hi] = std::minmax_element(mid, mid + 4000);
        EXPECT_LT(*hi - *lo, 0.06f);
    }
}

// A long fading over (a struck chord dying away): every frame needs a little less cut than the
// one before, so the held minimum moves every frame and the gain follows it smoothly.
TEST(LimiterTest, AFadingOverIsFollowedSmoothly) {
    std::vector<float> s(44100 * 2);
    for (size_t f = 0; f < s.size() / 2; ++f) {
        const float amp = 4.0f * (1.0f - float(f) / 44100.0f) + 0.3f;
        s[2 * f] = amp * (f % 2 ? 1.0f : -1.0f);
        s[2 * f + 1] = -s[2 * f];
    }
    Limiter lim;
    std::vector<float> gains;
    for (size_t i = 0; i < s.size(); i += 2) {
        lim.Process(std::span<float>(s.data() + i, 2));
        gains.push_back(lim.gain());
    }
    EXPECT_LE(Peak(s), Limiter::Ceiling());
    float worst = 0;
    for (size_t i = 1; i < gains.size(); ++i) worst = std::max(worst, std::fabs(gains[i] - gains[i - 1]));
    EXPECT_LT(worst, 1.0f / Limiter::kLookAhead + 1e-4f);
    // And it lets go: by the end the over is gone and the gain is on its way back up.
    EXPECT_GT(gains.back(), 0.7f);
}

TEST(LimiterTest, QuietMaterialPassesBitForBitOnlyDelayed) {
    std::mt19937 rng(uint32_t(gulpo::test::TestSeed()));
    std::uniform_real_distribution<float> quiet(-Limiter::Ceiling(), Limiter::Ceiling());
    std::vector<float> in(44100 * 2);
    for (float& v : in) v = quiet(rng);
    std::vector<float> out = in;
    Limiter lim;
    lim.Process(out);
    const size_t late = Limiter::kLookAhead * 2;
    for (size_t i = 0; i < late; ++i) ASSERT_EQ(out[i], 0.0f);
    for (size_t i = late; i < out.size(); ++i) ASSERT_EQ(out[i], in[i - late]) << i;
    EXPECT_EQ(lim.lowestGain(), 1.0f);
    // A broken sample is dropped, not spread over the look-ahead.
    std::vector<float> bad = {NAN, INFINITY, 0.5f, 0.5f};
    lim.Process(bad);
    std::vector<float> flush(late + 4, 0.0f);
    lim.Process(flush);
    EXPECT_EQ(flush[late - 4], 0.0f);
    EXPECT_EQ(flush[late - 2], 0.5f);
    EXPECT_EQ(lim.lowestGain(), 1.0f);
}

// The limiter's arithmetic one frame at a time, every frame (the limiter skips it while at rest).
class EveryStep {
  public:
    void Process(std::vector<float>& s) {
        const float ceiling = Limiter::Ceiling();
        const float coef = 1.0f - std::exp(-1.0f / (Limiter::kReleaseSeconds * 44100.0f));
        const size_t look = Limiter::kLookAhead;
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            float l = std::isfinite(s[i]) ? s[i] : 0.0f, r = std::isfinite(s[i + 1]) ? s[i + 1] : 0.0f;
            const float peak = std::max(std::fabs(l), std::fabs(r));
            const float need = peak > ceiling ? ceiling / peak : 1.0f;
            while (!minima.empty() && minima.front().first + look < frame) minima.pop_front();
            while (!minima.empty() && minima.back().second >= need) minima.pop_back();
            minima.push_back({frame++, need});
            const float held = minima.front().second;
            released = held < released ? held : std::min(held, released + (1.0f - released) * coef);
            if (released > 0.999999f && held >= 1.0f) released = 1.0f;
            rampSum += double(released) - ramp[rampAt];
            ramp[rampAt] = double(released);
            rampAt = (rampAt + 1) % look;
            if (rampAt == 0) rampSum = std::accumulate(ramp.begin(), ramp.end(), 0.0);
            float g = std::min(1.0f, float(rampSum / double(look)));
            const float outL = delay.front(), outR = delay[1];
            delay.erase(delay.begin(), delay.begin() + 2);
            delay.push_back(l);
            delay.push_back(r);
            const float outPeak = std::max(std::fabs(outL), std::fabs(outR)) * g;
            if (outPeak > ceiling) g *= ceiling / outPeak * 0.99999f;
            gain = g;
            s[i] = g == 1.0f ? outL : outL * g;
            s[i + 1] = g == 1.0f ? outR : outR * g;
        }
    }
    float gain = 1;

  private:
    std::deque<std::pair<uint64_t, float>> minima;
    uint64_t frame = 0;
    float released = 1;
    std::vector<double> ramp = std::vector<double>(Limiter::kLookAhead, 1.0);
    double rampSum = Limiter::kLookAhead;
    size_t rampAt = 0;
    std::deque<float> delay = std::deque<float>(2 * Limiter::kLookAhead, 0.0f);
};

// Quiet stretches pass through the delay line without the per-frame arithmetic: the output must
// stay bit for bit what every step gives, across rest and overs of every kind and any block size.
TEST(LimiterTest, AtRestTheOutputIsWhatEveryStepGives) {
    const float c = Limiter::Ceiling();
    std::mt19937 rng(uint32_t(gulpo::test::TestSeed()));
    std::uniform_real_distribution<float> quiet(-c, c);
    std::vector<float> s(size_t(44100) * 3 * 2);
    for (float& v : s) v = quiet(rng) * 0.5f;
    // Overs at spacings around the look-ahead (so some come while the last still leaves), samples
    // right at and a hair over the ceiling, broken ones, and a long quiet stretch at the end.
    const size_t at[] = {300, 300 + 90, 300 + 90 + 129, 2000, 2000 + 128, 2000 + 257, 9000, 9130, 20000, 44100};
    for (size_t f : at) s[2 * f] = 1.7f;
    s[2 * 30000] = c;
    s[2 * 30001 + 1] = -c;
    s[2 * 31000] = std::nextafter(c, 2.0f);
    s[2 * 32000 + 1] = NAN;
    s[2 * 32500] = -INFINITY;
    for (size_t f = 50000; f < 50000 + 11025; ++f) s[2 * f] = 1.2f * std::sin(0.03f * float(f));
    std::vector<float> want = s;
    EveryStep reference;
    reference.Process(want);
    for (size_t block : {size_t(1), size_t(127), size_t(735), s.size() / 2}) {
        SCOPED_TRACE(testing::Message() << block << " frames a block");
        std::vector<float> got = s;
        Limiter lim;
        EveryStep again;
        std::vector<float> check = s;
        for (size_t i = 0; i < got.size(); i += 2 * block) {
            const size_t n = std::min(got.size() - i, 2 * block);
            lim.Process(std::span<float>(got.data() + i, n));
            std::vector<float> part(check.begin() + long(i), check.begin() + long(i + n));
            again.Process(part);
            ASSERT_EQ(lim.gain(), again.gain) << "after frame " << (i + n) / 2;
        }
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << i;
        EXPECT_LT(lim.lowestGain(), 0.7f);
    }
}

// Reads back a 32-bit float WAV the mixer wrote.
std::vector<float> ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 58) return {};
    std::vector<float> s((bytes.size() - 58) / 4);
    std::memcpy(s.data(), bytes.data() + 58, s.size() * 4);
    return s;
}

// The real clips through the real mixer, as a recording (--audio-out) gets them: louder than the
// game ever gets (its three sources, and the loudest songs stacked on them, all at full volume).
TEST(LimiterTest, SongsAndEffectsTogetherNeverReachMinusOneDbfs) {
    platform::Log::SetEcho(false);
    platform::Log::Clear();
    gulpo::test::TempDir dir;
    Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    platform::ClipLibrary lib;
    ASSERT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
    AudioSource song(&audio), special(&audio), effect(&audio), effect2(&audio), more(&audio), more2(&audio);
    song.SetClip(lib.GetList("GameSongs")[1]);
    special.SetClip(lib.Get("GulpoDezoriClip"));
    more.SetClip(lib.GetList("GulpoBMW")[0]);
    more2.SetClip(lib.GetList("VoziMeNaPale")[0]);
    std::vector<ClipRef> effects = lib.GetList("SlotMachineWinningSoundEffects");
    for (const ClipRef& c : lib.GetList("MoneySoundEffects")) effects.push_back(c);
    effects.push_back(lib.Get("LevelUpSoundEffect"));
    effects.push_back(lib.Get("CudoNevidjenoSoundEffect"));
    const std::string path = dir.str() + "/mix.wav";
    ASSERT_TRUE(audio.StartCapture(path));
    for (AudioSource* s : {&song, &special, &more, &more2}) s->Play();
    for (int frame = 0; frame < 60 * 8; ++frame) {
        if (frame % 20 == 0) {
            AudioSource& e = (frame / 20) % 2 ? effect : effect2;
            e.SetClip(effects[size_t(frame / 20) % effects.size()]);
            e.Play();
        }
        audio.Advance(platform::Scene::kFrameTime);
    }
    ASSERT_TRUE(audio.StopCapture());
    const std::vector<float> mix = ReadWav(path);
    ASSERT_EQ(mix.size(), size_t(audio.mixedSamples()) * 2);
    EXPECT_LT(Peak(mix), kMinusOneDb);
    EXPECT_GT(Peak(mix), 0.3f);  // not silence
    // The sum went over: the limiter had work to do.
    EXPECT_LT(audio.limiter().lowestGain(), 1.0f);
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST(LimiterTest, AQuietToneThroughTheMixerIsNotTouched) {
    Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    const int n = 44100 / 2;
    ClipRef clip = platform::AudioClip::Create("tone", n, 2, 44100);
    std::vector<float> s(size_t(n) * 2);
    for (int i = 0; i < n; ++i) s[size_t(2 * i)] = s[size_t(2 * i + 1)] = 0.3f * std::sin(float(i) * 0.05f);
    clip->SetData(s, 0);
    AudioSource src(&audio);
    src.SetClip(clip);
    src.Play();
    float peak = 0;
    for (int i = 0; i < 40; ++i) {
        audio.Advance(platform::Scene::kFrameTime);
        peak = std::max(peak, Peak(audio.LastMix()));
    }
    EXPECT_GT(peak, 0.25f);
    EXPECT_EQ(audio.limiter().lowestGain(), 1.0f);
}

}  // namespace

namespace {

// The desktop path: the loopback mix fed to a sound card in SDL's audio thread. SDL's disk driver
// stands in for the card (no hardware, no pacing), and its file is what the card would have played.
TEST(LimiterTest, TheSoundCardGetsTheLimitedMixToo) {
    gulpo::test::TempDir dir;
    const std::string path = dir.str() + "/card.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        Audio audio;
        ASSERT_TRUE(audio.OpenDefault());
        ASSERT_TRUE(audio.isLimitedDevice());
        EXPECT_FALSE(audio.isLoopback());
        const int n = 44100;
        ClipRef clip = platform::AudioClip::Create("tone", n, 2, 44100);
        std::vector<float> s(size_t(n) * 2);
        for (int i = 0; i < n; ++i) s[size_t(2 * i)] = s[size_t(2 * i + 1)] = 0.9f * std::sin(float(i) * 0.05f);
        clip->SetData(s, 0);
        AudioSource a(&audio), b(&audio), c(&audio);
        for (AudioSource* x : {&a, &b, &c}) {
            x->SetClip(clip);
            x->SetLoop(true);
            x->Play();
        }
        // Until the card has taken a second of sound after the sources started (bounded).
        std::error_code ec;
        const auto start = std::filesystem::file_size(path, ec);
        for (int i = 0; i < 5000; ++i) {
            audio.Advance(platform::Scene::kFrameTime);
            if (std::filesystem::file_size(path, ec) > start + 44100 * 8) break;
            SDL_Delay(1);
        }
        audio.Close();
        EXPECT_LT(audio.limiter().lowestGain(), 0.5f);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> card(bytes.size() / 4);
    std::memcpy(card.data(), bytes.data(), card.size() * 4);
    ASSERT_GT(card.size(), size_t(44100 * 2));
    EXPECT_LT(Peak(card), kMinusOneDb);
    EXPECT_GT(Peak(card), 0.7f);  // the three tones sum to 2.7: held at the ceiling, not silent
}

}  // namespace
