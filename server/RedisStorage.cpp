#include "RedisStorage.hpp"

#include <hiredis.h>
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlayerNames.hpp"

namespace leaderboard {

namespace {

const std::string kPlayer = "{gulpo}:player:";
const std::string kRun = "{gulpo}:run:";
const std::string kPending = "{gulpo}:pending";
const std::string kBoard = "{gulpo}:board";
// Every player's name in one hash, so a page of the board needs one more round trip, not one a row.
const std::string kNames = "{gulpo}:names";
// name:FOLDED holds the id of the one player with that name (see PlayerNames::Folded).
const std::string kName = "{gulpo}:name:";
// Set once every player from before unique names has claimed its name.
const std::string kNamesFolded = "{gulpo}:names-folded";
// best:PLAYER holds what the player's best run started with: its multiplier and extra lives used,
// and the id of that run.
const std::string kBest = "{gulpo}:best:";
// Moved on by every script that changes the all-time board (a best, a name), so every process
// reading the board sees a change at once; absent until the first change.
const std::string kBoardVersion = "{gulpo}:board-version";
const std::string kReplays = RedisStorage::kReplayStream;

// A new run, created only if its id is new; pending ones join the pending set and the replay
// stream, unless the stream already holds ARGV[7] runs (0: no bound): then -1 and nothing is kept.
const char* kAddRun =
    "if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end "
    "if ARGV[2] == 'pending' and tonumber(ARGV[7]) > 0 and redis.call('XLEN', KEYS[3]) >= tonumber(ARGV[7]) then "
    "return -1 end "
    "redis.call('HSET', KEYS[1], 'player', ARGV[1], 'status', ARGV[2], 'score', ARGV[3], 'reason', ARGV[4], "
    "'record', ARGV[5]) "
    "if ARGV[2] == 'pending' then redis.call('SADD', KEYS[2], ARGV[6]) "
    "redis.call('XADD', KEYS[3], '*', 'run', ARGV[6]) end return 1";
// A pending run's outcome (2: finished before, left as it is); a verified score raises the
// player's best (never lowers it), and the best's advantage is the run's only when the score was
// raised (so is its run).
const char* kFinishRun =
    "local p = redis.call('HGET', KEYS[1], 'player') if not p then return 0 end "
    "if redis.call('HGET', KEYS[1], 'status') ~= 'pending' then return 2 end "
    "redis.call('HSET', KEYS[1], 'status', ARGV[1], 'score', ARGV[2], 'reason', ARGV[3]) "
    "redis.call('SREM', KEYS[2], ARGV[4]) "
    "if ARGV[1] == 'verified' and redis.call('ZADD', KEYS[3], 'GT', 'CH', ARGV[2], p) == 1 then "
    "redis.call('HSET', ARGV[7] .. p, 'multiplier', ARGV[5], 'extraLives', ARGV[6], 'run', ARGV[4]) "
    "redis.call('INCR', KEYS[4]) end return 1";
// A page of the board in one round trip: from rank ARGV[1] (0-based) ARGV[2] rows, or, with a
// player in ARGV[4], the page of ARGV[2] rows with that player near its middle (none when
// unranked). Per row: id, score, name, its best's multiplier, extra lives and run (1, 0 and empty
// for a best from before they were kept).
const char* kBoardPage =
    "local start, limit = tonumber(ARGV[1]), tonumber(ARGV[2]) "
    "if ARGV[4] then local r = redis.call('ZREVRANK', KEYS[1], ARGV[4]) if not r then return {} end "
    "start = math.max(0, math.min(r - math.floor((limit - 1) / 2), redis.call('ZCARD', KEYS[1]) - limit)) end "
    "local ids = redis.call('ZREVRANGE', KEYS[1], start, start + limit - 1, 'WITHSCORES') "
    "if #ids == 0 then return {start} end "
    "local who = {} for i = 1, #ids, 2 do who[#who + 1] = ids[i] end "
    "local names = redis.call('HMGET', KEYS[2], unpack(who)) "
    "local out = {start} for i, p in ipairs(who) do "
    "local a = redis.call('HMGET', ARGV[3] .. p, 'multiplier', 'extraLives', 'run') "
    "out[#out + 1] = p out[#out + 1] = ids[2 * i] out[#out + 1] = names[i] or '' "
    "out[#out + 1] = a[1] or '1' out[#out + 1] = a[2] or '0' out[#out + 1] = a[3] or '' end return out";
// A new name: -1 no such player, 0 another player holds it, 1 set (the old one is let go).
const char* kSetName =
    "if redis.call('EXISTS', KEYS[1]) == 0 then return -1 end "
    "local holder = redis.call('GET', KEYS[3]) if holder and holder ~= ARGV[2] then return 0 end "
    "local old = redis.call('HGET', KEYS[1], 'folded') "
    "if old and old ~= ARGV[3] and redis.call('GET', ARGV[4] .. old) == ARGV[2] then "
    "redis.call('DEL', ARGV[4] .. old) end "
    "redis.call('SET', KEYS[3], ARGV[2]) "
    "redis.call('HSET', KEYS[1], 'name', ARGV[1], 'folded', ARGV[3]) redis.call('HSET', KEYS[2], ARGV[2], ARGV[1]) "
    "redis.call('INCR', KEYS[4]) return 1";
// A new player: 0 when its name (or id) is already held, else 1.
const char* kAddPlayer =
    "if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end "
    "if redis.call('SETNX', KEYS[3], ARGV[3]) == 0 then return 0 end "
    "redis.call('HSET', KEYS[1], 'name', ARGV[1], 'token', ARGV[2], 'folded', ARGV[4]) "
    "redis.call('HSET', KEYS[2], ARGV[3], ARGV[1]) return 1";
// An old player claims its folded name if it has none and no one holds that name.
const char* kClaimName =
    "if redis.call('HEXISTS', KEYS[1], 'folded') == 1 then return 0 end "
    "if redis.call('SETNX', KEYS[2], ARGV[1]) == 0 then return 0 end "
    "redis.call('HSET', KEYS[1], 'folded', ARGV[2]) return 1";

// The hex SHA-1 of a script, by which Redis runs it without its text being sent.
std::string ScriptSha(const char* script) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(script, std::strlen(script), digest, &size, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
// Boards by period: pboard:BOARD:PERIOD is the sorted set, pbest:BOARD:PERIOD a hash of each
// player's "PLAYER:m", "PLAYER:x" and "PLAYER:run" (the best's multiplier, extra lives and run),
// periods:BOARD the set of the board's periods still kept.
const std::string kPeriodBoard = "{gulpo}:pboard:";
const std::string kPeriodBest = "{gulpo}:pbest:";
const std::string kPeriods = "{gulpo}:periods:";
// Raises a player's best of a period: KEYS board, best hash, periods set; ARGV player, score,
// multiplier, extra lives, period, run.
const char* kRaisePeriod =
    "redis.call('SADD', KEYS[3], ARGV[5]) "
    "if redis.call('ZADD', KEYS[1], 'GT', 'CH', ARGV[2], ARGV[1]) == 1 then "
    "redis.call('HSET', KEYS[2], ARGV[1] .. ':m', ARGV[3], ARGV[1] .. ':x', ARGV[4], ARGV[1] .. ':run', ARGV[6]) end "
    "return 1";
// A daily run's outcome: its run hash as kFinishRun (2: finished before), a verified score on its
// day's board only.
const char* kFinishDaily =
    "local p = redis.call('HGET', KEYS[1], 'player') if not p then return 0 end "
    "if redis.call('HGET', KEYS[1], 'status') ~= 'pending' then return 2 end "
    "redis.call('HSET', KEYS[1], 'status', ARGV[1], 'score', ARGV[2], 'reason', ARGV[3]) "
    "redis.call('SREM', KEYS[2], ARGV[4]) "
    "if ARGV[1] == 'verified' then redis.call('SADD', KEYS[5], ARGV[7]) "
    "if redis.call('ZADD', KEYS[3], 'GT', 'CH', ARGV[2], p) == 1 then "
    "redis.call('HSET', KEYS[4], p .. ':m', ARGV[5], p .. ':x', ARGV[6], p .. ':run', ARGV[4]) end end return 1";
// Names, advantages and runs of a period's rows: KEYS names, best hash; ARGV the player ids.
const char* kPeriodRows =
    "local out = {} for i = 1, #ARGV do "
    "local a = redis.call('HMGET', KEYS[2], ARGV[i] .. ':m', ARGV[i] .. ':x', ARGV[i] .. ':run') "
    "out[#out + 1] = redis.call('HGET', KEYS[1], ARGV[i]) or '' "
    "out[#out + 1] = a[1] or '1' out[#out + 1] = a[2] or '0' out[#out + 1] = a[3] or '' end return out";
// Drops the periods that sort before ARGV[1]: KEYS periods set; ARGV prefixes of board and best.
const char* kPrunePeriods =
    "local n = 0 for _, p in ipairs(redis.call('SMEMBERS', KEYS[1])) do if p < ARGV[1] then "
    "redis.call('DEL', ARGV[2] .. p, ARGV[3] .. p) redis.call('SREM', KEYS[1], p) n = n + 1 end end return n";

// A verified run's path in its run hash; a daily run's also names it as its player's run of the
// day ("PLAYER:r", its score "PLAYER:rs") in the day's best hash, pruned with the day's board.
// KEYS run hash, day's best hash (or the run hash again); ARGV path, player, score, run id, daily.
const char* kKeepPath =
    "if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end "
    "redis.call('HSET', KEYS[1], 'path', ARGV[1]) "
    "if ARGV[5] == '1' then local s = redis.call('HGET', KEYS[2], ARGV[2] .. ':rs') "
    "if not s or tonumber(ARGV[3]) > tonumber(s) then "
    "redis.call('HSET', KEYS[2], ARGV[2] .. ':r', ARGV[4], ARGV[2] .. ':rs', ARGV[3]) end end return 1";

// A stored small number, or `otherwise` when the text is not one.
int SmallNumber(const std::string& text, int otherwise) {
    int v = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    return err == std::errc() && end == text.data() + text.size() ? v : otherwise;
}

void Convert(const redisReply* r, RedisStorage::Reply& out) {
    if (!r) return;
    out.ok = r->type != REDIS_REPLY_ERROR;
    out.nil = r->type == REDIS_REPLY_NIL;
    if (r->type == REDIS_REPLY_INTEGER) out.integer = r->integer;
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        out.text.assign(r->str, r->len);
    if (r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < r->elements; ++i) {
            out.items.emplace_back();
            Convert(r->element[i], out.items.back());
        }
}
}  // namespace

RedisStorage::~RedisStorage() {
    for (redisContext* c : idle_) redisFree(c);
}

redisContext* RedisStorage::Connect(std::string& why) {
    timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
    if (!c || c->err) {
        why = "cannot reach Redis at " + address_ + ": " + (c ? c->errstr : "out of memory");
        if (c) redisFree(c);
        return nullptr;
    }
    redisSetTimeout(c, timeout);
    return c;
}

bool RedisStorage::Ready(std::string& why) {
    size_t colon = address_.rfind(':');
    host_ = colon == std::string::npos ? address_ : address_.substr(0, colon);
    if (colon != std::string::npos) {
        char* end = nullptr;
        long p = std::strtol(address_.c_str() + colon + 1, &end, 10);
        if (*end || p <= 0 || p > 65535) {
            why = "the Redis address " + address_ + " is not HOST:PORT";
            return false;
        }
        port_ = int(p);
    }
    redisContext* c = Connect(why);
    if (!c) return false;
    redisReply* r = static_cast<redisReply*>(redisCommand(c, "PING"));
    bool ok = r && r->type != REDIS_REPLY_ERROR;
    if (!ok) why = "Redis at " + address_ + " does not answer: " + (r ? std::string(r->str, r->len) : c->errstr);
    if (r) freeReplyObject(r);
    {
        std::lock_guard lock(mutex_);
        if (ok)
            idle_.push_back(c);
        else
            redisFree(c);
    }
    return ok && FoldOldNames(why);
}

bool RedisStorage::FoldOldNames(std::string& why) {
    Reply done = Command({"EXISTS", kNamesFolded});
    if (done.ok && done.integer == 1) return true;
    Reply names = Command({"HGETALL", kNames});
    bool ok = done.ok && names.ok;
    // Two old players with one name: the first to claim it holds it; the other keeps showing it.
    for (size_t i = 0; ok && i + 1 < names.items.size(); i += 2) {
        const std::string& id = names.items[i].text;
        std::string folded = PlayerNames::Folded(names.items[i + 1].text);
        ok = Command({"EVAL", kClaimName, "2", kPlayer + id, kName + folded, id, folded}).ok;
    }
    ok = ok && Command({"SET", kNamesFolded, "1"}).ok;
    if (!ok) why = "Redis at " + address_ + " failed while the old players' names were set up";
    return ok;
}

bool RedisStorage::Ping(std::string& why) {
    Reply r = Command({"PING"});
    if (r.ok) return true;
    why = "Redis at " + address_ + " does not answer" + (r.text.empty() ? "" : ": " + r.text);
    return false;
}

RedisStorage::Reply RedisStorage::Command(const std::vector<std::string>& args) {
    redisContext* c = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            c = idle_.back();
            idle_.pop_back();
        }
    }
    std::string why;
    if (!c) c = Connect(why);
    Reply out;
    if (!c) return out;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    redisReply* r = static_cast<redisReply*>(redisCommandArgv(c, int(args.size()), argv.data(), lens.data()));
    Convert(r, out);
    if (r) freeReplyObject(r);
    // A connection that failed is dropped; the next command opens a new one.
    if (!r || c->err) {
        redisFree(c);
        out.ok = false;
        return out;
    }
    std::lock_guard lock(mutex_);
    idle_.push_back(c);
    return out;
}

