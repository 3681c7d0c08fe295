#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace leaderboard {

// Token buckets by key (an address or a player): `perSecond` on average, bursts up to `burst`.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

    // True when the key may go on; otherwise false with the whole seconds to wait.
    bool Allow(const std::string& key, int& retryAfterSeconds);
    // Buckets shared by every process (in Redis), under `name`: `take` answers 1 (go on), 0 (wait
    // the seconds it sets) or -1 (unreachable: this process's own bucket decides meanwhile).
    using Shared = std::function<int(const std::string& key, double perSecond, double burst, int& retryAfter)>;
    void Share(std::string name, Shared take) {
        name_ = std::move(name);
        shared_ = std::move(take);
    }
    bool Allow(const std::string& key, Clock::time_point now, int& retryAfterSeconds);

  private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double rate_, burst_;
    std::string name_;
    Shared shared_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace leaderboard
