#include "LeaderboardService.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "Cors.hpp"
#include "Credentials.hpp"
#include "PlayerNames.hpp"
#include "RecordJson.hpp"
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
// Run ids are the client's: 16 to 64 characters of hex and dashes.
bool ValidRunId(const std::string& id) {
    if (id.size() < 16 || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
    return true;
}
json Entries(const std::vector<Storage::Entry>& rows) {
    json list = json::array();
    for (const auto& e : rows)
        list.push_back({{"rank", e.rank}, {"name", e.name}, {"score", e.score}, {"player", e.player}});
    return {{"entries", list}};
}

}  // namespace

LeaderboardService::LeaderboardService(Storage& storage, Config config)
    : storage_(storage),
      config_(std::move(config)),
      server_(std::make_unique<httplib::Server>()),
      perAddress_(config_.requestsPerSecondPerAddress, config_.requestBurstPerAddress),
      registrations_(config_.registrationsPerMinutePerAddress / 60.0, config_.registrationsPerMinutePerAddress),
      runsPerPlayer_(config_.runsPerMinutePerPlayer / 60.0, config_.runsPerMinutePerPlayer) {
    verifier_ = std::make_unique<Verifier>(
        config_.workerCommand, config_.verifyThreads, config_.queueLimit, config_.secondsPerRun,
        [this](const Verifier::Job& job, const Verifier::Outcome& o) { Finished(job, o); });
    Routes();
}

LeaderboardService::~LeaderboardService() {
    Stop();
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
    // Runs left pending by an earlier run of the service are played now.
    for (const Storage::Run& r : storage_.PendingRuns()) {
        json j = json::parse(r.record, nullptr, false);
        gulpo::RunRecord rec;
        std::string fault;
        if (RecordJson::Parse(j, rec, fault)) Queue(r, rec.endFrame);
    }
    return true;
}

void LeaderboardService::Run() {
    server_->listen_after_bind();
}

void LeaderboardService::Stop() {
    if (server_->is_running()) server_->stop();
}

std::optional<Storage::Player> LeaderboardService::Authorize(const httplib::Request& req, httplib::Response& res) {
    std::string header = req.get_header_value("Authorization");
    std::string id, secret;
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) == 0 && Credentials::Split(header.substr(prefix.size()), id, secret)) {
        std::optional<Storage::Player> p = storage_.FindPlayer(id);
        if (p && Credentials::SameHash(Credentials::Hash(secret), p->tokenHash)) return p;
    }
    res.set_header("WWW-Authenticate", "Bearer");
    Fail(res, 401, "a valid token is needed");
    return std::nullopt;
}

bool LeaderboardService::Queue(const Storage::Run& run, uint32_t endFrame) {
    {
        std::lock_guard lock(inFlightMutex_);
        if (inFlight_.count(run.id)) return true;
        inFlight_.insert(run.id);
    }
    if (verifier_->Enqueue({run.id, run.record, endFrame, run.score})) return true;
    std::lock_guard lock(inFlightMutex_);
    inFlight_.erase(run.id);
    return false;
}

void LeaderboardService::Finished(const Verifier::Job& job, const Verifier::Outcome& o) {
    if (!storage_.FinishRun(job.runId, o.status, o.score, o.reason))
        ServerLog::Line("run " + job.runId + ": the outcome could not be stored; it stays pending");
    else
        ServerLog::Line("run " + job.runId + ": " + o.status + (o.reason.empty() ? "" : " (" + o.reason + ")"));
    std::lock_guard lock(inFlightMutex_);
    inFlight_.erase(job.runId);
}

