/*
 * Starts the game against a fake desktop on a private bus and checks which reminders are
 * scheduled, cancelled and kept. A start sends a reminder in its first frame and asks for its
 * status; when that is Scheduled, it cancels what it knows and sends one again, so a normal start
 * uses up two ids. The list in the data folder carries ids and pending reminders from one start to
 * the next. Other tests cover a missing or refusing timer service, a damaged list and a headless
 * run of the real program.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "TestGame.hpp"
#include "meta/NotificationManager.hpp"
#include "platform/SessionBus.hpp"
#include "platform/services/DesktopNotifications.hpp"
#include "wiring/StateReport.hpp"

namespace {

using gulpo::NotificationManager;
using gulpo::test::FakeDesktop;
using gulpo::test::Logged;
using gulpo::test::SessionBus;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using platform::DesktopNotifications;
using platform::NotificationStatus;

// This is 28,800,000,000 microseconds, more than 32 bits hold, so the product is computed in 64
// bits from its first factor on.
constexpr uint64_t kEightHoursUs = 8ull * 3600 * 1'000'000;

// The game on a private session bus with a fake desktop: no reminder reaches this machine's own
// desktop, whatever runs the tests.
class ReminderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!bus.ok()) GTEST_SKIP() << "dbus-daemon cannot start a session bus here";
    }
    // One start of the game: its reminder service and scene, first frame run.
    struct Start {
        // Held by pointer because the scene is given the service's raw address, which stays the
        // same when a Start is moved.
        std::unique_ptr<DesktopNotifications> service;
        std::unique_ptr<TestGame> game;
        NotificationManager* manager = nullptr;
    };
    // The service is attached before the first frame, since the reminder is sent in that frame.
    // Calls within one test share `data`, so a later start finds the list an earlier one left.
    Start Launch(const std::string& address) {
        Start s;
        s.game = std::make_unique<TestGame>(data.str());
        DesktopNotifications::Config config;
        config.busAddress = address;
        config.dataDir = data.str();
        config.unitPrefix = "gulpo-test-reminder";
        config.appName = gulpo::GameFacts::kReminderApp;
        s.service = std::make_unique<DesktopNotifications>(config);
        gulpo::GameScene::UseNotifications(*s.game->scene, s.service.get());
        s.game->Frames(1);
        s.manager = gulpo::GameScene::Notifier(*s.game->scene);
        return s;
    }

    SessionBus bus;
    TempDir data;
};

TEST_F(ReminderTest, EachStartLeavesOneReminderEightHoursAhead) {
    FakeDesktop desktop(bus.address(), true);
    Start first = Launch(bus.address());
    std::string a = first.service->TimerUnit(1), b = first.service->TimerUnit(2);
    {
        std::lock_guard<std::mutex> lock(desktop.mu);
        // Sent, reported scheduled, so all are cancelled and it is sent again.
        EXPECT_EQ(desktop.started, (std::vector<std::string>{a, b}));
        EXPECT_EQ(desktop.stopped, (std::vector<std::string>{a}));
        EXPECT_EQ(desktop.timers, (std::set<std::string>{b}));
        // The delay may fall short of eight hours by less than a minute, which leaves room for
        // time that passes during the start.
        EXPECT_LE(desktop.delayUs[b], kEightHoursUs);
        EXPECT_GT(desktop.delayUs[b], kEightHoursUs - 60'000'000);
    }
    EXPECT_EQ(first.manager->lastId(), 2);
    EXPECT_EQ(first.service->CheckStatus(2), NotificationStatus::Scheduled);
    std::string state = gulpo::StateReport::Line(gulpo::StateReport::Build(*first.game->scene));
    EXPECT_NE(state.find("\"notifications\": {\"lastId\": 2, \"status\": 1, \"reminders\": [{\"id\": 2, \"status\": 1}]}"),
              std::string::npos)
        << state;
    first = {};

    // The next start removes the earlier reminder, kept in the data folder, too.
    Start second = Launch(bus.address());
    std::lock_guard<std::mutex> lock(desktop.mu);
    // Comparing whole sets shows that neither the first start's timer nor the second start's own
    // first attempt is left over.
    EXPECT_EQ(desktop.timers, (std::set<std::string>{second.service->TimerUnit(second.manager->lastId())}));
    EXPECT_EQ(second.service->Known(), (std::vector<int>{second.manager->lastId()}));
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(ReminderTest, TheTimerShowsTheReminderWithTheGamesTexts) {
    FakeDesktop desktop(bus.address(), true);
    Start s = Launch(bus.address());
    std::vector<std::string> command;
    {
        // The command is copied out and the lock released before it runs, so the fake desktop can
        // record the notification meanwhile.
        std::lock_guard<std::mutex> lock(desktop.mu);
        command = desktop.command[s.service->TimerUnit(s.manager->lastId())];
    }
    ASSERT_FALSE(command.empty());
    // What systemd runs at the fire time, run now against the test bus.
    EXPECT_EQ(gulpo::test::RunProgram(command, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()}), 0);
    std::lock_guard<std::mutex> lock(desktop.mu);
    ASSERT_EQ(desktop.shown.size(), 1u);
    EXPECT_EQ(desktop.shown[0].app, "Gulpo");
    EXPECT_EQ(desktop.shown[0].summary, "Vrijeme je da se odigra jedna role?!");
    EXPECT_EQ(desktop.shown[0].body, "Ajde rodajk sta radis to , upadaj Mozda pokreni tocak da vidimo stas dobiti!!");
}

TEST_F(ReminderTest, AStatusOtherThanScheduledSendsOnceAndKeepsTheOlderReminders) {
    FakeDesktop desktop(bus.address(), true);
    // This game is gone at the end of the statement, but its timer stays with the desktop: two
    // started, one stopped, one left. With the state then inactive, the next start sends once and
    // cancels nothing, which makes three started, one stopped and two left.
    Launch(bus.address());
    desktop.activeState = "inactive";
    Start s = Launch(bus.address());
    std::lock_guard<std::mutex> lock(desktop.mu);
    EXPECT_EQ(desktop.started.size(), 3u) << "two from the first start, one from the second";
    EXPECT_EQ(desktop.stopped.size(), 1u);
    EXPECT_EQ(desktop.timers.size(), 2u);
    EXPECT_EQ(s.service->Known().size(), 2u);
}

TEST_F(ReminderTest, WithoutATimerServiceRemindersAreUnavailable) {
    struct Case {
        const char* what;
        bool systemd;
        std::string address;
        const char* why;
    } cases[] = {
        {"a bus with no systemd user manager", false, bus.address(), "no systemd user manager"},
        {"no bus at all", false, "unix:path=" + data.str() + "/no-bus", "no session bus"},
    };
    for (const Case& c : cases) {
        FakeDesktop desktop(bus.address(), c.systemd);
        // Emptied for each case, so that the count of exactly one line below does not include the
        // case before.
        platform::Log::Clear();
        Start s = Launch(c.address);
        EXPECT_EQ(s.manager->lastId(), -1) << c.what;
        EXPECT_EQ(s.service->CheckStatus(s.manager->lastId()), NotificationStatus::Unavailable) << c.what;
        int lines = 0;
        for (const auto& l : platform::Log::Lines()) lines += l.text.find("Notifications:") != std::string::npos;
        EXPECT_EQ(lines, 1) << c.what;
        EXPECT_TRUE(Logged(c.why)) << c.what;
        std::lock_guard<std::mutex> lock(desktop.mu);
        EXPECT_TRUE(desktop.started.empty()) << c.what;
    }
}

TEST_F(ReminderTest, ATimerServiceThatFailsLeavesOneErrorLineAndNothingScheduled) {
    FakeDesktop desktop(bus.address(), true);
    desktop.refuse = true;
    Start s = Launch(bus.address());
    s.game->ExpectErrors();
    EXPECT_EQ(s.manager->lastId(), -1);
    // A service that is there but refuses gives Undetermined, unlike the Unavailable of a missing
    // one; the id is -1 in both.
    EXPECT_EQ(s.service->CheckStatus(s.manager->lastId()), NotificationStatus::Undetermined);
    EXPECT_TRUE(s.service->Known().empty());
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_NE(platform::Log::Errors()[0].find("could not be scheduled: refused"), std::string::npos);
}

TEST_F(ReminderTest, AHeadlessRunSchedulesOnlyOnTheBusItIsGiven) {
    FakeDesktop desktop(bus.address(), true);
    std::string script = data.str() + "/script.txt";
    std::ofstream(script) << "frames 2\n";
    std::string dir = data.str() + "/game";
    // The run without a bus comes first, as a timer left by the other would spoil its count of 0.
    // Both use the same folder, so the final id 2 also shows that the first run used up no ids:
    // the second sent 1, cancelled it and sent 2.
    for (bool withBus : {false, true}) {
        std::vector<std::string> argv = {GULPO_BINARY, "--headless", "--data-dir", dir, "--script", script};
        if (withBus) argv.insert(argv.end(), {"--reminder-bus", bus.address()});
        ASSERT_EQ(gulpo::test::RunProgram(argv), 0);
        std::lock_guard<std::mutex> lock(desktop.mu);
        EXPECT_EQ(desktop.timers.size(), withBus ? 1u : 0u);
    }
    std::ifstream kept(dir + "/reminders.txt");
    std::string next, id;
    std::getline(kept, next);
    std::getline(kept, id);
    EXPECT_EQ(id.substr(0, 2), "2 ") << "the reminder the run left, in its data folder";
}

// Each start says it once, however many games ran in this process before (the fallback keeps no
// process-wide state, so the suite passes run as one binary too).
TEST(ReminderFallbackTest, WithNoServiceTheStatusIsUnavailable) {
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        TempDir dir;
        TestGame game(dir.str());
        game.Frames(1);
        NotificationManager* n = gulpo::GameScene::Notifier(*game.scene);
        EXPECT_EQ(n->lastId(), -1);
        EXPECT_EQ(n->Service().CheckStatus(n->lastId()), NotificationStatus::Unavailable);
        // The count must be 1 at both starts: 0 at the second would mean the message is given once
        // per process.
        int said = 0;
        for (const auto& l : platform::Log::Lines())
            said += l.text.find("Notifications: unavailable (no notification service)") != std::string::npos;
        EXPECT_EQ(said, 1);
    }
}

TEST_F(ReminderTest, ADamagedListOfRemindersIsReadAroundItsBadLines) {
    FakeDesktop desktop(bus.address(), true);
    // Numbering resumes at 40: that reminder is sent, then cancelled along with the readable 7,
    // and 41 is sent in its place. The last line's id is too large even for 64 bits, so it must be
    // skipped like the words, not wrapped into some other id.
    std::ofstream(data.str() + "/reminders.txt") << "next 40\nnonsense here\n7 123\n99999999999999999999 1\n";
    Start s = Launch(bus.address());
    s.game->ExpectErrors();  // the bad lines are named in an error line
    EXPECT_TRUE(Logged("unreadable lines"));
    EXPECT_EQ(s.manager->lastId(), 41) << "numbering goes on after the kept ones";
    EXPECT_EQ(s.service->Known(), (std::vector<int>{41}));
}

}  // namespace
