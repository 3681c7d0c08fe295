#include "LeaderboardService.hpp"

#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "Cors.hpp"
#include "Credentials.hpp"
#include "PlayerNames.hpp"
#include "RecordJson.hpp"
#include "RedisRateLimits.hpp"
#include "RedisReplayBudget.hpp"
#include "RedisStorage.hpp"
#include "RunAdmission.hpp"
#include "ServerLog.hpp"

namespace leaderboard {
namespace {

using nlohmann::json;

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}
void Fail(httplib::Response& res, int status, const std::string& why) {
    Reply(res, status, {{"error", why}});
}
void TooMany(httplib::Response& res, int retryAfter) {
    res.set_header("Retry-After", std::to_string(retryAfter));
    Fail(res, 429, "too many requests");
}
// A storage error is the service's trouble, never the client's: it is told to come back.
void StorageDown(httplib::Response& res) {
    res.set_header("Retry-After", "5");
    Fail(res, 503, "the storage is not answering; try again soon");
}
void TooLarge(httplib::Response& res) {
    Fail(res, 413, "a body is at most 256 KiB");
}
// A request answered before its body was read: the connection ends, or the rest of the body would
// be read as the next request.
void CloseAfter(httplib::Response& res) {
    res.set_header("Connection", "close");
}
bool Chunked(const httplib::Request& req) {
    std::string te = req.get_header_value("Transfer-Encoding");
    for (char& c : te) c = char(std::tolower(static_cast<unsigned char>(c)));
    return te.find("chunked") != std::string::npos;
}
bool HasBody(const httplib::Request& req) {
    return Chunked(req) || (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}
// The routes that read a body; the library would read any other body whole, so none is let in.
bool TakesBody(const httplib::Request& req) {
    return (req.method == "POST" && (req.path == "/v1/runs" || req.path == "/v1/players")) ||
           (req.method == "PATCH" && req.path == "/v1/players/me");
}
// Methods the library reads a body for even when the request announces none (up to the end of
// the connection).
bool ExpectsBody(const httplib::Request& req) {
    return req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "PRI";
}
// The body read up to kMaxBody, chunked or not: false with the answer set when it is longer (413)
// or broken (400). A request with neither a length nor chunks has no body.
bool ReadBody(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res,
              std::string& body) {
    if (!HasBody(req)) return true;
    bool tooLarge = false;
    bool ok = reader([&](const char* data, size_t len) {
        if (body.size() + len > LeaderboardService::kMaxBody) {
            tooLarge = true;
            return false;
        }
        body.append(data, len);
        return true;
    });
    if (ok) return true;
    CloseAfter(res);
    if (tooLarge)
        TooLarge(res);
    else
        Fail(res, 400, "the body could not be read");
    return false;
}
// True when the JSON text nests arrays and objects deeper than `limit`; counted on the text, so a
// hostile body never becomes a tree (or a recursion) of that depth.
bool NestedDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
// An Accept-Encoding without its "br" codings. The library answers in brotli whenever a client
// offers it (every browser over HTTPS does), at its highest quality: 2 ms of processor for a
// top-ten page of 1 KB, far more for a run's record; gzip costs a few microseconds.
std::string WithoutBrotli(const std::string& accept) {
    std::string out;
    size_t at = 0;
    while (at <= accept.size()) {
        size_t end = std::min(accept.find(',', at), accept.size());
        std::string coding = accept.substr(at, end - at);
        size_t first = coding.find_first_not_of(" \t");
        std::string name = first == std::string::npos ? "" : coding.substr(first, coding.find_first_of(" \t;", first) - first);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name != "br" && first != std::string::npos) out += (out.empty() ? "" : ",") + coding;
        at = end + 1;
    }
    return out;
}
// Run ids are the client's: 16 to 64 characters of hex and dashes.
bool ValidRunId(const std::string& id) {
    if (id.size() < 16 || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
    return true;
}

}  // namespace

LeaderboardService::LeaderboardService(Storage& storage, Config config)
    : storage_(storage),
      config_(std::move(config)),
      server_(std::make_unique<httplib::Server>()),
      perAddress_(config_.requestsPerSecondPerAddress, config_.requestBurstPerAddress),
      registrations_(config_.registrationsPerMinutePerAddress / 60.0, config_.registrationsPerMinutePerAddress),
      runsPerPlayer_(config_.runsPerMinutePerPlayer / 60.0, config_.runsPerMinutePerPlayer),
      budget_(config_.replayBudget),
      tickets_(config_.ticketKey),
      periods_(storage, tickets_, config_.clock),
      topPages_(101) {
    verifier_ = std::make_unique<Verifier>(
        config_.workerCommand, config_.verifyThreads, config_.queueLimit, config_.secondsPerRun,
        [this](const Verifier::Job& job, const Verifier::Outcome& o) { Finished(job, o); });
    if (auto* redis = dynamic_cast<RedisStorage*>(&storage_)) {
        // A name no other process shares, on this machine or another; a run may be held as long
        // as the verifier lets a replay take, and a little more.
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        stream_ = std::make_unique<ReplayStream>(
            *redis, std::string(host) + ":" + std::to_string(getpid()) + ":" + Credentials::RandomHex(4),
            config_.secondsPerRun * 2 + 5 + 10);
        // One limit per client for all the processes behind the balancer.
        rates_ = std::make_unique<RedisRateLimits>(*redis);
        auto take = [this](const std::string& key, double rate, double burst, int& wait) {
            return rates_->Take(key, rate, burst, wait);
        };
        perAddress_.Share("address", take);
        registrations_.Share("registrations", take);
        runsPerPlayer_.Share("runs", take);
        sharedBudget_ = std::make_unique<RedisReplayBudget>(*redis);
        budget_.Share(
            [this](const std::string& run, const std::string& player, const std::string& address, double cost,
                   const ReplayBudget::Limits& l, bool force, int& wait) {
                return sharedBudget_->Admit(run, player, address, cost, l.playerCpuSecondsPerHour,
                                            l.addressCpuSecondsPerHour, ReplayBudget::kWindow, force, wait);
            },
            [this](const std::string& run, double cpu) { sharedBudget_->Settle(run, cpu); });
    }
    Routes();
}

LeaderboardService::~LeaderboardService() {
    Stop();
    StopUpkeep();
    verifier_->Stop();
}

bool LeaderboardService::Bind(std::string& why) {
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.listen);
    } else {
        port_ = server_->bind_to_port(config_.listen, config_.port) ? config_.port : -1;
    }
    if (port_ <= 0) {
        why = "cannot listen on " + config_.listen + ":" + std::to_string(config_.port) +
              " (the port is in use or the address is not this machine's)";
        return false;
    }
    // The library listens with its own built-in backlog of 5; listening again sets ours.
    if (listenSocket_ >= 0 && ::listen(listenSocket_, kListenBacklog) != 0)
        ServerLog::Line(std::string("the listen backlog stays at 5: ") + std::strerror(errno));
    if (stream_) {
        if (!stream_->Setup(why)) return false;
        stream_->Beat();
    } else {
        // Runs left pending by an earlier run of the service are played now, as many as the queue
        // takes; the rest as it drains.
        DrainPending();
    }
    upkeep_ = std::thread([this] { Upkeep(); });
    return true;
}

