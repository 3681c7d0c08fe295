#include "RedisRateLimits.hpp"

#include "RedisStorage.hpp"

namespace leaderboard {
namespace {

const std::string kRate = "{gulpo}:rate:";

// The bucket refilled to Redis' own clock (one clock for all the processes), then one token
// taken: 0 when there was one, else the seconds until there is.
const char* kTake =
    "local t = redis.call('TIME') local now = tonumber(t[1]) + tonumber(t[2]) / 1000000 "
    "local rate = tonumber(ARGV[1]) local burst = tonumber(ARGV[2]) "
    "local b = redis.call('HMGET', KEYS[1], 'tokens', 'at') "
    "local tokens = tonumber(b[1]) or burst local at = tonumber(b[2]) or now "
    "tokens = math.min(burst, tokens + math.max(0, now - at) * rate) "
    "local wait = 0 if tokens >= 1 then tokens = tokens - 1 else wait = math.max(1, math.ceil((1 - tokens) / rate)) end "
    "redis.call('HSET', KEYS[1], 'tokens', string.format('%.6f', tokens), 'at', string.format('%.6f', now)) "
    "redis.call('PEXPIRE', KEYS[1], math.ceil((burst - tokens) / rate * 1000) + 1000) "
    "return wait";

const auto Number = RedisStorage::Number;

}  // namespace

int RedisRateLimits::Take(const std::string& key, double perSecond, double burst, int& retryAfter) {
    RedisStorage::Reply r = redis_.Call({"EVAL", kTake, "1", kRate + key, Number(perSecond), Number(burst)});
    if (!r.ok || !r.text.empty()) return -1;
    if (r.integer == 0) return 1;
    retryAfter = int(r.integer);
    return 0;
}

}  // namespace leaderboard
