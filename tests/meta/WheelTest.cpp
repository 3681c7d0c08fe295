#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/LocalClock.hpp"
#include "platform/UIButton.hpp"
#include "platform/UIText.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

constexpr int64_t kNow = 638'700'000'000'000'000;
constexpr int64_t kTicksPerMs = 10'000;

class WheelTest : public ::testing::Test {
  protected:
    WheelTest() : game(dir.str()) {
        platform::LocalClock::SetFixed(kNow);
        game.Frames(1);
        gm = TheGameManager::Instance.Get();
        timed = Reference::Instance->TimedReward.Get();
        wheel = Reference::Instance->SpiningManager.Get();
    }
    ~WheelTest() override { platform::LocalClock::SetFixed(std::nullopt); }
    std::string Info() { return GameObjects::Instance->InfoMessage->GetComponent<platform::UIText>()->text; }
    bool Ready() { return timed->Button->GetComponent<platform::UIButton>()->interactable; }
    std::string Caption() { return timed->Text->GetComponent<platform::UIText>()->text; }
    TempDir dir;
    TestGame game;
    TheGameManager* gm = nullptr;
    gulpo::TimedReward* timed = nullptr;
    gulpo::SpiningManager* wheel = nullptr;
};

TEST_F(WheelTest, TheWaitingPeriodIsAnHourFromTheStoredTime) {
    struct Case {
        std::string stored;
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
    struct Case {
        float s;
        const char* text;
    } cases[] = {{1507.25f, "0h 25m 07s"},
                 {3599.7f, "0h 59m 60s"},
                 {59.4f, "0h 00m 59s"},
                 {59.6f, "0h 00m 60s"},
                 {7322, "2h 02m 02s"}};
    for (const Case& c : cases) EXPECT_EQ(gulpo::TimedReward::Countdown(c.s), c.text) << c.s;
}

TEST_F(WheelTest, ButtonCountsDownThenOpensTheWheel) {
    gm->LastRewardRecivedTime = std::to_string(kNow - 3590000 * kTicksPerMs);  // 10 s left
    timed->Button->GetComponent<platform::UIButton>()->interactable = false;
    game.Frames(1);
    EXPECT_FALSE(Ready());
    EXPECT_EQ(Caption(), "0h 00m 10s");
    platform::LocalClock::SetFixed(kNow + 10000 * kTicksPerMs);
    game.Frames(1);
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Caption(), "OTVORI");
    timed->Open();
    EXPECT_TRUE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf());
}

TEST_F(WheelTest, ASpinPaysItsSectionAndRestartsTheWait) {
    gm->LastRewardRecivedTime = "0";
    timed->Open();
    game.Frames(1);
    int money = gm->Money(), lives = gm->GulpoExtraLives, mult = gm->ScoreMultiplier;
    wheel->StartSpinning();
    EXPECT_TRUE(wheel->IsSpinning);
    EXPECT_EQ(gm->LastRewardRecivedTime, std::to_string(kNow)) << "the wait restarts with the press";
    wheel->StartSpinning();
    EXPECT_EQ(Info(), "Vec se okrece ko janje rodjak! ili Nije proslo vrijeme za novi!");
    wheel->Close();
    EXPECT_TRUE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf()) << "no closing mid-spin";
    game.Frames(60 * 10);
    EXPECT_FALSE(wheel->IsSpinning);
    EXPECT_EQ(wheel->finalAngle % 45, 0);
    bool paid = gm->Money() > money || gm->GulpoExtraLives > lives || gm->ScoreMultiplier != mult;
    EXPECT_TRUE(paid);
    EXPECT_FALSE(Ready());
    EXPECT_EQ(game.prefs.GetString("LastRewardRecivedTime"), std::to_string(kNow));
    wheel->Close();
    EXPECT_FALSE(GameObjects::Instance->MenuUIWhellOfFortune->activeSelf());
}

TEST_F(WheelTest, PrizesByTheirText) {
    gm->SetMoney(0);
    wheel->Award("299");
    EXPECT_EQ(gm->Money(), 299);
    EXPECT_EQ(Info(), "Bravo dobio si role 299 !!!");
    wheel->Award("5x");
    EXPECT_EQ(gm->ScoreMultiplier, 5);
    int lives = gm->GulpoExtraLives;
    wheel->Award("extra zivot");
    EXPECT_EQ(gm->GulpoExtraLives, lives + 1);
    wheel->Award("5X");
    EXPECT_EQ(gm->Money(), 299) << "case matters: 5X is no prize";
    EXPECT_EQ(GameObjects::Instance->MenuUIWheelOfFortuneWinningText->GetComponent<platform::UIText>()->text,
              "5X");
}

}  // namespace
