#include "ReplayStream.hpp"

#include "RedisStorage.hpp"

namespace leaderboard {
namespace {

const std::string kStream = RedisStorage::kReplayStream;
const std::string kPending = "{gulpo}:pending";
// alive:CONSUMER exists while that process beats.
const std::string kAlive = "{gulpo}:alive:";
// Set once the pending runs of a service from before the stream are in it.
const std::string kStreamed = "{gulpo}:pending-streamed";

// Pending runs stored before the stream existed join it, once, atomically.
const char* kHandOver =
    "if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end "
    "for _, id in ipairs(redis.call('SMEMBERS', KEYS[2])) do redis.call('XADD', KEYS[3], '*', 'run', id) end "
    "redis.call('SET', KEYS[1], '1') return 1";
// Entries of consumers that no longer beat, then entries idle past ARGV[5] ms, up to ARGV[4], for
// consumer ARGV[2] of group ARGV[1]. Entries since deleted are dropped by Redis on the way, and
// consumers that no longer beat and hold nothing leave the group (a process started again is a
// new consumer).
const char* kClaim =
    "local out = {} local limit = tonumber(ARGV[4]) "
    "local summary = redis.call('XPENDING', KEYS[1], ARGV[1]) "
    "if summary[4] then for _, c in ipairs(summary[4]) do "
    "  if #out >= limit then break end "
    "  if c[1] ~= ARGV[2] and redis.call('EXISTS', ARGV[3] .. c[1]) == 0 then "
    "    for _, e in ipairs(redis.call('XPENDING', KEYS[1], ARGV[1], '-', '+', limit - #out, c[1])) do "
    "      for _, g in ipairs(redis.call('XCLAIM', KEYS[1], ARGV[1], ARGV[2], 0, e[1])) do "
    "        if g then out[#out + 1] = g end end end end end end "
    "for _, c in ipairs(redis.call('XINFO', 'CONSUMERS', KEYS[1], ARGV[1])) do "
    "  local f = {} for i = 1, #c, 2 do f[c[i]] = c[i + 1] end "
    "  if f['pending'] == 0 and f['name'] ~= ARGV[2] and redis.call('EXISTS', ARGV[3] .. f['name']) == 0 then "
    "    redis.call('XGROUP', 'DELCONSUMER', KEYS[1], ARGV[1], f['name']) end end "
    "if #out < limit then "
    "  local a = redis.call('XAUTOCLAIM', KEYS[1], ARGV[1], ARGV[2], ARGV[5], '0-0', 'COUNT', limit - #out) "
    "  for _, g in ipairs(a[2]) do if g then out[#out + 1] = g end end end "
    "return out";

// Each entry: [id, [field, value, ...]].
void Entries(const RedisStorage::Reply& list, std::vector<ReplayStream::Entry>& out) {
    for (const RedisStorage::Reply& e : list.items) {
        if (e.items.size() < 2) continue;
        const auto& fields = e.items[1].items;
        for (size_t i = 0; i + 1 < fields.size(); i += 2)
            if (fields[i].text == "run") out.push_back({e.items[0].text, fields[i + 1].text});
    }
}

}  // namespace

ReplayStream::ReplayStream(RedisStorage& redis, std::string consumer, int claimAfterSeconds)
    : redis_(redis), consumer_(std::move(consumer)), claimAfterSeconds_(claimAfterSeconds) {}

bool ReplayStream::Setup(std::string& why) {
    RedisStorage::Reply g = redis_.Call({"XGROUP", "CREATE", kStream, kGroup, "0", "MKSTREAM"});
    if (!g.ok && g.text.rfind("BUSYGROUP", 0) != 0) {
        why = "Redis refused the replay stream's group: " + (g.text.empty() ? "no answer" : g.text);
        return false;
    }
    if (!redis_.Call({"EVAL", kHandOver, "3", kStreamed, kPending, kStream}).ok) {
        why = "Redis failed while the pending runs joined the replay stream";
        return false;
    }
    return true;
}

bool ReplayStream::Beat() {
    return redis_.Call({"SET", kAlive + consumer_, "1", "EX", std::to_string(kBeatSeconds)}).ok;
}

bool ReplayStream::Read(int count, int blockMs, std::vector<Entry>& out) {
    out.clear();
    RedisStorage::Reply r = redis_.Call({"XREADGROUP", "GROUP", kGroup, consumer_, "COUNT", std::to_string(count),
                                         "BLOCK", std::to_string(blockMs), "STREAMS", kStream, ">"});
    if (!r.ok) {
        // A Redis that came back without its data has no group: made again, read next time.
        if (r.text.rfind("NOGROUP", 0) == 0) {
            std::string why;
            Setup(why);
        }
        return false;
    }
    // [[stream, [entries...]]], or nil when nothing came.
    for (const RedisStorage::Reply& stream : r.items)
        if (stream.items.size() == 2) Entries(stream.items[1], out);
    return true;
}

bool ReplayStream::Claim(int count, std::vector<Entry>& out) {
    out.clear();
    RedisStorage::Reply r =
        redis_.Call({"EVAL", kClaim, "1", kStream, kGroup, consumer_, kAlive, std::to_string(count),
                     std::to_string(int64_t(claimAfterSeconds_) * 1000)});
    if (!r.ok) return false;
    Entries(r, out);
    return true;
}

bool ReplayStream::Ack(const std::string& entryId) {
    // Acknowledged and deleted in one step: the stream holds only runs still to be played.
    const char* ack = "redis.call('XACK', KEYS[1], ARGV[1], ARGV[2]) return redis.call('XDEL', KEYS[1], ARGV[2])";
    return redis_.Call({"EVAL", ack, "1", kStream, kGroup, entryId}).ok;
}

long long ReplayStream::Unacknowledged() {
    RedisStorage::Reply r = redis_.Call({"XPENDING", kStream, kGroup});
    return r.ok && !r.items.empty() ? r.items[0].integer : -1;
}

}  // namespace leaderboard
