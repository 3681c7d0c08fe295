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

#include "Credentials.hpp"
#include "ReplayStream.hpp"
#include "ServerFixture.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "presentation/UIManager.hpp"

namespace {

using gulpo::test::Child;
using gulpo::test::Listening;
using gulpo::test::RedisProcess;
using gulpo::test::RunToEnd;
using gulpo::test::TempDir;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// One real run of `player` from the headless game: weaving through the food for `weave` frames
// with taps every `period` frames, then climbing until the top border burns Gulpo out.
json Flown(const std::string& player, int weave, int period) {
    TempDir dir;
    gulpo::test::TestGame game(dir.str(), gulpo::test::TestSeed(), false);
    game.Frames(1);
    gulpo::CloudOneServices::Instance->localPlayerId = player;
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        game.scene->input().SetTouchCount(f < weave ? (f / period) % 2 : 1);
        game.Frames(1);
    }
    EXPECT_TRUE(recorder.record().ended);
    return json::parse(recorder.record().ToJson().Dump());
}

bool Rewrite(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Redis, service processes started and killed by their ids, and nginx with the balancing site.
class Cluster {
  public:
    explicit Cluster(std::vector<std::string> serviceOptions) : redis(true), options_(std::move(serviceOptions)) {
        const std::string d = dir.str();
        ready = redis.up;
        cert = d + "/cert.pem";
        ready = ready && RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                   "subjectAltName=IP:127.0.0.1", "-keyout", d + "/key.pem", "-out", cert},
                                  d + "/openssl.log") == 0;
        for (int i = 0; i < 4; ++i) ports.push_back(gulpo::test::FreePort());
        for (int i = 0; i < 3; ++i) StartService(i);

        std::string site = gulpo::test::ReadFile(GULPO_SOURCE_DIR "/deploy/nginx/gulpo-leaderboard-balanced.conf");
        tlsPort = gulpo::test::FreePort();
        const std::pair<std::string, std::string> changes[] = {
            {"listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2;"},
            {"listen [::]:443 ssl http2;", ""},
            // The fourth process is the one started later, in the place of the first.
            {"server 127.0.0.1:8701 ", "server 127.0.0.1:" + std::to_string(ports[0]) + " "},
            {"server 127.0.0.1:8702 ", "server 127.0.0.1:" + std::to_string(ports[1]) + " "},
            {"server 127.0.0.1:8703 ", "server 127.0.0.1:" + std::to_string(ports[2]) + " "},
            {"/etc/ssl/gulpo/fullchain.pem", cert},
            {"/etc/ssl/gulpo/privkey.pem", d + "/key.pem"},
        };
        for (const auto& [from, to] : changes)
            if (!Rewrite(site, from, to)) {
                ADD_FAILURE() << "the site file no longer has '" << from << "'";
                ready = false;
            }
        Rewrite(site, "    keepalive 32;\n",
                "    server 127.0.0.1:" + std::to_string(ports[3]) + " max_fails=3 fail_timeout=10s;\n    keepalive 32;\n");
        gulpo::test::WriteFile(dir.path() / "site.conf", site);
        gulpo::test::WriteFile(dir.path() / "nginx.conf",
                               "worker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n"
                               "events { worker_connections 256; }\n"
                               "http {\n  access_log off;\n"
                               "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n"
                               "  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n"
                               "  scgi_temp_path " + d + "/scgi;\n  include " + d + "/site.conf;\n}\n");
        nginx = std::make_unique<Child>(std::vector<std::string>{"nginx", "-p", d, "-c", d + "/nginx.conf", "-e",
                                                                 d + "/error.log", "-g", "daemon off;"},
                                        d + "/nginx.log");
        ready = ready && Listening(tlsPort);
        store = std::make_unique<leaderboard::RedisStorage>(redis.address());
        std::string why;
        ready = ready && store->Ready(why);
    }

    void StartService(int i) {
        std::vector<std::string> argv{GULPO_SERVER_BINARY, "--port", std::to_string(ports[size_t(i)]), "--redis",
                                      redis.address(), "--proxy", "127.0.0.1"};
        argv.insert(argv.end(), options_.begin(), options_.end());
        services[i] = std::make_unique<Child>(argv, dir.str() + "/service" + std::to_string(i) + ".log");
        ready = ready && Listening(ports[size_t(i)]);
    }

    std::unique_ptr<httplib::SSLClient> Client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", tlsPort);
        c->set_ca_cert_path(cert.c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(35, 0);
        return c;
    }
    std::string Log(int i) const { return gulpo::test::ReadFile(dir.path() / ("service" + std::to_string(i) + ".log")); }
    std::string Logs() const {
        std::string all;
        for (int i = 0; i < 4; ++i) all += "--- service " + std::to_string(i) + "\n" + Log(i);
        return all + "--- nginx\n" + gulpo::test::ReadFile(dir.path() / "error.log");
    }
    leaderboard::RedisStorage::Reply Redis(const std::vector<std::string>& args) { return store->Call(args); }

    TempDir dir;
    RedisProcess redis;
    std::vector<std::string> options_;
    std::string cert;
    std::vector<int> ports;
    int tlsPort = 0;
    std::map<int, std::unique_ptr<Child>> services;
    std::unique_ptr<Child> nginx;
    std::unique_ptr<leaderboard::RedisStorage> store;
    bool ready = false;
};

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
            for (int k = 0; k < 600 && !holds(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            killedHolding = holds();
            cluster.services[0]->Kill();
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
}

}  // namespace
