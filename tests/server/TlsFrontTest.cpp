/*
 * Runs the deployed TLS site end to end: a real nginx process in front of the real service
 * program, spoken to by a verifying HTTPS client. TlsFront builds it all in its constructor and
 * records success in one flag, which a test must check before it uses the client. Requests then
 * pass from the client through nginx to the service, or to the static page in the same temporary
 * folder. A second test needs no nginx: it runs the service alone with origins it must turn down
 * at start.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.hpp"

namespace {

using gulpo::test::Child;
using gulpo::test::Listening;
using gulpo::test::RunToEnd;
using gulpo::test::TempDir;
using nlohmann::json;

// Given to the service as a flag and sent by the tests as the Origin header, so both sides hold
// the same text. It has no trailing slash, and the last test expects the form with one to be
// refused.
const std::string kAppOrigin = "https://appassets.androidplatform.net";

// Replaces the one line of the site file that must be there; false when it is not.
bool Rewrite(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    // Replaces every occurrence, not just the first. The search resumes after the inserted text,
    // so a replacement that contains the searched text is not matched again and the loop ends.
    for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return true;
}

// The deploy folder's TLS site in a real nginx on loopback, a self-signed certificate made here,
// and the real service program behind it, started with --allow-origin for the Android package.
class TlsFront {
  public:
    // The order matters: the certificate must exist before nginx reads it, and the service's port
    // must be known before the site file is rewritten to point at it. A failed step does not
    // throw; it leaves ready false and the constructor runs on.
    TlsFront() {
        const std::string d = dir.str();
        cert = d + "/cert.pem";
        // For 127.0.0.1, so the client verifies the name as well as the chain.
        ready = RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                     d + "/key.pem", "-out", cert},
                    d + "/openssl.log") == 0;
        std::filesystem::create_directories(dir.path() / "site");
        gulpo::test::WriteFile(dir.path() / "site/index.html", "<!doctype html><title>Gulpo</title>\n");
        gulpo::test::WriteFile(dir.path() / "site/manifest.webmanifest", "{\"name\": \"Gulpo\"}\n");

        servicePort = gulpo::test::FreePort();
        service = std::make_unique<Child>(
            std::vector<std::string>{GULPO_SERVER_BINARY, "--port", std::to_string(servicePort), "--db",
                                     d + "/board.db", "--allow-origin", kAppOrigin},
            d + "/service.log");
        // With ready already false the && skips the wait for the port, and a later success cannot
        // turn the flag true again.
        ready = ready && Listening(servicePort);

        // The deployed file itself is read, not a copy kept for the test, so a change to it is
        // tested here too.
        std::string site = gulpo::test::ReadFile(GULPO_SOURCE_DIR "/deploy/nginx/gulpo-leaderboard-tls.conf");
        tlsPort = gulpo::test::FreePort();
        const int plainPort = gulpo::test::FreePort();
        struct Change {
            std::string from, to;
        };
        // Only addresses, ports and paths change; the rest of the site is tested as deployed. The
        // IPv6 listeners are replaced with nothing, which leaves loopback IPv4 alone.
        const Change changes[] = {
            {"listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2;"},
            {"listen [::]:443 ssl http2;", ""},
            {"listen 80;", "listen 127.0.0.1:" + std::to_string(plainPort) + ";"},
            {"listen [::]:80;", ""},
            {"server 127.0.0.1:8700;", "server 127.0.0.1:" + std::to_string(servicePort) + ";"},
            {"/etc/ssl/gulpo/fullchain.pem", cert},
            {"/etc/ssl/gulpo/privkey.pem", d + "/key.pem"},
            {"/srv/gulpo/site", d + "/site"},
        };
        for (const Change& c : changes) {
            // A text that is not found has to fail the test, as nginx would otherwise keep a
            // deployed port or path. The loop goes on, so one run reports each missing text.
            if (!Rewrite(site, c.from, c.to)) {
                ADD_FAILURE() << "the site file no longer has '" << c.from << "'";
                ready = false;
            }
        }
        gulpo::test::WriteFile(dir.path() / "site.conf", site);
        // The rest of Debian's nginx.conf, with every file the server writes inside the folder.
        gulpo::test::WriteFile(dir.path() / "nginx.conf",
                               "worker_processes 1;\n"
                               "pid " + d + "/nginx.pid;\n"
                               "error_log " + d + "/error.log;\n"
                               "events { worker_connections 64; }\n"
                               "http {\n"
                               "  include /etc/nginx/mime.types;\n"
                               "  default_type application/octet-stream;\n"
                               "  access_log off;\n"
                               "  client_body_temp_path " + d + "/body;\n"
                               "  proxy_temp_path " + d + "/proxy;\n"
                               "  fastcgi_temp_path " + d + "/fastcgi;\n"
                               "  uwsgi_temp_path " + d + "/uwsgi;\n"
                               "  scgi_temp_path " + d + "/scgi;\n"
                               "  include " + d + "/site.conf;\n"
                               "}\n");
        // "daemon off;" keeps nginx in the foreground, so the process held by Child is the nginx
        // master itself and its exit status can be checked at the end. The -e option covers errors
        // logged before the configuration is read.
        nginx = std::make_unique<Child>(std::vector<std::string>{"nginx", "-p", d, "-c", d + "/nginx.conf", "-e",
                                                                 d + "/error.log", "-g", "daemon off;"},
                                        d + "/nginx.log");
        ready = ready && Listening(tlsPort);
        client = std::make_unique<httplib::SSLClient>("127.0.0.1", tlsPort);
        // A self-signed certificate is its own issuer, so the file nginx serves is also the one
        // the client trusts as its authority.
        client->set_ca_cert_path(cert.c_str());
        client->enable_server_certificate_verification(true);
        client->set_read_timeout(10, 0);
    }
    std::string Logs() const {
        std::string all;
        for (const char* f : {"openssl.log", "service.log", "nginx.log", "error.log"})
            all += std::string("--- ") + f + "\n" + gulpo::test::ReadFile(dir.path() / f);
        return all;
    }

    // Members are destroyed in reverse order: the client first, then nginx, then the service it
    // forwards to, and last the folder that holds their files. Keep dir declared first.
    TempDir dir;
    std::string cert;
    int servicePort = 0, tlsPort = 0;
    std::unique_ptr<Child> service, nginx;
    std::unique_ptr<httplib::SSLClient> client;
    bool ready = false;
};

TEST(TlsFrontTest, ThePageAndTheAndroidPackageReachTheServiceOverHttps) {
    TlsFront front;
    // The logs are read only when the check fails, and the failure ends the test before the client
    // is used.
    ASSERT_TRUE(front.ready) << front.Logs();
    httplib::SSLClient& https = *front.client;

    auto health = https.Get("/v1/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error()) << "\n" << front.Logs();
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body), (json{{"ok", true}, {"storage", "sqlite"}}));

    // The Android package's page: its preflight and its call, through nginx.
    auto preflight = https.Options("/v1/runs", {{"Origin", kAppOrigin},
                                                {"Access-Control-Request-Method", "POST"},
                                                {"Access-Control-Request-Headers", "authorization,content-type"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), kAppOrigin);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Methods"), "POST");
    // The request names these headers in lower case and without a space, so this expects the
    // service's own list, not an echo of the request.
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type");
    auto other = https.Options("/v1/runs", {{"Origin", "https://elsewhere.example"},
                                            {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 403);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));

    auto player = https.Post("/v1/players", {{"Origin", kAppOrigin}}, "", "application/json");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->status, 201);
    EXPECT_EQ(player->get_header_value("Access-Control-Allow-Origin"), kAppOrigin);
    std::string token = json::parse(player->body).value("token", "");
    auto board = https.Get("/v1/leaderboard?limit=5", {{"Origin", kAppOrigin}, {"Authorization", "Bearer " + token}});
    ASSERT_TRUE(board);
    EXPECT_EQ(board->status, 200);
    // The database was created in this fixture's folder and the new player has sent no run, so the
    // board must be empty.
    EXPECT_EQ(json::parse(board->body), (json{{"entries", json::array()}}));

    // The page itself, from the same host name.
    auto page = https.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>Gulpo</title>"), std::string::npos);
    auto manifest = https.Get("/manifest.webmanifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->get_header_value("Content-Type"), "application/manifest+json");

    // A client that does not trust the certificate is refused: the test's trust is real.
    httplib::SSLClient untrusting("127.0.0.1", front.tlsPort);
    // Same address and port as the client that was just answered; only the authority file differs,
    // and none.pem is never created.
    untrusting.enable_server_certificate_verification(true);
    untrusting.set_ca_cert_path((front.dir.str() + "/none.pem").c_str());
    EXPECT_FALSE(untrusting.Get("/v1/health"));

    // nginx stops before the service it forwards to, and both must exit with 0.
    EXPECT_EQ(front.nginx->Stop(), 0) << front.Logs();
    EXPECT_EQ(front.service->Stop(), 0) << front.Logs();
}

TEST(TlsFrontTest, TheServiceRefusesAnOriginItCouldNeverMatch) {
    TempDir dir;
    // Browsers send an origin as scheme and host, the host in lower case and with no path, so none
    // of these texts could equal one.
    for (const char* origin : {"https://appassets.androidplatform.net/", "*", "https://Gulpo.example"}) {
        std::string log = dir.str() + "/out.log";
        EXPECT_EQ(RunToEnd({GULPO_SERVER_BINARY, "--port", "0", "--db", dir.str() + "/b.db", "--allow-origin", origin}, log),
                  2)
            << origin;
        // The exit status alone could come from some other bad argument; the message shows that
        // the origin was the cause.
        EXPECT_NE(gulpo::test::ReadFile(log).find("--allow-origin needs http://HOST or https://HOST"),
                  std::string::npos)
            << gulpo::test::ReadFile(log);
    }
}

}  // namespace
