// The leaderboard service under load, on loopback only and bounded in requests: reads and
// submissions per second with their 99th percentile latency, for SQLite and for Redis; and the
// time to play a long run again. Run: build/release/gulpo_leaderboard_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Credentials.hpp"
#include "ServerFixture.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "scene/RunReplay.hpp"

namespace {

using gulpo::test::ServiceUnderTest;

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 2000;

// Fills the board with verified bests, straight through the storage.
void Seed(leaderboard::Storage& store, int players) {
    for (int i = 0; i < players; ++i) {
        std::string id = leaderboard::Credentials::RandomHex(12);
        store.AddPlayer({id, "Igrac " + std::to_string(i), "x"});
        std::string run = leaderboard::Credentials::RandomHex(16);
        store.AddRun({run, id, "pending", i * 7, "", "{}"});
        store.FinishRun(run, "verified", i * 7, "", 1, 0);
    }
}

// kClients threads, each with its own kept-alive connection, each sending its share.
template <class F>
void Load(benchmark::State& state, int port, F request) {
    std::vector<double> latencies;
    std::mutex m;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            for (int i = 0; i < kRequestsPerClient; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                if (!request(client, c, i)) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    state.counters["perSecond"] = double(latencies.size()) / seconds;
    state.counters["p99ms"] = latencies[size_t(double(latencies.size()) * 0.99)];
    state.counters["failures"] = failures.load();
}

leaderboard::LeaderboardService::Config Unlimited() {
    leaderboard::LeaderboardService::Config c;
    c.requestsPerSecondPerAddress = 0;
    c.runsPerMinutePerPlayer = 1e9;
    return c;
}

void BM_LeaderboardReads(benchmark::State& state, const char* storage) {
    ServiceUnderTest s(storage, Unlimited());
    Seed(*s.store, 1000);
    for (auto _ : state)
        Load(state, s.service->port(), [](httplib::Client& c, int, int i) {
            auto r = c.Get(i % 2 ? "/v1/leaderboard?limit=10" : "/v1/leaderboard?limit=100");
            return r && r->status == 200;
        });
}
BENCHMARK_CAPTURE(BM_LeaderboardReads, sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardReads, redis, "redis")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Submissions of a foreign build's run: stored and answered at once, no replay, so this measures
// the submission path itself (token check, parsing, storage).
void BM_LeaderboardSubmissions(benchmark::State& state, const char* storage) {
    ServiceUnderTest s(storage, Unlimited());
    std::vector<std::string> tokens;
    for (int c = 0; c < kClients; ++c) tokens.push_back(s.Register().token);
    gulpo::RunRecord r;
    r.build = "gulpo-0.0-0000000000000000";
    r.nonce = gulpo::RunSeed::Nonce(1);
    r.ended = true;
    nlohmann::json record = nlohmann::json::parse(r.ToJson().Dump());
    for (auto _ : state)
        Load(state, s.service->port(), [&](httplib::Client& c, int client, int i) {
            nlohmann::json body = record;
            body["id"] = leaderboard::Credentials::RandomHex(16);
            (void)i;
            auto res = c.Post("/v1/runs", {{"Authorization", "Bearer " + tokens[size_t(client)]}}, body.dump(),
                              "application/json");
            return res && res->status == 202;
        });
}
BENCHMARK_CAPTURE(BM_LeaderboardSubmissions, sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardSubmissions, redis, "redis")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A long run, flown by an autopilot that keeps to the middle of the sky with lives to spare, then
// played again; reported per ten minutes (36000 frames) of run.
void BM_LeaderboardVerifyLongRun(benchmark::State& state) {
    gulpo::test::TempDir dir, scratch;
    gulpo::test::TestGame game(dir.str(), 5, true);
    game.Frames(1);
    gulpo::TheGameManager::Instance->GulpoExtraLives = 30;
    gulpo::Reference::Instance->UIManager->StartPlaying();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    gulpo::PlayerMotor& player = *gulpo::Reference::Instance->PlayerMotor;
    for (int f = 0; recorder.recording() && f < 200000; ++f) {
        float y = player.transform().position().y;
        bool late = f > 36000;  // past ten minutes: climb into the top border to end it
        game.scene->input().SetTouchCount(late || y < -1.0f ? 1 : 0);
        game.Frames(1);
    }
    gulpo::RunRecord run = recorder.record();
    double seconds = 0;
    int plays = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        gulpo::RunReplay::Result r = gulpo::RunReplay::Play(run, game.sprites, &game.clips, scratch.str() + "/p");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++plays;
        if (r.score != run.score || r.endFrame != run.endFrame) state.SkipWithError("the replay did not match");
    }
    state.counters["frames"] = double(run.endFrame);
    state.counters["secondsPer10min"] = seconds / plays / double(std::max<uint32_t>(1, run.endFrame)) * 36000.0;
}
BENCHMARK(BM_LeaderboardVerifyLongRun)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
