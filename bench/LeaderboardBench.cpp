// The leaderboard service under load, on loopback only and bounded in requests and time: reads and
// submissions per second with their 99th percentile latency, for SQLite and for Redis; ?around= on
// boards of 10,000 and 1,000,000 players beside other readers; top-ten reads against Redis itself;
// 64 connections, from this process and from wrk outside it; and the time to play a long run
// again. Run: build/release/gulpo_leaderboard_bench
#include <benchmark/benchmark.h>

#include <hiredis.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "Credentials.hpp"
#include "ServerFixture.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/Physics.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/RunReplay.hpp"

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
    nlohmann::json record = nlohmann::json::parse(r.ToJson().dump());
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

// Load of `clients` threads, each with its own kept-alive connection, sending requests until `seconds`
// have passed or each has sent `most`: requests per second, median and 99th percentile in ms.
struct Measured {
    double perSecond = 0, p50 = 0, p99 = 0;
    int failures = 0;
};
template <class Connect, class F>
Measured Drive(int clients, int most, double seconds, Connect connect, F request) {
    std::vector<double> latencies;
    std::mutex m;
    std::atomic<int> failures{0};
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            auto conn = connect();
            std::mt19937 random(uint32_t(c) * 7919u + 1u);
            std::vector<double> mine;
            for (int i = 0; i < most && std::chrono::steady_clock::now() < deadline; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                if (!request(*conn, random)) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Measured out;
    if (latencies.empty()) return out;
    std::sort(latencies.begin(), latencies.end());
    out.perSecond = double(latencies.size()) / elapsed;
    out.p50 = latencies[latencies.size() / 2];
    out.p99 = latencies[size_t(double(latencies.size()) * 0.99)];
    out.failures = failures.load();
    return out;
}
auto HttpClient(int port) {
    return [port] {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        return c;
    };
}
bool Ok(const httplib::Result& r) {
    return r && r->status == 200;
}

// The id of the i-th player of a filled board (hex, as the service's ids are).
std::string FilledId(int i) {
    char id[25];
    std::snprintf(id, sizeof id, "%024x", i);
    return id;
}

// A board of `players` with bests from 0 to 2,000,000 (ties included), written in one go: for
// SQLite one transaction into a file as an older service left it, its rank counts built as the
// storage starts; for Redis a pipeline. The service then runs on it.
void Fill(ServiceUnderTest& s, const char* storage, int players, benchmark::State& state) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::string(storage) == "sqlite") {
        s.client->Get("/v1/health");  // serving: a stop before it listens would not be seen
        s.Halt();
        s.store.reset();
        const std::string path = s.dir.str() + "/board.db";
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string fill =
            "PRAGMA journal_mode=WAL; BEGIN;"
            "CREATE TABLE players(id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL, folded TEXT);"
            "CREATE UNIQUE INDEX players_folded ON players(folded);"
            "CREATE TABLE best(player TEXT PRIMARY KEY, score INTEGER NOT NULL,"
            " multiplier INTEGER NOT NULL DEFAULT 1, extra_lives INTEGER NOT NULL DEFAULT 0);"
            "CREATE INDEX best_rank ON best(score DESC, player DESC);"
            "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < " + std::to_string(players - 1) +
            ") INSERT INTO players SELECT printf('%024x', x), 'Igrac ' || x, 'x', 'igrac ' || x FROM i;"
            "INSERT INTO best(player, score) SELECT id, abs(random()) % 2000000 FROM players;"
            "COMMIT;";
        char* err = nullptr;
        if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &err) != SQLITE_OK) state.SkipWithError(err);
        sqlite3_close(db);
        state.counters["fillSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        auto t1 = std::chrono::steady_clock::now();
        s.store = std::make_unique<leaderboard::SqliteStorage>(path);
        std::string why;
        if (!s.store->Ready(why)) state.SkipWithError(why.c_str());
        state.counters["startSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        s.ready = true;
        s.Start(Unlimited());
        return;
    }
    redisContext* c = redisConnect("127.0.0.1", s.redis->port);
    std::mt19937 random(11);
    int pending = 0;
    for (int from = 0; from < players; from += 1000) {
        std::vector<std::string> zadd{"ZADD", "{gulpo}:board"}, names{"HSET", "{gulpo}:names"};
        for (int i = from; i < std::min(players, from + 1000); ++i) {
            zadd.push_back(std::to_string(random() % 2000000));
            zadd.push_back(FilledId(i));
            names.push_back(FilledId(i));
            names.push_back("Igrac " + std::to_string(i));
        }
        for (auto* args : {&zadd, &names}) {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const auto& a : *args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            redisAppendCommandArgv(c, int(argv.size()), argv.data(), lens.data());
            ++pending;
        }
    }
    for (; pending > 0; --pending) {
        void* reply = nullptr;
        if (redisGetReply(c, &reply) != REDIS_OK) break;
        freeReplyObject(reply);
    }
    // As the service's own writes of bests do: the board has changed.
    freeReplyObject(redisCommand(c, "INCR {gulpo}:board-version"));
    redisFree(c);
    state.counters["fillSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ?around= for random players, two clients, while eight others read the top ten; the readers'
// rate alone first, beside it.
void BM_LeaderboardAround(benchmark::State& state, const char* storage) {
    const int players = int(state.range(0));
    ServiceUnderTest s(storage, Unlimited());
    Fill(s, storage, players, state);
    const int port = s.service->port();
    auto top = [](httplib::Client& c, std::mt19937&) { return Ok(c.Get("/v1/leaderboard?limit=10")); };
    auto around = [players](httplib::Client& c, std::mt19937& random) {
        return Ok(c.Get(("/v1/leaderboard?limit=10&around=" + FilledId(int(random() % uint32_t(players)))).c_str()));
    };
    for (auto _ : state) {
        Drive(1, 200, 5, HttpClient(port), around);  // warm: the pages the reads touch
        Measured alone = Drive(8, 100000, 3, HttpClient(port), top);
        Measured aroundAlone = Drive(2, 20000, 3, HttpClient(port), around);
        Measured others, with;
        std::thread readers([&] { others = Drive(8, 100000, 3, HttpClient(port), top); });
        with = Drive(2, 20000, 3, HttpClient(port), around);
        readers.join();
        state.counters["aroundAloneP99ms"] = aroundAlone.p99;
        state.counters["aroundP50ms"] = with.p50;
        state.counters["aroundP99ms"] = with.p99;
        state.counters["aroundPerSecond"] = with.perSecond;
        state.counters["othersAlonePerSecond"] = alone.perSecond;
        state.counters["othersAlongsidePerSecond"] = others.perSecond;
        state.counters["othersAloneP99ms"] = alone.p99;
        state.counters["othersAlongsideP99ms"] = others.p99;
        state.counters["failures"] = with.failures + others.failures + alone.failures + aroundAlone.failures;
    }
}
BENCHMARK_CAPTURE(BM_LeaderboardAround, sqlite, "sqlite")->Arg(10000)->Arg(1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardAround, redis, "redis")->Arg(10000)->Arg(1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The service's page script loaded into Redis: its SHA-1, to run it by.
std::string LoadPageScript(int redisPort) {
    std::string sha;
    redisContext* c = redisConnect("127.0.0.1", redisPort);
    auto* r = static_cast<redisReply*>(redisCommand(c, "SCRIPT LOAD %s", leaderboard::RedisStorage::PageScript()));
    if (r && r->type == REDIS_REPLY_STRING) sha.assign(r->str, r->len);
    if (r) freeReplyObject(r);
    redisFree(c);
    return sha;
}

// Top-ten reads through the service against Redis itself on the same board: the service's one
// script sent straight to Redis, and a bare ZREVRANGE; on 1 and on 64 connections.
void BM_LeaderboardTopAgainstRawRedis(benchmark::State& state) {
    const int connections = int(state.range(0));
    ServiceUnderTest s("redis", Unlimited());
    Fill(s, "redis", 10000, state);
    const int port = s.service->port(), redisPort = s.redis->port;
    auto redis = [redisPort] {
        return std::unique_ptr<redisContext, void (*)(redisContext*)>(redisConnect("127.0.0.1", redisPort), redisFree);
    };
    const std::string sha = LoadPageScript(redisPort);
    auto command = [](const char* format, const std::string& arg) {
        return [format, arg](redisContext& c, std::mt19937&) {
            auto* r = static_cast<redisReply*>(redisCommand(&c, format, arg.c_str()));
            bool ok = r && r->type == REDIS_REPLY_ARRAY && r->elements > 0;
            if (r) freeReplyObject(r);
            return ok;
        };
    };
    const int most = 400000 / connections;
    for (auto _ : state) {
        Measured service = Drive(connections, most, 3, HttpClient(port), [](httplib::Client& c, std::mt19937&) {
            return Ok(c.Get("/v1/leaderboard?limit=10"));
        });
        Measured script = Drive(connections, most, 3, redis,
                                command("EVALSHA %s 2 {gulpo}:board {gulpo}:names 0 10 {gulpo}:best:", sha));
        Measured bare = Drive(connections, most, 3, redis, command("ZREVRANGE %s 0 9 WITHSCORES", "{gulpo}:board"));
        state.counters["servicePerSecond"] = service.perSecond;
        state.counters["serviceP50ms"] = service.p50;
        state.counters["serviceP99ms"] = service.p99;
        state.counters["rawScriptPerSecond"] = script.perSecond;
        state.counters["rawScriptP50ms"] = script.p50;
        state.counters["rawScriptP99ms"] = script.p99;
        state.counters["rawZrevrangePerSecond"] = bare.perSecond;
        state.counters["rawZrevrangeP50ms"] = bare.p50;
        state.counters["failures"] = service.failures + script.failures + bare.failures;
    }
}
BENCHMARK(BM_LeaderboardTopAgainstRawRedis)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Top-ten reads on 64 kept-alive connections, for each storage.
void BM_LeaderboardReads64(benchmark::State& state, const char* storage) {
    ServiceUnderTest s(storage, Unlimited());
    Fill(s, storage, 10000, state);
    for (auto _ : state) {
        Measured m = Drive(64, 5000, 5, HttpClient(s.service->port()), [](httplib::Client& c, std::mt19937&) {
            return Ok(c.Get("/v1/leaderboard?limit=10"));
        });
        // The storage's own speed for the same read, called in this process on as many threads.
        Measured own = Drive(
            64, 5000, 5, [] { return std::make_unique<int>(0); },
            [&](int&, std::mt19937&) {
                std::vector<leaderboard::Storage::Entry> rows;
                return s.store->Top(10, rows) && rows.size() == 10;
            });
        state.counters["perSecond"] = m.perSecond;
        state.counters["p50ms"] = m.p50;
        state.counters["p99ms"] = m.p99;
        state.counters["storagePerSecond"] = own.perSecond;
        state.counters["storageP99ms"] = own.p99;
        state.counters["failures"] = m.failures + own.failures;
    }
}
BENCHMARK_CAPTURE(BM_LeaderboardReads64, sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardReads64, redis, "redis")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A load generator outside this process (wrk, a Debian package; absent: the benchmark is skipped),
// so the clients do not share this process's threads with the service; and Redis's own tool for
// the same script. Each runs for `seconds` at most and is then stopped by its process id.
struct Outside {
    bool ran = false;
    double perSecond = 0, p50 = 0, p99 = 0;
    int errors = 0;
};
std::string RunFor(std::vector<std::string> args, double seconds) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned == 0) {
        std::thread guard([pid, seconds] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 10);
            while (std::chrono::steady_clock::now() < deadline) {
                if (kill(pid, 0) != 0) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            kill(pid, SIGKILL);
        });
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        int status = 0;
        waitpid(pid, &status, 0);
        guard.join();
    }
    close(out[0]);
    return text;
}
double Milliseconds(const std::string& number, const std::string& unit) {
    double v = std::atof(number.c_str());
    return unit == "us" ? v / 1000 : unit == "s" ? v * 1000 : v;
}
Outside Wrk(int port, int threads, int connections, int seconds, const std::string& path) {
    std::string text = RunFor({"wrk", "-t" + std::to_string(threads), "-c" + std::to_string(connections),
                               "-d" + std::to_string(seconds) + "s", "--timeout", "5s", "--latency",
                               "http://127.0.0.1:" + std::to_string(port) + path},
                              seconds);
    Outside o;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
        o.ran = true;
        o.perSecond = std::atof(m[1].str().c_str());
    }
    if (std::regex_search(text, m, std::regex(R"(\n\s+50%\s+([0-9.]+)(us|ms|s))"))) o.p50 = Milliseconds(m[1], m[2]);
    if (std::regex_search(text, m, std::regex(R"(\n\s+99%\s+([0-9.]+)(us|ms|s))"))) o.p99 = Milliseconds(m[1], m[2]);
    // Socket errors and answers other than 2xx/3xx.
    for (const char* what : {R"(Non-2xx or 3xx responses:\s+([0-9]+))", R"(Socket errors:[^\n]*?([0-9]+) timeout)"})
        if (std::regex_search(text, m, std::regex(what))) o.errors += std::atoi(m[1].str().c_str());
    return o;
}
Outside RedisBenchmark(int port, int connections, int requests, std::vector<std::string> command) {
    std::vector<std::string> args{"redis-benchmark", "-h", "127.0.0.1", "-p", std::to_string(port), "-c",
                                  std::to_string(connections), "-n", std::to_string(requests), "--csv"};
    args.insert(args.end(), command.begin(), command.end());
    std::string text = RunFor(args, 30);
    // "test","rps","avg_latency_ms","min_latency_ms","p50_latency_ms","p95_latency_ms","p99_latency_ms",...
    Outside o;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"re(\n"[^"]*","([0-9.]+)","[0-9.]+","[0-9.]+","([0-9.]+)","[0-9.]+","([0-9.]+)")re"))) {
        o.ran = true;
        o.perSecond = std::atof(m[1].str().c_str());
        o.p50 = std::atof(m[2].str().c_str());
        o.p99 = std::atof(m[3].str().c_str());
    }
    return o;
}

