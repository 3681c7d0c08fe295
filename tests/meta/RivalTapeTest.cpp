/*
 * Checks the tape that marks the next rival's score: it stays away while that score is far off, is
 * laid ahead of the player with the rival's name once it is near, and stays put when no rival is
 * left.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::CloudOneServices;
using gulpo::GameObjects;
using gulpo::TheGameManager;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

TEST(RivalTapeTest, TheNextRivalsScoreIsMarkedAheadWithTheirName) {
    TempDir dir;
    TestGame game(dir.str());
    game.Frames(1);
    // As the start-up request leaves them: other players' scores, lowest first.
    CloudOneServices::Instance->Rivals = {{120, "Mujo"}, {400, "Haso"}};
    gulpo::Reference::Instance->UIManager->StartPlaying();
    EXPECT_EQ(gulpo::RunRecorder::Instance->record().rivals, (std::vector<int>{120, 400})) << "in the run's record";
    TheGameManager& gm = *TheGameManager::Instance;
    platform::GameObject& tape = *GameObjects::Instance->SurpasingSomeonesScore;
    gm.SetScore(60);
    game.Frames(1);
    EXPECT_FALSE(tape.activeSelf()) << "at 60 the first rival is still far";
    // At 60 the first rival's 120 is 60 points off, at 71 only 49, so the point where the tape
    // appears lies between these.
    gm.SetScore(71);
    game.Frames(1);
    ASSERT_TRUE(tape.activeSelf());
    // Kept for the last check too, which expects the tape still at the same spot.
    float x = gm.Player->transform().position().x;
    EXPECT_NEAR(tape.transform().position().x, x + 40, 1.0f);
    EXPECT_EQ(InfoMessage(), "Ispred tebe je Mujo (120)!");
    // Past both rivals' scores nothing more is laid.
    gm.SetScore(5000);
    game.Frames(2);
    EXPECT_NEAR(tape.transform().position().x, x + 40, 1.0f);
}

}  // namespace