bool LeaderboardService::Requeue(const Storage::Run& r) {
    // Admitted before, so not refused for a spent budget, but charged to their player (the address
    // they came from is not kept), whose budget this process may start without.
    gulpo::RunRecord rec;
    std::string fault;
    json j = NestedDeeperThan(r.record, kMaxDepth) ? json() : json::parse(r.record, nullptr, false);
    if (!RecordJson::Parse(j, rec, fault)) {
        // Stored by an older service or by hand: it can never be played.
        if (storage_.FinishRun(r.id, "rejected", r.score, "malformed record: " + fault, 1, 0) && stream_)
            Acknowledge(r.id);
        return true;
    }
    budget_.Readmit(r.id, r.player, "", rec.endFrame);
    if (Queue(r, rec.endFrame)) return true;
    budget_.Settle(r.id, 0);
    return false;
}

void LeaderboardService::DrainPending() {
    size_t room = verifier_->Room();
    if (room == 0) return;
    std::vector<Storage::Run> page;
    if (!storage_.PendingAfter(drainAfter_, int(std::min<size_t>(room, 256)), page)) return;
    for (const Storage::Run& r : page) {
        if (!Queued(r.id) && !Requeue(r)) return;  // full: this run is found again next time
        drainAfter_ = r.id;
    }
    // The end of the table: the next pass starts over (runs whose outcome was lost come round again).
    if (page.size() < std::min<size_t>(room, 256)) drainAfter_.clear();
}

