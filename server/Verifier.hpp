#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace leaderboard {

// Plays submitted runs again. A bounded pool of worker threads takes runs from a bounded queue;
// each run is played in a child process of the service's own program (see ReplayWorker), so one
// run's game state never meets another's and a hostile record cannot bring the service down: the
// child has a CPU limit, no core file and a deadline, and a crash is only that run's rejection.
class Verifier {
  public:
    struct Job {
        std::string runId;
        std::string record;  // the record's JSON text
        uint32_t endFrame = 0;
        int64_t score = 0;   // what the record claims
    };
    struct Outcome {
        std::string status;  // "verified" or "rejected"
        int64_t score = 0;
        std::string reason;
        // The advantage the run started with, for the board entry (verified runs).
        int multiplier = 1;
        int extraLivesUsed = 0;
        double cpuSeconds = 0;  // what the replay cost (for the replay budget)
        std::string path;       // the verified flight as GhostPath text, for ghosts
    };
    using Done = std::function<void(const Job&, const Outcome&)>;

    // command: the worker program and its arguments (it reads a record, prints the replay's end).
    Verifier(std::vector<std::string> command, int threads, size_t queueLimit, int secondsPerRun, Done done);
    ~Verifier();

    // False when the queue is full (the caller answers 503 and the client tries again later).
    bool Enqueue(Job job);
    // A place in the queue held before the run is stored, so that a run told "full" is never kept;
    // false when the queue is full. EnqueueReserved fills it (false only once stopping).
    bool Reserve();
    void Unreserve();
    bool EnqueueReserved(Job job);
    // Worker threads with nothing to do and nothing queued for them.
    size_t Idle();
    // Places left in the queue.
    size_t Room();
    // Waits for the runs being played; those still queued stay pending in storage for a restart.
    void Stop();
    size_t queued();

    // What a worker's answer means for the claimed end.
    static Outcome Judge(const Job& job, const std::string& workerOutput, int exitStatus);
    // The replay child finds its scratch folder here; the service makes it and removes it after
    // the child is gone, however it ended.
    static constexpr const char* kScratchVariable = "GULPO_REPLAY_SCRATCH";

  private:
    void Work();
    Outcome Play(const Job& job);

    std::vector<std::string> command_;
    size_t queueLimit_;
    int secondsPerRun_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    size_t reserved_ = 0;
    size_t busy_ = 0;
    size_t workers_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace leaderboard
