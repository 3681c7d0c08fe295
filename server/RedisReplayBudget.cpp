#include "RedisReplayBudget.hpp"

#include "RedisStorage.hpp"

namespace leaderboard {
namespace {

const std::string kPlayer = "{gulpo}:budget:player:";
const std::string kAddress = "{gulpo}:budget:address:";
const std::string kRun = "{gulpo}:budget:run:";

// Ledgers are hashes of run id -> "TIME COST" on Redis' clock. KEYS: the player's ledger, the
// address's (or the player's again when there is none), the run's note of both. ARGV: run id,
// cost, the player's and the address's limits, the window, force, whether there is an address.
// Returns 0 (reserved) or the seconds until enough of the oldest charges leave the window.
const char* kAdmit =
    "local t = redis.call('TIME') local now = tonumber(t[1]) + tonumber(t[2]) / 1000000 "
    "local window = tonumber(ARGV[5]) "
    "local function wait(key, limit) "
    "  local all = redis.call('HGETALL', key) local charges = {} local sum = 0 "
    "  for i = 1, #all, 2 do "
    "    local tm, c = string.match(all[i + 1], '^(%S+) (%S+)$') tm = tonumber(tm) c = tonumber(c) "
    "    if not tm or tm <= now - window then redis.call('HDEL', key, all[i]) "
    "    else sum = sum + c charges[#charges + 1] = {tm, c} end end "
    "  if sum < limit then return 0 end "
    "  table.sort(charges, function(a, b) return a[1] < b[1] end) "
    "  local leaves = now "
    "  for _, ch in ipairs(charges) do if sum < limit then break end sum = sum - ch[2] leaves = ch[1] + window end "
    "  return math.max(1, math.ceil(leaves - now)) end "
    "if redis.call('EXISTS', KEYS[3]) == 1 then return 0 end "
    "if ARGV[6] == '0' then "
    "  local w = wait(KEYS[1], tonumber(ARGV[3])) "
    "  if ARGV[7] == '1' then w = math.max(w, wait(KEYS[2], tonumber(ARGV[4]))) end "
    "  if w > 0 then return w end end "
    "local charge = string.format('%.6f %s', now, ARGV[2]) "
    "local ttl = math.ceil(window) + 60 "
    "redis.call('HSET', KEYS[1], ARGV[1], charge) redis.call('EXPIRE', KEYS[1], ttl) "
    "if ARGV[7] == '1' then redis.call('HSET', KEYS[2], ARGV[1], charge) redis.call('EXPIRE', KEYS[2], ttl) end "
    "redis.call('SET', KEYS[3], KEYS[1] .. '\\n' .. (ARGV[7] == '1' and KEYS[2] or ''), 'EX', ttl) "
    "return 0";
// The run's charges take the measured cost, or leave (0: refunded).
const char* kSettle =
    "local note = redis.call('GET', KEYS[1]) if not note then return 0 end "
    "for key in string.gmatch(note, '[^\\n]+') do "
    "  local charge = redis.call('HGET', key, ARGV[1]) "
    "  if charge then "
    "    if tonumber(ARGV[2]) > 0 then "
    "      redis.call('HSET', key, ARGV[1], string.match(charge, '^(%S+) ') .. ' ' .. ARGV[2]) "
    "    else redis.call('HDEL', key, ARGV[1]) end end end "
    "redis.call('DEL', KEYS[1]) return 1";

const auto Number = RedisStorage::Number;

}  // namespace

int RedisReplayBudget::Admit(const std::string& runId, const std::string& player, const std::string& address,
                             double cost, double playerLimit, double addressLimit, double window, bool force,
                             int& retryAfter) {
    const bool hasAddress = !address.empty();
    RedisStorage::Reply r = redis_.Call({"EVAL", kAdmit, "3", kPlayer + player,
                                         hasAddress ? kAddress + address : kPlayer + player, kRun + runId, runId,
                                         Number(cost), Number(playerLimit), Number(addressLimit), Number(window),
                                         force ? "1" : "0", hasAddress ? "1" : "0"});
    if (!r.ok || !r.text.empty()) return -1;
    if (r.integer == 0) return 1;
    retryAfter = int(r.integer);
    return 0;
}

bool RedisReplayBudget::Settle(const std::string& runId, double cpuSeconds) {
    return redis_.Call({"EVAL", kSettle, "1", kRun + runId, runId, Number(cpuSeconds)}).ok;
}

}  // namespace leaderboard
