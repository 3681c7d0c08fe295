#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Scene.hpp"
#include "platform/store/PrefsStore.hpp"

namespace platform {

struct LeaderboardEntry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    std::string player;
    // What the best run started with: its score multiplier and the extra lives it used.
    int64_t multiplier = 1;
    int64_t extraLives = 0;
    // The verified run that made the score, to watch it (empty for a row kept from before).
    std::string run = {};
};

// A verified run's record as GET /v1/runs/ID/record serves it, or why it did not come.
struct WatchedRun {
    enum class Fault { None, Offline, NotFound, StorageDown, Broken };
    Fault fault = Fault::None;
    std::string id, player, build;
    int64_t score = 0;
    // The record as the game sent it, JSON text.
    std::string record;
};

// The way to the online leaderboard service, that never blocks a frame. Its requests are small
// jobs driven by their answers: on the desktop they run on a worker thread over libcurl, in the
// browser on the page's own fetch, between frames; either way their results are handed to the
// game in the input step of the next frame. Runs to send wait in an outbox table of the
// preferences database, written in the same transaction as the save that needs them, and leave
// it only when the service has answered: a run survives the game being closed or killed and the
// service being away, and is sent again with growing pauses. The service sees a run's id and
// counts a resent run once.
class Leaderboard : public FrameSystem {
  public:
    // A request's answer. Status 0 means no answer; fault then may say why (for the log).
    struct Http {
        int status = 0;
        std::string body;
        int retryAfter = 0;
        std::string fault;
    };
    struct Call {
        std::string method, url, token, body;
    };
    // Answers past this size are not read: a broken or hostile service cannot fill the memory.
    static constexpr size_t kMaxAnswerBytes = size_t(1) << 20;
    // How the requests travel: done gets the answer, on the desktop before the transport returns
    // (libcurl, on the worker), in the browser later (fetch), on the page's thread.
    using Transport = std::function<void(const Call& call, std::function<void(Http)> done)>;
    // The build's transport: libcurl on the desktop, fetch in the browser.
    static Transport DefaultTransport();

    // url: the service's base address (empty: nothing is sent, runs wait). The outbox and the
    // install's player id and token live in the store's database. A store that is not saving is
    // only read: the board is shown, but no player is registered (an account the store cannot
    // keep would be a new player at every start) and the waiting runs stay for a start that saves.
    Leaderboard(const PrefsStore& store, std::string url, Transport transport = DefaultTransport());
    ~Leaderboard() override;

    // The outbox row for a run, to pass to the store's Save (it commits with the save or not at all).
    PrefsStore::Rows Queue(const std::string& runId, const std::string& recordJson);
    static std::string NewRunId();
    // Wakes the sender now; done(ok) tells whether the outbox emptied (every run answered).
    void Flush(std::function<void(bool ok)> done = nullptr);
    // Rows around this install's player (the top rows while it has no rank).
    void LoadAround(int rows, std::function<void(bool ok, std::vector<LeaderboardEntry>)> done);
    void LoadTop(int rows, std::function<void(bool ok, std::vector<LeaderboardEntry>)> done);
    // The same on a board by period ("weekly", "daily": this week's, today's by the service's
    // clock); "alltime" is LoadAround's board.
    void LoadBoardAround(const std::string& board, int rows,
                         std::function<void(bool ok, std::vector<LeaderboardEntry>)> done);
    void Rename(const std::string& name, std::function<void(bool ok)> done);
    // The daily challenge's ticket of this install's player for a day ("2026-12-25"): the
    // service's proof that a run of that day's world is this player's.
    void FetchDailyTicket(const std::string& day, std::function<void(bool ok, std::string ticket)> done);
    // The path of the run that leads a day's board (GET /v1/runs/ID/path), as the service sent it;
    // ok is false when there is no leader, no path or no answer.
    void FetchDailyLeaderPath(const std::string& day, std::function<void(bool ok, std::string path)> done);
    // A verified run's record, to watch it; run is a board row's run id.
    void FetchRunRecord(const std::string& run, std::function<void(WatchedRun)> done);
    // A run id as the service makes them: what may go into an address.
    static bool ValidRunId(const std::string& run);

    bool online() const { return online_; }
    int waiting() const { return waiting_; }
    // This install's player on the service; empty until registered.
    std::string playerId() const;
    std::string playerName() const;
    const std::string& url() const { return url_; }

    // The network as the page sees it (the browser's online/offline events): offline pauses the
    // sender and the runs wait, online wakes it at once.
    void SetNetwork(bool up);
    // Called right after the client commits a change of its own (its account, a sent run) on the
    // thread that wrote it: the browser copies its files to lasting storage.
    void SetCommitHook(std::function<void()> hook) { commitHook_ = std::move(hook); }

    // Hands the arrived answers to their handlers (and in the browser starts a retry when due).
    void OnInput() override;
    // For tests: blocks until the worker has nothing left to do right now.
    void WaitIdle();

  private:
    // A job calls finished when its last answer is in; jobs run one at a time, in order.
    using Job = std::function<void(std::function<void()> finished)>;
    using Task = std::function<void()>;
    using Then = std::function<void(const Http&)>;
    void Work();
    void Post(Job job);
    void Pump();
    void Answer(Task handler);
    bool OpenDb();
    void Register(std::function<void(bool ok)> done);
    bool StoreAccount(const std::string& id, const std::string& name, const std::string& token);
    // The answer says the service does not know this install's player (not a passing fault).
    static bool Forgotten(const Http& r);
    void Forget();
    void Later(const Http& r);
    void Committed();
    void Request(const std::string& method, const std::string& path, const std::string& body, bool auth, Then then);
    void Deliver(Then then, Http r);
    // Sends what the outbox holds; done(false) if some run is still waiting.
    void SendOutbox(std::function<void(bool ok)> done);
    void SendRow(std::shared_ptr<std::vector<std::pair<std::string, std::string>>> rows, size_t i,
                 bool registeredAgain, std::function<void(bool ok)> done);
    // The retry of the outbox, with the pause growing after each failed try.
    void Retry(std::function<void()> finished);
    bool RetryDue() const;
    // query ends with '?' or '&'; at most limit rows are kept.
    void FetchRows(const std::string& query, size_t limit,
                   std::function<void(bool ok, std::vector<LeaderboardEntry> rows)> done);
    static bool ParseRows(const Http& r, size_t limit, std::vector<LeaderboardEntry>& rows);

    const PrefsStore& store_;
    std::string dbPath_;
    const bool keep_;  // the store saves: this may write to it
    bool accountRead_ = false;
    std::string url_;
    Transport transport_;
    struct Connection;  // the worker's own SQLite connection, the source file's own
    std::unique_ptr<Connection> conn_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> tasks_;
    std::vector<Task> answers_;
    bool stopping_ = false;
    bool busy_ = false;
    std::condition_variable idle_;
    std::string playerId_, playerName_, token_;
    std::atomic<bool> online_{false};
    std::atomic<int> waiting_{0};
    std::atomic<bool> paused_{false};
    // The client's side (the worker, or the page's thread): answers waiting to be run, and
    // whether a job is under way.
    std::deque<std::pair<Then, Http>> ready_;
    bool delivering_ = false;
    bool running_ = false;
    bool pumping_ = false;
    std::function<void()> commitHook_;
    // Answers arriving after the client is gone are dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    int attempts_ = 0;
    std::chrono::steady_clock::time_point nextTry_{};
    std::thread worker_;
};

}  // namespace platform