// Top-ten reads by wrk (up to 4 threads) on the connections given, into the state's counters;
// false when wrk is not there.
bool WrkTopTen(benchmark::State& state, int port, int connections) {
    Wrk(port, 1, 1, 1, "/v1/leaderboard?limit=10");  // warm
    Outside w = Wrk(port, std::min(4, connections), connections, 5, "/v1/leaderboard?limit=10");
    if (!w.ran) {
        state.SkipWithError("wrk did not run (scripts/install-deps.sh installs it)");
        return false;
    }
    state.counters["perSecond"] = w.perSecond;
    state.counters["p50ms"] = w.p50;
    state.counters["p99ms"] = w.p99;
    state.counters["failures"] = w.errors;
    return true;
}

// Top-ten reads driven by wrk (4 threads) on 1 and on 64 connections, for each storage; on Redis
// beside redis-benchmark sending the service's script and a bare ZREVRANGE on as many.
void BM_LeaderboardWrk(benchmark::State& state, const char* storage) {
    const int connections = int(state.range(0));
    ServiceUnderTest s(storage, Unlimited());
    Fill(s, storage, 10000, state);
    for (auto _ : state) {
        if (!WrkTopTen(state, s.service->port(), connections)) return;
        if (std::string(storage) != "redis") continue;
        const int requests = connections == 1 ? 30000 : 300000;
        Outside script = RedisBenchmark(s.redis->port, connections, requests,
                                        {"EVALSHA", LoadPageScript(s.redis->port), "2", "{gulpo}:board",
                                         "{gulpo}:names", "0", "10", "{gulpo}:best:"});
        Outside bare = RedisBenchmark(s.redis->port, connections, requests,
                                      {"ZREVRANGE", "{gulpo}:board", "0", "9", "WITHSCORES"});
        state.counters["rawScriptPerSecond"] = script.perSecond;
        state.counters["rawScriptP50ms"] = script.p50;
        state.counters["rawScriptP99ms"] = script.p99;
        state.counters["rawZrevrangePerSecond"] = bare.perSecond;
        state.counters["rawZrevrangeP50ms"] = bare.p50;
    }
}
BENCHMARK_CAPTURE(BM_LeaderboardWrk, sqlite, "sqlite")->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardWrk, redis, "redis")->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same top-ten reads by wrk with a limit per address switched on (as it is by default), so
// high that no read is refused: what the limit itself costs a read (on Redis, one more round trip).
void BM_LeaderboardWrkLimited(benchmark::State& state, const char* storage) {
    const int connections = int(state.range(0));
    leaderboard::LeaderboardService::Config config = Unlimited();
    config.requestsPerSecondPerAddress = 1e7;
    config.requestBurstPerAddress = 2e7;
    ServiceUnderTest s(storage, config);
    Fill(s, storage, 10000, state);
    if (std::string(storage) == "sqlite") s.Restart(config);  // Fill starts it without the limit
    for (auto _ : state) {
        if (!WrkTopTen(state, s.service->port(), connections)) return;
    }
}
BENCHMARK_CAPTURE(BM_LeaderboardWrkLimited, sqlite, "sqlite")->Arg(1)->Arg(64)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LeaderboardWrkLimited, redis, "redis")->Arg(1)->Arg(64)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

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
        platform::Input::Of(*game.scene).SetTouchCount(late || y < -1.0f ? 1 : 0);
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
