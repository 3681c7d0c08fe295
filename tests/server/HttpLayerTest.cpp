// The service's HTTP layer as clients and the kernel see it: its listen backlog, what it
// compresses, and the top of the board it serves from a text built once per change.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <fstream>
#include <string>

#include "ServerFixture.hpp"
#include "RedisStorage.hpp"

namespace {

using gulpo::test::ServiceUnderTest;

// The backlog the kernel keeps for the listening socket on `port` (ss's Send-Q), or -1.
int ListenBacklog(int port) {
    std::string command = "ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char state[32] = "";
    int recvQ = 0, sendQ = -1;
    if (std::fscanf(p, "%31s %d %d", state, &recvQ, &sendQ) != 3) sendQ = -1;
    pclose(p);
    return sendQ;
}

// A burst of clients connecting at once (a front reconnecting, 64 players opening the board)
// is held by the kernel until the service takes it; with a backlog of 5 the rest had their
// handshakes dropped and waited a second or more.
TEST(HttpLayerTest, TheListenBacklogHoldsABurstOfConnections) {
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    int max = 4096;
    std::ifstream("/proc/sys/net/core/somaxconn") >> max;
    const int backlog = ListenBacklog(s.service->port());
    if (backlog < 0) GTEST_SKIP() << "ss (iproute2) is not there to read the backlog";
    EXPECT_EQ(backlog, std::min(max, leaderboard::LeaderboardService::kListenBacklog));
}

// Browsers offer "gzip, deflate, br": the answer comes in gzip, never in brotli (2 ms of
// processor a top-ten page at the library's quality); a client offering only br gets it plain.
TEST(HttpLayerTest, AnswersAreGzippedWhenOfferedAndNeverBrotli) {
    ServiceUnderTest s("sqlite");
    ASSERT_TRUE(s.ready);
    ASSERT_EQ(s.store->AddPlayer({"a1a1a1a1a1a1a1a1a1a1a1a1", "Mujo", "x"}), leaderboard::Storage::AddResult::Added);
    ASSERT_EQ(s.store->AddRun({"run0000000000001", "a1a1a1a1a1a1a1a1a1a1a1a1", "pending", 10, "", "{}"}),
              leaderboard::Storage::AddResult::Added);
    ASSERT_TRUE(s.store->FinishRun("run0000000000001", "verified", 10, "", 1, 0));
    const struct {
        const char* offered;
        const char* answered;
    } cases[] = {
        {"gzip, deflate, br", "gzip"}, {"br;q=1.0, gzip;q=0.8, *;q=0.1", "gzip"}, {"BR, gzip", "gzip"},
        {"br", ""},                    {"", ""},                                  {"gzip", "gzip"},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (*c.offered) headers.emplace("Accept-Encoding", c.offered);
        auto r = s.client->Get("/v1/leaderboard?limit=10", headers);
        ASSERT_TRUE(r) << c.offered;
        EXPECT_EQ(r->status, 200) << c.offered;
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.answered) << c.offered;
        // The client decodes what it was sent: the same board either way.
        auto board = nlohmann::json::parse(r->body, nullptr, false);
        ASSERT_TRUE(board.is_object()) << c.offered;
        ASSERT_EQ(board["entries"].size(), 1u) << c.offered;
        EXPECT_EQ(board["entries"][0]["name"], "Mujo") << c.offered;
    }
}

// The top pages are built once per change of the board and kept: every change is seen at the
// next read, by every limit, whoever wrote it (with Redis, another process's storage too).
class TopPageTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TopPageTest, EveryChangeOfTheBoardIsSeenAtTheNextRead) {
    ServiceUnderTest s(GetParam());
    ASSERT_TRUE(s.ready);
    // Another process on the same Redis writes through its own storage; SQLite has one writer.
    std::unique_ptr<leaderboard::Storage> other;
    if (GetParam() == "redis") {
        other = std::make_unique<leaderboard::RedisStorage>(s.redis->address());
        std::string why;
        ASSERT_TRUE(other->Ready(why)) << why;
    }
    leaderboard::Storage& writer = other ? *other : *s.store;
    int runs = 0;
    // The service takes pending runs to play them too, and rejects these (their record is empty)
    // when it gets to one first: then it is sent again as another run.
    auto best = [&](const std::string& player, int64_t score) {
        bool written = false;
        for (int attempt = 0; attempt < 20 && !written; ++attempt) {
            char id[17];
            std::snprintf(id, sizeof id, "%016x", ++runs);
            ASSERT_EQ(writer.AddRun({id, player, "pending", score, "", "{}"}), leaderboard::Storage::AddResult::Added);
            ASSERT_TRUE(writer.FinishRun(id, "verified", score, "", 1, 0, &written));
        }
        ASSERT_TRUE(written);
    };
    const std::string a = "a1a1a1a1a1a1a1a1a1a1a1a1", b = "b2b2b2b2b2b2b2b2b2b2b2b2";
    ASSERT_EQ(writer.AddPlayer({a, "Mujo", "x"}), leaderboard::Storage::AddResult::Added);
    ASSERT_EQ(writer.AddPlayer({b, "Suljo", "x"}), leaderboard::Storage::AddResult::Added);
    best(a, 10);
    best(b, 20);
    // The names on a page of `limit`, read twice (the second from the kept text, once kept).
    auto names = [&](int limit) {
        std::string shown;
        for (int read = 0; read < 2; ++read) {
            nlohmann::json board = s.Board("?limit=" + std::to_string(limit));
            std::string these;
            for (const auto& e : board["entries"])
                these += e["name"].get<std::string>() + ":" + std::to_string(e["score"].get<int64_t>()) + " ";
            if (read == 1 && these != shown) return "changed between two reads: " + shown + "/ " + these;
            shown = these;
        }
        return shown;
    };
    EXPECT_EQ(names(10), "Suljo:20 Mujo:10 ");
    EXPECT_EQ(names(1), "Suljo:20 ");
    const struct {
        const char* what;
        std::function<void()> change;
        const char* top10;
        const char* top1;
    } steps[] = {
        {"a best raised", [&] { best(a, 30); }, "Mujo:30 Suljo:20 ", "Mujo:30 "},
        {"a renamed player", [&] { ASSERT_EQ(writer.SetName(b, "Haso"), leaderboard::Storage::NameResult::Set); },
         "Mujo:30 Haso:20 ", "Mujo:30 "},
        {"a lower score, which leaves the best", [&] { best(a, 5); }, "Mujo:30 Haso:20 ", "Mujo:30 "},
        {"a new player with a best", [&] {
             ASSERT_EQ(writer.AddPlayer({"c3c3c3c3c3c3c3c3c3c3c3c3", "Fata", "x"}),
                       leaderboard::Storage::AddResult::Added);
             best("c3c3c3c3c3c3c3c3c3c3c3c3", 40);
         },
         "Fata:40 Mujo:30 Haso:20 ", "Fata:40 "},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(names(10), step.top10) << "after " << step.what;
        EXPECT_EQ(names(1), step.top1) << "after " << step.what;
    }
    // A name set through the service itself.
    auto player = s.Register();
    ASSERT_FALSE(player.token.empty());
    best(player.id, 50);
    EXPECT_EQ(names(1), player.name + ":50 ");
    auto renamed = s.client->Patch("/v1/players/me", s.Auth(player.token), R"({"name": "Meho"})", "application/json");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(names(10), "Meho:50 Fata:40 Mujo:30 Haso:20 ");
}
INSTANTIATE_TEST_SUITE_P(Storage, TopPageTest, ::testing::Values("sqlite", "redis"));

}  // namespace
