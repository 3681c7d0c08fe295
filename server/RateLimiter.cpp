/*
 * Spends one token for each allowed request, from the shared bucket when one is set and answers,
 * otherwise from this process's table. Local buckets have no timer: each is refilled under the
 * mutex when its key is next asked for.
 */
#include "RateLimiter.hpp"

#include <algorithm>
#include <cmath>

namespace leaderboard {

bool RateLimiter::Allow(const std::string& key, int& retryAfterSeconds) {
    if (rate_ > 0 && shared_) {
        int taken = shared_(name_ + ":" + key, rate_, burst_, retryAfterSeconds);
        if (taken >= 0) return taken == 1;
    }
    return Allow(key, Clock::now(), retryAfterSeconds);
}

bool RateLimiter::Allow(const std::string& key, Clock::time_point now, int& retryAfterSeconds) {
    if (rate_ <= 0) return true;  // no limit set
    std::lock_guard lock(mutex_);
    // Forget full buckets now and then so the table does not grow with every address ever seen.
    if (buckets_.size() > 100000) std::erase_if(buckets_, [&](auto& kv) {
            return std::chrono::duration<double>(now - kv.second.at).count() * rate_ >= burst_;
        });
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    double elapsed = std::chrono::duration<double>(now - b.at).count();
    // A time before the last one adds nothing, and idle time never fills past burst_.
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * rate_);
    b.at = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    // With 0.25 tokens at 0.5 a second, 0.75 / 0.5 = 1.5 rounds up to 2.
    retryAfterSeconds = std::max(1, int(std::ceil((1 - b.tokens) / rate_)));
    return false;
}

}  // namespace leaderboard