void LeaderboardService::RetryUnstored() {
    std::map<std::string, Unstored> waiting;
    {
        std::lock_guard lock(inFlightMutex_);
        waiting = unstored_;
    }
    for (const auto& [id, u] : waiting) {
        const Verifier::Outcome& o = u.outcome;
        bool written = false;
        if (!periods_.Finish(id, u.record, o, &written)) {
            Storage::Run gone;
            if (storage_.FindRun(id, gone) != Storage::Found::No) continue;
        } else if (written) {
            ServerLog::Line("run " + id + ": " + o.status + (o.reason.empty() ? "" : " (" + o.reason + ")") +
                            ", stored late");
        }
        if (stream_) Acknowledge(id);
        std::lock_guard lock(inFlightMutex_);
        unstored_.erase(id);
        inFlight_.erase(id);
    }
}

void LeaderboardService::Upkeep() {
    std::unique_lock lock(upkeepMutex_);
    while (!upkeepStopping_) {
        // The stream's read waits for work itself.
        if (!stream_) upkeepWake_.wait_for(lock, std::chrono::milliseconds(500));
        if (upkeepStopping_) break;
        lock.unlock();
        RetryUnstored();
        if (stream_)
            ReadStream();
        else
            DrainPending();
        lock.lock();
    }
}

void LeaderboardService::ReadStream() {
    auto now = std::chrono::steady_clock::now();
    auto pause = [this](int ms) {
        std::unique_lock lock(upkeepMutex_);
        upkeepWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return upkeepStopping_; });
    };
    if (now - lastBeat_ >= std::chrono::seconds(1) && stream_->Beat()) lastBeat_ = now;
    // Entries handed over while the storage was away come first.
    std::vector<std::pair<std::string, std::string>> again;
    {
        std::lock_guard lock(inFlightMutex_);
        again.swap(untaken_);
    }
    for (const auto& [entry, run] : again)
        if (!Take(entry, run)) {
            std::lock_guard lock(inFlightMutex_);
            untaken_.emplace_back(entry, run);
        }
    // Only as many as can be played at once, so that no entry waits here past its deadline.
    size_t idle = verifier_->Idle();
    if (idle == 0 || !again.empty()) return pause(100);
    std::vector<ReplayStream::Entry> got;
    bool ok = true;
    if (now - lastClaim_ >= std::chrono::seconds(1)) {
        lastClaim_ = now;
        ok = stream_->Claim(int(idle), got);
    }
    if (ok && got.empty()) ok = stream_->Read(int(idle), 250, got);
    if (!ok) return pause(250);  // Redis away: the service answers 503 meanwhile and comes back
    for (const ReplayStream::Entry& e : got)
        if (!Take(e.id, e.run)) {
            std::lock_guard lock(inFlightMutex_);
            untaken_.emplace_back(e.id, e.run);
        }
}

bool LeaderboardService::Take(const std::string& entryId, const std::string& runId) {
    {
        std::lock_guard lock(inFlightMutex_);
        // Claimed back from this process itself (its outcome waits to be stored): kept as it is.
        if (inFlight_.count(runId)) {
            entries_[runId] = entryId;
            return true;
        }
    }
    Storage::Run run;
    Storage::Found found = storage_.FindRun(runId, run);
    if (found == Storage::Found::Error) return false;
    if (found == Storage::Found::No || run.status != "pending") {
        stream_->Ack(entryId);  // done with by another process, or gone
        return true;
    }
    {
        std::lock_guard lock(inFlightMutex_);
        entries_[runId] = entryId;
    }
    if (Requeue(run)) return true;
    std::lock_guard lock(inFlightMutex_);
    entries_.erase(runId);
    return false;
}

void LeaderboardService::Acknowledge(const std::string& runId) {
    std::string entry;
    {
        std::lock_guard lock(inFlightMutex_);
        auto it = entries_.find(runId);
        if (it == entries_.end()) return;
        entry = it->second;
        entries_.erase(it);
    }
    // Unacknowledged, the entry is claimed again later and then acknowledged as done with.
    stream_->Ack(entry);
}

