#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "DailyTickets.hpp"
#include "PeriodBoards.hpp"
#include "RateLimiter.hpp"
#include "RedisRateLimits.hpp"
#include "RedisReplayBudget.hpp"
#include "ReplayBudget.hpp"
#include "ReplayStream.hpp"
#include "Storage.hpp"
#include "Verifier.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace leaderboard {

// The HTTP API of the leaderboard (JSON, versioned under /v1) on one storage backend.
class LeaderboardService {
  public:
    struct Config {
        std::string listen = "127.0.0.1";
        int port = 0;  // 0: any free port
        std::string build;                       // the game build this service can play again
        std::vector<std::string> workerCommand;  // the replay worker program and its arguments
        int verifyThreads = 2;
        // Threads serving connections: each serves one kept-alive connection at a time, so this is
        // how many clients (or front connections) are served at once; more wait in the backlog.
        int httpThreads = 128;
        size_t queueLimit = 64;
        int secondsPerRun = 60;
        double requestsPerSecondPerAddress = 200, requestBurstPerAddress = 400;
        double registrationsPerMinutePerAddress = 10;
        double runsPerMinutePerPlayer = 6;
        // The address of a front (the nginx of the deployment) whose requests carry the client's
        // own address in X-Real-IP; empty: every request's peer is its client.
        std::string proxy;
        std::vector<std::string> allowedOrigins;  // pages that may call from a browser (CORS)
        ReplayBudget::Limits replayBudget;
        // The daily challenge's ticket key (see DailyTickets); empty: no daily runs are taken.
        std::string ticketKey;
        // The clock the boards' periods and the daily challenge go by (seconds, UTC); tests set it.
        std::function<int64_t()> clock;
    };
    static constexpr size_t kMaxBody = 256 * 1024;
    // A record nests three levels deep (the record, its start, its carry); a body nested deeper
    // than this is refused before it is parsed.
    static constexpr int kMaxDepth = 8;
    // The answer to a client whose token names a player the service does not know: the one 401
    // after which a client may register again.
    static constexpr const char* kUnknownPlayer = "unknown player";
    // Connections the kernel holds for the service before it accepts them: a burst of clients
    // past it has its handshakes dropped and waits a second or more for each retry.
    static constexpr int kListenBacklog = 1024;

    LeaderboardService(Storage& storage, Config config);
    ~LeaderboardService();

    // Binds the address; false with a one-line reason. port() then tells the port.
    bool Bind(std::string& why);
    int port() const { return port_; }
    // Serves until Stop(); the requests in flight are finished first.
    void Run();
    void Stop();
    // True once Run() serves (a Stop() before that finds nothing to stop).
    bool Running() const;

  private:
    void Routes();
    std::optional<Storage::Player> Authorize(const httplib::Request& req, httplib::Response& res);
    std::string ClientAddress(const httplib::Request& req) const;
    bool Queue(const Storage::Run& run, uint32_t endFrame, bool reserved = false);
    // True while the run waits in the verification queue or is being played.
    bool Queued(const std::string& runId);
    void Finished(const Verifier::Job& job, const Verifier::Outcome& outcome);
    // A pending run from storage, admitted before: charged to its player and queued; false when
    // the queue is full.
    bool Requeue(const Storage::Run& run);
    // Outcomes the storage did not take are stored again; pending runs are found again, a page at a
    // time, however many there are. Until Stop().
    void Upkeep();
    void RetryUnstored();
    void DrainPending();
    void StopUpkeep();
    // Redis: runs from the shared stream, as many as there are idle replay threads.
    void ReadStream();
    // A stream entry handed to this process: played, or acknowledged when its run is done with.
    bool Take(const std::string& entryId, const std::string& runId);
    void Acknowledge(const std::string& runId);

    Storage& storage_;
    Config config_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<Verifier> verifier_;
    RateLimiter perAddress_;
    RateLimiter registrations_;
    RateLimiter runsPerPlayer_;
    ReplayBudget budget_;
    DailyTickets tickets_;
    PeriodBoards periods_;
    std::mutex inFlightMutex_;
    std::set<std::string> inFlight_;
    // Played runs whose outcome the storage could not take yet (they stay in flight meanwhile),
    // with their records: a daily run's outcome goes to its day's board.
    struct Unstored {
        std::string record;
        Verifier::Outcome outcome;
    };
    std::map<std::string, Unstored> unstored_;
    std::string drainAfter_;  // the last pending run id the drain has seen
    std::thread upkeep_;
    std::mutex upkeepMutex_;
    std::condition_variable upkeepWake_;
    bool upkeepStopping_ = false;
    // Redis: the shared replay stream, this process's entries (run id -> entry id), and the
    // entries it was handed while the storage did not answer.
    std::unique_ptr<ReplayStream> stream_;
    std::unique_ptr<RedisRateLimits> rates_;
    std::unique_ptr<RedisReplayBudget> sharedBudget_;
    std::map<std::string, std::string> entries_;
    std::vector<std::pair<std::string, std::string>> untaken_;
    std::chrono::steady_clock::time_point lastBeat_, lastClaim_;
    // The all-time board's top pages as sent, by limit, each with the board's version it was read
    // at: served again while the storage's version is the same.
    struct TopPage {
        bool built = false;
        uint64_t version = 0;
        std::string text;
    };
    std::shared_mutex topPagesMutex_;
    std::vector<TopPage> topPages_;
    int port_ = 0;
    int listenSocket_ = -1;
};

}  // namespace leaderboard
