/*
 * Supplies a throwaway leaderboard deployment and genuine runs to send to it. Flown plays the game
 * and returns its record as JSON, while Cluster brings up Redis, a certificate, the services,
 * nginx and a storage client, in that order. Failures along the way clear a shared ready flag, so
 * a test checks it before using the rest. Client goes over TLS through nginx; Redis and store
 * bypass it and talk to Redis directly.
 */
#pragma once

// The deployment on loopback for tests and benchmarks: one durable Redis (the deploy folder's
// settings), service processes started and killed by their ids, and the deploy folder's
// balancing nginx site in front of them with a certificate made here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ServerFixture.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/input/Input.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo::test {

// One real run of `player` from the headless game: weaving through the food for `weave` frames
// with taps every `period` frames, then climbing until the top border burns Gulpo out.
inline nlohmann::json Flown(const std::string& player, int weave, int period) {
    TempDir dir;
    gulpo::test::TestGame game(dir.str(), gulpo::test::TestSeed(), false);
    game.Frames(1);
    gulpo::CloudOneServices::Instance->localPlayerId = player;
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    // Recording may start some frames after the tap. If it has not within 200 frames, the flying
    // loop is skipped and the check on ended reports it.
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        // With weave 600 and period 37, frames 0 to 36 have no touch, 37 to 73 have one, and so
        // on; from frame 600 the touch is held until the run ends.
        platform::Input::Of(*game.scene).SetTouchCount(f < weave ? (f / period) % 2 : 1);
        game.Frames(1);
    }
    EXPECT_TRUE(recorder.record().ended);
    // Passing through text leaves the caller a separate value that outlives the game and its
    // directory, both destroyed on return.
    return nlohmann::json::parse(recorder.record().ToJson().dump());
}

// Replaces the first occurrence only, and returns false with the text untouched when there is
// none.
inline bool Rewrite(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Redis, service processes started and killed by their ids, and nginx with the balancing site.
class Cluster {
  public:
    // At most four processes: StartService takes its port from ports, which gets four entries.
    explicit Cluster(std::vector<std::string> serviceOptions, int processes = 3, int nginxWorkers = 1)
        : redis(true), options_(std::move(serviceOptions)) {
        const std::string d = dir.str();
        ready = redis.up;
        cert = d + "/cert.pem";
        ready = ready && RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                   "subjectAltName=IP:127.0.0.1", "-keyout", d + "/key.pem", "-out", cert},
                                  d + "/openssl.log") == 0;
        // One port more than the default three processes, so that nginx can already know the
        // address of a service started later with StartService(3).
        for (int i = 0; i < 4; ++i) ports.push_back(gulpo::test::FreePort());
        for (int i = 0; i < processes; ++i) StartService(i);

        std::string site = gulpo::test::ReadFile(GULPO_SOURCE_DIR "/deploy/nginx/gulpo-leaderboard-balanced.conf");
        tlsPort = gulpo::test::FreePort();
        const std::pair<std::string, std::string> changes[] = {
            {"listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2;"},
            {"listen [::]:443 ssl http2;", ""},
            // The fourth process is the one started later, in the place of the first.
            {"server 127.0.0.1:8701 ", "server 127.0.0.1:" + std::to_string(ports[0]) + " "},
            {"server 127.0.0.1:8702 ", "server 127.0.0.1:" + std::to_string(ports[1]) + " "},
            {"server 127.0.0.1:8703 ", "server 127.0.0.1:" + std::to_string(ports[2]) + " "},
            {"/etc/ssl/gulpo/fullchain.pem", cert},
            {"/etc/ssl/gulpo/privkey.pem", d + "/key.pem"},
        };
        // Each of these edits must find its text; otherwise nginx could keep a fixed port or
        // certificate path from the deployed site, so a miss fails the test by name.
        for (const auto& [from, to] : changes)
            if (!Rewrite(site, from, to)) {
                ADD_FAILURE() << "the site file no longer has '" << from << "'";
                ready = false;
            }
        // Nothing listens on the fourth port until that service starts. Three failed attempts
        // within 10 seconds make nginx leave it out for 10 seconds before trying it again.
        Rewrite(site, "    keepalive 32;\n",
                "    server 127.0.0.1:" + std::to_string(ports[3]) + " max_fails=3 fail_timeout=10s;\n    keepalive 32;\n");
        gulpo::test::WriteFile(dir.path() / "site.conf", site);
        // The pid, log and temporary paths all point into the test's directory, so nginx needs no
        // system folders and does not collide with an installed one.
        gulpo::test::WriteFile(dir.path() / "nginx.conf",
                               "worker_processes " + std::to_string(nginxWorkers) + ";\npid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n"
                               "events { worker_connections 256; }\n"
                               "http {\n  access_log off;\n"
                               "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n"
                               "  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n"
                               "  scgi_temp_path " + d + "/scgi;\n  include " + d + "/site.conf;\n}\n");
        // In the foreground the started process stays the nginx master, so the Child handle stops
        // the real server and not a launcher that has already exited.
        nginx = std::make_unique<Child>(std::vector<std::string>{"nginx", "-p", d, "-c", d + "/nginx.conf", "-e",
                                                                 d + "/error.log", "-g", "daemon off;"},
                                        d + "/nginx.log");
        ready = ready && Listening(tlsPort);
        store = std::make_unique<leaderboard::RedisStorage>(redis.address());
        std::string why;
        ready = ready && store->Ready(why);
    }

    // Also called by tests after construction. The port and the log name follow from the index,
    // and the new Child replaces any earlier one under that index.
    void StartService(int i) {
        std::vector<std::string> argv{GULPO_SERVER_BINARY, "--port", std::to_string(ports[size_t(i)]), "--redis",
                                      redis.address(), "--proxy", "127.0.0.1"};
        argv.insert(argv.end(), options_.begin(), options_.end());
        services[i] = std::make_unique<Child>(argv, dir.str() + "/service" + std::to_string(i) + ".log");
        // Once ready is false the process is still started, but its port is no longer waited for.
        ready = ready && Listening(ports[size_t(i)]);
    }

    std::unique_ptr<httplib::SSLClient> Client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", tlsPort);
        c->set_ca_cert_path(cert.c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(35, 0);
        return c;
    }
    std::string Log(int i) const { return gulpo::test::ReadFile(dir.path() / ("service" + std::to_string(i) + ".log")); }
    std::string Logs() const {
        std::string all;
        for (int i = 0; i < 4; ++i) all += "--- service " + std::to_string(i) + "\n" + Log(i);
        return all + "--- nginx\n" + gulpo::test::ReadFile(dir.path() / "error.log");
    }
    leaderboard::RedisStorage::Reply Redis(const std::vector<std::string>& args) { return store->Call(args); }

    // Members are destroyed in reverse order: the store first, then nginx, the services and Redis,
    // with the directory last, so it outlives the processes that keep their logs in it.
    TempDir dir;
    RedisProcess redis;
    std::vector<std::string> options_;
    std::string cert;
    std::vector<int> ports;
    int tlsPort = 0;
    // Keyed by the index given to StartService. Killing a service leaves its entry here, so loops
    // over the map still meet it.
    std::map<int, std::unique_ptr<Child>> services;
    std::unique_ptr<Child> nginx;
    std::unique_ptr<leaderboard::RedisStorage> store;
    bool ready = false;
};

}  // namespace gulpo::test
