#pragma once

#include <string>

namespace leaderboard {

class RedisStorage;

// Token buckets kept in Redis, one per key, so that every service process sharing the Redis
// counts the same bucket: a client behind a balancer meets one limit, however many processes
// there are. Each bucket expires once it would be full again.
class RedisRateLimits {
  public:
    explicit RedisRateLimits(RedisStorage& redis) : redis_(redis) {}

    // 1: the key may go on; 0: it waits `retryAfter` whole seconds; -1: Redis did not answer.
    int Take(const std::string& key, double perSecond, double burst, int& retryAfter);

  private:
    RedisStorage& redis_;
};

}  // namespace leaderboard
