// The leaderboard as deployed on several processes, on loopback: replays per second with one, two
// and three service processes sharing one Redis (the deploy folder's durable settings), and board
// reads per second with their 99th percentile through the balancing nginx site (TLS) on a board of
// 1,000,000 players. Bounded in runs and requests. Run: build/release/gulpo_cluster_bench
#include <hiredis.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "ClusterFixture.hpp"
#include "Credentials.hpp"

namespace {

using gulpo::test::Cluster;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The work grows with the process count (32, 64, then 96 runs), so each process has the same share
// and perfect scaling would print ratios of 2 and 3.
constexpr int kRunsPerProcess = 32;
constexpr int kReadClients = 8;
constexpr int kReadsPerClient = 2000;
constexpr int kPlayers = 1000000;
constexpr int kNginxWorkers = 4;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The first field of /proc/loadavg is the one-minute load average. If the file can't be read, the
// result is an empty string.
std::string Load() {
    std::ifstream f("/proc/loadavg");
    std::string a;
    f >> a;
    return a;
}

// Runs stored pending while no process is up, then N processes with one replay thread each play
// them all: runs per second from the processes' start to the last outcome.
double Replays(int processes, const json& record, const std::string& player, const std::string& secret) {
    Cluster cluster({"--verify-threads", "1"}, 0);
    if (!cluster.ready) return -1;
    cluster.store->AddPlayer({player, "Pilot", leaderboard::Credentials::Hash(secret)});
    std::vector<std::string> ids;
    for (int i = 0; i < kRunsPerProcess * processes; ++i) {
        ids.push_back(leaderboard::Credentials::RandomHex(16));
        // Each run is a copy of the same flight under a fresh id, so all of them cost about the
        // same to replay and differ only in their key.
        json r = record;
        r["id"] = ids.back();
        cluster.store->AddRun({ids.back(), player, "pending", r["end"]["score"].get<int64_t>(), "", r.dump()});
    }
    // The clock starts before the processes do, so their start-up time is part of the measured
    // rate.
    auto start = Clock::now();
    for (int i = 0; i < processes; ++i) cluster.StartService(i);
    // Waiting in stored order is enough, whatever order the runs finish in: one already done costs
    // a single lookup, and the loop ends once the slowest has been seen. Each id is polled at most
    // 6000 times, 10 ms apart, so about a minute.
    for (const std::string& id : ids)
        for (int k = 0; k < 6000; ++k) {
            auto run = cluster.store->FindRun(id);
            // Any status but pending ends the wait, a refusal included, which is why the verified
            // ones are counted separately below.
            if (run && run->status != "pending") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    double seconds = Seconds(start);
    int verified = 0;
    for (const std::string& id : ids) verified += cluster.store->FindRun(id)->status == "verified";
    std::printf("  %d process(es): %zu runs in %.2f s = %.2f replays/s (%d verified), load %s\n", processes,
                ids.size(), seconds, double(ids.size()) / seconds, verified, Load().c_str());
    return double(ids.size()) / seconds;
}

// The board filled straight into Redis, pipelined: a thousand players a command.
void Fill(int port, int players) {
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) return;
    const int batch = 1000;
    int sent = 0;
    for (int from = 0; from < players; from += batch) {
        std::vector<std::string> board{"ZADD", "{gulpo}:board"}, names{"HSET", "{gulpo}:names"};
        for (int i = from; i < std::min(players, from + batch); ++i) {
            char id[32];
            // Reads asks for players by ids built with this same format, so the two must change
            // together. Player 255 becomes 22 zeros followed by ff.
            std::snprintf(id, sizeof id, "%024x", i);
            // 7919 shares no factor with 5000000, so the scores are all different and scattered
            // over the range: player 1000 gets 7919000 % 5000000 = 2919000. The product passes 32
            // bits for the highest players, hence int64_t.
            board.push_back(std::to_string((int64_t(i) * 7919) % 5000000));
            // ZADD takes the score before the member, while HSET takes the field before its value,
            // so the id comes second here and first below.
            board.push_back(id);
            names.push_back(id);
            names.push_back("Igrac " + std::to_string(i));
        }
        for (auto* cmd : {&board, &names}) {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const std::string& a : *cmd) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            // This only queues the command in hiredis's buffer; redisGetReply sends what is
            // queued. Explicit lengths keep a name with a space in it one argument.
            redisAppendCommandArgv(c, int(argv.size()), argv.data(), lens.data());
            ++sent;
        }
        // A bounded window of answers in flight.
        while (sent > 64) {
            void* reply = nullptr;
            if (redisGetReply(c, &reply) != REDIS_OK) break;
            freeReplyObject(reply);
            --sent;
        }
    }
    // The remaining answers must be read before the next command, because replies arrive in order
    // and redisCommand would otherwise take an older one as its own.
    while (sent-- > 0) {
        void* reply = nullptr;
        if (redisGetReply(c, &reply) != REDIS_OK) break;
        freeReplyObject(reply);
    }
    // As the service's own writes of bests do: the board has changed.
    freeReplyObject(redisCommand(c, "INCR {gulpo}:board-version"));
    redisFree(c);
}

