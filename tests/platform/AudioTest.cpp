#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Log.hpp"

namespace {

using platform::Audio;
using platform::AudioClip;
using platform::AudioSource;
using platform::ClipRef;
using platform::Log;

constexpr int kRate = Audio::kFrequency;
constexpr int kFrameSamples = kRate / 60;

// A mono sine at half scale, loud enough to tell from silence after panning.
ClipRef Tone(const std::string& name, float seconds) {
    int n = int(seconds * kRate);
    ClipRef clip = AudioClip::Create(name, n, 1, kRate);
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s[size_t(i)] = 0.5f * std::sin(float(i) * 0.05f);
    clip->SetData(s, 0);
    return clip;
}

float Peak(const std::vector<float>& mix) {
    float p = 0;
    for (float v : mix) p = std::max(p, std::fabs(v));
    return p;
}

// The real OpenAL Soft mixer on its loopback device, advanced one 1/60 s frame at a time.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        ASSERT_TRUE(audio.OpenLoopback());
        ASSERT_TRUE(audio.isLoopback());
    }
    // Returns the loudest sample of the frames.
    float Frames(int n) {
        float peak = 0;
        for (int i = 0; i < n; ++i) {
            audio.Advance(platform::Scene::kFrameTime);
            peak = std::max(peak, Peak(audio.LastMix()));
        }
        return peak;
    }
    // Frames until the source stops, at most `limit`.
    int FramesUntilStopped(AudioSource& s, int limit) {
        int n = 0;
        while (s.isPlaying() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }

    Audio audio;
};

TEST_F(AudioTest, AFrameMixesOneSixtiethOfASecond) {
    Frames(1);
    EXPECT_EQ(audio.LastMix().size(), size_t(kFrameSamples * Audio::kChannels));
    Frames(59);
    EXPECT_EQ(audio.mixedSamples(), uint64_t(kRate));
    EXPECT_EQ(Peak(audio.LastMix()), 0.0f);
}

