/*
 * Runs two special modes, each in a fresh game, and checks that the mode's song replaces the game
 * music and gives way to it again when the mode ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "platform/audio/AudioClip.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"

namespace {

using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// When a mode ends and the game music resumes, the mode's own song ends with it, however long it
// still had to play: never two songs at once.
TEST(ModeSongs, TheModeSongStopsWhenTheMusicComesBack) {
    struct Case {
        const char* what;
        std::function<void(gulpo::AudioManager&, platform::ClipRef)> useSong;
        std::function<void(gulpo::Event&)> begin;
    } cases[] = {
        {"golf2", [](gulpo::AudioManager& am, platform::ClipRef c) { am.CrnaDvojkaSongs = {c}; },
         [](gulpo::Event& e) { e.Golf2OnTriggerEnter(); }},
        {"protein", [](gulpo::AudioManager& am, platform::ClipRef c) { am.MasaMasaSongs = {c}; },
         [](gulpo::Event& e) { e.ProteinOnTriggerEnter(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TestGame game(dir.str(), gulpo::test::TestSeed(), true);
        game.StartQuietRun();
        gulpo::AudioManager& am = *Reference::Instance->AudioManager;
        // Fifteen seconds of mono sound, 661500 samples. The test runs for about ten, so the clip
        // cannot have run out by itself and its silence must come from the mode's end.
        std::vector<float> tone(44100 * 15, 0.1f);  // longer than the mode
        platform::ClipRef song = platform::AudioClip::Create("long-mode-song", int(tone.size()), 1, 44100);
        song->SetData(tone, 0);
        // Done before the mode begins, and as the only song in the list, so that the mode has
        // nothing shorter to play.
        c.useSong(am, song);
        ASSERT_TRUE(am.IsPlaying("normal"));
        c.begin(*Reference::Instance->Event);
        game.Frames(2);
        ASSERT_TRUE(am.IsPlaying("special"));
        ASSERT_FALSE(am.IsPlaying("normal"));
        game.Frames(60 * 10);
        EXPECT_TRUE(am.IsPlaying("normal"));
        EXPECT_FALSE(am.IsPlaying("special"));
    }
}

}  // namespace
