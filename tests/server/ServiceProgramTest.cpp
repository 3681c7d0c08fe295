#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ServerFixture.hpp"

namespace {

using gulpo::test::TempDir;

// The service program started with these arguments; its first line of output and its end.
class Program {
  public:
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
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        stdoutFd = out[0];
        stderrFd = err[0];
    }
    ~Program() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(stdoutFd);
        close(stderrFd);
    }
    static std::string Line(int fd) {
        std::string line;
        char c;
        while (read(fd, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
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

    kill(service.pid, SIGTERM);
    EXPECT_EQ(service.Wait(), 0);

    Program lost({"--port", "0", "--redis", "127.0.0.1:" + std::to_string(gulpo::test::FreePort())});
    EXPECT_EQ(lost.Wait(), 1);
    EXPECT_NE(Program::Line(lost.stderrFd).find("cannot reach Redis at 127.0.0.1:"), std::string::npos);
}

}  // namespace