Storage::AddResult RedisStorage::AddPlayer(const Player& p) {
    std::string folded = PlayerNames::Folded(p.name);
    Reply r = Command(
        {"EVAL", kAddPlayer, "3", kPlayer + p.id, kNames, kName + folded, p.name, p.tokenHash, p.id, folded});
    if (!r.ok) return AddResult::Error;
    return r.integer == 1 ? AddResult::Added : AddResult::Exists;
}

Storage::Found RedisStorage::FindPlayer(const std::string& id, Player& out) {
    Reply r = Command({"HMGET", kPlayer + id, "name", "token"});
    if (!r.ok || r.items.size() != 2) return Found::Error;
    if (r.items[0].nil) return Found::No;
    out = Player{id, r.items[0].text, r.items[1].text};
    return Found::Yes;
}

Storage::NameResult RedisStorage::SetName(const std::string& id, const std::string& name) {
    std::string folded = PlayerNames::Folded(name);
    Reply r = Command({"EVAL", kSetName, "4", kPlayer + id, kNames, kName + folded, kBoardVersion, name, id, folded, kName});
    if (!r.ok) return NameResult::Error;
    return r.integer == 1 ? NameResult::Set : r.integer == 0 ? NameResult::Taken : NameResult::NoPlayer;
}

Storage::AddResult RedisStorage::AddRun(const Run& run) {
    bool full = false;
    return AddRunWithin(run, 0, full);
}