void LeaderboardService::StopUpkeep() {
    {
        std::lock_guard lock(upkeepMutex_);
        upkeepStopping_ = true;
    }
    upkeepWake_.notify_all();
    if (upkeep_.joinable()) upkeep_.join();
}

void LeaderboardService::Run() {
    server_->listen_after_bind();
}

bool LeaderboardService::Running() const {
    return server_->is_running();
}

void LeaderboardService::Stop() {
    if (server_->is_running()) server_->stop();
}

std::optional<Storage::Player> LeaderboardService::Authorize(const httplib::Request& req, httplib::Response& res) {
    std::string header = req.get_header_value("Authorization");
    // "Bearer TOKEN", the scheme in any case.
    size_t space = header.find(' ');
    std::string scheme = header.substr(0, space);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t from = space == std::string::npos ? std::string::npos : header.find_first_not_of(' ', space);
    std::string id, secret;
    if (scheme == "bearer" && from != std::string::npos && Credentials::Split(header.substr(from), id, secret)) {
        Storage::Player p;
        Storage::Found found = storage_.FindPlayer(id, p);
        if (found == Storage::Found::Error) {
            StorageDown(res);
            return std::nullopt;
        }
        if (found == Storage::Found::No) {
            res.set_header("WWW-Authenticate", "Bearer");
            Fail(res, 401, kUnknownPlayer);
            return std::nullopt;
        }
        if (Credentials::SameHash(Credentials::Hash(secret), p.tokenHash)) return p;
    }
    res.set_header("WWW-Authenticate", "Bearer");
    Fail(res, 401, "a valid token is needed");
    return std::nullopt;
}

std::string LeaderboardService::ClientAddress(const httplib::Request& req) const {
    if (!config_.proxy.empty() && req.remote_addr == config_.proxy && req.has_header("X-Real-IP"))
        return req.get_header_value("X-Real-IP");
    return req.remote_addr;
}

bool LeaderboardService::Queue(const Storage::Run& run, uint32_t endFrame, bool reserved) {
    {
        std::lock_guard lock(inFlightMutex_);
        if (inFlight_.count(run.id)) {
            if (reserved) verifier_->Unreserve();
            return true;
        }
        inFlight_.insert(run.id);
    }
    Verifier::Job job{run.id, run.record, endFrame, run.score};
    if (reserved ? verifier_->EnqueueReserved(std::move(job)) : verifier_->Enqueue(std::move(job))) return true;
    std::lock_guard lock(inFlightMutex_);
    inFlight_.erase(run.id);
    return false;
}

bool LeaderboardService::Queued(const std::string& runId) {
    std::lock_guard lock(inFlightMutex_);
    return inFlight_.count(runId) > 0;
}

void LeaderboardService::Finished(const Verifier::Job& job, const Verifier::Outcome& o) {
    budget_.Settle(job.runId, o.cpuSeconds);
    bool written = false;
    if (!periods_.Finish(job.runId, job.record, o, &written)) {
        // Kept until the storage takes it: the run stays in flight, so it is not played again here.
        ServerLog::Line("run " + job.runId + ": the outcome could not be stored yet; it is stored again soon");
        std::lock_guard lock(inFlightMutex_);
        unstored_[job.runId] = {job.record, o};
        return;
    }
    if (written)
        ServerLog::Line("run " + job.runId + ": " + o.status + (o.reason.empty() ? "" : " (" + o.reason + ")"));
    else
        ServerLog::Line("run " + job.runId + ": played again; its first outcome stands");
    if (stream_) Acknowledge(job.runId);
    std::lock_guard lock(inFlightMutex_);
    inFlight_.erase(job.runId);
}

