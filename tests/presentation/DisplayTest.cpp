/*
 * Checks that the numbers held by the game manager reach the screen as the right text, bar length,
 * colour and animation. Each test sets a value on gm and then reads the scene objects. Score,
 * money, multiplier and power are written out by explicit calls on ui, the HP bar follows SetHP by
 * itself, and score colours and record progress need frames to pass.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TestGame.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TextOf;
using gulpo::test::TestGame;

class DisplayTest : public gulpo::test::StartedGame {
  protected:
    DisplayTest() {}
    // The count keeps growing through a test, so checks rely on the total expected so far or on
    // one saved earlier.
    int ScoreCues() {
        return GameObjects::Instance->GameUIScoreText->GetComponent<platform::Animator>()->playCount(
            "ScoreNewStageAnimation");
    }
};

TEST_F(DisplayTest, NumbersInTheirFormats) {
    auto& o = *GameObjects::Instance;
    gm->SetScore(1234567);
    gm->HighScore = 98765;
    gm->SetMoney(25000);
    ui->SetScore();
    ui->SetHighScore();
    ui->SetMoney();
    // The running score has no separators, unlike the score on the reset screen. Money likewise
    // carries its KM in the menu and shop but not during play.
    EXPECT_EQ(TextOf(o.GameUIScoreText), "1234567");
    EXPECT_EQ(TextOf(o.ResetUIScoreText), "1.234.567");
    EXPECT_EQ(TextOf(o.MenuUIHighScoreText), "Najveci skor : 98.765");
    EXPECT_EQ(TextOf(o.MenuUIMoneyText), "25.000KM");
    EXPECT_EQ(TextOf(o.GameUIMoneyText), "25.000");
    EXPECT_EQ(TextOf(o.ShopUIMoneyText), "25.000KM");
    // 999 is the longest number without a separator; INT_MAX is the largest int and needs three.
    EXPECT_EQ(platform::NumberFormat::Grouped(999), "999");
    EXPECT_EQ(platform::NumberFormat::Grouped(INT_MAX), "2.147.483.647");
}

TEST_F(DisplayTest, BarsClampTheirScaleAndTruncateTheirText) {
    auto& o = *GameObjects::Instance;
    gm->MaxHP = 100;
    struct Case {
        float hp;
        float scale;
        const char* extra;
        const char* percent;
    } cases[] = {{72.9f, 0.729f, "(72/100)", "72%"}, {100, 1, "(100/100)", "100%"}, {0, 0, "(0/100)", "0%"}};
    // The bar keeps the fraction while both texts drop it: 72.9 of 100 gives a scale of 0.729 but
    // reads 72.
    for (const Case& c : cases) {
        gm->SetHP(c.hp);
        EXPECT_NEAR(o.HPBar->transform().localScale().x, c.scale, 1e-5);
        EXPECT_EQ(TextOf(o.GameUIGulpoBarExtraInfo), c.extra);
        EXPECT_EQ(TextOf(o.GameUIHpPercantage), c.percent);
    }
    gm->MaxPower = 30;
    gm->SetPower(15);
    // Power needs this call to reach the bar; 15 of 30 is half its length.
    ui->SetUltimateBar();
    EXPECT_NEAR(o.UltimateBar->transform().localScale().x, 0.5f, 1e-5);
    EXPECT_EQ(TextOf(o.GameUIGulpoUltimateBarExtraInfo), "(15/30)");
    EXPECT_EQ(o.HPBar->transform().localScale().y, 1) << "only the length follows the value";
}

TEST_F(DisplayTest, MultiplierShowsFromTwoAndZeroLeavesItAlone) {
    auto& text = *GameObjects::Instance->GameUIScoreMultiplier;
    gm->ScoreMultiplier = 3;
    ui->SetScoreMultiplier();
    EXPECT_TRUE(text.activeSelf());
    EXPECT_EQ(TextOf(text), "[3]XSCORE");
    // Zero is no valid multiplier to show, so the label stays visible from the 3 before it.
    gm->ScoreMultiplier = 0;
    ui->SetScoreMultiplier();
    EXPECT_TRUE(text.activeSelf());
    gm->ScoreMultiplier = 1;
    ui->SetScoreMultiplier();
    EXPECT_FALSE(text.activeSelf());
    // The text is written even though a multiplier of 1 hides the label.
    EXPECT_EQ(TextOf(text), "[1]XSCORE");
}

TEST_F(DisplayTest, ScoreLevelUpsFollowTheBandsAndTheTriggerSurvivesRuns) {
    auto& r = *gulpo::Resources::Instance;
    auto* scoreText = GameObjects::Instance->GameUIScoreText->GetComponent<platform::UIText>();
    auto& player = *Reference::Instance->PlayerMotor;
    gm->SetScore(4);
    game.Frames(1);
    EXPECT_EQ(ScoreCues(), 0);
    gm->SetScore(5);
    game.Frames(1);
    EXPECT_EQ(ScoreCues(), 1);
    EXPECT_TRUE(player.SaveMode) << "the first level-up protects the player";
    // The trigger is the score at which the next level-up plays. The first came at 5, and the next
    // waits for 25001.
    EXPECT_EQ(ui->TriggerGameUIScoreAnimation(), 25001);
    // The score stays at 5, so these frames prove that the cue plays once and not on every frame.
    game.Frames(10);
    EXPECT_EQ(ScoreCues(), 1);
    // Still below 25001, so the second cue belongs to the jump to 40000; that jump moves the
    // trigger to 75001.
    gm->SetScore(24000);
    game.Frames(1);
    gm->SetScore(40000);  // a jump straight into band 3
    game.Frames(1);
    EXPECT_EQ(scoreText->gradient, r.ScoreGradients[3]);
    EXPECT_EQ(ScoreCues(), 2);
    EXPECT_EQ(ui->TriggerGameUIScoreAnimation(), 75001);
    // This frame gives the score the colour of entry 6, which 150000 must then keep.
    gm->SetScore(120000);
    game.Frames(1);
    gm->SetScore(150000);
    game.Frames(1);
    EXPECT_EQ(scoreText->gradient, r.ScoreGradients[6]) << "125001 to 150000 keep the colour they had";
    gm->SetScore(150001);
    game.Frames(1);
    EXPECT_EQ(scoreText->gradient, r.ScoreGradients[7]);
    // INT_MAX as the trigger means that no ordinary score sets off another level-up.
    EXPECT_EQ(ui->TriggerGameUIScoreAnimation(), INT_MAX);
    // Saved because the scores above may have added cues; from here the count must not move.
    int cues = ScoreCues();
    // A later run below the trigger: colours, but no level-up.
    gm->SetScore(0);
    game.Frames(1);
    gm->SetScore(60000);
    game.Frames(1);
    EXPECT_EQ(scoreText->gradient, r.ScoreGradients[4]);
    EXPECT_EQ(ScoreCues(), cues);
}

TEST_F(DisplayTest, HighScoreProgressFillsBelowTheRecordAndHidesAbove) {
    auto& o = *GameObjects::Instance;
    gm->HighScore = 0;
    // Switched on by hand, so that finding it off afterwards proves the update hid it.
    o.GameUIHighScoreProgressContainer->SetActive(true);
    game.Frames(2);
    EXPECT_FALSE(o.GameUIHighScoreProgressContainer->activeSelf()) << "no record yet";
    gm->HighScore = 200;
    gm->SetScore(50);
    // The part before left the container hidden, so it is shown again for the progress checks; 50
    // of 200 fills a quarter.
    o.GameUIHighScoreProgressContainer->SetActive(true);
    game.Frames(2);
    EXPECT_NEAR(o.GameUIHighScoreProgress->transform().localScale().x, 0.25f, 1e-5);
    gm->SetScore(200);
    game.Frames(2);
    EXPECT_EQ(o.GameUIHighScoreProgress->transform().localScale().x, 0) << "equal shows an empty bar";
    EXPECT_TRUE(o.GameUIHighScoreProgressContainer->activeSelf());
    // One point past the record hides the container, whereas at 200 exactly it was still shown.
    gm->SetScore(201);
    game.Frames(2);
    EXPECT_FALSE(o.GameUIHighScoreProgressContainer->activeSelf());
}

}  // namespace