// Each client sends its next request only after the last answer, so the rate printed depends on
// latency and on the number of clients.
void Reads(Cluster& cluster, const char* what, const std::function<std::string(int, int)>& path) {
    std::vector<double> latencies;
    std::mutex m;
    std::atomic<int> failures{0};
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kReadClients; ++c)
        threads.emplace_back([&, c] {
            // One client per thread; with keep-alive, the TLS handshake falls on the first request
            // rather than on each one.
            auto https = cluster.Client();
            https->set_keep_alive(true);
            std::vector<double> mine;
            for (int i = 0; i < kReadsPerClient; ++i) {
                auto t0 = Clock::now();
                auto r = https->Get(path(c, i).c_str());
                // A failed request still adds its time to the latencies and the rate, so read
                // those figures together with the failure count.
                if (!r || r->status != 200) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            // Times are gathered per thread and merged once at the end, so waiting for the lock
            // never falls inside a timed request.
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    for (auto& t : threads) t.join();
    double seconds = Seconds(start);
    // The percentiles are picked by index from the sorted times: of 16000 reads, p50 is entry 8000
    // and p99 about entry 15840.
    std::sort(latencies.begin(), latencies.end());
    std::printf("  %s: %.0f reads/s, p50 %.2f ms, p99 %.2f ms, %d failed, load %s\n", what,
                double(latencies.size()) / seconds, latencies[latencies.size() / 2],
                latencies[size_t(double(latencies.size()) * 0.99)], failures.load(), Load().c_str());
}

}  // namespace

int main() {
    leaderboard::ServerLog::SetQuiet(true);
    std::printf("cores online: %ld, load before: %s\n", sysconf(_SC_NPROCESSORS_ONLN), Load().c_str());
    const std::string player = leaderboard::Credentials::RandomHex(12), secret(64, '5');
    json record = gulpo::test::Flown(player, 1200, 41);
    // Only a placeholder: Replays gives every stored copy its own id.
    record["id"] = "0";
    std::printf("replays of one real run (%s frames), one replay thread per process:\n",
                std::to_string(record["end"]["frame"].get<int64_t>()).c_str());
    double one = Replays(1, record, player, secret);
    double two = Replays(2, record, player, secret);
    double three = Replays(3, record, player, secret);
    std::printf("  two / one = %.2f, three / one = %.2f\n", two / one, three / one);

    Cluster cluster({"--requests-per-second", "0"}, 3, kNginxWorkers);
    if (!cluster.ready) {
        std::printf("the cluster did not start\n%s", cluster.Logs().c_str());
        return 1;
    }
    auto start = Clock::now();
    Fill(cluster.redis.port, kPlayers);
    std::printf("board of %d players filled in %.1f s (pipelined)\n", kPlayers, Seconds(start));
    std::printf("through nginx (TLS, %d workers, 3 processes, %d clients with kept-alive connections):\n",
                kNginxWorkers, kReadClients);
    Reads(cluster, "top 10", [](int, int) { return std::string("/v1/leaderboard?limit=10"); });
    Reads(cluster, "10 around a player", [](int c, int i) {
        char id[32];
        // Spreads the reads over different players: client 2, request 10 asks for 15554 + 1310 =
        // 16864, an id ending in 41e0. The remainder keeps the id on the board if the constants
        // grow.
        std::snprintf(id, sizeof id, "%024x", (c * 7777 + i * 131) % kPlayers);
        return std::string("/v1/leaderboard?limit=10&around=") + id;
    });
    return 0;
}