Storage::AddResult RedisStorage::AddRunWithin(const Run& run, size_t backlog, bool& full) {
    Reply r = Command({"EVAL", kAddRun, "3", kRun + run.id, kPending, kReplays, run.player, run.status,
                       std::to_string(run.score), run.reason, run.record, run.id, std::to_string(backlog)});
    full = r.ok && r.integer == -1;
    if (!r.ok || full) return AddResult::Error;
    return r.integer == 1 ? AddResult::Added : AddResult::Exists;
}

Storage::Found RedisStorage::FindRun(const std::string& id, Run& out) {
    Reply r = Command({"HMGET", kRun + id, "player", "status", "score", "reason", "record"});
    if (!r.ok || r.items.size() != 5) return Found::Error;
    if (r.items[0].nil) return Found::No;
    out = Run{id, r.items[0].text, r.items[1].text, std::atoll(r.items[2].text.c_str()), r.items[3].text,
              r.items[4].text};
    return Found::Yes;
}

std::vector<Storage::Run> RedisStorage::PendingRuns() {
    std::vector<Run> out;
    Reply ids = Command({"SMEMBERS", kPending});
    for (const Reply& id : ids.items)
        if (Run r; FindRun(id.text, r) == Found::Yes && r.status == "pending") out.push_back(r);
    return out;
}

