#pragma once

#include <arpa/inet.h>
#include <hiredis.h>
#include <httplib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "LeaderboardService.hpp"
#include "RedisStorage.hpp"
#include "ServerLog.hpp"
#include "SqliteStorage.hpp"
#include "TestGame.hpp"
#include "wiring/BuildId.hpp"

namespace gulpo::test {

// A free loopback port: bound by the kernel's choice, then let go.
inline int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// A connected loopback socket to the port, or -1.
inline int Connect(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// A request written as raw bytes (so it may be anything a client can send): `head`, then `body`,
// then, for a chunked one, `chunkedBytes` of chunks, streamed while the answer is watched for;
// sending stops at the answer. Bounded by `seconds`.
struct RawAnswer {
    int status = 0;  // 0: no answer
    std::string text;
    size_t sent = 0;  // bytes of body written before the answer
};
inline RawAnswer RawRequest(int port, const std::string& head, const std::string& body, size_t chunkedBytes = 0,
                            double seconds = 20) {
    RawAnswer answer;
    int s = Connect(port);
    if (s < 0) return answer;
    fcntl(s, F_SETFL, O_NONBLOCK);
    std::string out = head + body, chunk;
    if (chunkedBytes) chunk = "10000\r\n" + std::string(0x10000, '[') + "\r\n";
    size_t at = 0, chunks = 0;
    bool sending = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (sending && at == out.size()) {
            if (chunkedBytes && chunks * chunk.size() < chunkedBytes) {
                out = chunk;
                ++chunks;
            } else {
                out = chunkedBytes ? "0\r\n\r\n" : "";
                chunkedBytes = 0;
                if (out.empty()) sending = false;
            }
            at = 0;
        }
        pollfd p{s, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (p.revents & POLLIN) {
            char buf[4096];
            ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.text.append(buf, size_t(n));
            sending = false;
            size_t end = answer.text.find("\r\n\r\n");
            size_t length = answer.text.find("Content-Length: ");
            if (end != std::string::npos && length != std::string::npos &&
                answer.text.size() >= end + 4 + std::stoul(answer.text.substr(length + 16)))
                break;
        } else if (p.revents & POLLOUT) {
            ssize_t n = send(s, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (n < 0) {
                sending = false;  // the service stopped reading: its answer may still be there
                continue;
            }
            at += size_t(n);
            answer.sent += size_t(n);
        } else if (p.revents & (POLLERR | POLLHUP)) {
            break;
        }
    }
    close(s);
    if (answer.text.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(answer.text.c_str() + 9);
    return answer;
}

// Requests no client of the game sends, each with the answer it must get from the service (and
// from the nginx front, which refuses oversized bodies itself); the service must live through all.
struct HostileRequest {
    const char* what;
    std::string head, body;
    size_t chunkedBytes;
    int status, frontStatus;
};
inline std::vector<HostileRequest> HostileRequests(const std::string& token, const nlohmann::json& record) {
    // A record with one unknown field nested 80,000 levels deep: 160 KB, under the size limit.
    nlohmann::json deepRecord = record;
    deepRecord["id"] = "dddd0000dddd0000";
    deepRecord["extra"] = 0;
    std::string deep = deepRecord.dump();
    deep.replace(deep.find("\"extra\":0"), 9, "\"extra\":" + std::string(80000, '[') + std::string(80000, ']'));
    std::string deepName = "{\"name\": " + std::string(80000, '[') + std::string(80000, ']') + "}";
    auto post = [](const std::string& path, const std::string& auth, const std::string& body, bool chunked) {
        return "POST " + path + " HTTP/1.1\r\nHost: gulpo\r\nContent-Type: application/json\r\n" +
               (auth.empty() ? "" : "Authorization: Bearer " + auth + "\r\n") +
               (chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(body.size()) + "\r\n") +
               "\r\n";
    };
    std::string patch = post("/v1/players/me", token, deepName, false);
    patch.replace(0, 4, "PATCH");
    const size_t big = 8 << 20;  // 32 times the limit
    return {
        {"a record nested 80,000 deep", post("/v1/runs", token, deep, false), deep, 0, 400, 400},
        {"the same with no token", post("/v1/runs", "", deep, false), deep, 0, 401, 401},
        {"a name nested 80,000 deep", patch, deepName, 0, 400, 400},
        {"8 MiB of chunks with a token", post("/v1/runs", token, "", true), "", big, 413, 413},
        {"8 MiB of chunks with no token", post("/v1/runs", "", "", true), "", big, 401, 413},
        {"8 MiB of chunks to registration", post("/v1/players", "", "", true), "", big, 413, 413},
        {"8 MiB of chunks to no route", "PUT /v1/anything HTTP/1.1\r\nHost: gulpo\r\nTransfer-Encoding: chunked\r\n\r\n",
         "", big, 400, 413},
        {"a length of 300 MB, never sent",
         "POST /v1/runs HTTP/1.1\r\nHost: gulpo\r\nAuthorization: Bearer " + token + "\r\nContent-Length: 300000000\r\n\r\n",
         "", 0, 413, 413},
        {"a multipart body", "POST /v1/runs HTTP/1.1\r\nHost: gulpo\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: multipart/form-data; boundary=x\r\nContent-Length: 4\r\n\r\n", "--x\n", 0, 415, 415},
        {"a post to no route, no length", "POST /v1/else HTTP/1.1\r\nHost: gulpo\r\n\r\n", "", 0, 404, 404},
    };
}

// A program started with these arguments, its output into a file; stopped by its id at the end.
class Child {
  public:
    Child(std::vector<std::string> argv, const std::string& outFile) {
        pid = fork();
        if (pid == 0) {
            int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() { Stop(); }
    // Exit status, or -1 when it was ended by a signal.
    int Stop() {
        if (pid <= 0) return status;
        kill(pid, SIGTERM);
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }
    // Ended at once, as by a crash or the kernel's OOM killer.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    int Wait() {
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }
    pid_t pid = -1;
    int status = -1;
};

inline int RunToEnd(std::vector<std::string> argv, const std::string& outFile) {
    return Child(std::move(argv), outFile).Wait();
}

// Polls (at most 10 s) until the port takes connections.
inline bool Listening(int port) {
    for (int i = 0; i < 400; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A real redis-server on a free loopback port, with nothing written to disk; stopped at the end.
// Durable: the deployment's settings (deploy/redis/gulpo.conf: every write on disk before Redis
// answers), its files in `dir`, so that it can be killed and started again with its data.
class RedisProcess {
  public:
    explicit RedisProcess(bool durable = false) : durable_(durable) {
        port = FreePort();
        Start();
    }
    // Starts it (again) on the same port and folder; `up` once it answers.
    void Start() {
        up = false;
        pid = fork();
        if (pid == 0) {
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string p = std::to_string(port);
            if (durable_)
                execlp("redis-server", "redis-server", GULPO_SOURCE_DIR "/deploy/redis/gulpo.conf", "--port", p.c_str(),
                       "--bind", "127.0.0.1", "--dir", dir.str().c_str(), (char*)nullptr);
            else
                execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--save", "",
                       "--appendonly", "no", "--dir", dir.str().c_str(), (char*)nullptr);
            _exit(127);
        }
        // A bare PING: a storage's Ready would already set up an empty Redis. A Redis loading its
        // data answers LOADING until it has.
        for (int i = 0; i < 400 && !up; ++i) {
            if (redisContext* c = redisConnect("127.0.0.1", port); c && !c->err) {
                auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
                up = r && r->type == REDIS_REPLY_STATUS;
                if (r) freeReplyObject(r);
                redisFree(c);
            } else if (c) {
                redisFree(c);
            }
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // Ended at once, with no chance to write anything more.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~RedisProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    TempDir dir;
    int port = 0;
    pid_t pid = -1;
    bool up = false;

  private:
    bool durable_ = false;
};

// The leaderboard service in this process on a free loopback port, over SQLite or a real Redis.
class ServiceUnderTest {
  public:
    // storageMs: the storage's timeout (Redis) or lock wait (SQLite); 0 for the service's own.
    explicit ServiceUnderTest(const std::string& storage, leaderboard::LeaderboardService::Config config = {},
                              int storageMs = 0) {
        leaderboard::ServerLog::SetQuiet(true);
        if (storage == "redis") {
            redis = std::make_unique<RedisProcess>();
            store = storageMs ? std::make_unique<leaderboard::RedisStorage>(redis->address(), storageMs)
                              : std::make_unique<leaderboard::RedisStorage>(redis->address());
        } else {
            store = storageMs ? std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db", storageMs)
                              : std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db");
        }
        std::string why;
        ready = store->Ready(why);
        Start(config);
    }
    ~ServiceUnderTest() { Halt(); }
    // A new service process on the same storage, as after a restart.
    void Restart(leaderboard::LeaderboardService::Config config = {}) {
        Halt();
        Start(config);
    }

    struct Player {
        std::string id, token, name;
    };
    Player Register() {
        auto r = client->Post("/v1/players", "", "application/json");
        if (!r || r->status != 201) return {};
        auto j = nlohmann::json::parse(r->body);
        return {j["id"], j["token"], j["name"]};
    }
    httplib::Headers Auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }
    httplib::Result Submit(const std::string& token, const std::string& body) {
        return client->Post("/v1/runs", Auth(token), body, "application/json");
    }
    // Waits until the run is no longer pending; its last answer.
    nlohmann::json AwaitRun(const std::string& token, const std::string& id) {
        nlohmann::json j;
        for (int i = 0; i < 1200; ++i) {
            auto r = client->Get(("/v1/runs/" + id).c_str(), Auth(token));
            if (!r || r->status != 200) return {};
            j = nlohmann::json::parse(r->body);
            if (j["status"] != "pending") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return j;
    }
    nlohmann::json Board(const std::string& query) {
        auto r = client->Get(("/v1/leaderboard" + query).c_str());
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
    }

    void Start(leaderboard::LeaderboardService::Config config) {
        config.build = BuildId::Text();
        if (config.workerCommand.empty()) config.workerCommand = {GULPO_SERVER_BINARY, "--replay-worker"};
        service = std::make_unique<leaderboard::LeaderboardService>(*store, config);
        std::string why;
        ready = ready && service->Bind(why);
        if (ready) thread = std::thread([this] { service->Run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        client->set_read_timeout(30, 0);
        // Serving before Start returns: a Halt that came before the server ran would wait for ever.
        for (int i = 0; ready && i < 400 && !service->Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    void Halt() {
        if (!service) return;
        service->Stop();
        if (thread.joinable()) thread.join();
        service.reset();
    }

    TempDir dir;
    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<leaderboard::Storage> store;
    std::unique_ptr<leaderboard::LeaderboardService> service;
    std::unique_ptr<httplib::Client> client;
    std::thread thread;
    bool ready = false;
};

}  // namespace gulpo::test
