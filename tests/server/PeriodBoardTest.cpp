/*
 * Exercises period leaderboards and the daily challenge from the period arithmetic up to the
 * game's own panel. Scores go into the storage directly or arrive as recorded runs, which the
 * service judges before they reach a board, and are read back through the storage, the HTTP API or
 * the game's UI. Time is an input: tests move the service's clock across midnight and the week's
 * end, and a test that flies a daily run fixes the game's clock as well. A board attached to a
 * scene is detached before the test leaves it. The storage and API tests run once for each
 * backend.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Credentials.hpp"
#include "DailyFixture.hpp"
#include "DailyTickets.hpp"
#include "Periods.hpp"
#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/input/Input.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIButton.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/ui/UiNames.hpp"

namespace {

using gulpo::test::ServiceUnderTest;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using leaderboard::Periods;
using leaderboard::Storage;
using nlohmann::json;

constexpr int64_t kChristmas = 1798156800;  // Friday 2026-12-25 00:00 UTC, in 2026-W52
constexpr int64_t kMonday = kChristmas + 3 * 86400;  // 2026-12-28, the first second of 2026-W53
// The recorded daily run is bound to this id through its ticket, so a service that is to accept
// the run must have a player stored under exactly this id.
const std::string kFlyer = "da11da11da11da11da11da11";

TEST(PeriodsTest, WeeksAreIsoWeeksFromMondayAndDaysAreUtcDays) {
    // The cases stand on both sides of a boundary: kMonday - 1 is still Sunday in W52, and one
    // second later W53 begins. An ISO week belongs to the year that holds its Thursday, so Monday
    // 2024-12-30 is in 2025-W01, its Thursday being 2025-01-02. The year in week can therefore
    // differ from the year in day.
    struct Case {
        int64_t at;
        const char* week;
        const char* day;
    } cases[] = {
        {kChristmas, "2026-W52", "2026-12-25"},
        {kMonday - 1, "2026-W52", "2026-12-27"},
        {kMonday, "2026-W53", "2026-12-28"},
        {kMonday + 7 * 86400 - 1, "2026-W53", "2027-01-03"},
        {kMonday + 7 * 86400, "2027-W01", "2027-01-04"},
        {1735516800, "2025-W01", "2024-12-30"},  // a week whose Monday is in the year before
        {1609632000, "2020-W53", "2021-01-03"},  // and a Sunday that belongs to the year before
        {0, "1970-W01", "1970-01-01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Periods::WeekOf(c.at), c.week) << c.at;
        EXPECT_EQ(Periods::DayOf(c.at), c.day) << c.at;
        EXPECT_TRUE(Periods::ValidWeek(c.week)) << c.week;
    }
    // Shape alone is not enough. 2025-W53 is well formed, but 2025 begins on a Wednesday and is no
    // leap year, so it has only 52 weeks, while 2026 begins on a Thursday and has 53.
    for (const char* bad : {"2025-W53", "2026-W00", "2026-W54", "2026W52", "2026-w52", "2026-W5", "26-W052", "",
                            "2026-12-25"})
        EXPECT_FALSE(Periods::ValidWeek(bad)) << bad;
    // The ticket's MAC is the standard HMAC-SHA256 (RFC 4231, case 2).
    EXPECT_EQ(leaderboard::DailyTickets::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The parameter names the storage backend. The fixture holds no state; each test starts its own
// service from GetParam().
class PeriodBoardTest : public ::testing::TestWithParam<std::string> {};

// The boards by period in the storage itself: bests raised and never lowered, the all-time order,
// rows around a player, periods apart, old periods pruned.
TEST_P(PeriodBoardTest, EachPeriodKeepsEveryPlayersBestAndOldPeriodsArePruned) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    // Served once, so the service is surely running when the test stops it.
    ASSERT_TRUE(s.client->Get("/v1/health"));
    Storage& st = *s.store;
    // The last argument of AddPlayer is the credential hash. A dummy will do here, since these
    // players are used only through the storage and never sign in.
    const char* ids[] = {"aa01", "aa02", "aa03", "aa04"};
    for (const char* id : ids) ASSERT_EQ(st.AddPlayer({id, std::string("P") + id, "h"}), Storage::AddResult::Added);
    // After the player come score, multiplier and extra lives. The three belong to one run: the
    // lower 50 that follows must not leave its 5 and 3 beside the best of 100, which the checks on
    // rows[2] would show.
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "aa01", 100, 2, 1));
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "aa01", 50, 5, 3));  // lower: kept as it was
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "aa02", 300, 1, 0));
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "aa03", 100, 1, 0));  // a tie: the higher id first
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W53", "aa04", 7, 1, 0));
    ASSERT_TRUE(st.AddPeriodScore("daily", "2026-12-25", "aa04", 9, 1, 0));
    std::vector<Storage::Entry> rows;
    ASSERT_TRUE(st.PeriodTop("weekly", "2026-W52", 10, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, "aa02");
    EXPECT_EQ(rows[1].player, "aa03");
    EXPECT_EQ(rows[2].player, "aa01");
    EXPECT_EQ(rows[2].score, 100);
    EXPECT_EQ(rows[2].multiplier, 2);
    EXPECT_EQ(rows[2].extraLives, 1);
    EXPECT_EQ(rows[2].rank, 3);
    EXPECT_EQ(rows[2].name, "Paa01");
    // A window of two around the third and last rank is filled from above, so it holds ranks 2 and
    // 3. Ranks stay those of the whole board and do not restart within the window.
    ASSERT_TRUE(st.PeriodAround("weekly", "2026-W52", "aa01", 2, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rank, 2);
    EXPECT_EQ(rows[1].player, "aa01");
    // rows still holds two entries from the call before, so the empty result also requires the
    // storage to clear what it is handed. A player without a score is a successful answer with no
    // rows, not a failure.
    ASSERT_TRUE(st.PeriodAround("weekly", "2026-W52", "aa04", 5, rows));
    EXPECT_TRUE(rows.empty()) << "no score that week, no rank";
    ASSERT_TRUE(st.Top(10, rows));
    EXPECT_TRUE(rows.empty()) << "the all-time board is apart";

    // The period given is the oldest one kept: W52 goes and W53 itself stays. Only the named board
    // is pruned, so the daily period is left alone.
    ASSERT_TRUE(st.PrunePeriods("weekly", "2026-W53"));
    ASSERT_TRUE(st.PeriodTop("weekly", "2026-W52", 10, rows));
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(st.PeriodTop("weekly", "2026-W53", 10, rows));
    EXPECT_EQ(rows.size(), 1u);
    ASSERT_TRUE(st.PeriodTop("daily", "2026-12-25", 10, rows));
    EXPECT_EQ(rows.size(), 1u) << "another board's periods stay";
}

TEST_P(PeriodBoardTest, TheBoardsApiAnswersAndRefusesBadQueries) {
    gulpo::test::DailyService s(GetParam(), kChristmas + 3600);
    // Storing through this reference moves the service's clock while it runs, with no restart. It
    // begins at 01:00 UTC on the 25th.
    std::atomic<int64_t>& now = s.now;
    ASSERT_TRUE(s.ready);
    ASSERT_EQ(s.store->AddPlayer({"bb01", "Neko", "h"}), Storage::AddResult::Added);
    ASSERT_TRUE(s.store->AddPeriodScore("weekly", "2026-W52", "bb01", 40, 1, 0));
    ASSERT_TRUE(s.store->AddPeriodScore("daily", "2026-12-25", "bb01", 12, 1, 0));
    // The whole row is compared, so a field added to or dropped from the API's entries fails here
    // and must be changed together with this object.
    json row = {{"rank", 1}, {"name", "Neko"}, {"score", 40}, {"player", "bb01"}, {"multiplier", 1}, {"extraLives", 0}};
    EXPECT_EQ(s.Board("?board=weekly"), (json{{"entries", {row}}, {"board", "weekly"}, {"period", "2026-W52"}}));
    EXPECT_EQ(s.Board("?board=weekly&period=2026-W52&around=bb01&limit=3")["entries"], json({row}));
    EXPECT_EQ(s.Board("?board=daily")["entries"][0]["score"], 12);
    EXPECT_EQ(s.Board("?board=daily")["period"], "2026-12-25");
    EXPECT_TRUE(s.Board("?board=alltime")["entries"].empty());
    EXPECT_EQ(s.Board("?board=alltime")["board"], "alltime");
    // A valid period without scores answers with an empty list, unlike a malformed one, which is
    // refused with 400 further down.
    EXPECT_TRUE(s.Board("?board=daily&period=2026-12-24")["entries"].empty());
    // At the week's end the weekly board starts empty; last week's stays to look back on.
    now = kMonday;
    // Without a period the service takes the current one from its clock, so the same query now
    // means W53. Naming W52 still reaches the old rows, since the week's turn alone removes
    // nothing.
    EXPECT_EQ(s.Board("?board=weekly")["period"], "2026-W53");
    EXPECT_TRUE(s.Board("?board=weekly")["entries"].empty());
    EXPECT_EQ(s.Board("?board=weekly&period=2026-W52")["entries"], json({row}));

    // Each query has one fault and must name it. Some are well formed yet impossible, as 30
    // February or week 53 of 2025; an empty value counts as given and wrong, not as left out; the
    // limits 0 and 101 lie just outside the accepted range. A period without a board is refused
    // because the board is then the all-time one.
    struct Bad {
        const char* query;
        const char* error;
    } bad[] = {
        {"?board=monthly", "board is alltime, weekly or daily"},
        {"?board=", "board is alltime, weekly or daily"},
        {"?board=weekly&period=2026-12-25", "period is an ISO week, as 2026-W52"},
        {"?board=weekly&period=2025-W53", "period is an ISO week, as 2026-W52"},
        {"?board=daily&period=2026-W52", "period is a day, as 2026-12-25"},
        {"?board=daily&period=2026-02-30", "period is a day, as 2026-12-25"},
        {"?period=2026-W52", "the all-time board has no period"},
        {"?board=weekly&around=XYZ", "around is a player id"},
        {"?board=daily&around=", "around is a player id"},
        {"?board=weekly&limit=0", "limit is a number from 1 to 100"},
        {"?board=daily&limit=101", "limit is a number from 1 to 100"},
    };
    for (const Bad& b : bad) {
        auto r = s.client->Get(("/v1/leaderboard" + std::string(b.query)).c_str());
        // A request that got no answer holds no response, so this must stop the test before r is
        // dereferenced.
        ASSERT_TRUE(r) << b.query;
        EXPECT_EQ(r->status, 400) << b.query;
        EXPECT_EQ(json::parse(r->body), (json{{"error", b.error}})) << b.query;
    }
}

// The days on offer follow the service's clock: today, tomorrow and, for a short grace after
// midnight, yesterday. At 01:00 on the 25th that means the 24th to the 26th; at 03:00 the 24th has
// dropped out.
TEST_P(PeriodBoardTest, DailyTicketsAreGivenForTodayAndTomorrowOnly) {
    gulpo::test::DailyService s(GetParam(), kChristmas + 3600);
    std::atomic<int64_t>& now = s.now;
    ASSERT_TRUE(s.ready);
    auto p = s.Register();
    ASSERT_FALSE(p.token.empty());
    // Built with the service's own key, so the expected tickets are computed here independently of
    // the HTTP answer.
    leaderboard::DailyTickets tickets(gulpo::test::kDailyKey);
    auto get = [&](const std::string& q, const std::string& token) {
        return s.client->Get(("/v1/daily" + q).c_str(), s.Auth(token));
    };
    auto today = get("", p.token);
    ASSERT_TRUE(today);
    EXPECT_EQ(today->status, 200);
    EXPECT_EQ(json::parse(today->body), (json{{"day", "2026-12-25"},
                                              {"seed", gulpo::RunSeed::Daily("2026-12-25")},
                                              {"ticket", tickets.Ticket(p.id, "2026-12-25")}}));
    EXPECT_EQ(json::parse(get("?day=2026-12-26", p.token)->body)["ticket"], tickets.Ticket(p.id, "2026-12-26"));
    // A ticket depends on the day and on the key. Were either left out of the MAC, one ticket
    // would serve for several days or be accepted by a service with another key.
    EXPECT_NE(tickets.Ticket(p.id, "2026-12-26"), tickets.Ticket(p.id, "2026-12-25"));
    EXPECT_NE(leaderboard::DailyTickets("another key of at least 32 bytes!").Ticket(p.id, "2026-12-25"),
              tickets.Ticket(p.id, "2026-12-25"));
    EXPECT_EQ(get("?day=2026-12-27", p.token)->status, 400);
    EXPECT_EQ(get("?day=2026-12-24", p.token)->status, 200) << "yesterday, in the grace after midnight";
    // Three hours past midnight the grace is over, and the request answered with 200 a moment ago
    // is now refused.
    now = kChristmas + 3 * 3600;
    EXPECT_EQ(get("?day=2026-12-24", p.token)->status, 400);
    EXPECT_EQ(get("?day=2026-13-01", p.token)->status, 400);
    EXPECT_EQ(get("", "nobody.abc")->status, 401);

    // Started without a ticket key, this service has no daily challenge to offer, so even a
    // registered player gets 404 and not a refusal of the credentials.
    ServiceUnderTest keyless(GetParam());
    auto q = keyless.Register();
    auto none = keyless.client->Get("/v1/daily", keyless.Auth(q.token));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
}

// A daily run from the headless game, with the ticket the service gives its player, as the
// game sends it.
json DailyRecord() {
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.Frames(1);
    // Set before the start on purpose: a daily run has to begin with multiplier 1 and no extra
    // lives whatever the player owns. The test using this record asserts that neither the 2 nor
    // the 3 reached its start.
    gulpo::TheGameManager::Instance->GulpoExtraLives = 2;
    gulpo::TheGameManager::Instance->ScoreMultiplier = 3;
    gulpo::RunRecorder& recorder = gulpo::test::StartDailyRun(game, kFlyer, "2026-12-25");
    // The frame limit keeps a run that never ends from hanging the test. Touch changes every 43
    // frames, off for frames 0 to 42 and on for 43 to 85, until frame 700; from there it is held
    // until the recorder stops.
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        platform::Input::Of(*game.scene).SetTouchCount(f < 700 ? (f / 43) % 2 : 1);
        game.Frames(1);
    }
    // Going through text gives the tests the record as a reader of the sent JSON would see it, not
    // the game's own values.
    json run = json::parse(recorder.record().ToJson().dump());
    run["id"] = leaderboard::Credentials::RandomHex(16);
    return run;
}

// Flying the run is slow, so it is done once per process and shared by both backends. The
// reference is to a constant: a test that wants to change the record takes a copy first.
const json& DailyOnce() {
    static const json run = [] {
        // The game's clock must stand on the 25th while the run is flown, here at 00:30. It is
        // released afterwards, because it is global and would otherwise stay fixed for the tests
        // that follow.
        platform::LocalClock::SetFixedUtc(kChristmas + 1800);
        json r = DailyRecord();
        platform::LocalClock::SetFixedUtc(std::nullopt);
        return r;
    }();
    return run;
}

// Forged variants of one genuine run are refused first, each for its own reason. The genuine run
// is then verified and ranked, and at the end the same record is sent too late and to a service
// without a key.
TEST_P(PeriodBoardTest, ADailyRunCountsOnlyForItsDayItsPlayerAndItsDaysBoard) {
    gulpo::test::DailyService s(GetParam(), kChristmas + 7200);
    std::atomic<int64_t>& now = s.now;
    ASSERT_TRUE(s.ready);
    const std::string secret(64, '5');
    // Put into the storage directly, because the record needs the id kFlyer. The storage gets only
    // the hash, while the token the client sends is the id, a dot and the secret itself.
    ASSERT_EQ(s.store->AddPlayer({kFlyer, "Dnevni", leaderboard::Credentials::Hash(secret)}),
              Storage::AddResult::Added);
    std::string token = kFlyer + "." + secret;
    auto other = s.Register();

    json run = DailyOnce();
    // These are preconditions of the forgeries below: each changes a value that is known to be
    // right here, so a refusal can be laid to that change.
    ASSERT_EQ(run["daily"], "2026-12-25");
    ASSERT_EQ(run["seed"], gulpo::RunSeed::Daily("2026-12-25"));
    ASSERT_EQ(run["start"]["multiplier"], 1);
    ASSERT_EQ(run["start"]["extraLives"], 0);
    ASSERT_GT(run["end"]["score"].get<int>(), 0);

    // Copied to another account, even with that account's id and no ticket of its own.
    json copied = run;
    // Every variant gets an id of its own, since results are looked up by run id and the genuine
    // run is still to be sent under the original one.
    copied["id"] = "c0c0c0c0c0c0c0c1";
    json renamed = run;
    renamed["id"] = "c0c0c0c0c0c0c0c2";
    renamed["player"] = other.id;
    json otherDay = run;
    otherDay["id"] = "c0c0c0c0c0c0c0c3";
    // The ticket does not fit the 26th either, yet the expected reason is the seed: the seed is
    // checked before the ticket, and reordering those checks would change the message.
    otherDay["daily"] = "2026-12-26";
    json ordinarySeed = run;
    ordinarySeed["id"] = "c0c0c0c0c0c0c0c4";
    // The seed an ordinary run would have, derived from player and nonce. A daily run must carry
    // the seed of its day, the same for every player.
    ordinarySeed["seed"] = gulpo::RunSeed::Derive(kFlyer, run["nonce"].get<std::string>());
    json rich = run;
    rich["id"] = "c0c0c0c0c0c0c0c5";
    rich["start"]["multiplier"] = 2;
    // Holds pointers to the records and tokens above, which must outlive the loop.
    struct Refused {
        const json* record;
        const std::string* token;
        const char* reason;
    } refused[] = {
        {&copied, &other.token, "the record belongs to another player"},
        {&renamed, &other.token, "the ticket is not this player's for that day"},
        {&otherDay, &token, "the seed is not the one of its day"},
        {&ordinarySeed, &token, "the seed is not the one of its day"},
        {&rich, &token, "a daily run starts equal: the plain look, no multiplier, no extra lives"},
    };
    for (const Refused& r : refused) {
        auto a = s.Submit(*r.token, r.record->dump());
        ASSERT_TRUE(a);
        // A rejected run is still answered with 202: the submission was received, and the verdict
        // is in the body. The reason is then read from the stored run.
        EXPECT_EQ(a->status, 202);
        EXPECT_EQ(json::parse(a->body)["status"], "rejected") << r.reason;
        EXPECT_EQ(s.AwaitRun(*r.token, (*r.record)["id"])["reason"], r.reason);
    }

    // Verification goes on after the answer, so the board is read only once AwaitRun has returned
    // the verdict.
    ASSERT_EQ(s.Submit(token, run.dump())->status, 202);
    json done = s.AwaitRun(token, run["id"]);
    EXPECT_EQ(done["status"], "verified") << done.dump();
    json daily = s.Board("?board=daily&period=2026-12-25");
    ASSERT_EQ(daily["entries"].size(), 1u);
    EXPECT_EQ(daily["entries"][0]["player"], kFlyer);
    EXPECT_EQ(daily["entries"][0]["score"], run["end"]["score"]);
    EXPECT_EQ(s.Board("?board=daily&around=" + kFlyer)["entries"], daily["entries"]);
    EXPECT_TRUE(s.Board("")["entries"].empty()) << "a daily run is not on the all-time board";
    EXPECT_TRUE(s.Board("?board=weekly")["entries"].empty()) << "nor on the week's";

    // Sent the next day: within the grace it counts, two hours past midnight it is too late.
    json late = run;
    late["id"] = "a0a0a0a0a0a0a0a1";
    // 01:00 on the 26th, so yesterday's run is still taken for checking. At exactly 02:00 it is
    // refused, so the end of the grace is itself already too late.
    now = kChristmas + 86400 + 3600;
    EXPECT_EQ(json::parse(s.Submit(token, late.dump())->body)["status"], "pending");
    late["id"] = "a0a0a0a0a0a0a0a2";
    now = kChristmas + 86400 + 2 * 3600;
    EXPECT_EQ(json::parse(s.Submit(token, late.dump())->body)["status"], "rejected");
    EXPECT_EQ(s.AwaitRun(token, "a0a0a0a0a0a0a0a2")["reason"], "the run is not of today's challenge");
    // The result does not matter here; the wait lets the run accepted within the grace be settled
    // before the test moves on.
    s.AwaitRun(token, "a0a0a0a0a0a0a0a1");

    // A service with no ticket key takes no daily runs.
    ServiceUnderTest keyless(GetParam());
    // This service has a storage of its own, so the player must be added again for the same token
    // to be accepted.
    ASSERT_EQ(keyless.store->AddPlayer({kFlyer, "Dnevni", leaderboard::Credentials::Hash(secret)}),
              Storage::AddResult::Added);
    json again = run;
    again["id"] = "a0a0a0a0a0a0a0a3";
    EXPECT_EQ(json::parse(keyless.Submit(token, again.dump())->body)["status"], "rejected");
    EXPECT_EQ(keyless.AwaitRun(token, "a0a0a0a0a0a0a0a3")["reason"], "this service holds no daily challenge");
}

// The whole way, as a player goes it: the game online at its start fetches its tickets and keeps
// them, the daily run flown goes out through the outbox with its ticket, and the day's board has it.
TEST(DailyChallengeOnlineTest, TheGameFetchesItsTicketAndItsDailyRunIsRankedOnTheDaysBoard) {
    gulpo::test::DailyService s("sqlite", kChristmas + 600);
    ASSERT_TRUE(s.ready);
    // Game and service must agree on the day. With the game left on the real date it would ask for
    // other tickets and fly another day's seed.
    platform::LocalClock::SetFixedUtc(kChristmas + 600);
    {
        TempDir data;
        TestGame game(data.str(), gulpo::test::TestSeed(), true);
        platform::Leaderboard board(game.prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
        game.scene->AddSystem(&board);
        gulpo::GameScene::UseLeaderboard(*game.scene, &board);
        // Frames let the game act, and WaitIdle lets the board's requests finish. It takes more
        // than one round because a ticket is made for a player id, so the player has to be known
        // before the tickets can be fetched.
        game.Frames(1);
        board.WaitIdle();
        game.Frames(1);
        board.WaitIdle();
        game.Frames(1);
        const std::string me = board.playerId();
        ASSERT_FALSE(me.empty());
        gulpo::DailyChallenge& daily = *gulpo::DailyChallenge::Instance;
        leaderboard::DailyTickets tickets(gulpo::test::kDailyKey);
        EXPECT_EQ(daily.TicketFor("2026-12-25"), tickets.Ticket(me, "2026-12-25"));
        EXPECT_EQ(daily.TicketFor("2026-12-26"), tickets.Ticket(me, "2026-12-26")) << "tomorrow's, ahead of time";

        // The daily button only chooses the challenge; the tap to play begins the run. Recording
        // may start some frames later, hence the bounded wait before the flight.
        game.scene->FindByName(gulpo::UiNames::kDailyButton)->Require<platform::UIButton>().Click();
        gulpo::Reference::Instance->UIManager->TapToPlayBtn();
        gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
        for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
        for (int f = 0; recorder.recording() && f < 20000; ++f) {
            platform::Input::Of(*game.scene).SetTouchCount(f < 600 ? (f / 39) % 2 : 1);
            game.Frames(1);
        }
        // Tells a finished run from one cut off by the frame limit, whose score would mean
        // nothing.
        ASSERT_TRUE(recorder.record().ended);
        const int score = recorder.record().score;
        ASSERT_GT(score, 0);
        board.WaitIdle();
        game.Frames(1);
        EXPECT_EQ(board.waiting(), 0) << "the daily best went out through the outbox";
        json rows;
        // An empty outbox means sent, not verified. The board is asked up to 600 times with 100 ms
        // between, so the check has about a minute.
        for (int i = 0; i < 600 && rows.empty(); ++i) {
            rows = s.Board("?board=daily&period=2026-12-25")["entries"];
            if (rows.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["player"], me);
        EXPECT_EQ(rows[0]["score"], score);
        // The scene holds a plain pointer to board, and board, declared after game, is destroyed
        // first. Both links must be cut before the scope ends.
        game.scene->RemoveSystem(&board);
        gulpo::GameScene::UseLeaderboard(*game.scene, nullptr);
    }
    platform::LocalClock::SetFixedUtc(std::nullopt);
}

// RANG LISTA's tabs: each board's rows around the player and the player's own rank on it.
TEST(LeaderboardTabsTest, EachTabShowsItsBoardAndThePlayersRankOnIt) {
    // Declared before the service because the clock captures it by reference: the service is
    // destroyed first and cannot read a dead variable. It is atomic since the service may read the
    // clock from another thread.
    std::atomic<int64_t> now{kChristmas + 600};
    leaderboard::LeaderboardService::Config config;
    config.clock = [&now] { return now.load(); };
    ServiceUnderTest s("sqlite", config);
    ASSERT_TRUE(s.ready);
    TempDir data;
    TestGame game(data.str());
    platform::Leaderboard board(game.prefs, "http://127.0.0.1:" + std::to_string(s.service->port()));
    game.scene->AddSystem(&board);
    gulpo::GameScene::UseLeaderboard(*game.scene, &board);
    game.Frames(1);
    board.WaitIdle();
    const std::string me = board.playerId();
    ASSERT_FALSE(me.empty());
    Storage& st = *s.store;
    ASSERT_EQ(st.AddPlayer({"ee01", "Prvi", "h"}), Storage::AddResult::Added);
    // All time: the other player's 900 ahead of mine, 500.
    ASSERT_EQ(st.AddRun({"e0e0e0e0e0e0e0e1", "ee01", "pending", 900, "", "{}"}), Storage::AddResult::Added);
    ASSERT_TRUE(st.FinishRun("e0e0e0e0e0e0e0e1", "verified", 900, "", 1, 0));
    ASSERT_EQ(st.AddRun({"e0e0e0e0e0e0e0e2", me, "pending", 500, "", "{}"}), Storage::AddResult::Added);
    ASSERT_TRUE(st.FinishRun("e0e0e0e0e0e0e0e2", "verified", 500, "", 2, 0));
    // This week I lead; today only the other flew.
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", me, 500, 2, 0));
    ASSERT_TRUE(st.AddPeriodScore("weekly", "2026-W52", "ee01", 120, 1, 0));
    ASSERT_TRUE(st.AddPeriodScore("daily", "2026-12-25", "ee01", 77, 1, 0));
    gulpo::LeaderboardPanel& panel = *gulpo::LeaderboardPanel::Instance;
    // Clicks a tab and lets its answer arrive: WaitIdle ends the request, and the next frame shows
    // the result. Three rounds leave room for requests that a frame itself sets off.
    auto shown = [&](const char* tab) {
        game.scene->FindByName(tab)->Require<platform::UIButton>().Click();
        for (int i = 0; i < 3; ++i) {
            board.WaitIdle();
            game.Frames(1);
        }
    };
    panel.OpenPanel();
    shown("LeaderboardTab0");
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[0]), "1. Prvi   900");
    // Only the rank is compared, because my name is not chosen by this test.
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[1]).substr(0, 3), "2. ");
    EXPECT_NE(gulpo::test::TextOf(panel.MeText).find(", 2. mjesto"), std::string::npos);
    shown("LeaderboardTab1");
    EXPECT_EQ(panel.tab(), "weekly");
    // My own row ends in the mark <, and the multiplier is shown as 2X. The other player's row,
    // with multiplier 1, shows none.
    EXPECT_NE(gulpo::test::TextOf(panel.RowTexts[0]).find("500  2X  <"), std::string::npos)
        << gulpo::test::TextOf(panel.RowTexts[0]);
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[1]), "2. Prvi   120");
    EXPECT_NE(gulpo::test::TextOf(panel.MeText).find(", 1. mjesto"), std::string::npos);
    shown("LeaderboardTab2");
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[0]), "1. Prvi   77");
    // The second row held "2. Prvi   120" a moment ago, so rows without an entry must be blanked
    // when the tab changes.
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[1]), "");
    EXPECT_EQ(gulpo::test::TextOf(panel.MeText).find("mjesto"), std::string::npos) << "no daily run, no rank";
    // The next day's board starts empty and says so.
    now = kChristmas + 86400 + 600;
    // Leaving the daily tab and coming back makes the panel load it anew. Only the service's clock
    // was moved here, and the row with 77 must give way to the message for an empty board.
    shown("LeaderboardTab1");
    shown("LeaderboardTab2");
    EXPECT_EQ(gulpo::test::TextOf(panel.RowTexts[0]), "");
    EXPECT_EQ(gulpo::test::TextOf(panel.StatusText), "Danas još niko nije letio izazov: budi prvi!");
    game.scene->RemoveSystem(&board);
    gulpo::GameScene::UseLeaderboard(*game.scene, nullptr);
}

// Every TEST_P above runs once per name, so a backend added here has to pass the same checks. The
// plain TESTs that start a service use sqlite alone.
INSTANTIATE_TEST_SUITE_P(Storage, PeriodBoardTest, ::testing::Values("sqlite", "redis"));

}  // namespace