TEST_F(AudioTest, AClipStopsAfterItsLengthScaledByPitch) {
    struct Case {
        float seconds;
        float pitch;
        int frames;
    } cases[] = {{0.5f, 1, 30}, {0.5f, 2, 15}, {0.25f, 0.5f, 30}, {1.0f, 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
        AudioSource s(&audio);
        s.SetClip(Tone("tone", c.seconds));
        s.SetPitch(c.pitch);
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        EXPECT_GT(Frames(c.frames - 1), 0.1f);
        EXPECT_TRUE(s.isPlaying());
        // The last partial block may need one more frame to report the end.
        Frames(2);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_FALSE(s.isPaused());
        EXPECT_EQ(Frames(1), 0.0f);
    }
}

TEST_F(AudioTest, PauseKeepsThePositionAndUnPauseContinuesFromIt) {
    AudioSource s(&audio);
    s.SetClip(Tone("tone", 1.0f));
    s.Play();
    Frames(12);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    const float at = s.time();
    EXPECT_NEAR(at, 0.2f, 0.001f);
    Frames(1);  // the limiter's look-ahead still holds the last 2.9 ms
    EXPECT_EQ(Frames(29), 0.0f);
    EXPECT_FLOAT_EQ(s.time(), at);

    // Only a paused source resumes, and a second UnPause changes nothing.
    s.UnPause();
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    Frames(12);
    EXPECT_NEAR(s.time(), 0.4f, 0.001f);
    EXPECT_EQ(FramesUntilStopped(s, 100), 36);
}

TEST_F(AudioTest, PlayAlwaysStartsFromTheBeginning) {
    AudioSource s(&audio);
    s.SetClip(Tone("tone", 1.0f));
    s.Play();
    Frames(30);
    s.Pause();
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    Frames(30);
    s.Play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_EQ(FramesUntilStopped(s, 100), 60);
}

TEST_F(AudioTest, MuteKeepsPlayingButTheMixIsSilent) {
    AudioSource s(&audio);
    s.SetClip(Tone("tone", 1.0f));
    s.Play();
    EXPECT_GT(Frames(3), 0.1f);
    s.SetMute(true);
    // The mixer fades a gain change in over one block, and the limiter's look-ahead delays that.
    Frames(2);
    EXPECT_EQ(Frames(9), 0.0f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 14.0f / 60.0f, 0.001f);
    s.SetMute(false);
    EXPECT_GT(Frames(2), 0.1f);
}

TEST_F(AudioTest, VolumeScalesAndLoopKeepsPlaying) {
    AudioSource loud(&audio);
    loud.SetClip(Tone("tone", 0.25f));
    loud.Play();
    const float full = Frames(5);
    loud.Stop();
    EXPECT_FALSE(loud.isPlaying());
    Frames(1);  // the look-ahead's tail

    AudioSource quiet(&audio);
    quiet.SetClip(Tone("tone", 0.25f));
    quiet.SetVolume(0.5f);
    quiet.SetLoop(true);
    quiet.Play();
    EXPECT_NEAR(Frames(5) / full, 0.5f, 0.02f);
    Frames(60);
    EXPECT_TRUE(quiet.isPlaying());
}

TEST_F(AudioTest, PitchIsClampedToTheMixersRangeAndLoggedOnce) {
    AudioSource s(&audio);
    s.SetPitch(0);
    EXPECT_EQ(s.pitch(), AudioSource::kMinPitch);
    s.SetPitch(1000);
    EXPECT_EQ(s.pitch(), AudioSource::kMaxPitch);
    s.SetPitch(0.5f);
    EXPECT_EQ(s.pitch(), 0.5f);
    EXPECT_EQ(Log::Errors().size(), 1u);
}

TEST_F(AudioTest, NewSamplesReachTheMixerOnTheNextPlay) {
    ClipRef clip = Tone("tone", 0.5f);
    AudioSource s(&audio);
    s.SetClip(clip);
    s.Play();
    EXPECT_GT(Frames(2), 0.1f);
    std::vector<float> silence(size_t(clip->samples()), 0.0f);
    clip->SetData(silence, 0);
    s.Play();
    Frames(1);  // the look-ahead's tail of the old samples
    EXPECT_EQ(Frames(5), 0.0f);
}

TEST_F(AudioTest, SourcesWithoutAMixerStaySilentAndSafe) {
    AudioSource before(&audio);
    before.SetClip(Tone("tone", 0.5f));
    before.Play();
    Frames(1);
    audio.Close();
    EXPECT_EQ(Audio::Current(), nullptr);
    EXPECT_FALSE(before.isPlaying());
    before.Play();
    EXPECT_FALSE(before.isPlaying());

    AudioSource none(nullptr);
    none.SetClip(Tone("tone", 0.5f));
    none.SetVolume(0.3f);
    none.SetMute(true);
    none.Play();
    EXPECT_FALSE(none.isPlaying());
    EXPECT_EQ(none.time(), 0.0f);
    EXPECT_FLOAT_EQ(none.volume(), 0.3f);
    EXPECT_TRUE(none.mute());
}

TEST_F(AudioTest, CaptureWritesWhatWasMixedAsAWavFile) {
    gulpo::test::TempDir dir;
    const std::string path = dir.str() + "/out.wav";
    AudioSource s(&audio);
    s.SetClip(Tone("tone", 0.5f));
    ASSERT_TRUE(audio.StartCapture(path));
    s.Play();
    Frames(60);
    const std::vector<float> last = audio.LastMix();
    audio.StopCapture();

    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = size_t(kRate) * Audio::kChannels * 4;
    ASSERT_EQ(bytes.size(), 58 + data);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, bytes.data() + 54, 4);
    EXPECT_EQ(dataSize, data);
    // The first half second holds the tone (late by the limiter's look-ahead), the second is
    // silence, and the tail is the last block.
    std::vector<float> samples(data / 4);
    std::memcpy(samples.data(), bytes.data() + 58, data);
    const ptrdiff_t late = platform::Limiter::kLookAhead * Audio::kChannels;
    EXPECT_EQ(Peak({samples.begin(), samples.begin() + late}), 0.0f);
    EXPECT_GT(Peak({samples.begin() + late, samples.begin() + kRate}), 0.1f);
    EXPECT_EQ(Peak({samples.begin() + kRate + late, samples.end()}), 0.0f);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), samples.end() - ptrdiff_t(last.size())));
}

