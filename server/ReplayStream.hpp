#pragma once

#include <string>
#include <vector>

namespace leaderboard {

class RedisStorage;

// Pending runs as shared work on one Redis Stream: every service process reads it as one consumer
// of one consumer group, so each run is handed to one process at a time. A run stays in the
// group's pending list until its outcome is stored and it is acknowledged; one held by a process
// that stopped beating (killed, cut off) or past the replay deadline is claimed by another.
class ReplayStream {
  public:
    struct Entry {
        std::string id;   // the stream entry's id
        std::string run;  // the run's id
    };
    // consumer: this process's name in the group, unique among the processes; claimAfterSeconds:
    // how long a living process may hold a run (the replay's deadline with room to spare).
    ReplayStream(RedisStorage& redis, std::string consumer, int claimAfterSeconds);

    // Makes the group where there is none (as after a Redis that lost its data) and hands pending
    // runs of a service from before the stream to it, once. False with a reason when Redis fails.
    bool Setup(std::string& why);
    // Tells the others this process is alive, for a few seconds.
    bool Beat();
    // Up to `count` new entries for this consumer, waiting at most blockMs for one.
    bool Read(int count, int blockMs, std::vector<Entry>& out);
    // Up to `count` entries held by processes that stopped beating or held past the deadline, now
    // this consumer's.
    bool Claim(int count, std::vector<Entry>& out);
    // The entry is done with: its run's outcome is stored.
    bool Ack(const std::string& entryId);
    // Entries handed out and not acknowledged, in all (for tests and tools).
    long long Unacknowledged();

    static constexpr const char* kGroup = "replayers";
    static constexpr int kBeatSeconds = 3;

  private:
    RedisStorage& redis_;
    std::string consumer_;
    int claimAfterSeconds_;
};

}  // namespace leaderboard
