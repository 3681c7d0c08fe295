/*
 * Checks how the game manager loads, repairs, clamps and saves progress, and how scoring, extra
 * lives and the end of a run behave. A test works on a temporary directory, seeds a preferences
 * store there when it needs older values, then builds a TestGame on it and reaches the managers
 * through their static Instance handles. Because those handles are shared, a test that starts the
 * game twice ends the first game's scope before it opens the same directory again. Changes to HP
 * or position take effect at the next frame, so tests set them first and then call Frames.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "TestGame.hpp"
#include "meta/CloudOneServices.hpp"
#include "platform/core/LocalClock.hpp"
#include "player/PlayerMotor.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::CountStartingWith;
using gulpo::test::StoreBeforeStart;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class TheGameManagerTest : public ::testing::Test {
  protected:
    // The clock is pinned so that the time written by a first start is a known string.
    void SetUp() override { platform::LocalClock::SetFixed(638'000'000'000'000'000); }
    // The fixed time is static state and would otherwise carry over into later tests.
    void TearDown() override { platform::LocalClock::SetFixed(std::nullopt); }
    TempDir dir;
};

TEST_F(TheGameManagerTest, FirstStartWritesDefaultsAndSecondStartLoadsThem) {
    {
        // The inner scope ends the first game before the second one opens the same store.
        TestGame g(dir.str());
        auto& s = g.prefs;
        // The fallback of -1 tells a stored 0 from a missing key.
        EXPECT_EQ(s.GetInt("HighScore", -1), 0);
        EXPECT_EQ(s.GetInt("Money"), 100);
        EXPECT_EQ(s.GetInt("GulpoExtraLives"), 3);
        EXPECT_EQ(s.GetString("SkinData"), "-1N 0N 1N 2N 3N 4N 5N 6N 7N 8N 9N");
        EXPECT_EQ(s.GetString("LastRewardRecivedTime"), "638000000000000000");
        EXPECT_EQ(s.GetInt("HasPlayedBeforeNewUpdate"), 1);
        TheGameManager& gm = *TheGameManager::Instance;
        gm.HighScore = 420;
        gm.SetMoney(777);
        gm.Save();
    }
    // A later clock makes a rewritten reward time visible: it would read 639... instead of the
    // 638... saved by the first start.
    platform::LocalClock::SetFixed(639'000'000'000'000'000);
    TestGame g(dir.str());
    TheGameManager& gm = *TheGameManager::Instance;
    EXPECT_EQ(gm.HighScore, 420) << "a first run's progress is not wiped at the second start";
    EXPECT_EQ(gm.Money(), 777);
    EXPECT_EQ(gm.LastRewardRecivedTime, "638000000000000000");
    // HP, multiplier and the playing flag are not among the values saved above; they start fresh
    // with each game.
    EXPECT_EQ(gm.HP(), 30);
    EXPECT_EQ(gm.MaxHP, 30);
    EXPECT_EQ(gm.ScoreMultiplier, 1);
    EXPECT_FALSE(gm.IsPlaying);
}

TEST_F(TheGameManagerTest, OldStoreIsClearedOnceKeepingLivesAndSpinTime) {
    // The seeded store has no HasPlayedBeforeNewUpdate key, and that absence is what makes it
    // count as old.
    StoreBeforeStart(dir.str(), {{"HighScore", 5000},
                                 {"Money", 900},
                                 {"GulpoExtraLives", 7},
                                 {"SkinData", "-1N 0S 3N"},
                                 {"LastRewardRecivedTime", "123"},
                                 {"SomethingOld", 1}});
    {
        TestGame g(dir.str());
        TheGameManager& gm = *TheGameManager::Instance;
        EXPECT_EQ(gm.HighScore, 0);
        EXPECT_EQ(gm.Money(), 100);
        EXPECT_EQ(gm.SkinData, TheGameManager::kDefaultSkinData);
        EXPECT_EQ(gm.GulpoExtraLives, 7);
        EXPECT_EQ(gm.HasPlayedBeforeNewUpdate, 1);
        // The clearing takes unknown keys too, not just the ones the manager writes itself.
        EXPECT_FALSE(g.prefs.HasKey("SomethingOld"));
        EXPECT_EQ(g.prefs.GetString("LastRewardRecivedTime"), "123");
        // A second clearing would put this back to 0, so finding 50 after the restart shows that
        // the marker was stored.
        gm.HighScore = 50;
        gm.Save();
    }
    TestGame g(dir.str());
    EXPECT_EQ(TheGameManager::Instance->HighScore, 50) << "the clearing runs only once";
    EXPECT_EQ(TheGameManager::Instance->GulpoExtraLives, 7);
}

// A stored value of the wrong type is one absent value: the rest of the progress stays.
TEST_F(TheGameManagerTest, AWronglyTypedValueLosesOnlyItself) {
    // Each case spoils one value. The value column has no declared type, so SQLite keeps 12.5 and
    // 1.0 as reals, and x'0102' as a blob, without converting them. In the last case the marker
    // itself is spoiled while HighScore is a good 7: the start must still not treat the store as
    // an old one and clear it.
    struct Case {
        const char* highScore;  // as SQL
        const char* marker;
        int copies;  // of the database, kept before the unreadable value is written over
    } cases[] = {{"12.5", "1", 1}, {"NULL", "1", 1}, {"x'0102'", "1", 1}, {"7", "1.0", 0}};
    for (const Case& c : cases) {
        // Each case gets its own directory, so the copies counted at its end are its own.
        TempDir d;
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((d.path() / "prefs.db").c_str(), &db), SQLITE_OK);
            // An older table without the NOT NULL rule, which can hold a NULL.
            std::string sql = std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);") +
                              "INSERT INTO prefs VALUES('HighScore', " + c.highScore + "), ('Money', 777)," +
                              "('GulpoExtraLives', 5), ('SkinData', '-1N 0S 4N'), ('LastRewardRecivedTime', '99')," +
                              "('HasPlayedBeforeNewUpdate', " + c.marker + ");";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            // The raw connection is closed before the game opens the same file.
            sqlite3_close(db);
        }
        TestGame g(d.str());
        g.ExpectErrors();  // the unreadable value is named in an error line
        TheGameManager& gm = *TheGameManager::Instance;
        // Money would be 100 here if the bad value had led to a full reset to the defaults.
        EXPECT_EQ(gm.Money(), 777) << c.highScore << " " << c.marker;
        EXPECT_EQ(gm.GulpoExtraLives, 5);
        EXPECT_EQ(gm.SkinData, "-1N 0S 4N");
        EXPECT_EQ(gm.LastRewardRecivedTime, "99");
        gm.Save();
        // The copies are counted only after saving and flushing, because a copy is due when the
        // unreadable value gets overwritten, not when it is read.
        g.prefs.Flush();
        EXPECT_EQ(g.prefs.GetInt("Money"), 777);
        EXPECT_EQ(CountStartingWith(d.path(), "prefs.db.before-reset-"), c.copies) << c.highScore;
    }
}

// The clearing of an old version's store keeps what it clears in a copy beside it.
TEST_F(TheGameManagerTest, ClearingKeepsACopyOfTheOldValues) {
    // With no marker key, the first start clears these two values.
    StoreBeforeStart(dir.str(), {{"HighScore", 5000}, {"Money", 900}});
    { TestGame g(dir.str()); }
    std::vector<std::filesystem::path> copies;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("prefs.db.before-reset-")) copies.push_back(e.path());
    // A fatal check, since copies[0] is used below.
    ASSERT_EQ(copies.size(), 1u);
    platform::PrefsStore copy;
    // The backup is opened under the name prefs.db in a directory of its own, so neither the live
    // store nor the backup itself is touched. Its new name lacks the counted prefix and so does
    // not disturb the count at the end.
    std::filesystem::create_directories(dir.path() / "copy");
    std::filesystem::copy_file(copies[0], dir.path() / "copy" / "prefs.db");
    ASSERT_TRUE(copy.Open((dir.path() / "copy").string(), gulpo::GameFacts::kSaveFile));
    EXPECT_EQ(copy.GetInt("HighScore"), 5000);
    EXPECT_EQ(copy.GetInt("Money"), 900);
    { TestGame again(dir.str()); }
    EXPECT_EQ(CountStartingWith(dir.path(), "prefs.db.before-reset-"), 1)
        << "a later start clears nothing and copies nothing";
}

TEST_F(TheGameManagerTest, MissingSpinTimeAndNegativeMoneyAreRepaired) {
    // The marker is present, so nothing is cleared and the bad values are repaired one by one.
    StoreBeforeStart(dir.str(), {{"HighScore", 10}, {"Money", -40}, {"HasPlayedBeforeNewUpdate", 1}});
    TestGame g(dir.str());
    EXPECT_EQ(TheGameManager::Instance->Money(), 0);
    // A missing time in a store already in use becomes the largest signed 64-bit number, not the
    // current clock value that a first start writes.
    EXPECT_EQ(TheGameManager::Instance->LastRewardRecivedTime, "9223372036854775807");
    EXPECT_EQ(TheGameManager::Instance->HighScore, 10);
}

TEST_F(TheGameManagerTest, PropertiesClampAndSumsSaturate) {
    TestGame g(dir.str());
    TheGameManager& gm = *TheGameManager::Instance;
    gm.SetScore(-5);
    EXPECT_EQ(gm.Score(), 0);
    gm.SetPower(gm.MaxPower + 10.0f);
    EXPECT_EQ(gm.Power(), float(gm.MaxPower));
    gm.SetHP(-1);
    EXPECT_EQ(gm.HP(), 0);
    gm.SetHP(1000);
    EXPECT_EQ(gm.HP(), float(gm.MaxHP));
    gm.SetMoney(INT_MAX);
    // The product is widened before multiplying, since 2147483647 * 2 would overflow an int. The
    // setter then receives 4294967294 and clamps it to INT_MAX.
    gm.SetMoney(int64_t(gm.Money()) * 2);
    EXPECT_EQ(gm.Money(), INT_MAX) << "doubling the money never wraps to a negative value";
    gm.SetScore(INT_MAX);
    gm.ScoreMultiplier = 5;
    gm.IsPlaying = true;
    // At x = 100 the player is well past the score trigger, so the next frame tries to add 5 to a
    // score that is already at INT_MAX.
    gm.Player->transform().SetPosition({100, 0, 0});
    g.Frames(1);
    EXPECT_EQ(gm.Score(), INT_MAX);
}

TEST_F(TheGameManagerTest, ExtraLifeIsSpentOncePerEmptyingAndProtects) {
    TestGame g(dir.str());
    TheGameManager& gm = *TheGameManager::Instance;
    auto& motor = *Reference::Instance->PlayerMotor;
    g.Frames(1);
    // A speed of 20 makes the slowdown measurable: spending a life halves it to 10.
    motor.SetSpeed(20);
    // Setting HP to 0 spends nothing by itself; the next frame notices it, takes one of the three
    // default lives and refills HP.
    gm.SetHP(0);
    g.Frames(1);
    EXPECT_EQ(gm.GulpoExtraLives, 2);
    EXPECT_EQ(gm.HP(), float(gm.MaxHP));
    EXPECT_TRUE(motor.SaveMode);
    EXPECT_FLOAT_EQ(motor.GetSpeed(), 10);
    EXPECT_EQ(g.prefs.GetInt("GulpoExtraLives"), 2) << "the spent life is saved at once";
    // HP is full again, so another frame must not take a second life.
    g.Frames(1);
    EXPECT_EQ(gm.GulpoExtraLives, 2);
    // This shows that the protection has ended by now, not the exact frame in which it ends.
    g.Frames(120);
    EXPECT_FALSE(motor.SaveMode) << "the protection lasts two seconds";
}

TEST_F(TheGameManagerTest, RunEndSavesOnlyANewHighScore) {
    TestGame g(dir.str());
    TheGameManager& gm = *TheGameManager::Instance;
    auto& motor = *Reference::Instance->PlayerMotor;
    platform::GameObject& newImage = *GameObjects::Instance->ResetUINewImage;
    // With no lives left, empty HP ends the run instead of spending one.
    gm.GulpoExtraLives = 0;
    gm.IsPlaying = true;
    gm.SetScore(250);
    gm.ScoreMultiplier = 3;
    gm.SetHP(0);
    g.Frames(1);
    EXPECT_FALSE(gm.IsPlaying);
    EXPECT_EQ(gm.HighScore, 250);
    EXPECT_EQ(g.prefs.GetInt("HighScore"), 250);
    EXPECT_EQ(gm.Score(), 250) << "the reset screen shows the final score";
    EXPECT_EQ(gm.ScoreMultiplier, 1);
    EXPECT_EQ(gm.HP(), float(gm.MaxHP));
    EXPECT_EQ(motor.GetMode(), "dead_falling");
    EXPECT_TRUE(newImage.activeSelf());
    EXPECT_EQ(gulpo::CloudOneServices::Instance->lastSubmitted, 250);

    // A second run below the record changes nothing stored.
    gm.ResetScore();
    // The second run starts by hand in the same game, so the image and the last submitted score
    // still hold what the first run left.
    gm.IsPlaying = true;
    gm.SetScore(100);
    gm.SetHP(0);
    g.Frames(1);
    EXPECT_EQ(gm.HighScore, 250);
    // The image was switched on by the first run, so the end of a run must also switch it off when
    // there is no record.
    EXPECT_FALSE(newImage.activeSelf());
    EXPECT_EQ(gulpo::CloudOneServices::Instance->lastSubmitted, 250);
}

// Only a score above the record is a new one: a tie neither marks "new" nor stores, submits or
// queues anything, at the run's end or after the doubling advert.
TEST_F(TheGameManagerTest, ATiedScoreIsNoNewRecord) {
    // The scores surround the record of 250 by one step each. With doubling, 124, 125 and 126
    // become 248, 250 and 252, as an even result cannot hit 249 or 251.
    struct Case {
        int score;
        bool doubled;  // the score comes from the advert's doubling instead of the flight
        bool isNew;
    } cases[] = {{249, false, false}, {250, false, false}, {251, false, true},
                 {124, true, false},  {125, true, false},  {126, true, true}};
    for (const Case& c : cases) {
        TempDir d;
        // Both records start equal, so a later difference shows which of them a score has moved.
        // The marker keeps them from being cleared at the start.
        StoreBeforeStart(d.str(), {{"HighScore", 250}, {"FlownHighScore", 250}, {"HasPlayedBeforeNewUpdate", 1}});
        TestGame g(d.str());
        TheGameManager& gm = *TheGameManager::Instance;
        platform::GameObject& newImage = *GameObjects::Instance->ResetUINewImage;
        ASSERT_EQ(gm.HighScore, 250);
        gm.GulpoExtraLives = 0;
        gm.IsPlaying = true;
        gm.SetScore(c.score);
        gm.SetHP(0);
        g.Frames(1);
        // The doubling comes after the frame that ended the run, so the record is compared a
        // second time with the doubled score.
        if (c.doubled) gm.DoubleScoreAfterRun();
        int final = c.doubled ? 2 * c.score : c.score;
        SCOPED_TRACE(testing::Message() << "score " << final << (c.doubled ? " doubled" : ""));
        EXPECT_EQ(newImage.activeSelf(), c.isNew);
        EXPECT_EQ(gm.HighScore, c.isNew ? final : 250);
        EXPECT_EQ(g.prefs.GetInt("HighScore"), gm.HighScore);
        // Only a flown record goes to the leaderboard.
        bool flownRecord = c.isNew && !c.doubled;
        // For 126 doubled, HighScore rises to 252 while FlownHighScore stays at 250.
        EXPECT_EQ(gm.FlownHighScore, flownRecord ? final : 250);
        // The value -1 means that this game has submitted nothing.
        EXPECT_EQ(gulpo::CloudOneServices::Instance->lastSubmitted, flownRecord ? final : -1);
    }
}

// The score trigger starts at 5. A frame with x strictly beyond it adds the multiplier, here 1,
// and moves the trigger on by one unit, so x = 5.01 scores and sets it to 6, which x = 6.0 does
// not pass.
TEST_F(TheGameManagerTest, ScoreStepsOncePerUnitBeyondFive) {
    TestGame g(dir.str());
    TheGameManager& gm = *TheGameManager::Instance;
    platform::Transform& player = gm.Player->transform();
    gm.IsPlaying = true;
    player.SetPosition({5.0f, 0, 0});
    g.Frames(3);
    EXPECT_EQ(gm.Score(), 0) << "x = 5 exactly earns nothing";
    player.SetPosition({5.01f, 0, 0});
    g.Frames(1);
    EXPECT_EQ(gm.Score(), 1);
    player.SetPosition({6.0f, 0, 0});
    g.Frames(1);
    EXPECT_EQ(gm.Score(), 1);
    player.SetPosition({6.5f, 0, 0});
    g.Frames(1);
    EXPECT_EQ(gm.Score(), 2);
    player.SetPosition({12.5f, 0, 0});  // far ahead: one step per frame catches up
    g.Frames(1);
    EXPECT_EQ(gm.Score(), 3);
    // Ten frames are more than needed: the trigger goes from 8 to 13 in five of them and then
    // stops, as 12.5 is not beyond 13. That makes 3 + 5 = 8.
    g.Frames(10);
    EXPECT_EQ(gm.Score(), 8);
    gm.UpdateScoreTriggerAfterCarMode();
    EXPECT_EQ(gm.ScoreTrigger(), 13);
}

// Adding a second Reference takes over the static slot at once. Destroying it must not leave the
// slot empty or dangling while an earlier one is still alive.
TEST_F(TheGameManagerTest, RegistriesHoldTheirSlotsAndRefillFromLiveOnes) {
    TestGame g(dir.str());
    g.ExpectErrors();  // managers that lose their registry say so
    EXPECT_EQ(GameObjects::Instance->PlayerStartPosition, (platform::Vec3{-8, 0, 10}));
    Reference* original = Reference::Instance.Get();
    ASSERT_NE(original, nullptr);
    platform::GameObject& spare = g.scene->CreateObject("spare");
    auto& second = spare.AddComponent<Reference>();
    EXPECT_EQ(Reference::Instance.Get(), &second);
    // The original takes its slot back at its next check, and keeps it once the newcomer is gone.
    g.scene->Destroy(spare);
    g.Frames(2);
    EXPECT_EQ(Reference::Instance.Get(), original);
}

}  // namespace