TEST(AudioClipData, ReadsAndWritesInterleavedSamples) {
    Log::SetEcho(false);
    Log::Clear();
    ClipRef f = AudioClip::Create("st", 4, 2, 8000);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->samples(), 4);
    EXPECT_EQ(f->channels(), 2);
    EXPECT_EQ(f->frequency(), 8000);
    EXPECT_EQ(f->name(), "st");
    const std::vector<float> in{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f};
    ASSERT_TRUE(f->SetData(in, 0));
    std::vector<float> out(4);
    ASSERT_TRUE(f->GetData(out, 2));
    EXPECT_EQ(out, (std::vector<float>{0.3f, -0.3f, 0.4f, -0.4f}));
    // Past the end reads as zeros; writes past it are dropped.
    ASSERT_TRUE(f->GetData(out, 3));
    EXPECT_EQ(out, (std::vector<float>{0.4f, -0.4f, 0, 0}));
    ASSERT_TRUE(f->SetData(std::vector<float>{0.9f, 0.9f, 0.9f, 0.9f}, 3));
    std::vector<float> all(8);
    f->GetData(all, 0);
    EXPECT_EQ(all[5], -0.3f);
    EXPECT_EQ(all[6], 0.9f);
    EXPECT_TRUE(Log::Errors().empty());

    // 16-bit clips keep 16-bit precision.
    ClipRef s = AudioClip::Create("s16", 2, 1, 8000, AudioClip::Format::S16);
    s->SetData(std::vector<float>{0.5f, -2.0f}, 0);
    std::vector<float> got(2);
    s->GetData(got, 0);
    EXPECT_NEAR(got[0], 0.5f, 1.0f / 32768);
    EXPECT_NEAR(got[1], -1.0f, 1.0f / 32768);
}

TEST(AudioClipData, BadSizesAndOffsetsAreRefusedWithOneLineEach) {
    Log::SetEcho(false);
    Log::Clear();
    EXPECT_FALSE(AudioClip::Create("zero", 0, 1, 44100));
    EXPECT_FALSE(AudioClip::Create("surround", 10, 6, 44100));
    EXPECT_FALSE(AudioClip::Create("rate", 10, 1, 0));
    ClipRef c = AudioClip::Create("c", 4, 1, 44100);
    std::vector<float> buf(2, 7.0f);
    EXPECT_FALSE(c->GetData(buf, -1));
    EXPECT_EQ(buf, (std::vector<float>{0, 0}));
    EXPECT_FALSE(c->GetData(buf, 5));
    EXPECT_FALSE(c->SetData(buf, 5));
    EXPECT_EQ(Log::Errors().size(), 6u);
}

TEST(ClipLibraryTest, ReadsTheRenderedClipsAndStandsInForMissingOnes) {
    Log::SetEcho(false);
    Log::Clear();
    platform::ClipLibrary lib;
    ASSERT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
    ClipRef menu = lib.Get("MenuSong");
    EXPECT_EQ(menu->name(), "MenuSong");
    EXPECT_EQ(menu->frequency(), 44100);
    EXPECT_EQ(menu->channels(), 2);
    EXPECT_GT(menu->length(), 10.0f);
    std::vector<ClipRef> songs = lib.GetList("GameSongs");
    ASSERT_GE(songs.size(), 2u);
    for (size_t i = 1; i < songs.size(); ++i) EXPECT_LT(songs[i - 1]->name(), songs[i]->name());
    EXPECT_TRUE(Log::Errors().empty());

    // Decoded on first use: a real curse is not silent.
    ClipRef curse = lib.GetList("Psovke")[0];
    std::vector<float> data(size_t(curse->samples() * curse->channels()));
    curse->GetData(data, 0);
    EXPECT_GT(Peak(data), 0.05f);

    ClipRef gone = lib.Get("NoSuchSong");
    EXPECT_EQ(gone->name(), "missing");
    EXPECT_FLOAT_EQ(gone->length(), 0.5f);
    std::vector<ClipRef> goneList = lib.GetList("NoSuchSongs");
    ASSERT_EQ(goneList.size(), 1u);
    EXPECT_EQ(goneList[0]->name(), "missing");
    lib.Get("NoSuchSong");
    EXPECT_EQ(Log::Errors().size(), 2u);
}

