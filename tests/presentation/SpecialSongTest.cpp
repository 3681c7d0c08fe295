#include <gtest/gtest.h>

#include <vector>

#include "TestGame.hpp"
#include "core/Reference.hpp"
#include "cues/AudioManager.hpp"
#include "platform/audio/AudioClip.hpp"
#include "presentation/UIManager.hpp"

namespace {

using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// The special skin's song, shortened so the test does not wait for the real one.
class SpecialSongTest : public ::testing::Test {
protected:
    SpecialSongTest() : game(dir.str(), gulpo::test::TestSeed(), true) {
        game.Frames(130);  // past the intro and the delayed menu song
        am = Reference::Instance->AudioManager.Get();
        ui = Reference::Instance->UIManager.Get();
        std::vector<float> tone(44100 / 4, 0.2f);
        am->GulpoDezoriClip = platform::AudioClip::Create("dezori-short", int(tone.size()), 1, 44100);
        am->GulpoDezoriClip->SetData(tone, 0);
    }
    TempDir dir;
    TestGame game;
    gulpo::AudioManager* am = nullptr;
    gulpo::UIManager* ui = nullptr;
};

TEST_F(SpecialSongTest, MenuMusicComesBackWhenTheSongEndsOnTheMenu) {
    ASSERT_EQ(am->State("normal").clip, "MenuSong");
    ui->ShopUIGulpoDezoriButton();
    game.Frames(1);
    EXPECT_TRUE(am->IsPlaying("special"));
    EXPECT_FALSE(am->IsPlaying("normal")) << "the menu music stops for the song";
    game.Frames(30);
    EXPECT_FALSE(am->IsPlaying("special"));
    EXPECT_TRUE(am->IsPlaying("normal"));
    EXPECT_EQ(am->State("normal").clip, "MenuSong");
    EXPECT_EQ(game.scene->runningSequences(), 0u) << "the polling ends with the song";
}

TEST_F(SpecialSongTest, NoMenuMusicWhenAnotherScreenIsShown) {
    ui->ShopUIGulpoDezoriButton();
    ui->ShopUIGulpoDezoriButton();  // two presses, two polling sequences
    ui->EnableUI("game");
    game.Frames(30);
    EXPECT_FALSE(am->IsPlaying("normal"));
    EXPECT_EQ(game.scene->runningSequences(), 0u);
}

}  // namespace