bool RedisStorage::PendingAfter(const std::string& after, int limit, std::vector<Run>& out) {
    out.clear();
    Reply ids = Command({"SMEMBERS", kPending});
    if (!ids.ok) return false;
    std::vector<std::string> sorted;
    for (const Reply& id : ids.items)
        if (id.text > after) sorted.push_back(id.text);
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& id : sorted) {
        if (int(out.size()) >= limit) break;
        Run r;
        Found f = FindRun(id, r);
        if (f == Found::Error) return false;
        if (f == Found::Yes && r.status == "pending") out.push_back(r);
    }
    return true;
}

bool RedisStorage::FinishRun(const std::string& id, const std::string& status, int64_t score,
                             const std::string& reason, int multiplier, int extraLives, bool* written) {
    Reply r = Command({"EVAL", kFinishRun, "4", kRun + id, kPending, kBoard, kBoardVersion, status, std::to_string(score), reason, id,
                       std::to_string(multiplier), std::to_string(extraLives), kBest});
    if (written) *written = r.ok && r.integer == 1;
    return r.ok && (r.integer == 1 || r.integer == 2);
}

std::string RedisStorage::Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

RedisStorage::Reply RedisStorage::Call(const std::vector<std::string>& args) {
    return Command(args);
}

bool RedisStorage::Page(int64_t start, int limit, const std::string& player, std::vector<Entry>& out) {
    out.clear();
    static const std::string sha = ScriptSha(kBoardPage);
    std::vector<std::string> args{"EVALSHA", sha, "2", kBoard, kNames, std::to_string(start),
                                  std::to_string(limit), kBest};
    if (!player.empty()) args.push_back(player);
    Reply r = Command(args);
    // A Redis that has not seen the script yet (or lost it in a restart) is sent it whole once.
    if (!r.ok && r.text.rfind("NOSCRIPT", 0) == 0) {
        args[0] = "EVAL";
        args[1] = kBoardPage;
        r = Command(args);
    }
    if (!r.ok) return false;
    if (r.items.empty()) return true;  // unranked
    if (r.items.size() % 6 != 1) return false;
    int64_t rank = r.items[0].integer;
    for (size_t i = 1; i + 5 < r.items.size(); i += 6)
        out.push_back({++rank, r.items[i].text, r.items[i + 2].text, std::atoll(r.items[i + 1].text.c_str()),
                       SmallNumber(r.items[i + 3].text, 1), SmallNumber(r.items[i + 4].text, 0),
                       r.items[i + 5].text});
    return true;
}

