/*
 * Checks which clip the audio manager plays on which of its three sources, normal music, special
 * songs and effects, and how these pause, stop and resume one another. The tests call the manager
 * by key or channel name and read the result through State, while scene frames advance the real
 * mixer, so song positions and the mixed sound can be measured without a sound card. A last test
 * wires the manager to the rendered clips the game ships with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"
#include "wiring/AudioWiring.hpp"

namespace {

using gulpo::AudioManager;
using platform::AudioClip;
using platform::ClipRef;
using platform::Log;

constexpr int kRate = platform::Audio::kFrequency;

// Every synthetic clip is the same 2 s mono tone: long enough to outlast a test.
ClipRef Tone(const std::string& name) {
    // Built once and copied into every clip. The peak of 0.4 is well above the 0.05 by which a
    // test tells sound from silence.
    static const std::vector<float> wave = [] {
        std::vector<float> w(static_cast<size_t>(2 * kRate));
        for (size_t i = 0; i < w.size(); ++i) w[i] = 0.4f * std::sin(float(i) * 0.03f);
        return w;
    }();
    ClipRef clip = AudioClip::Create(name, int(wave.size()), 1, kRate);
    clip->SetData(wave, 0);
    return clip;
}

// A bare scene with the registry, an idle player for his DezoriMode flag and the audio manager,
// wired to short synthetic clips; each frame advances the real mixer on the loopback device.
class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        // The log is shared by all tests in the process, and several of them count its error lines
        // from zero.
        Log::Clear();
        ASSERT_TRUE(audio.OpenLoopback());
        // As a system of the scene the mixer moves on with each scene frame.
        scene.AddSystem(&audio);
        scene.random().Seed(gulpo::test::TestSeed());
        auto& reference = scene.CreateObject("Registries").AddComponent<gulpo::Reference>();
        platform::GameObject& player = scene.CreateObject("Gulpo");
        // Switched off before the motor is added, so the motor never runs in this scene.
        player.SetActive(false);  // only his flags are read here
        motor = &player.AddComponent<gulpo::PlayerMotor>();
        reference.PlayerMotor = motor->SelfRef<gulpo::PlayerMotor>();
        am = &scene.CreateObject("Managers").AddComponent<AudioManager>();

        // Every field gets its own clip; lists hold one, GameSongs two.
        for (auto& [name, slot] : am->Clips()) *slot = Tone(name);
        // The clips are named "LadaSongs0" and the like, while State reports "LadaSongs[0]": it
        // names the field and index that hold the clip, not the clip itself.
        for (auto& [name, slot] : am->ClipLists()) *slot = {Tone(std::string(name) + "0")};
        am->GameSongs.push_back(Tone("GameSongs1"));
        // Only the normal source loops. The sources are set before the first frame, in which the
        // manager already plays the intro.
        auto make = [&](float volume, bool loop) {
            auto s = std::make_shared<platform::AudioSource>(&audio);
            s->SetVolume(volume);
            s->SetLoop(loop);
            return s;
        };
        am->ASNormal = make(0.7f, true);
        am->ASSpecial = make(0.8f, false);
        am->ASEffect = make(1.0f, false);
    }
    void TearDown() override { scene.RemoveSystem(&audio); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame();
    }
    // Returns a copy of the channel's state at this moment, so it has to be asked again after
    // every step.
    AudioManager::SourceState S(const char* channel) const { return am->State(channel); }

    // Declared before the scene and so destroyed after it: the sources kept by the manager in the
    // scene point to this device.
    platform::Audio audio;
    platform::Scene scene;
    gulpo::PlayerMotor* motor = nullptr;
    AudioManager* am = nullptr;
};

// The length of one scene frame; a song at normal pitch moves on by this much in each.
constexpr float kFrame = 1.0f / 60.0f;

TEST_F(AudioManagerTest, StartPlaysTheIntroThenTheMenuSongTwoSecondsLater) {
    Frames(1);
    EXPECT_EQ(S("effect").clip, "IntroSoundEffect");
    EXPECT_TRUE(S("effect").playing);
    EXPECT_FALSE(S("normal").playing);
    // Brings the count to 120 frames, with the song still silent. Frame 121, two seconds after the
    // first, starts it.
    Frames(119);
    EXPECT_FALSE(S("normal").playing);
    Frames(1);
    EXPECT_EQ(S("normal").clip, "MenuSong");
    EXPECT_TRUE(S("normal").playing);
    EXPECT_FALSE(S("special").playing);
}

TEST_F(AudioManagerTest, EveryKeyPlaysItsFieldOnItsSource) {
    struct Case {
        const char* key;
        const char* channel;
        const char* field;
    };
    // The key "game" is missing here because it picks at random and has its own tests. The lists
    // in this table hold one clip each, so their pick is certain.
    const Case songs[] = {
        {"menu", "normal", "MenuSong"},
        {"masamasa", "special", "MasaMasaSongs[0]"},
        {"audi", "special", "AudiSongs[0]"},
        {"pufo", "special", "PufoSongs[0]"},
        {"lada", "special", "LadaSongs[0]"},
        {"kamion", "special", "VoziMeNaPale[0]"},
        {"korida", "special", "Korida[0]"},
        {"lisanor", "special", "Lisanor[0]"},
        {"golf2", "special", "CrnaDvojkaSongs[0]"},
        {"gulpobmw", "special", "GulpoBMW[0]"},
        {"ultimate", "special", "UltimateSongs[0]"},
        {"drunk", "special", "BioSamPijanac"},
        {"jebiga", "special", "DobraGodinaSong"},
        {"200eura", "special", "VratiMeni200Eura"},
        {"dezori", "special", "GulpoDezoriClip"},
        {"100k", "special", "KoloZa100KScore"},
        {"money", "special", "HereComesTheMoney"},
        {"mario", "special", "Mario"},
    };
    for (const Case& c : songs) {
        SCOPED_TRACE(c.key);
        am->PlaySong(c.key);
        EXPECT_EQ(S(c.channel).clip, c.field);
        EXPECT_TRUE(S(c.channel).playing);
    }
    // The key "money" stands in both tables: as a song it plays a special clip, as an effect one
    // from the effect list.
    const Case effects[] = {
        {"intro", "effect", "IntroSoundEffect"},
        {"start", "effect", "StartOfGameSoundEffect"},
        {"slotmachinestart", "effect", "SlotMachineStartSpinningSoundEffect"},
        {"slotmachinewin", "effect", "SlotMachineWinningSoundEffects[0]"},
        {"slotmachineloss", "effect", "SlotMachineLosingSoundEffects[0]"},
        {"cudonevidjeno", "effect", "CudoNevidjenoSoundEffect"},
        {"money", "effect", "MoneySoundEffects[0]"},
        {"levelup", "effect", "LevelUpSoundEffect"},
    };
    for (const Case& c : effects) {
        SCOPED_TRACE(c.key);
        am->PlayEffect(c.key);
        EXPECT_EQ(S(c.channel).clip, c.field);
        EXPECT_TRUE(S(c.channel).playing);
    }
    am->PlayPsovka();
    EXPECT_EQ(S("effect").clip, "Psovke[0]");
}

TEST_F(AudioManagerTest, KeysAndChannelNamesIgnoreCase) {
    am->PlaySong("DRUNK");
    EXPECT_EQ(S("special").clip, "BioSamPijanac");
    am->PlayEffect("LevelUp");
    EXPECT_EQ(S("effect").clip, "LevelUpSoundEffect");
    am->Mute("Effect", true);
    EXPECT_TRUE(S("effect").mute);
    am->SetPitch("SPECIAL", 1.25f);
    EXPECT_FLOAT_EQ(S("special").pitch, 1.25f);
    EXPECT_TRUE(am->IsPlaying("Special"));
    am->Stop("SpEcIaL");
    EXPECT_FALSE(S("special").playing);
    // The flag makes "game" play one fixed song, so the clip expected below does not depend on
    // chance.
    motor->DezoriMode = true;
    am->PlaySong("GaMe");
    EXPECT_EQ(S("normal").clip, "SanzakSong");
}

TEST_F(AudioManagerTest, GameSongsArePickedAtRandomUnlessDezoriModeIsOn) {
    std::set<std::string> picked;
    // With two songs and even odds, 30 picks miss one of them about once in 500 million tries.
    // Comparing whole sets also shows that no other clip was played.
    for (int i = 0; i < 30; ++i) {
        am->PlaySong("game");
        picked.insert(S("normal").clip);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"GameSongs[0]", "GameSongs[1]"}));
    motor->DezoriMode = true;
    for (int i = 0; i < 10; ++i) {
        am->PlaySong("game");
        EXPECT_EQ(S("normal").clip, "SanzakSong");
    }
}

TEST_F(AudioManagerTest, DrunkPausesTheMusicAtItsPositionAndResumingContinuesFromThere) {
    am->PlaySong("game");
    Frames(30);
    // Half a second into the song, kept to compare with its position while paused and after it
    // goes on.
    const float at = S("normal").time;
    EXPECT_NEAR(at, 30 * kFrame, 0.001f);
    am->PlaySong("drunk");
    EXPECT_TRUE(S("normal").paused);
    EXPECT_TRUE(S("special").playing);
    Frames(20);
    EXPECT_FLOAT_EQ(S("normal").time, at);
    EXPECT_NEAR(S("special").time, 20 * kFrame, 0.001f);
    // Stopping the special song does not bring the music back by itself; the resume is a call of
    // its own.
    am->Stop("special");
    am->Pause("normal", false);
    EXPECT_TRUE(S("normal").playing);
    Frames(6);
    EXPECT_NEAR(S("normal").time, at + 6 * kFrame, 0.001f);
}

TEST_F(AudioManagerTest, GameDuringASpecialSongStopsItAndStartsANewSongFromTheStart) {
    am->PlaySong("game");
    Frames(30);
    am->PlaySong("audi");
    Frames(10);
    am->PlaySong("game");
    EXPECT_FALSE(S("special").playing);
    EXPECT_FALSE(S("special").paused);
    EXPECT_TRUE(S("normal").playing);
    // Read before any frame passes. Had the paused song gone on, it would stand at half a second.
    EXPECT_FLOAT_EQ(S("normal").time, 0.0f);
    Frames(1);
    EXPECT_NEAR(S("normal").time, kFrame, 0.001f);
}

TEST_F(AudioManagerTest, AnUnknownKeyPausesTheMusicAndRestartsTheCurrentClips) {
    am->PlaySong("audi");
    Frames(20);
    // Stops the special song, but its clip stays set on the source; the unknown key below starts
    // that clip again.
    am->PlaySong("game");
    am->PlayEffect("start");
    Frames(10);
    // An unknown key takes the path of a special song: the normal music is paused and the special
    // source plays whatever clip it holds, from the start. No error is logged for it.
    am->PlaySong("no such song");
    EXPECT_TRUE(S("normal").paused);
    EXPECT_EQ(S("special").clip, "AudiSongs[0]");
    EXPECT_TRUE(S("special").playing);
    EXPECT_FLOAT_EQ(S("special").time, 0.0f);
    am->PlayEffect("no such effect");
    EXPECT_EQ(S("effect").clip, "StartOfGameSoundEffect");
    EXPECT_FLOAT_EQ(S("effect").time, 0.0f);
    EXPECT_TRUE(Log::Errors().empty());
}

TEST_F(AudioManagerTest, SetPitchAllLeavesTheEffectSourceAlone) {
    am->SetPitch("effect", 1.5f);
    // "all" means the two music sources. An unknown name, as tried below, changes nothing.
    am->SetPitch("all", 0.5f);
    EXPECT_FLOAT_EQ(S("normal").pitch, 0.5f);
    EXPECT_FLOAT_EQ(S("special").pitch, 0.5f);
    EXPECT_FLOAT_EQ(S("effect").pitch, 1.5f);
    am->SetPitch("everything", 2);
    EXPECT_FLOAT_EQ(S("normal").pitch, 0.5f);

    // And the pitch reaches the mixer: the song runs at half speed.
    am->PlaySong("menu");
    // One second of frames at pitch 0.5 moves the song by half a second.
    Frames(60);
    EXPECT_NEAR(S("normal").time, 0.5f, 0.001f);
}

TEST_F(AudioManagerTest, PauseAllPausesOneMusicSourceAndRemembersWhich) {
    // With nothing playing there is nothing to pause, and the remembered name stays empty.
    am->PauseAll(true);
    EXPECT_EQ(am->whatIsPaused, "");

    // Both playing: only the normal music pauses; effects never do.
    am->PlaySong("game");
    am->PlaySong("lada");
    // Starting "lada" paused the normal music; resuming it by hand is how both sources come to
    // play at once.
    am->Pause("normal", false);
    am->PlayEffect("start");
    am->PauseAll(true);
    EXPECT_EQ(am->whatIsPaused, "normal");
    EXPECT_TRUE(S("normal").paused);
    EXPECT_TRUE(S("special").playing);
    EXPECT_TRUE(S("effect").playing);
    am->PauseAll(false);
    EXPECT_TRUE(S("normal").playing);

    // Only the special song playing: it pauses.
    am->Stop("normal");
    am->PauseAll(true);
    EXPECT_EQ(am->whatIsPaused, "special");
    EXPECT_TRUE(S("special").paused);

    // Both silent: nothing changes, and the next resume wakes the source named before.
    am->PauseAll(true);
    EXPECT_EQ(am->whatIsPaused, "special");
    EXPECT_TRUE(S("special").paused);
    EXPECT_FALSE(S("normal").playing);
    am->PauseAll(false);
    EXPECT_TRUE(S("special").playing);
    EXPECT_FALSE(S("normal").playing);
}

TEST_F(AudioManagerTest, ChannelOperationsIgnoreUnknownNamesButIsPlayingLogsThem) {
    am->PlaySong("game");
    // SetPitch knows "all", but these three take it for an unknown name and leave the sources as
    // they are.
    am->Pause("all", true);
    am->Stop("all");
    am->Mute("all", true);
    EXPECT_TRUE(S("normal").playing);
    EXPECT_FALSE(S("normal").mute);
    EXPECT_TRUE(Log::Errors().empty());
    EXPECT_TRUE(am->IsPlaying("normal"));
    EXPECT_FALSE(am->IsPlaying("all"));
    // Exactly one line, from IsPlaying("all"); the three calls before it logged nothing.
    EXPECT_EQ(Log::Errors(), std::vector<std::string>{"VURKOO!!! You fucked it up"});

    am->StopAll();
    for (const char* c : {"normal", "special", "effect"}) EXPECT_FALSE(am->IsPlaying(c)) << c;
}

TEST_F(AudioManagerTest, MuteSilencesTheMixButTheSongGoesOn) {
    Frames(1);
    // The intro has to go, or the effect source would still sound in the mix after the normal one
    // is muted.
    am->StopAll();  // the intro
    am->PlaySong("menu");
    Frames(3);
    float loud = 0;
    for (float v : audio.LastMix()) loud = std::max(loud, std::fabs(v));
    EXPECT_GT(loud, 0.05f);
    am->Mute("normal", true);
    Frames(3);  // the gain's fade, then the limiter's look-ahead
    // Exactly zero is expected, not just quiet, and IsPlaying still reports the song as running.
    for (float v : audio.LastMix()) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(am->IsPlaying("normal"));
}

TEST_F(AudioManagerTest, AnEmptyListLogsOnceAndChangesNothing) {
    am->PlaySong("game");
    am->LadaSongs.clear();
    am->MoneySoundEffects.clear();
    // A special song would normally pause the music. That it still plays shows the empty list is
    // noticed before any source is touched.
    am->PlaySong("lada");
    am->PlayEffect("money");
    EXPECT_TRUE(S("normal").playing);
    EXPECT_FALSE(S("special").playing);
    EXPECT_FALSE(S("effect").playing);
    // One line for the song and one for the effect.
    EXPECT_EQ(Log::Errors().size(), 2u);
}

TEST_F(AudioManagerTest, MakeSubclipCutsMonoSamplesFromTheStartTime) {
    ClipRef ramp = AudioClip::Create("ramp", 2 * kRate, 1, kRate);
    std::vector<float> v(size_t(2 * kRate));
    // Every sample differs from its neighbours, so a cut that is off by one sample shows in the
    // comparison.
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(i) / float(v.size());
    ramp->SetData(v, 0);
    ClipRef sub = am->MakeSubclip(ramp, 1.0f, 1.5f);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->name(), "ramp-sub");
    // Half a second at 44100 samples a second.
    EXPECT_EQ(sub->samples(), 22050);
    EXPECT_EQ(sub->channels(), 1);
    EXPECT_EQ(sub->frequency(), kRate);
    std::vector<float> got(22050);
    sub->GetData(got, 0);
    // The cut starts at 1.0 s, which is sample 44100 of the ramp. The first, second and last
    // samples are compared.
    for (size_t k : {size_t(0), size_t(1), size_t(22049)}) EXPECT_EQ(got[k], v[44100 + k]) << k;
    EXPECT_EQ(&am->GetRefence(), am);

    // Cuts with nothing to take give no clip and one line each.
    EXPECT_FALSE(am->MakeSubclip(nullptr, 0, 1));
    EXPECT_FALSE(am->MakeSubclip(ramp, 1.5f, 1.0f));
    EXPECT_FALSE(am->MakeSubclip(ramp, -1.0f, 0.5f));
    EXPECT_FALSE(am->MakeSubclip(ramp, 0, 1e30f));
    // One line for each refused cut: no clip, an end before the start, a start below zero, and an
    // end far past the clip.
    EXPECT_EQ(Log::Errors().size(), 4u);
}

TEST(AudioWiringTest, FillsEveryFieldFromTheRenderedClipsAndMakesTheSources) {
    Log::SetEcho(false);
    Log::Clear();
    platform::Audio audio;
    ASSERT_TRUE(audio.OpenLoopback());
    platform::ClipLibrary clips;
    ASSERT_TRUE(clips.LoadFolder(gulpo::AudioWiring::ClipDir()));
    // This manager is in no scene, so no frame starts the intro for it. The test plays the intro
    // itself and advances the device by hand.
    AudioManager am;
    gulpo::AudioWiring::Wire(am, clips, &audio);
    EXPECT_TRUE(Log::Errors().empty());
    // A single clip is found by the name of its field, so the two must match. For a list it is
    // enough that it got something.
    for (auto& [name, slot] : am.Clips()) EXPECT_EQ((*slot)->name(), name);
    for (auto& [name, slot] : am.ClipLists()) EXPECT_FALSE(slot->empty()) << name;
    ASSERT_TRUE(am.ASNormal && am.ASSpecial && am.ASEffect);
    EXPECT_FLOAT_EQ(am.ASNormal->volume(), gulpo::AudioWiring::kMusicVolume);
    EXPECT_FLOAT_EQ(am.ASSpecial->volume(), gulpo::AudioWiring::kSpecialVolume);
    EXPECT_FLOAT_EQ(am.ASEffect->volume(), gulpo::AudioWiring::kEffectVolume);
    EXPECT_TRUE(am.ASNormal->loop());
    EXPECT_FALSE(am.ASSpecial->loop());
    EXPECT_FALSE(am.ASEffect->loop());

    // The real intro sounds.
    am.ASEffect->SetClip(am.IntroSoundEffect);
    am.ASEffect->Play();
    float peak = 0;
    // Takes the loudest sample of the first half second, since the intro need not be loud in its
    // first frame.
    for (int i = 0; i < 30; ++i) {
        audio.Advance(1.0f / 60.0f);
        for (float v : audio.LastMix()) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f);
}

}  // namespace
