/*
 * Checks adverts from the request to the reward: which placement is asked for, when one may show,
 * how it blocks input, and what closing it pays. An advert counts down as frames run, and its
 * close control works only after that, so the tests watch to the end before they close. Lucky
 * draws are predicted on a copy of the scene's generator taken just before the real draw. The
 * fixture's ads pointer makes the requests, while house shows what is on the screen.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "meta/AdManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/ShopManager.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/services/HouseAdverts.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIFocus.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIText.hpp"
#include "state/GameObjects.hpp"
#include "wiring/ui/AdvertLayout.hpp"

namespace {

using gulpo::AdManager;
using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::Logged;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class AdvertTest : public gulpo::test::StartedGame {
  protected:
    explicit AdvertTest(bool withSound = false) : gulpo::test::StartedGame(Start::FirstFrame, withSound) {
        ads = Reference::Instance->AdManager.Get();
        // The cast gives null if the service is of another kind, which the first test asserts
        // against before using the pointer.
        house = dynamic_cast<platform::HouseAdverts*>(ads->Service.Get());
    }
    bool RewardButtonOn() {
        return GameObjects::Instance->RestartUIRewardAddButton->GetComponent<platform::UIButton>()->interactable;
    }
    // Runs an advert to the end of its countdown.
    void WatchToTheEnd() {
        // The bound of 1200 frames, 20 seconds, keeps a countdown that never ends from hanging the
        // test.
        for (int i = 0; i < 60 * 20 && house->secondsLeft() > 0; ++i) game.Frames(1);
    }
    // A run played and lost, to the after-run screen.
    void ToTheAfterRunScreen() {
        Reference::Instance->UIManager->StartPlaying();
        game.Frames(1);
        // With a life left, the empty bar would revive him instead of ending the run.
        gm->GulpoExtraLives = 0;
        gm->SetHP(0);
        game.Frames(2);
        // A failed assert in a helper leaves only the helper, so the calling test goes on after
        // it.
        ASSERT_TRUE(Reference::Instance->UIManager->GetUIStatus("reset"));
        ASSERT_FALSE(gm->IsPlaying);
    }

    AdManager* ads = nullptr;
    platform::HouseAdverts* house = nullptr;
};

// The same fixture with sound on, needed because the lucky draw is also checked by the song it
// plays.
class RewardedAdvertTest : public AdvertTest {
  protected:
    RewardedAdvertTest() : AdvertTest(true) {}
};

TEST_F(AdvertTest, PlayAddAsksForTheVideoPlacementAndAnswersWhetherOneShows) {
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(ads->gameId(), AdManager::kDefaultGameId);
    EXPECT_FALSE(house->IsShowing());
    // The return value says whether an advert is on the screen, not whether this call started one:
    // the repeated requests below also get true.
    EXPECT_TRUE(ads->PlayAdd(AdManager::AddType::Reward));
    EXPECT_EQ(house->placement(), "video");
    EXPECT_FLOAT_EQ(house->secondsLeft(), gulpo::AdvertLayout::kVideoSeconds);
    std::string poster = house->posterName();

    // Asked again while it shows: one log line, the same advert goes on.
    platform::Log::Clear();
    EXPECT_TRUE(ads->PlayAdd(AdManager::AddType::Video));
    EXPECT_TRUE(Logged("asked for while one shows"));
    EXPECT_EQ(house->posterName(), poster);
    EXPECT_TRUE(ads->PlayAdd(static_cast<AdManager::AddType>(7))) << "another value asks for nothing";

    // The close control: refused before the countdown ends, works once after it.
    platform::GameObject& close = *house->closeButton;
    EXPECT_FALSE(close.activeSelf());
    // Called directly, past the hidden button, to show that the service itself refuses an early
    // close.
    house->Close();
    EXPECT_TRUE(house->IsShowing());
    WatchToTheEnd();
    EXPECT_TRUE(close.activeSelf());
    EXPECT_TRUE(close.GetComponent<platform::UIButton>()->Click());
    EXPECT_FALSE(house->IsShowing());
    EXPECT_FALSE(house->gameObject().activeSelf());
    platform::Log::Clear();
    // A close with nothing to close is logged as a plain line, so the error list must stay empty.
    house->Close();
    EXPECT_TRUE(Logged("close pressed with no advert showing"));
    EXPECT_TRUE(platform::Log::Errors().empty());

    // Posters take turns.
    ads->ShowVideoAdd();
    EXPECT_NE(house->posterName(), poster);
}

TEST_F(AdvertTest, NoAdvertDuringARunAndTheCountdownStopsWithTheGame) {
    Reference::Instance->UIManager->StartPlaying();
    game.Frames(1);
    platform::Log::Clear();
    EXPECT_FALSE(ads->PlayAdd(AdManager::AddType::Reward));
    EXPECT_FALSE(house->IsShowing());
    EXPECT_TRUE(Logged("no video advert during a run"));

    // Clearing the flag by hand lifts the ban on adverts without going through the after-run
    // screen.
    gm->IsPlaying = false;
    ads->ShowVideoAdd();
    ASSERT_TRUE(house->IsShowing());
    game.Frames(30);
    float left = house->secondsLeft();
    // Thirty frames at 60 a second take half a second off the countdown.
    EXPECT_NEAR(left, gulpo::AdvertLayout::kVideoSeconds - 0.5f, 1e-3);
    // The countdown follows scaled game time, so at scale 0 even 120 more frames leave it where it
    // was.
    game.scene->timeScale = 0;
    game.Frames(120);
    EXPECT_FLOAT_EQ(house->secondsLeft(), left);
}

TEST_F(AdvertTest, AnAdvertCoversTheScreenAndTakesEveryPress) {
    ToTheAfterRunScreen();
    platform::UIInput input(*game.scene);
    // The reward button as a player presses it.
    platform::Vec3 at = GameObjects::Instance->RestartUIRewardAddButton->transform().position();
    EXPECT_TRUE(input.Click({at.x, at.y}));
    ASSERT_TRUE(house->IsShowing());
    EXPECT_EQ(house->placement(), "rewardedVideo");
    EXPECT_FALSE(RewardButtonOn());
    platform::Vec3 again = game.scene->FindByName("PlayAgainButton")->transform().position();
    // The result of the click is not used, since the advert may well take it. What counts is that
    // the run did not restart and the after-run screen is still up.
    input.Click({again.x, again.y});
    EXPECT_TRUE(Reference::Instance->UIManager->GetUIStatus("reset")) << "the press went to the advert";
}

// With a game controller the focus can reach only the close control, once it shows.
TEST_F(AdvertTest, AControllerReachesOnlyTheCloseControl) {
    platform::UIFocus focus(*game.scene);
    focus.SetShown(true);
    ads->ShowVideoAdd();
    // Reachability is worked out on a refresh, so one is needed after each change of what the
    // screen shows.
    focus.Refresh();
    EXPECT_FALSE(focus.AnyReachable()) << "nothing under the advert, nothing before its end";
    WatchToTheEnd();
    focus.Refresh();
    EXPECT_EQ(focus.focused(), house->closeButton->GetComponent<platform::UIButton>());
    EXPECT_TRUE(focus.Press());
    EXPECT_FALSE(house->IsShowing());
}

TEST_F(AdvertTest, APosterThatFailsToLoadIsSkippedAndWithNoneTheShopGrantsNothing) {
    // Puts the missing-sprite marker in the image of the poster's second child, which the service
    // treats as a failed load.
    auto breakPoster = [](platform::GameObject& poster) {
        poster.transform().GetChild(1)->GetComponent<platform::UIImage>()->sprite = platform::Sprite::Missing();
    };
    breakPoster(*house->posters[0]);
    platform::Log::Clear();
    ads->ShowVideoAdd();
    EXPECT_TRUE(house->IsShowing());
    EXPECT_EQ(house->posterName(), house->posters[1]->name);
    // Exactly one error: the broken poster is reported once and the next one takes its place
    // without complaint.
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_NE(platform::Log::Errors()[0].find("could not be loaded"), std::string::npos);
    WatchToTheEnd();
    house->Close();

    for (auto& p : house->posters) breakPoster(*p);
    auto* shop = Reference::Instance->ShopManager.Get();
    // With no money the multiplier could come only through an advert, and no poster is left to
    // show, so it must stay at 1.
    gm->SetMoney(0);
    shop->ScoreMultiplier(2);
    EXPECT_FALSE(house->IsShowing());
    EXPECT_EQ(gm->ScoreMultiplier, 1) << "no advert showed";
    EXPECT_EQ(InfoMessage(), "Fali Para Rodjak!") << "the refusal only when nothing was bought";
    EXPECT_TRUE(Logged("no poster could be loaded"));
    platform::Log::Clear();
}

TEST(AdvertSettingTest, TheGameIdentifierComesFromTheStore) {
    struct Case {
        const char* stored;
        const char* used;
        bool error;
    } cases[] = {{"1234567", "1234567", false}, {"12ab; rm", AdManager::kDefaultGameId, true}};
    for (const Case& c : cases) {
        TempDir dir;
        // Written before the game starts, since the identifier is read during the start. A value
        // with other characters than digits is dropped for the default and logged as an error.
        gulpo::test::StoreBeforeStart(
            dir.str(), {{AdManager::kGameIdSetting, std::string(c.stored)}, {"HasPlayedBeforeNewUpdate", 1}});
        TestGame game(dir.str());
        game.Frames(1);
        EXPECT_EQ(Reference::Instance->AdManager->gameId(), c.used);
        EXPECT_EQ(!platform::Log::Errors().empty(), c.error) << c.stored;
        platform::Log::Clear();
    }
}

// The lucky draw after a rewarded advert watched to its end: walked draw by draw on a copy of the
// game's generator, so both outcomes are checked whatever the seed.
TEST_F(RewardedAdvertTest, AWatchedRewardedAdvertPaysTheLuckyDraw) {
    auto* am = Reference::Instance->AudioManager.Get();
    bool sawLucky = false, sawUnlucky = false;
    // Ends as soon as both outcomes were seen; 200 is only a limit for a seed that keeps giving
    // one of them.
    for (int round = 0; round < 200 && !(sawLucky && sawUnlucky); ++round) {
        ToTheAfterRunScreen();
        // Every third round starts from 0, where a win must leave 0; the others use a score such
        // as 1001, which must become 2002.
        int before = round % 3 == 0 ? 0 : 1000 + round;
        gm->SetScore(before);
        ads->ShowRewardedVideoAdd();
        ASSERT_TRUE(house->IsShowing());
        EXPECT_FLOAT_EQ(house->secondsLeft(), gulpo::AdvertLayout::kRewardedSeconds);
        WatchToTheEnd();
        // Copied after the countdown and right before the close, because frames in between could
        // draw from the generator as well. Drawing from the copy does not move the game's own.
        platform::Random predicted = game.scene->random();
        bool lucky = predicted.Range(1, 4) == 1;
        house->Close();
        if (lucky) {
            sawLucky = true;
            EXPECT_EQ(gm->Score(), before * 2);
            EXPECT_EQ(am->State("special").clip, "VratiMeni200Eura");
            EXPECT_EQ(InfoMessage(), "KAKAVA SRECA DOBIO SI 1/4 SANSU I SKOR SE POVECAO 2X!!!");
        } else {
            sawUnlucky = true;
            EXPECT_EQ(gm->Score(), before);
            EXPECT_EQ(InfoMessage(), "E jesi peh...");
        }
        // Going home ends the round and must switch the reward button back on for the next one.
        Reference::Instance->UIManager->HomeBtn();
        EXPECT_TRUE(RewardButtonOn());
    }
    EXPECT_TRUE(sawLucky && sawUnlucky);
    // A plain video watched to the end pays nothing.
    ads->ShowVideoAdd();
    WatchToTheEnd();
    gm->SetScore(10);
    house->Close();
    EXPECT_EQ(gm->Score(), 10);
}

// The lucky draw doubles the score the after-run screen shows and keeps it as the high score when
// it beats it; the leaderboard still gets only flown runs, and its panel says where they differ.
TEST_F(AdvertTest, TheDoubledScoreIsShownAndKeptWhileTheBoardKeepsTheFlownRun) {
    auto* cloud = gulpo::CloudOneServices::Instance.Get();
    auto endRunAt = [&](int score) {
        Reference::Instance->UIManager->StartPlaying();
        game.Frames(1);
        // Set after the frame, so that the run ends with this score and not with one reset at its
        // start.
        gm->SetScore(score);
        gm->GulpoExtraLives = 0;
        gm->SetHP(0);
        game.Frames(2);
        ASSERT_TRUE(Reference::Instance->UIManager->GetUIStatus("reset"));
    };
    // Draws straight from the reward code, without an advert, until one wins. A lost draw leaves
    // the score alone, so the score is doubled exactly once when this returns true.
    auto lucky = [&] {
        for (int i = 0; i < 200; ++i) {
            platform::Random predicted = game.scene->random();
            bool win = predicted.Range(1, 4) == 1;
            ads->RewardPlayer();
            if (win) return true;
        }
        return false;
    };
    auto shown = [](const platform::Ref<platform::GameObject>& o) { return gulpo::test::TextOf(o); };
    GameObjects& o = *GameObjects::Instance;

    endRunAt(1000);
    EXPECT_EQ(cloud->lastSubmitted, 1000);
    // 700 stays under the best of 1000 until the win makes it 1400. The two stored bests part
    // here: the high score takes 1400 and the flown one keeps 1000.
    endRunAt(700);
    EXPECT_FALSE(o.ResetUINewImage->activeSelf());
    ASSERT_TRUE(lucky());
    EXPECT_EQ(shown(o.ResetUIScoreText), "1.400");
    EXPECT_EQ(shown(o.ResetUIHighScoreText), "Najveci skor : 1.400");
    EXPECT_TRUE(o.ResetUINewImage->activeSelf()) << "it beats the high score";
    EXPECT_EQ(game.prefs.GetInt("HighScore"), 1400);
    EXPECT_EQ(game.prefs.GetInt("FlownHighScore"), 1000);
    EXPECT_EQ(cloud->lastSubmitted, 1000) << "nothing is sent for a doubling";
    gm->PostScoreToLeaderboard();
    EXPECT_EQ(cloud->lastSubmitted, 1000) << "the report names the flown best";

    // A later run between the two: no new high score, but the board gets it.
    endRunAt(1200);
    EXPECT_FALSE(o.ResetUINewImage->activeSelf());
    EXPECT_EQ(gm->HighScore, 1400);
    EXPECT_EQ(game.prefs.GetInt("FlownHighScore"), 1200);
    EXPECT_EQ(cloud->lastSubmitted, 1200);
    auto* board = gulpo::LeaderboardPanel::Instance.Get();
    board->OpenPanel();
    EXPECT_EQ(shown(board->StatusText), "Na listi je odletjeni skor 1.200 (1.400 je s reklamom)");

    // A doubling that stays under the high score changes only the shown score.
    endRunAt(300);
    ASSERT_TRUE(lucky());
    EXPECT_EQ(shown(o.ResetUIScoreText), "600");
    EXPECT_FALSE(o.ResetUINewImage->activeSelf());
    EXPECT_EQ(game.prefs.GetInt("HighScore"), 1400);
    platform::Log::Clear();
}

TEST_F(AdvertTest, DoublingTheTopScoreSaturates) {
    for (int i = 0; i < 200; ++i) {
        // Set again on every try, so the winning draw starts from the largest int. Doubling it in
        // an int would overflow, and the score must stay at that value.
        gm->SetScore(INT_MAX);
        platform::Random predicted = game.scene->random();
        bool lucky = predicted.Range(1, 4) == 1;
        ads->RewardPlayer();
        if (lucky) {
            EXPECT_EQ(gm->Score(), INT_MAX);
            return;
        }
    }
    FAIL() << "no lucky draw in 200";
}

}  // namespace
