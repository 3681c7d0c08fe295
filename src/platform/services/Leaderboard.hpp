#pragma once

#include <atomic>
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

struct sqlite3;

namespace platform {

struct LeaderboardEntry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    std::string player;
};

// The way to the online leaderboard service, that never blocks a frame. Requests run on a worker
// thread; their answers are handed to the game in the input step of the next frame. Runs to send
// wait in an outbox table of the preferences database, written in the same transaction as the
// save that needs them, and leave it only when the service has answered: a run survives the game
// being closed or killed and the service being away, and is sent again with growing pauses. The
// service sees a run's id and counts a resent run once.
class Leaderboard : public FrameSystem {
  public:
    // How the requests travel; the desktop's is HTTP on libcurl. Status 0 means no answer;
    // fault then may say why (for the log).
    struct Http {
        int status = 0;
        std::string body;
        int retryAfter = 0;
        std::string fault;
    };
    // Answers past this size are not read: a broken or hostile service cannot fill the memory.
    static constexpr size_t kMaxAnswerBytes = size_t(1) << 20;
    using Transport = std::function<Http(const std::string& method, const std::string& url,
                                         const std::string& token, const std::string& body)>;
    // The desktop transport; none in a build without libcurl (runs then wait in the outbox).
    static Transport DefaultTransport();

    // url: the service's base address (empty: nothing is sent, runs wait). The outbox and the
    // install's player id and token live in the store's database. A store that is not saving is
    // only read: the board is shown, but no player is registered (an account the store cannot
    // keep would be a new player at every start) and the waiting runs stay for a start that saves.
    Leaderboard(const PrefsStore& store, std::string url, Transport transport = DefaultTransport());
    ~Leaderboard() override;

    // The outbox row for a run, to pass to the store's Save (it commits with the save or not at all).
    PrefsStore::Alongside Queue(const std::string& runId, const std::string& recordJson);
    static std::string NewRunId();
    // Wakes the sender now; done(ok) tells whether the outbox emptied (every run answered).
    void Flush(std::function<void(bool ok)> done = nullptr);
    // Rows around this install's player (the top rows while it has no rank).
    void LoadAround(int rows, std::function<void(bool ok, std::vector<LeaderboardEntry>)> done);
    void LoadTop(int rows, std::function<void(bool ok, std::vector<LeaderboardEntry>)> done);
    void Rename(const std::string& name, std::function<void(bool ok)> done);

    bool online() const { return online_; }
    int waiting() const { return waiting_; }
    // This install's player on the service; empty until registered.
    std::string playerId() const;
    std::string playerName() const;
    const std::string& url() const { return url_; }

    // Hands the arrived answers to their handlers.
    void OnInput() override;
    // For tests: blocks until the worker has nothing left to do right now.
    void WaitIdle();

  private:
    using Task = std::function<void()>;
    void Work();
    void Post(Task task);
    void Answer(Task handler);
    bool OpenDb();
    bool Register();
    // The answer says the service does not know this install's player (not a passing fault).
    static bool Forgotten(const Http& r);
    void Forget();
    void Later(const Http& r);
    Http Request(const std::string& method, const std::string& path, const std::string& body, bool auth);
    // Sends what the outbox holds; false if some run is still waiting.
    bool SendOutbox();
    // query ends with '?' or '&'; at most limit rows are kept.
    bool FetchRows(const std::string& query, size_t limit, std::vector<LeaderboardEntry>& rows);

    std::string dbPath_;
    const bool keep_;  // the store saves: this may write to it
    bool accountRead_ = false;
    std::string url_;
    Transport transport_;
    sqlite3* db_ = nullptr;  // the worker's own connection
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<Task> answers_;
    bool stopping_ = false;
    bool busy_ = false;
    std::condition_variable idle_;
    std::string playerId_, playerName_, token_;
    std::atomic<bool> online_{false};
    std::atomic<int> waiting_{0};
    int attempts_ = 0;
    std::chrono::steady_clock::time_point nextTry_{};
    std::thread worker_;
};

}  // namespace platform
