/*
 * Runs the service binary as a child process and checks it from outside, by its output, its exit
 * status, its memory and its answers over loopback sockets. The tests read the child's first line
 * of output before they connect, since that line shows the port is open. One test covers start,
 * stop and refusal to start, one sends oversized chunked bodies, and one puts nginx between
 * clients and service. That last test works in order: idle connections, then unfinished requests,
 * then hostile ones, with a single silent connection held from the start to the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ServerFixture.hpp"

namespace {

using gulpo::test::TempDir;

// The service program started with these arguments; its first line of output and its end.
class Program {
  public:
    // `args` is a by-value copy because the child's argv points into its strings, which must stay
    // in place until execv. The null pointer marks the end of the list.
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            std::vector<char*> argv{const_cast<char*>(GULPO_SERVER_BINARY)};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(GULPO_SERVER_BINARY, argv.data());
            // Reached when execv fails. _exit skips the destructors and exit handlers the child
            // copied from the test process, and Wait then gives 127.
            _exit(127);
        }
        // The parent must give up its write ends, or a read in Line would block for ever after the
        // child exits instead of seeing end of file.
        close(out[1]);
        close(err[1]);
        stdoutFd = out[0];
        stderrFd = err[0];
    }
    // Kills the child if a failed assertion left the test early. After Wait the id may belong to
    // another process, so `reaped` keeps the signal from being sent.
    ~Program() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(stdoutFd);
        close(stderrFd);
    }
    // Blocks until a newline or end of file. Reading one byte at a time leaves whatever follows
    // the newline in the pipe for a later call.
    static std::string Line(int fd) {
        std::string line;
        char c;
        while (read(fd, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Gives the exit status, or -1 if a signal ended the child. What it wrote stays in the pipe,
    // so Line still works afterwards.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid = -1;
    int stdoutFd = -1, stderrFd = -1;
    bool reaped = false;
};

TEST(ServiceProgramTest, StartsSaysWhereStopsCleanlyAndExplainsWhatStopsIt) {
    TempDir dir;
    int port = gulpo::test::FreePort();
    Program service({"--port", std::to_string(port), "--db", dir.str() + "/board.db"});
    std::string ready = Program::Line(service.stdoutFd);
    EXPECT_NE(ready.find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << ready;
    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    // A second service on the same port says why it cannot start, in one line.
    Program twin({"--port", std::to_string(port), "--db", dir.str() + "/other.db"});
    EXPECT_EQ(twin.Wait(), 1);
    std::string why = Program::Line(twin.stderrFd);
    EXPECT_NE(why.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos) << why;

    // A process that SIGTERM simply ended would give -1 here, so 0 proves that the service handled
    // the signal and exited by itself.
    kill(service.pid, SIGTERM);
    EXPECT_EQ(service.Wait(), 0);

    // FreePort has already closed the port it returns, so no Redis is expected to answer there.
    Program lost({"--port", "0", "--redis", "127.0.0.1:" + std::to_string(gulpo::test::FreePort())});
    EXPECT_EQ(lost.Wait(), 1);
    EXPECT_NE(Program::Line(lost.stderrFd).find("cannot reach Redis at 127.0.0.1:"), std::string::npos);
}

}  // namespace

namespace {

// The resident memory of a process, in bytes.
size_t ResidentBytes(pid_t pid) {
    // The kernel gives this value in kB: for "VmRSS: 1234 kB", atoll skips the blanks, stops after
    // 1234, and the result is 1,263,616 bytes. Without such an entry the result is 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::atoll(line.c_str() + 6)) * 1024;
    return 0;
}

// Registers a player and returns its token, or an empty string on failure, which callers must
// check.
std::string Registered(int port) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/v1/players", "", "application/json");
    return r && r->status == 201 ? nlohmann::json::parse(r->body)["token"].get<std::string>() : "";
}

TEST(ServiceProgramTest, AChunkedBodyPastTheLimitIsCutWhileReadNotHeld) {
    TempDir dir;
    int port = gulpo::test::FreePort();
    Program service({"--port", std::to_string(port), "--db", dir.str() + "/board.db"});
    ASSERT_NE(Program::Line(service.stdoutFd).find("listening"), std::string::npos);
    std::string token = Registered(port);
    ASSERT_FALSE(token.empty());
    // 64 MiB. RawRequest counts chunk framing too, 65,545 bytes a chunk, so it would take 1,024
    // chunks to send it all.
    const size_t body = 64 << 20;
    size_t before = ResidentBytes(service.pid);
    for (const std::string& auth : {"Authorization: Bearer " + token + "\r\n", std::string()}) {
        gulpo::test::RawAnswer a = gulpo::test::RawRequest(
            port, "POST /v1/runs HTTP/1.1\r\nHost: gulpo\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n", "", body);
        EXPECT_EQ(a.status, auth.empty() ? 401 : 413) << a.text.substr(0, 200);
        // What was sent before the answer: the limit and what the sockets' buffers hold, far from all.
        EXPECT_LT(a.sent, body / 2);
    }
    // Two bodies of 64 MiB were offered, so holding even one of them in memory would exceed the 16
    // MiB allowed.
    EXPECT_LT(ResidentBytes(service.pid), before + (16 << 20)) << "grew from " << before;
}

// nginx from deploy/nginx on a free loopback port, in front of the service at `servicePort`;
// stopped at the end. Its files are the deployment's templates, filled in.
class Front {
  public:
    explicit Front(int servicePort) {
        port = gulpo::test::FreePort();
        // Cuts the source path at its last "/tests/" to find the project's root, so __FILE__ must
        // contain that folder.
        std::string deploy = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) + "/deploy/nginx/";
        passwd* user = getpwuid(getuid());
        Fill(deploy + "nginx.conf", dir.str() + "/nginx.conf",
             {{"@USER@", user ? user->pw_name : "root"}, {"@WORKERS@", "1"}, {"@PREFIX@", dir.str()},
              {"@SITE@", dir.str() + "/site.conf"}});
        Fill(deploy + "gulpo-leaderboard.conf", dir.str() + "/site.conf",
             {{"@LISTEN@", "127.0.0.1:" + std::to_string(port)}, {"@SERVICE@", "127.0.0.1:" + std::to_string(servicePort)}});
        pid = fork();
        if (pid == 0) {
            std::string conf = dir.str() + "/nginx.conf", log = dir.str() + "/error.log";
            // With "daemon off;" nginx stays in the forked process, so `pid` is the master that
            // the destructor signals and waits for.
            execlp("nginx", "nginx", "-p", dir.str().c_str(), "-c", conf.c_str(), "-e", log.c_str(), "-g", "daemon off;",
                   (char*)nullptr);
            _exit(127);
        }
        // Tries for about 5 s. `up` means that nginx accepts connections, and says nothing about
        // the service behind it.
        for (int i = 0; i < 200 && !up; ++i) {
            int s = gulpo::test::Connect(port);
            up = s >= 0;
            if (s >= 0) close(s);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // Waits for nginx to exit before `dir`, which holds its configuration and log, is destroyed.
    ~Front() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // Replaces every occurrence of each key, searching from the start again each time, so a value
    // must not contain its own key. The temporary ofstream closes within its statement, so the
    // file is complete before nginx starts.
    static void Fill(const std::string& from, const std::string& to,
                     const std::vector<std::pair<std::string, std::string>>& values) {
        std::ifstream in(from);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [key, value] : values)
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        std::ofstream(to) << text;
    }
    TempDir dir;
    int port = 0;
    pid_t pid = -1;
    bool up = false;
};

bool HaveNginx() {
    return system("command -v nginx >/dev/null 2>&1") == 0;
}

TEST(ServiceProgramTest, BehindItsNginxFrontTheServiceAnswersWhileThousandsOfIdleClientsWait) {
    if (!HaveNginx()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
    // The test holds its own end of every connection: it needs the descriptors.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The soft limit can go no higher than the hard one. Service and nginx are forked later and
    // inherit it. The floor of 3,200 leaves 200 descriptors beyond the 3,000 idle clients.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 3200) GTEST_SKIP() << "only " << files.rlim_cur << " descriptors";

    TempDir dir;
    int servicePort = gulpo::test::FreePort();
    Program service({"--port", std::to_string(servicePort), "--db", dir.str() + "/board.db", "--proxy", "127.0.0.1"});
    ASSERT_NE(Program::Line(service.stdoutFd).find("listening"), std::string::npos);
    Front front(servicePort);
    ASSERT_TRUE(front.up);
    std::string token = Registered(front.port);
    ASSERT_FALSE(token.empty());

    int silent = gulpo::test::Connect(front.port);
    // 3,000 clients: half connected and silent, half sending a request's first line only.
    std::vector<int> idle;
    for (int i = 0; i < 3000; ++i) {
        int s = gulpo::test::Connect(front.port);
        ASSERT_GE(s, 0) << "connection " << i;
        // Those 25 bytes are the request line with its CRLF. No blank line follows, so the head
        // stays unfinished.
        if (i % 2) send(s, "GET /v1/health HTTP/1.1\r\n", 25, MSG_NOSIGNAL);
        idle.push_back(s);
    }
    httplib::Client client("127.0.0.1", front.port);
    client.set_read_timeout(5, 0);
    for (const char* path : {"/v1/health", "/v1/leaderboard"}) {
        auto start = std::chrono::steady_clock::now();
        auto r = client.Get(path);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_LT(seconds, 1.0) << path;
    }
    for (int s : idle) close(s);

    // Requests in progress from one address are limited: 40 bodies that never come, 32 let in.
    std::vector<int> slow;
    int busy = 0;
    for (int i = 0; i < 40; ++i) {
        int s = gulpo::test::Connect(front.port);
        ASSERT_GE(s, 0);
        std::string head = "POST /v1/runs HTTP/1.1\r\nHost: gulpo\r\nContent-Length: 1000\r\n\r\n";
        // The head is complete but its 1,000 bytes of body are not sent, so an admitted request
        // stays in progress.
        send(s, head.data(), head.size(), MSG_NOSIGNAL);
        slow.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the refused are answered at once
    for (int s : slow) {
        pollfd p{s, POLLIN, 0};
        char buf[512] = {};
        // Admitted requests have nothing to read, and the zero timeout passes over them at once.
        // Reading one byte less than the zeroed buffer keeps the text terminated.
        if (poll(&p, 1, 0) == 1 && recv(s, buf, sizeof buf - 1, 0) > 0 && std::string(buf).find(" 503 ") != std::string::npos)
            ++busy;
        close(s);
    }
    // 40 requests less the 32 let in.
    EXPECT_EQ(busy, 8);

    // The hostile requests, through the front: the service lives through them all.
    httplib::Client direct("127.0.0.1", servicePort);
    for (const gulpo::test::HostileRequest& h : gulpo::test::HostileRequests(token, nlohmann::json{{"build", "x"}})) {
        gulpo::test::RawAnswer a = gulpo::test::RawRequest(front.port, h.head, h.body, h.chunkedBytes);
        EXPECT_EQ(a.status, h.frontStatus) << h.what << "\n" << a.text.substr(0, 300);
        auto health = direct.Get("/v1/health");
        ASSERT_TRUE(health) << "no answer after: " << h.what;
    }

    // The silent client of the start is dropped by now or soon (5 s for a request's head).
    pollfd p{silent, POLLIN, 0};
    char byte;
    // A close gives 0 and a reset -1, and either counts as dropped. The 8 s wait leaves a margin
    // over the 5 s limit.
    EXPECT_TRUE(poll(&p, 1, 8000) == 1 && recv(silent, &byte, 1, 0) <= 0);
    close(silent);
}

}  // namespace
