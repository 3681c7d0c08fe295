/*
 * Tests the timed reward and the prize wheel it opens, from the one-hour wait through the
 * countdown on the button to the spin and its payout. The platform clock is pinned to a fixed
 * reading, so a test moves time by setting the clock or the stored reward time instead of waiting.
 * A press on the wheel decides the prize, pays it and saves it together with the new start of the
 * wait; the frames that follow turn the wheel and end with the message. The clock is shared by the
 * whole process and has to be released after each test.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using gulpo::test::TextOf;

constexpr int64_t kNow = 638'700'000'000'000'000;
// Clock readings and stored times are counted in ticks of 100 ns, so an hour is 3,600,000 ms ×
// 10,000 ticks.
constexpr int64_t kTicksPerMs = 10'000;

class WheelTest : public ::testing::Test {
  protected:
    // The clock is pinned before the first frame, so no frame of the game sees the real time. The
    // pointers are fetched after that frame.
    WheelTest() : game(dir.str()) {
        platform::LocalClock::SetFixed(kNow);
        game.Frames(1);
        gm = TheGameManager::Instance.Get();
        timed = Reference::Instance->TimedReward.Get();
        wheel = Reference::Instance->SpiningManager.Get();
    }
    ~WheelTest() override { platform::LocalClock::SetFixed(std::nullopt); }
    // Asks the button itself, which is what the player can press, and not the time calculation
    // behind it.
    bool Ready() { return timed->Button->GetComponent<platform::UIButton>()->interactable; }
    std::string Caption() { return TextOf(timed->Text); }
    // Has to stay above game: members are built in this order, and game needs the path. On the way
    // out game is destroyed first, while the directory object still exists.
    TempDir dir;
    TestGame game;
    TheGameManager* gm = nullptr;
    gulpo::TimedReward* timed = nullptr;
    gulpo::SpiningManager* wheel = nullptr;
};

TEST_F(WheelTest, TheWaitingPeriodIsAnHourFromTheStoredTime) {
    game.ExpectErrors();  // asks for error lines on purpose
    struct Case {
        std::string stored;
        // A value below -1 is a marker, not an expected result: the reward then just has to be
        // ready, with zero seconds or less left. The largest 64-bit number is among these cases
        // because adding an hour to it would overflow.
        float secondsLeft;
    } cases[] = {{std::to_string(kNow - 3600000 * kTicksPerMs), 0},
                 {std::to_string(kNow - 1800000 * kTicksPerMs), 1800},
                 {std::to_string(kNow + 60000 * kTicksPerMs), -1e9f},  // in the future: ready at once
                 {"9223372036854775807", -1e9f},
                 {"not a time", -1e9f}};
    for (const Case& c : cases) {
        gm->LastRewardRecivedTime = c.stored;
        float left = timed->CalculateSecondsLeft();
        if (c.secondsLeft < -1) {
            EXPECT_LE(left, 0) << c.stored;
        } else {
            EXPECT_NEAR(left, c.secondsLeft, 0.01f) << c.stored;
        }
    }
}

TEST_F(WheelTest, CountdownCaptions) {
    // The seconds are rounded as a whole before they are split, so a carry reaches the minutes and
    // hours: 59.6 becomes 60 and reads 0h 01m 00s, 3599.7 becomes a full hour. 7322 is 7200 + 120
    // + 2.
    struct Case {
        float s;
        const char* text;
    } cases[] = {{1507.25f, "0h 25m 07s"},
                 {3599.7f, "1h 00m 00s"},
                 {59.4f, "0h 00m 59s"},
                 {59.6f, "0h 01m 00s"},
                 {7322, "2h 02m 02s"},
                 {0.4f, "0h 00m 00s"}};
    for (const Case& c : cases) EXPECT_EQ(gulpo::TimedReward::Countdown(c.s), c.text) << c.s;
}

TEST_F(WheelTest, ButtonCountsDownThenOpensTheWheel) {
    gm->LastRewardRecivedTime = std::to_string(kNow - 3590000 * kTicksPerMs);  // 10 s left
    timed->Button->GetComponent<platform::UIButton>()->interactable = false;
    game.Frames(1);
    EXPECT_FALSE(Ready());
    EXPECT_EQ(Caption(), "0h 00m 10s");
    // Written anew only when the second changes, and again if something else wrote over it.
    platform::LocalClock::SetFixed(kNow + 400 * kTicksPerMs);
    // 9.6 s are left, which still rounds to 10; at 1000 ms it is 9.0 and the caption has to
    // change.
    game.Frames(1);
    EXPECT_EQ(Caption(), "0h 00m 10s");
    platform::LocalClock::SetFixed(kNow + 1000 * kTicksPerMs);
    game.Frames(1);
    EXPECT_EQ(Caption(), "0h 00m 09s");
    // The second does not change here, so a check on the second alone would leave the x standing.
    timed->Text->GetComponent<platform::UIText>()->text = "x";
    game.Frames(1);
    EXPECT_EQ(Caption(), "0h 00m 09s");
    platform::LocalClock::SetFixed(kNow + 10000 * kTicksPerMs);
    game.Frames(1);
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Caption(), "OTVORI");
    timed->Open();
    EXPECT_TRUE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf());
}

TEST_F(WheelTest, ASpinPaysItsSectionAndRestartsTheWait) {
    // A stored time of 0 lies far more than an hour back, so the wheel may be spun at once.
    gm->LastRewardRecivedTime = "0";
    timed->Open();
    game.Frames(1);
    int money = gm->Money(), lives = gm->GulpoExtraLives, mult = gm->ScoreMultiplier;
    wheel->StartSpinning();
    EXPECT_TRUE(wheel->IsSpinning);
    EXPECT_EQ(gm->LastRewardRecivedTime, std::to_string(kNow)) << "the wait restarts with the press";
    // A second press during the spin is turned down with a message.
    wheel->StartSpinning();
    EXPECT_EQ(InfoMessage(), "Vec se okrece ko janje rodjak! ili Nije proslo vrijeme za novi!");
    wheel->Close();
    EXPECT_TRUE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf()) << "no closing mid-spin";
    // Ten seconds of frames, long enough for the wheel to come to rest.
    game.Frames(60 * 10);
    EXPECT_FALSE(wheel->IsSpinning);
    EXPECT_EQ(wheel->finalAngle % 45, 0);
    // Which prize comes up is left to chance, so a gain in money, lives or multiplier counts as
    // paid.
    bool paid = gm->Money() > money || gm->GulpoExtraLives > lives || gm->ScoreMultiplier != mult;
    EXPECT_TRUE(paid);
    EXPECT_FALSE(Ready());
    EXPECT_EQ(game.prefs.GetString("LastRewardRecivedTime"), std::to_string(kNow));
    wheel->Close();
    EXPECT_FALSE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf());
}

TEST_F(WheelTest, ThePlanOfASpinIsWhereTheTurningStops) {
    // A step is half a section, 22.5 degrees. 200 steps make 4500 = 12 × 360 + 180, and 180 / 45
    // is prize 4. 201 steps end at 202.5, between two stops, so the snap goes on to 225. From 315,
    // 206 steps reach 4950, which is 270 after the full turns.
    struct Case {
        float from;
        int steps;
        bool snap;
        int finalAngle;
        int prize;
    } cases[] = {{0, 200, false, 180, 4},  // 200 half sections: twelve and a half turns
                 {0, 201, true, 225, 5},   // half a section off: the snap adds one more half step
                 {0, 208, false, 0, 0},    // thirteen turns: back at section 0
                 {315, 206, false, 270, 6}};
    for (const Case& c : cases) {
        // The plan is reckoned from the wheel's present rotation, so each case sets it first.
        wheel->transform().SetLocalRotation(c.from);
        gulpo::SpiningManager::SpinPlan plan = wheel->PlanSpin(c.steps);
        EXPECT_EQ(plan.snap, c.snap) << c.steps;
        EXPECT_EQ(plan.finalAngle, c.finalAngle) << c.steps;
        EXPECT_EQ(plan.prizeIndex, c.prize) << c.steps;
    }
    wheel->transform().SetLocalRotation(0);
    // With seven sections of 51 degrees most stops match no section and pay nothing.
    wheel->section = 7;
    wheel->Start();
    EXPECT_EQ(wheel->PlanSpin(200).finalAngle, 86);
    // Sections lie at multiples of 51, and 86 falls between 51 and 102, so there is no prize
    // index.
    EXPECT_EQ(wheel->PlanSpin(200).prizeIndex, -1);
}

// Closing the game mid-spin keeps both the prize and the hour: they are saved with the press.
TEST_F(WheelTest, APrizeIsDecidedAndSavedWhenTheSpinStarts) {
    gm->LastRewardRecivedTime = "0";
    timed->Open();
    int money = gm->Money(), lives = gm->GulpoExtraLives;
    float from = wheel->transform().localRotation();
    wheel->StartSpinning();
    ASSERT_TRUE(wheel->IsSpinning);
    const std::string prize = wheel->DecidedPrize();
    // Puts the wheel back where it stood at the press, so that the same step count gives the same
    // plan again.
    wheel->transform().SetLocalRotation(from);
    gulpo::SpiningManager::SpinPlan plan = wheel->PlanSpin(wheel->randVal);
    // Has to stop the test here: an index of -1 cast to size_t would read far outside the prize
    // list.
    ASSERT_GE(plan.prizeIndex, 0) << "eight sections: every stop pays";
    EXPECT_EQ(prize, wheel->PrizeName[size_t(plan.prizeIndex)]);
    int expectMoney = money, expectLives = lives;
    // The other prizes are plain numbers, which stoi can read. A 5x win changes neither money nor
    // lives.
    if (prize == "extra zivot")
        ++expectLives;
    else if (prize != "5x")
        expectMoney += std::stoi(prize);
    EXPECT_EQ(game.prefs.GetInt("Money"), expectMoney);
    EXPECT_EQ(game.prefs.GetInt("GulpoExtraLives"), expectLives);
    EXPECT_EQ(game.prefs.GetString("LastRewardRecivedTime"), std::to_string(kNow));
    EXPECT_EQ(InfoMessage(), "") << "nothing is shown before the wheel stops";

    // The turning only shows the prize: it is not paid a second time.
    game.Frames(60 * 10);
    EXPECT_FALSE(wheel->IsSpinning);
    EXPECT_EQ(wheel->finalAngle, plan.finalAngle);
    EXPECT_EQ(gm->Money(), expectMoney);
    EXPECT_EQ(gm->GulpoExtraLives, expectLives);
    EXPECT_EQ(InfoMessage(), "Bravo dobio si role " + gulpo::SpiningManager::PrizeLabel(prize) + " !!!");
    EXPECT_EQ(wheel->DecidedPrize(), "");
}

// Works without the fixture because it needs two games, one after the other, on the same save
// directory.
TEST(WheelRestart, AGameClosedMidSpinKeepsThePrizeAndTheWait) {
    platform::LocalClock::SetFixed(kNow);
    // The clock is process-wide: back to the real one however this test ends.
    struct RealClockAfter {
        ~RealClockAfter() { platform::LocalClock::SetFixed(std::nullopt); }
    } realClockAfter;
    TempDir dir;
    int money = 0, lives = 0;
    {
        // Lives in its own block, so this game is gone before the second one loads the directory.
        // The expected sums are kept outside for that reason.
        TestGame game(dir.str());
        game.Frames(1);
        TheGameManager& gm = *TheGameManager::Instance;
        gm.LastRewardRecivedTime = "0";
        money = gm.Money();
        lives = gm.GulpoExtraLives;
        Reference::Instance->SpiningManager->StartSpinning();
        const std::string prize = Reference::Instance->SpiningManager->DecidedPrize();
        if (prize == "extra zivot")
            ++lives;
        else if (prize != "5x")
            money += std::stoi(prize);
        game.Frames(30);  // closed long before the wheel stops
    }
    TestGame game(dir.str());
    game.Frames(1);
    TheGameManager& gm = *TheGameManager::Instance;
    EXPECT_EQ(gm.Money(), money);
    EXPECT_EQ(gm.GulpoExtraLives, lives);
    // The clock still stands at the time of the first press, so the saved wait has to refuse this
    // one.
    Reference::Instance->SpiningManager->StartSpinning();
    EXPECT_FALSE(Reference::Instance->SpiningManager->IsSpinning) << "the hour is still running";
}

TEST_F(WheelTest, PrizesByTheirText) {
    gm->SetMoney(0);
    wheel->Award("299");
    // The balance was set to 0, so it now equals the prize; the later prizes must not move it.
    EXPECT_EQ(gm->Money(), 299);
    wheel->Award("5x");
    EXPECT_EQ(gm->ScoreMultiplier, 5);
    int lives = gm->GulpoExtraLives;
    wheel->Award("extra zivot");
    EXPECT_EQ(gm->GulpoExtraLives, lives + 1);
    wheel->Award("5X");
    EXPECT_EQ(gm->Money(), 299) << "case matters: 5X is no prize";
}

// The caption and the message name each prize with its unit, never as the bare prize text.
TEST_F(WheelTest, ThePrizeIsShownWithItsUnit) {
    // Amounts get dots between thousands and the unit KM. A text that is no known prize, such as
    // 5X, is shown as it is.
    struct Case {
        const char* prize;
        const char* shown;
    } cases[] = {{"100", "100 KM"}, {"1000", "1.000 KM"}, {"5x", "5X SKOR"}, {"extra zivot", "+1 ŽIVOT"}, {"5X", "5X"}};
    for (const Case& c : cases) {
        wheel->Award(c.prize);
        EXPECT_EQ(TextOf(GameObjects::Instance->MenuUIWheelOfFortuneWinningText), c.shown) << c.prize;
        EXPECT_EQ(InfoMessage(), std::string("Bravo dobio si role ") + c.shown + " !!!") << c.prize;
    }
}

}  // namespace
