// The deployment of the leaderboard on several machines, on loopback: one durable Redis, three
// service processes, the deploy folder's balancing nginx site in front with a certificate made
// here. Processes die and Redis restarts while real records stream in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClusterFixture.hpp"
#include "Credentials.hpp"
#include "ReplayStream.hpp"

namespace {

using gulpo::test::Cluster;
using gulpo::test::Flown;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Every line of the logs that tells a run's outcome stored: "run ID: verified" or "run ID: rejected ...".
std::map<std::string, int> OutcomesLogged(const std::string& logs) {
    std::map<std::string, int> count;
    std::regex line(R"(run ([0-9a-f-]+): (verified|rejected))");
    for (auto it = std::sregex_iterator(logs.begin(), logs.end(), line); it != std::sregex_iterator(); ++it)
        ++count[(*it)[1]];
    return count;
}

TEST(BalancedClusterTest, EveryAcceptedRunIsPlayedOnceThroughKillsAndARedisRestart) {
    Cluster cluster({"--verify-threads", "1"});
    ASSERT_TRUE(cluster.ready) << cluster.Logs();

    // Three players, two real runs each (the second weaves longer), and a forged copy of the
    // better one that claims more than it scored.
    struct Submission {
        std::string player, token, id;
        json record;
        bool genuine;
    };
    std::vector<Submission> stream;
    std::map<std::string, int64_t> best;
    const std::string secret(64, '5');
    for (int p = 0; p < 3; ++p) {
        std::string player = leaderboard::Credentials::RandomHex(12);
        ASSERT_EQ(cluster.store->AddPlayer({player, "Pilot " + std::to_string(p), leaderboard::Credentials::Hash(secret)}),
                  leaderboard::Storage::AddResult::Added);
        std::string token = player + "." + secret;
        json low = Flown(player, 600, 37 + p), high = Flown(player, 1500, 41);
        json forged = high;
        forged["end"]["score"] = high["end"]["score"].get<int64_t>() + 1000;
        for (json* r : {&low, &high, &forged}) {
            (*r)["id"] = leaderboard::Credentials::RandomHex(16);
            stream.push_back({player, token, (*r)["id"], *r, r != &forged});
        }
        best[player] = std::max(low["end"]["score"].get<int64_t>(), high["end"]["score"].get<int64_t>());
    }
    // Interleaved, as players' evenings are.
    std::vector<Submission> order;
    for (size_t k = 0; k < 3; ++k)
        for (size_t p = 0; p < 3; ++p) order.push_back(stream[p * 3 + k]);

    auto https = cluster.Client();
    const auto deadline = Clock::now() + std::chrono::seconds(240);
    // Sent until the service takes it, as the game's outbox does: another try after a 5xx or no
    // answer, after Retry-After on a 429.
    auto send = [&](const Submission& s) {
        while (Clock::now() < deadline) {
            auto r = https->Post("/v1/runs", {{"Authorization", "Bearer " + s.token}}, s.record.dump(), "application/json");
            if (r && r->status == 202) return true;
            int wait = r && r->status == 429 ? std::min(10, std::atoi(r->get_header_value("Retry-After").c_str())) : 0;
            std::this_thread::sleep_for(wait > 0 ? std::chrono::milliseconds(1000 * wait) : std::chrono::milliseconds(200));
        }
        return false;
    };
    // The first process's replay thread holds a run when it is killed.
    const std::string victim = ":" + std::to_string(cluster.services[0]->pid) + ":";
    auto holds = [&]() {
        auto summary = cluster.Redis({"XPENDING", leaderboard::RedisStorage::kReplayStream, leaderboard::ReplayStream::kGroup});
        if (summary.items.size() < 4) return false;
        for (const auto& c : summary.items[3].items)
            if (!c.items.empty() && c.items[0].text.find(victim) != std::string::npos) return true;
        return false;
    };
    bool killedHolding = false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 3) {
            // The others paused for a moment, so that the first is the one to take the next run
            // (sent to it directly: nginx would wait on the paused ones).
            kill(cluster.services[1]->pid, SIGSTOP);
            kill(cluster.services[2]->pid, SIGSTOP);
            httplib::Client first("127.0.0.1", cluster.ports[0]);
            first.set_read_timeout(30, 0);
            auto r = first.Post("/v1/runs", {{"Authorization", "Bearer " + order[i].token}}, order[i].record.dump(),
                                "application/json");
            ASSERT_TRUE(r && r->status == 202) << cluster.Logs();
            for (int k = 0; k < 600 && !holds(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            killedHolding = holds();
            cluster.services[0]->Kill();
            kill(cluster.services[1]->pid, SIGCONT);
            kill(cluster.services[2]->pid, SIGCONT);
            continue;
        }
        if (i == 5) {
            cluster.redis.Kill();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            cluster.redis.Start();
            ASSERT_TRUE(cluster.redis.up);
        }
        if (i == 7) cluster.StartService(3);
        ASSERT_TRUE(send(order[i])) << "run " << i << " never taken\n" << cluster.Logs();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(killedHolding) << "the killed process held no run";

    // Every run that got its 202 ends verified or rejected, and nothing stays handed out.
    auto settled = [&] {
        for (const Submission& s : order) {
            auto run = cluster.store->FindRun(s.id);
            if (!run || run->status == "pending") return false;
        }
        auto pending = cluster.Redis({"XPENDING", leaderboard::RedisStorage::kReplayStream, leaderboard::ReplayStream::kGroup});
        return pending.ok && !pending.items.empty() && pending.items[0].integer == 0;
    };
    while (Clock::now() < deadline && !settled()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(settled()) << cluster.Logs();
    for (const Submission& s : order) {
        auto run = cluster.store->FindRun(s.id);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, s.genuine ? "verified" : "rejected") << s.id << " " << run->reason;
        if (s.genuine) {
            EXPECT_EQ(run->score, s.record["end"]["score"].get<int64_t>());
        }
    }
    EXPECT_TRUE(cluster.Redis({"SMEMBERS", "{gulpo}:pending"}).items.empty());
    // The killed process has left the group once its runs were claimed; the living ones remain.
    auto gone = [&] {
        auto consumers = cluster.Redis(
            {"XINFO", "CONSUMERS", leaderboard::RedisStorage::kReplayStream, leaderboard::ReplayStream::kGroup});
        for (const auto& c : consumers.items)
            if (c.items.size() > 1 && c.items[1].text.find(victim) != std::string::npos) return false;
        return consumers.ok && consumers.items.size() <= 3;
    };
    for (int k = 0; k < 100 && !gone(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(gone());
    EXPECT_EQ(cluster.Redis({"XLEN", leaderboard::RedisStorage::kReplayStream}).integer, 0);

    // Each outcome stored once: logged once by the process that stored it (the killed one may
    // have died between storing and logging one).
    std::string logs;
    for (int i = 0; i < 4; ++i) logs += cluster.Log(i);
    std::map<std::string, int> logged = OutcomesLogged(logs);
    size_t once = 0;
    for (const Submission& s : order) {
        EXPECT_LE(logged[s.id], 1) << s.id;
        once += logged[s.id] == 1;
    }
    EXPECT_GE(once, order.size() - 1) << logs;

    // The board: each player once, with the best of their runs, read through the front.
    auto board = https->Get("/v1/leaderboard?limit=10");
    ASSERT_TRUE(board);
    ASSERT_EQ(board->status, 200);
    json entries = json::parse(board->body)["entries"];
    ASSERT_EQ(entries.size(), best.size()) << entries.dump();
    for (const json& e : entries) EXPECT_EQ(e["score"], best[e["player"].get<std::string>()]) << e.dump();

    for (auto& [i, s] : cluster.services)
        if (i != 0) {
            EXPECT_EQ(s->Stop(), 0) << "service " << i << " stops cleanly";
        }
    EXPECT_EQ(cluster.nginx->Stop(), 0);
}

TEST(BalancedClusterTest, AFloodThroughTheFrontMeetsOneLimit) {
    // One request a second per address, bursts of two: per process, three processes would let
    // three times that through.
    Cluster cluster({"--requests-per-second", "1"});
    ASSERT_TRUE(cluster.ready) << cluster.Logs();
    auto https = cluster.Client();
    int ok = 0, told = 0;
    auto start = Clock::now();
    for (int i = 0; i < 30; ++i) {
        auto r = https->Get("/v1/leaderboard");
        ASSERT_TRUE(r);
        ok += r->status == 200;
        if (r->status == 429) {
            ++told;
            EXPECT_GE(std::atoi(r->get_header_value("Retry-After").c_str()), 1);
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(ok + told, 30);
    EXPECT_GE(ok, 2);
    // The burst, and what one bucket refills while the flood lasts.
    EXPECT_LE(ok, 2 + int(seconds) + 1) << "over " << seconds << " s";

    // No process left to answer: the front tells the game to come back, as the service would.
    for (auto& [i, s] : cluster.services) s->Kill();
    auto away = https->Get("/v1/leaderboard");
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 503);
    EXPECT_EQ(away->get_header_value("Retry-After"), "5");
    EXPECT_EQ(json::parse(away->body, nullptr, false)["error"], "the leaderboard is not answering; try again soon");
}

}  // namespace