const char* RedisStorage::PageScript() {
    return kBoardPage;
}

bool RedisStorage::BoardVersion(uint64_t& version) {
    Reply r = Command({"GET", kBoardVersion});
    if (!r.ok || r.nil) return false;
    auto [end, error] = std::from_chars(r.text.data(), r.text.data() + r.text.size(), version);
    return error == std::errc() && end == r.text.data() + r.text.size();
}

bool RedisStorage::Top(int limit, std::vector<Entry>& out) {
    return Page(0, limit, "", out);
}

bool RedisStorage::Around(const std::string& player, int limit, std::vector<Entry>& out) {
    return Page(0, limit, player, out);
}

bool RedisStorage::AddPeriodScore(const std::string& board, const std::string& period, const std::string& player,
                                  int64_t score, int multiplier, int extraLives, const std::string& run) {
    std::string at = board + ":" + period;
    Reply r = Command({"EVAL", kRaisePeriod, "3", kPeriodBoard + at, kPeriodBest + at, kPeriods + board, player,
                       std::to_string(score), std::to_string(multiplier), std::to_string(extraLives), period, run});
    return r.ok;
}

bool RedisStorage::FinishDailyRun(const std::string& id, const std::string& status, int64_t score,
                                  const std::string& reason, int multiplier, int extraLives, const std::string& day,
                                  bool* written) {
    std::string at = "daily:" + day;
    Reply r = Command({"EVAL", kFinishDaily, "5", kRun + id, kPending, kPeriodBoard + at, kPeriodBest + at,
                       kPeriods + "daily", status, std::to_string(score), reason, id, std::to_string(multiplier),
                       std::to_string(extraLives), day});
    if (written) *written = r.ok && r.integer == 1;
    return r.ok && (r.integer == 1 || r.integer == 2);
}

