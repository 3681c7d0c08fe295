#include <gtest/gtest.h>

#include <vector>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "meta/AdManager.hpp"
#include "platform/audio/AudioClip.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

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

// Once the run-over song is over the after-run screen plays the menu song; a screen left before
// that gets nothing from it.
TEST_F(SpecialSongTest, TheAfterRunScreenPlaysTheMenuSongOnceTheRunOverSongEnds) {
    am->DobraGodinaSong = am->GulpoDezoriClip;  // the same short tone
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    auto endRun = [&] {
        ui->StartPlaying();
        game.Frames(1);
        gm.GulpoExtraLives = 0;
        gm.SetHP(0);
        game.Frames(1);
        ASSERT_TRUE(ui->GetUIStatus("reset"));
        ASSERT_EQ(am->State("special").clip, "DobraGodinaSong");
    };
    endRun();
    EXPECT_FALSE(am->IsPlaying("normal"));
    game.Frames(30);
    EXPECT_FALSE(am->IsPlaying("special"));
    EXPECT_TRUE(am->IsPlaying("normal")) << "never silent after the run";
    EXPECT_EQ(am->State("normal").clip, "MenuSong");
    EXPECT_EQ(am->State("normal").pitch, 1);

    // The lucky advert's jingle there: the menu song again after it.
    am->VratiMeni200Eura = am->GulpoDezoriClip;
    for (int i = 0; i < 200 && am->State("special").clip != "VratiMeni200Eura"; ++i)
        Reference::Instance->AdManager->RewardPlayer();
    ASSERT_EQ(am->State("special").clip, "VratiMeni200Eura");
    game.Frames(1);
    EXPECT_FALSE(am->IsPlaying("normal"));
    game.Frames(30);
    EXPECT_TRUE(am->IsPlaying("normal"));
    EXPECT_EQ(am->State("normal").clip, "MenuSong");

    // A new run begun before the song ends keeps its own music.
    endRun();
    ui->StartPlaying();
    ui->EnableUI("menu");  // no burning at the borders meanwhile
    ui->EnableUI("game");
    game.Frames(30);
    EXPECT_NE(am->State("normal").clip, "MenuSong");
}

}  // namespace
