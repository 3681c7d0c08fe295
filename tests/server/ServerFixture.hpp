#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "LeaderboardService.hpp"
#include "RedisStorage.hpp"
#include "ServerLog.hpp"
#include "SqliteStorage.hpp"
#include "TestGame.hpp"
#include "scene/BuildId.hpp"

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

// A real redis-server on a free loopback port, with nothing written to disk; stopped at the end.
class RedisProcess {
  public:
    RedisProcess() {
        port = FreePort();
        pid = fork();
        if (pid == 0) {
            int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string p = std::to_string(port);
            execlp("redis-server", "redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--save", "",
                   "--appendonly", "no", "--dir", dir.str().c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            std::string why;
            leaderboard::RedisStorage probe(address());
            if (probe.Ready(why)) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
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
};

// The leaderboard service in this process on a free loopback port, over SQLite or a real Redis.
class ServiceUnderTest {
  public:
    explicit ServiceUnderTest(const std::string& storage, leaderboard::LeaderboardService::Config config = {}) {
        leaderboard::ServerLog::SetQuiet(true);
        if (storage == "redis") {
            redis = std::make_unique<RedisProcess>();
            store = std::make_unique<leaderboard::RedisStorage>(redis->address());
        } else {
            store = std::make_unique<leaderboard::SqliteStorage>(dir.str() + "/board.db");
        }
        std::string why;
        ready = store->Ready(why);
        config.build = BuildId::Text();
        config.workerCommand = {GULPO_SERVER_BINARY, "--replay-worker"};
        service = std::make_unique<leaderboard::LeaderboardService>(*store, config);
        ready = ready && service->Bind(why);
        if (ready) thread = std::thread([this] { service->Run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        client->set_read_timeout(30, 0);
    }
    ~ServiceUnderTest() {
        service->Stop();
        if (thread.joinable()) thread.join();
        service.reset();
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

    TempDir dir;
    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<leaderboard::Storage> store;
    std::unique_ptr<leaderboard::LeaderboardService> service;
    std::unique_ptr<httplib::Client> client;
    std::thread thread;
    bool ready = false;
};

}  // namespace gulpo::test