void LeaderboardService::Routes() {
    httplib::Server& s = *server_;
    // Address reuse after a restart, but never two services sharing one port unnoticed.
    s.set_socket_options([this](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;  // the last one made is the one bound
    });
    s.set_payload_max_length(kMaxBody);
    // Small JSON answers: sent at once, not held back for more to fill a packet.
    s.set_tcp_nodelay(true);
    // A kept-alive connection keeps its thread, so the pool is sized for connections, not cores;
    // a connection serves many requests (the library's default of 5 makes clients reconnect).
    s.new_task_queue = [n = config_.httpThreads] { return new httplib::ThreadPool(size_t(std::max(1, n))); };
    s.set_keep_alive_max_count(10000);
    s.set_keep_alive_timeout(5);
    // Everything here runs before the library reads a body.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        using Handled = httplib::Server::HandlerResponse;
        // The request is the library's own, not a constant one: it reads this header when it answers.
        for (auto [it, end] = req.headers.equal_range("Accept-Encoding"); it != end; ++it)
            const_cast<std::string&>(it->second) = WithoutBrotli(it->second);
        int wait = 0;
        if (!perAddress_.Allow(ClientAddress(req), wait)) {
            TooMany(res, wait);
            if (HasBody(req) || ExpectsBody(req)) CloseAfter(res);
            return Handled::Handled;
        }
        if (!TakesBody(req) && (HasBody(req) || ExpectsBody(req))) {
            CloseAfter(res);
            if (HasBody(req))
                Fail(res, 400, "this request takes no body");
            else
                Fail(res, 404, "no such route");
            return Handled::Handled;
        }
        if (!HasBody(req)) return Handled::Unhandled;
        // A length past the limit is refused before a byte of it is read.
        const std::string length = req.get_header_value("Content-Length");
        if (!Chunked(req) && length.find_first_not_of("0123456789") != std::string::npos) {
            CloseAfter(res);
            Fail(res, 400, "Content-Length is not a number");
            return Handled::Handled;
        }
        if (!Chunked(req) && (length.size() > 9 || std::stoul(length) > kMaxBody)) {
            CloseAfter(res);
            TooLarge(res);
            return Handled::Handled;
        }
        if (req.is_multipart_form_data()) {
            CloseAfter(res);
            Fail(res, 415, "the body is JSON");
            return Handled::Handled;
        }
        return Handled::Unhandled;
    });
    // The library closes a connection only when a request asks for it or an answer fails to be
    // written; an answer marked by CloseAfter is written whole, then reported as failed.
    const Cors cors(config_.allowedOrigins);
    cors.Install(s);
    s.set_post_routing_handler([cors](const httplib::Request& req, httplib::Response& res) {
        cors.Mark(req, res);
        if (res.get_header_value("Connection") != "close" || res.body.empty()) return;
        std::string type = res.get_header_value("Content-Type");
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        res.headers.erase("Content-Type");
        res.set_content_provider(body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
            sink.write(body->data() + offset, length);
            return false;
        });
    });

    s.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
        std::string why;
        if (!storage_.Ping(why)) {
            res.set_header("Retry-After", "5");
            return Reply(res, 503, {{"ok", false}, {"storage", storage_.Kind()}, {"error", why}});
        }
        Reply(res, 200, {{"ok", true}, {"storage", storage_.Kind()}});
    });

    s.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
        int wait = 0;
        if (!registrations_.Allow(ClientAddress(req), wait)) {
            if (HasBody(req)) CloseAfter(res);
            return TooMany(res, wait);
        }
        std::string ignored;
        if (!ReadBody(req, reader, res, ignored)) return;
        Storage::Player p{Credentials::NewPlayerId(), "", ""};
        std::string secret = Credentials::NewSecret();
        p.tokenHash = Credentials::Hash(secret);
        // A generated name another player holds is generated again.
        Storage::AddResult added = Storage::AddResult::Exists;
        for (int attempt = 0; attempt < 20 && added == Storage::AddResult::Exists; ++attempt) {
            p.name = PlayerNames::Generate();
            added = storage_.AddPlayer(p);
        }
        if (added == Storage::AddResult::Error) return StorageDown(res);
        if (added == Storage::AddResult::Exists) return Fail(res, 500, "no free name was found; try again");
        ServerLog::Line("player " + p.id + " registered");
        Reply(res, 201, {{"id", p.id}, {"token", p.id + "." + secret}, {"name", p.name}});
    });

    s.Patch("/v1/players/me", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        std::optional<Storage::Player> p = Authorize(req, res);
        std::string text;
        if (!p) {
            if (HasBody(req)) CloseAfter(res);
            return;
        }
        if (!ReadBody(req, reader, res, text)) return;
        if (NestedDeeperThan(text, kMaxDepth)) return Fail(res, 400, "the body nests deeper than a request can");
        json body = json::parse(text, nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
            return Fail(res, 400, "expected {\"name\": \"...\"}");
        std::string name = PlayerNames::Trimmed(body["name"].get<std::string>());
        if (!PlayerNames::Valid(name))
            return Fail(res, 400, "a name has 1 to 20 letters, digits, spaces, _ - or .");
        switch (storage_.SetName(p->id, name)) {
            case Storage::NameResult::Set: return Reply(res, 200, {{"id", p->id}, {"name", name}});
            case Storage::NameResult::Taken: return Fail(res, 409, "another player has that name");
            case Storage::NameResult::NoPlayer: return Fail(res, 401, kUnknownPlayer);
            case Storage::NameResult::Error: return StorageDown(res);
        }
    });

    s.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) {
            if (HasBody(req)) CloseAfter(res);
            return;
        }
        int wait = 0;
        if (!runsPerPlayer_.Allow(p->id, wait)) {
            if (HasBody(req)) CloseAfter(res);
            return TooMany(res, wait);
        }
        std::string text;
        if (!ReadBody(req, reader, res, text)) return;
        if (NestedDeeperThan(text, kMaxDepth)) return Fail(res, 400, "the body nests deeper than a record can");
        json body = json::parse(text, nullptr, false);
        if (body.is_discarded()) return Fail(res, 400, "the body is not JSON");
        if (!body.is_object() || !body.contains("id") || !body["id"].is_string() ||
            !ValidRunId(body["id"].get<std::string>()))
            return Fail(res, 400, "a run needs an id of 16 to 64 hex digits");
        std::string runId = body["id"].get<std::string>();
        gulpo::RunRecord record;
        std::string fault;
        if (!RecordJson::Parse(body, record, fault)) return Fail(res, 400, "malformed record: " + fault);

        Storage::Run old;
        Storage::Found found = storage_.FindRun(runId, old);
        if (found == Storage::Found::Error) return StorageDown(res);
        if (found == Storage::Found::Yes) {
            // The same run again (a client retrying): counted once, answered with its state.
            if (old.player != p->id) return Fail(res, 409, "that run id belongs to another player");
            // A pending run not being played (the queue was full) is admitted again, as a new one.
            // (With Redis it waits in the shared stream, whichever process plays it.)
            if (!stream_ && old.status == "pending" && !Queued(old.id)) {
                if (!budget_.Admit(runId, p->id, ClientAddress(req), record.endFrame, wait)) return TooMany(res, wait);
                if (!Queue(old, record.endFrame)) {
                    budget_.Settle(runId, 0);
                    res.set_header("Retry-After", "5");
                    return Fail(res, 503, "the verification queue is full");
                }
            }
            return Reply(res, 202, {{"id", runId}, {"status", old.status}});
        }
        // Stored as sent: the text the client signed off on, never a re-serialised copy of it.
        Storage::Run run{runId, p->id, "pending", record.score, "", text};
        if (record.build != config_.build) {
            run.status = "rejected";
            run.reason = "unknown build";
        } else if (std::string why = record.daily.empty() ? RunAdmission::Check(record, p->id)
                                                            : tickets_.Check(record, p->id, periods_.Now());
                   !why.empty()) {
            run.status = "rejected";
            run.reason = why;
        } else if (!budget_.Admit(runId, p->id, ClientAddress(req), record.endFrame, wait)) {
            return TooMany(res, wait);
        }
        const bool pending = run.status == "pending";
        if (pending && stream_) {
            // Stored and queued on the shared stream in one step, or neither.
            bool full = false;
            Storage::AddResult added =
                static_cast<RedisStorage&>(storage_).AddRunWithin(run, config_.queueLimit, full);
            if (added == Storage::AddResult::Error) {
                budget_.Settle(runId, 0);
                if (!full) return StorageDown(res);
                res.set_header("Retry-After", "5");
                return Fail(res, 503, "the verification queue is full");
            }
            ServerLog::Line("run " + runId + " from player " + p->id + ": pending");
            return Reply(res, 202, {{"id", runId}, {"status", run.status}});
        }
        // A run told the queue is full is not kept: the client keeps it and sends it again.
        if (pending && !verifier_->Reserve()) {
            budget_.Settle(runId, 0);
            res.set_header("Retry-After", "5");
            return Fail(res, 503, "the verification queue is full");
        }
        if (storage_.AddRun(run) == Storage::AddResult::Error) {
            if (pending) verifier_->Unreserve();
            budget_.Settle(runId, 0);
            return StorageDown(res);
        }
        ServerLog::Line("run " + runId + " from player " + p->id + ": " + run.status);
        // Stored, so durably queued: a service stopping now finds it again at its next start.
        if (pending) Queue(run, record.endFrame, true);
        Reply(res, 202, {{"id", runId}, {"status", run.status}});
    });

    s.Get(R"(/v1/runs/([0-9a-f-]{16,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) return;
        Storage::Run run;
        Storage::Found found = storage_.FindRun(req.matches[1], run);
        if (found == Storage::Found::Error) return StorageDown(res);
        if (found == Storage::Found::No || run.player != p->id) return Fail(res, 404, "no such run");
        Reply(res, 200, {{"id", run.id}, {"status", run.status}, {"score", run.score}, {"reason", run.reason}});
    });

    // A verified run's path, for ghosts: anyone's, as the boards are.
    s.Get(R"(/v1/runs/([0-9a-f-]{16,64})/path)", [this](const httplib::Request& req, httplib::Response& res) {
        PeriodBoards::Answer a = periods_.Path(req.matches[1]);
        if (a.storageDown) return StorageDown(res);
        Reply(res, a.status, a.body);
    });
    // A verified run's record, to watch it: anyone's, as the boards are.
    s.Get(R"(/v1/runs/([0-9a-f-]{16,64})/record)", [this](const httplib::Request& req, httplib::Response& res) {
        PeriodBoards::Answer a = periods_.Record(req.matches[1]);
        if (a.storageDown) return StorageDown(res);
        if (a.text.empty()) return Reply(res, a.status, a.body);
        res.status = a.status;
        res.set_content(a.text, "application/json");
    });

    // The daily challenge's ticket for the player (PeriodBoards::Ticket).
    s.Get("/v1/daily", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) return;
        PeriodBoards::Answer a = periods_.Ticket(p->id, req);
        if (a.storageDown) return StorageDown(res);
        Reply(res, a.status, a.body);
    });
    s.Get("/v1/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
        // The weekly and daily boards (PeriodBoards); without a board it is the all-time one.
        if (req.has_param("board") || req.has_param("period")) {
            PeriodBoards::Answer a = periods_.Board(req);
            if (a.storageDown) return StorageDown(res);
            return Reply(res, a.status, a.body);
        }
        int limit = 10;
        if (req.has_param("limit")) {
            const std::string v = req.get_param_value("limit");
            if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos)
                return Fail(res, 400, "limit is a number from 1 to 100");
            limit = std::stoi(v);
            if (limit < 1 || limit > 100) return Fail(res, 400, "limit is a number from 1 to 100");
        }
        std::vector<Storage::Entry> rows;
        if (req.has_param("around")) {
            std::string who = req.get_param_value("around");
            if (who.empty() || who.size() > 64 || who.find_first_not_of("0123456789abcdef") != std::string::npos)
                return Fail(res, 400, "around is a player id");
            if (!storage_.Around(who, limit, rows)) return StorageDown(res);
            return Reply(res, 200, PeriodBoards::Entries(rows));
        }
        // The top of the board changes only with a best or a name: its text is built once a version.
        uint64_t version = 0;
        const bool versioned = storage_.BoardVersion(version);
        res.status = 200;
        if (versioned) {
            std::shared_lock lock(topPagesMutex_);
            const TopPage& page = topPages_[size_t(limit)];
            if (page.built && page.version == version) return res.set_content(page.text, "application/json");
        }
        if (!storage_.Top(limit, rows)) return StorageDown(res);
        std::string text = PeriodBoards::Entries(rows).dump();
        if (versioned) {
            std::unique_lock lock(topPagesMutex_);
            TopPage& page = topPages_[size_t(limit)];
            // A read that began before a later one was stored leaves the later one.
            if (!page.built || page.version <= version) page = {true, version, text};
        }
        res.set_content(std::move(text), "application/json");
    });
}

}  // namespace leaderboard