// Clips prepared ahead on the worker thread play exactly what clips decoded on first play do, and
// their samples can still be read after the worker let its own copy go.
TEST(ClipLibraryTest, PreparedAheadPlaysTheSameSamplesAsDecodedOnFirstPlay) {
    Log::SetEcho(false);
    Log::Clear();
    auto mixOf = [](bool ahead) {
        Audio audio;
        EXPECT_TRUE(audio.OpenLoopback());
        std::vector<float> mix;
        {
            platform::ClipLibrary lib;
            EXPECT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
            ClipRef effect = lib.Get("IntroSoundEffect");
            if (ahead) {
                lib.PrepareAhead(audio);
                lib.StopPreparing();  // waits for the clip under way; later ones decode on play
            }
            AudioSource source(&audio);
            source.SetClip(effect);
            source.Play();  // meets a clip the worker may be decoding right now: it waits for it
            for (int i = 0; i < 20; ++i) {
                audio.Advance(platform::Scene::kFrameTime);
                mix.insert(mix.end(), audio.LastMix().begin(), audio.LastMix().end());
            }
            if (ahead) {
                lib.PrepareAhead(audio);
                while (!lib.preparedAll()) std::this_thread::yield();
                EXPECT_TRUE(lib.Get("MenuSong")->prepared());
                std::vector<float> head(4096);
                EXPECT_TRUE(lib.Get("MenuSong")->GetData(head, 0));
                EXPECT_GT(Peak(head), 0.0f) << "read again from the file";
            }
            source.Stop();
        }
        audio.Close();
        return mix;
    };
    std::vector<float> lazy = mixOf(false);
    std::vector<float> ahead = mixOf(true);
    ASSERT_EQ(lazy.size(), ahead.size());
    EXPECT_GT(Peak(lazy), 0.05f);
    EXPECT_TRUE(lazy == ahead);
    EXPECT_TRUE(Log::Errors().empty());
}

}  // namespace

namespace {

// Without a worker (the browser build), PrepareNext prepares the clips one call at a time,
// shortest first, until every one is ready.
TEST(ClipLibraryTest, PrepareNextPreparesOneClipAtATimeShortestFirst) {
    Log::SetEcho(false);
    Log::Clear();
    Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    {
        platform::ClipLibrary lib;
        ASSERT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
        lib.PrepareAhead(audio, false);
        EXPECT_FALSE(lib.preparedAll());
        ClipRef song = lib.Get("MenuSong");
        ClipRef effect = lib.Get("LevelUpSoundEffect");
        ASSERT_LT(effect->samples(), song->samples());
        int calls = 0;
        bool more = true;
        while (more) {
            more = lib.PrepareNext(audio);
            ++calls;
            // A shorter clip is never left waiting behind a longer one.
            if (song->prepared()) {
                EXPECT_TRUE(effect->prepared());
            }
            ASSERT_LT(calls, 1000);
        }
        EXPECT_GT(calls, 10);
        EXPECT_TRUE(song->prepared());
        EXPECT_TRUE(lib.preparedAll());
        EXPECT_FALSE(lib.PrepareNext(audio));
    }
    audio.Close();
    EXPECT_TRUE(Log::Errors().empty());
}

// A clip decoded a step at a time (the browser's frames) holds the samples of one decoded whole,
// also when a play asks for it halfway and the rest is decoded at once.
TEST(ClipLibraryTest, AClipDecodedInStepsHasTheSamplesOfOneDecodedWhole) {
    Log::SetEcho(false);
    Log::Clear();
    Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    {
        const std::string path = std::string(GULPO_CLIPS_DIR) + "/LevelUpSoundEffect.ogg";
        ClipRef whole = AudioClip::LoadOgg(path, "whole");
        ClipRef halfway = AudioClip::LoadOgg(path, "halfway");
        ClipRef steps = AudioClip::LoadOgg(path, "steps");
        ASSERT_TRUE(whole && halfway && steps);
        ASSERT_FALSE(steps->streamed());
        EXPECT_FALSE(halfway->PrepareSome(audio, 1000));
        EXPECT_FALSE(halfway->PrepareSome(audio, 12345));
        EXPECT_FALSE(halfway->prepared());
        int calls = 1;
        while (!steps->PrepareSome(audio, 4096)) ASSERT_LT(++calls, 100000);
        EXPECT_GT(calls, 3);
        EXPECT_TRUE(steps->prepared());
        const size_t n = size_t(whole->samples()) * size_t(whole->channels());
        std::vector<float> a(n), b(n), c(n);
        ASSERT_TRUE(whole->GetData(a, 0));
        ASSERT_TRUE(halfway->GetData(b, 0));
        ASSERT_TRUE(steps->GetData(c, 0));
        EXPECT_EQ(b, a);
        EXPECT_EQ(c, a);
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](float v) { return v != 0.0f; }));
    }
    audio.Close();
    EXPECT_TRUE(Log::Errors().empty());
}