bool RedisStorage::PeriodRange(const std::string& board, const std::string& period, int64_t start, int limit,
                               std::vector<Entry>& out) {
    out.clear();
    std::string at = board + ":" + period;
    Reply r = Command({"ZREVRANGE", kPeriodBoard + at, std::to_string(start), std::to_string(start + limit - 1),
                       "WITHSCORES"});
    if (!r.ok) return false;
    for (size_t i = 0; i + 1 < r.items.size(); i += 2)
        out.push_back({start + int64_t(i / 2) + 1, r.items[i].text, "", std::atoll(r.items[i + 1].text.c_str())});
    if (out.empty()) return true;
    std::vector<std::string> rows{"EVAL", kPeriodRows, "2", kNames, kPeriodBest + at};
    for (const Entry& e : out) rows.push_back(e.player);
    Reply n = Command(rows);
    if (!n.ok || n.items.size() != 4 * out.size()) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].name = n.items[4 * i].text;
        out[i].multiplier = SmallNumber(n.items[4 * i + 1].text, 1);
        out[i].extraLives = SmallNumber(n.items[4 * i + 2].text, 0);
        out[i].run = n.items[4 * i + 3].text;
    }
    return true;
}

bool RedisStorage::PeriodTop(const std::string& board, const std::string& period, int limit,
                             std::vector<Entry>& out) {
    return PeriodRange(board, period, 0, limit, out);
}

bool RedisStorage::PeriodAround(const std::string& board, const std::string& period, const std::string& player,
                                int limit, std::vector<Entry>& out) {
    out.clear();
    std::string key = kPeriodBoard + board + ":" + period;
    Reply rank = Command({"ZREVRANK", key, player});
    if (!rank.ok) return false;
    if (rank.nil) return true;  // unranked
    Reply total = Command({"ZCARD", key});
    if (!total.ok) return false;
    int64_t offset =
        std::max<int64_t>(0, std::min<int64_t>(rank.integer - (limit - 1) / 2, total.integer - limit));
    return PeriodRange(board, period, offset, limit, out);
}

bool RedisStorage::PrunePeriods(const std::string& board, const std::string& oldestKept) {
    Reply r = Command({"EVAL", kPrunePeriods, "1", kPeriods + board, oldestKept, kPeriodBoard + board + ":",
                       kPeriodBest + board + ":"});
    return r.ok;
}

bool RedisStorage::KeepPath(const std::string& runId, const std::string& player, const std::string& day,
                            int64_t score, const std::string& path) {
    std::string best = day.empty() ? kRun + runId : kPeriodBest + "daily:" + day;
    Reply r = Command({"EVAL", kKeepPath, "2", kRun + runId, best, path, player, std::to_string(score), runId,
                       day.empty() ? "0" : "1"});
    return r.ok && r.integer == 1;
}

Storage::Found RedisStorage::FindPath(const std::string& runId, std::string& path) {
    Reply r = Command({"HGET", kRun + runId, "path"});
    if (!r.ok) return Found::Error;
    if (r.nil) return Found::No;
    path = r.text;
    return Found::Yes;
}

bool RedisStorage::DailyBestRuns(const std::string& day, const std::vector<std::string>& players,
                                 std::vector<std::string>& runs) {
    runs.assign(players.size(), "");
    if (players.empty()) return true;
    std::vector<std::string> args{"HMGET", kPeriodBest + "daily:" + day};
    for (const std::string& p : players) args.push_back(p + ":r");
    Reply r = Command(args);
    if (!r.ok || r.items.size() != players.size()) return false;
    for (size_t i = 0; i < players.size(); ++i)
        if (!r.items[i].nil) runs[i] = r.items[i].text;
    return true;
}

}  // namespace leaderboard