void LeaderboardService::Routes() {
    httplib::Server& s = *server_;
    // Address reuse after a restart, but never two services sharing one port unnoticed.
    s.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(kMaxBody);
    // Small JSON answers: sent at once, not held back for more to fill a packet.
    s.set_tcp_nodelay(true);
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        int wait = 0;
        if (!perAddress_.Allow(req.remote_addr, wait)) {
            TooMany(res, wait);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Cors(config_.allowedOrigins).Install(s);

    s.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
        Reply(res, 200, {{"ok", true}, {"storage", storage_.Kind()}});
    });

    s.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
        int wait = 0;
        if (!registrations_.Allow(req.remote_addr, wait)) return TooMany(res, wait);
        Storage::Player p{Credentials::NewPlayerId(), PlayerNames::Generate(), ""};
        std::string secret = Credentials::NewSecret();
        p.tokenHash = Credentials::Hash(secret);
        if (!storage_.AddPlayer(p)) return Fail(res, 500, "the player could not be stored");
        ServerLog::Line("player " + p.id + " registered");
        Reply(res, 201, {{"id", p.id}, {"token", p.id + "." + secret}, {"name", p.name}});
    });

    s.Patch("/v1/players/me", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) return;
        json body = json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
            return Fail(res, 400, "expected {\"name\": \"...\"}");
        std::string name = body["name"].get<std::string>();
        if (!PlayerNames::Valid(name))
            return Fail(res, 400, "a name has 1 to 20 letters, digits, spaces, _ - or .");
        if (!storage_.SetName(p->id, name)) return Fail(res, 500, "the name could not be stored");
        Reply(res, 200, {{"id", p->id}, {"name", name}});
    });

    s.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) return;
        int wait = 0;
        if (!runsPerPlayer_.Allow(p->id, wait)) return TooMany(res, wait);
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded()) return Fail(res, 400, "the body is not JSON");
        if (!body.is_object() || !body.contains("id") || !body["id"].is_string() ||
            !ValidRunId(body["id"].get<std::string>()))
            return Fail(res, 400, "a run needs an id of 16 to 64 hex digits");
        std::string runId = body["id"].get<std::string>();
        gulpo::RunRecord record;
        std::string fault;
        if (!RecordJson::Parse(body, record, fault)) return Fail(res, 400, "malformed record: " + fault);

        if (std::optional<Storage::Run> old = storage_.FindRun(runId)) {
            // The same run again (a client retrying): counted once, answered with its state.
            if (old->player != p->id) return Fail(res, 409, "that run id belongs to another player");
            if (old->status == "pending" && !Queue(*old, record.endFrame)) {
                res.set_header("Retry-After", "5");
                return Fail(res, 503, "the verification queue is full");
            }
            return Reply(res, 202, {{"id", runId}, {"status", old->status}});
        }
        Storage::Run run{runId, p->id, "pending", record.score, "", body.dump()};
        if (record.build != config_.build) {
            run.status = "rejected";
            run.reason = "unknown build";
        }
        if (storage_.AddRun(run) == Storage::AddResult::Error) return Fail(res, 500, "the run could not be stored");
        ServerLog::Line("run " + runId + " from player " + p->id + ": " + run.status);
        if (run.status == "pending" && !Queue(run, record.endFrame)) {
            res.set_header("Retry-After", "5");
            return Fail(res, 503, "the verification queue is full");
        }
        Reply(res, 202, {{"id", runId}, {"status", run.status}});
    });

    s.Get(R"(/v1/runs/([0-9a-f-]{16,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::Player> p = Authorize(req, res);
        if (!p) return;
        std::optional<Storage::Run> run = storage_.FindRun(req.matches[1]);
        if (!run || run->player != p->id) return Fail(res, 404, "no such run");
        Reply(res, 200, {{"id", run->id}, {"status", run->status}, {"score", run->score}, {"reason", run->reason}});
    });

    s.Get("/v1/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
        int limit = 10;
        if (req.has_param("limit")) {
            const std::string v = req.get_param_value("limit");
            if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos)
                return Fail(res, 400, "limit is a number from 1 to 100");
            limit = std::stoi(v);
            if (limit < 1 || limit > 100) return Fail(res, 400, "limit is a number from 1 to 100");
        }
        if (req.has_param("around")) {
            std::string who = req.get_param_value("around");
            if (who.empty() || who.size() > 64 || who.find_first_not_of("0123456789abcdef") != std::string::npos)
                return Fail(res, 400, "around is a player id");
            return Reply(res, 200, Entries(storage_.Around(who, limit)));
        }
        Reply(res, 200, Entries(storage_.Top(limit)));
    });
}

}  // namespace leaderboard