// Songs play from their file in a few small buffers, refilled before every mix: the mix is the
// whole decoded song's, through a pause, pitch changes, its end, a loop back to its start, and a
// last pass without looping that stops at the end.
TEST(ClipLibraryTest, AStreamedSongMixesLikeTheWholeSongDecoded) {
    Log::SetEcho(false);
    Log::Clear();
    struct Run {
        std::vector<float> mix;
        std::vector<float> times;
        int framesToStop = 0;
    };
    auto run = [](bool stream) {
        Run r;
        Audio audio;
        EXPECT_TRUE(audio.OpenLoopback());
        {
            platform::ClipLibrary lib;
            EXPECT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
            ClipRef song = lib.Get("MenuSong");
            EXPECT_TRUE(song->streamed());
            if (!stream) {
                // The same samples in a clip of its own, which is decoded whole.
                std::vector<float> all(size_t(song->samples()) * size_t(song->channels()));
                EXPECT_TRUE(song->GetData(all, 0));
                ClipRef whole = AudioClip::Create("whole", song->samples(), song->channels(), song->frequency());
                whole->SetData(all, 0);
                EXPECT_FALSE(whole->streamed());
                song = whole;
            }
            AudioSource source(&audio);
            source.SetClip(song);
            source.SetLoop(true);
            source.Play();
            auto frame = [&] {
                audio.Advance(platform::Scene::kFrameTime);
                r.mix.insert(r.mix.end(), audio.LastMix().begin(), audio.LastMix().end());
                r.times.push_back(source.time());
            };
            for (int i = 0; i < 40; ++i) frame();
            source.Pause();
            for (int i = 0; i < 5; ++i) frame();
            EXPECT_TRUE(source.isPaused());
            source.UnPause();
            source.SetPitch(7.5f);
            // Past the end and around again.
            const int lap = int(std::ceil(song->length() / 7.5f * 60));
            for (int i = 0; i < lap + 30; ++i) frame();
            source.SetPitch(1.3f);
            for (int i = 0; i < 30; ++i) frame();
            source.SetPitch(9);
            source.SetLoop(false);
            while (source.isPlaying() && r.framesToStop < 2 * lap) {
                frame();
                ++r.framesToStop;
            }
            EXPECT_FALSE(source.isPlaying());
            EXPECT_EQ(source.time(), 0.0f);
        }
        audio.Close();
        return r;
    };
    Run whole = run(false);
    Run streamed = run(true);
    EXPECT_GT(Peak(whole.mix), 0.05f);
    EXPECT_GT(streamed.framesToStop, 10);
    EXPECT_EQ(streamed.framesToStop, whole.framesToStop);
    ASSERT_EQ(streamed.mix.size(), whole.mix.size());
    float worst = 0;
    for (size_t i = 0; i < whole.mix.size(); ++i) worst = std::max(worst, std::fabs(whole.mix[i] - streamed.mix[i]));
    EXPECT_LE(worst, 1e-6f);
    ASSERT_EQ(streamed.times.size(), whole.times.size());
    bool wrapped = false;
    size_t firstOff = whole.times.size();
    for (size_t i = 0; i < whole.times.size(); ++i) {
        if (firstOff == whole.times.size() && std::fabs(streamed.times[i] - whole.times[i]) > 2.0f / kRate) firstOff = i;
        if (i > 0 && whole.times[i] < whole.times[i - 1] && whole.times[i] > 0) wrapped = true;
    }
    EXPECT_EQ(firstOff, whole.times.size()) << "the positions part at that frame";
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(Log::Errors().empty());
}

}  // namespace

namespace {

// A song driven hard: fast, looping switched on and off every few frames (so its end is reached
// with and without looping, and looping comes back after the end), paused, restarted.
struct StreamRun {
    std::vector<float> mix;
    std::vector<float> times;
    std::vector<std::string> errors;
};

StreamRun DriveStream(const std::string& file, bool worker) {
    Log::Clear();
    StreamRun r;
    Audio audio;
    EXPECT_TRUE(audio.OpenLoopback());
    audio.SetStreamWorker(worker);
    {
        ClipRef song = AudioClip::LoadOgg(file, "song");
        EXPECT_TRUE(song && song->streamed());
        if (!song) return r;
        AudioSource source(&audio);
        source.SetClip(song);
        source.SetPitch(9);
        source.Play();
        for (int i = 0; i < 1500; ++i) {
            if (i % 7 == 0) source.SetLoop(!source.loop());
            if (i % 500 == 250) source.Pause();
            if (i % 500 == 260) source.UnPause();
            if (i % 601 == 0 || (!source.isPlaying() && !source.isPaused())) source.Play();
            audio.Advance(platform::Scene::kFrameTime);
            r.mix.insert(r.mix.end(), audio.LastMix().begin(), audio.LastMix().end());
            r.times.push_back(source.time());
        }
    }
    audio.Close();
    r.errors = Log::Errors();
    return r;
}

}  // namespace

// The decoding worker changes when a song's samples are decoded, never which: the mix, the
// positions and the log are the same with it and without it (as in the browser), for an intact
// song and for one with damaged pages in its middle.
TEST(StreamedSongTest, TheWorkerNeverChangesTheMix) {
    Log::SetEcho(false);
    gulpo::test::TempDir dir;
    const std::string intact = std::string(GULPO_CLIPS_DIR) + "/MenuSong.ogg";
    const std::string damaged = dir.str() + "/Damaged.ogg";
    std::filesystem::copy_file(intact, damaged);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        const auto size = std::streamoff(f.tellp());
        f.seekp(size / 3);
        const std::string garbage(size_t(size / 20), '\x5a');
        f.write(garbage.data(), std::streamsize(garbage.size()));
    }
    std::vector<float> intactMix;
    for (const std::string& file : {intact, damaged}) {
        SCOPED_TRACE(file);
        StreamRun with = DriveStream(file, true);
        StreamRun without = DriveStream(file, false);
        EXPECT_GT(Peak(with.mix), 0.05f);
        EXPECT_TRUE(with.mix == without.mix);
        EXPECT_TRUE(with.times == without.times);
        EXPECT_EQ(with.errors, without.errors);
        if (file == intact) {
            EXPECT_TRUE(with.errors.empty());
            intactMix = with.mix;
        } else {
            EXPECT_FALSE(with.mix == intactMix) << "the damage is skipped over";
        }
    }
}

// Stopping, replacing or destroying a song while its next chunks are still being decoded lets
// the decoder go at once and safely.
TEST(StreamedSongTest, ASongLetGoWhileDecodingIsSafe) {
    Log::SetEcho(false);
    Log::Clear();
    Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    {
        platform::ClipLibrary lib;
        ASSERT_TRUE(lib.LoadFolder(GULPO_CLIPS_DIR));
        ClipRef song = lib.Get("MenuSong");
        ClipRef effect = lib.Get("LevelUpSoundEffect");
        ASSERT_TRUE(song->streamed());
        for (int round = 0; round < 20; ++round) {
            auto source = std::make_unique<AudioSource>(&audio);
            source->SetClip(song);
            source->Play();
            if (round % 4 == 1) source->Stop();
            if (round % 4 == 2) {
                source->SetClip(effect);
                source->Play();
            }
            if (round % 4 == 3) source->Play();
            audio.Advance(platform::Scene::kFrameTime);
            EXPECT_EQ(source->isPlaying(), round % 4 != 1);
            source.reset();
        }
        // Closed under a playing song: the source stays usable, silently.
        AudioSource last(&audio);
        last.SetClip(song);
        last.Play();
        audio.Close();
        EXPECT_FALSE(last.isPlaying());
        last.Play();
        EXPECT_FALSE(last.isPlaying());
    }
    EXPECT_TRUE(Log::Errors().empty());
}
