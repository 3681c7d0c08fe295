#include "Verifier.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

extern char** environ;

namespace leaderboard {

Verifier::Verifier(std::vector<std::string> command, int threads, size_t queueLimit, int secondsPerRun, Done done)
    : command_(std::move(command)), queueLimit_(queueLimit), secondsPerRun_(secondsPerRun), done_(std::move(done)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() {
    Stop();
}

bool Verifier::Enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

size_t Verifier::queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Verifier::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void Verifier::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Outcome o = Play(job);
        if (done_) done_(job, o);
    }
}

Verifier::Outcome Verifier::Judge(const Job& job, const std::string& output, int status) {
    Outcome o{"rejected", job.score, ""};
    nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !j.is_object()) {
        o.reason = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "the replay took too long"
                                                                       : "the replay failed";
        return o;
    }
    std::string reason = j.value("reason", std::string());
    if (!reason.empty()) {
        o.reason = reason;
        return o;
    }
    if (!j.value("ended", false)) {
        o.reason = "the run did not end as recorded";
        return o;
    }
    if (j.value("endFrame", int64_t(-1)) != int64_t(job.endFrame) || j.value("score", int64_t(-1)) != job.score) {
        o.reason = "score does not match the replay";
        return o;
    }
    o.status = "verified";
    return o;
}

Verifier::Outcome Verifier::Play(const Job& job) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {"rejected", job.score, "the replay failed"};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {"rejected", job.score, "the replay failed"};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (std::string& a : command_) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The service blocks its stop signals for its own handling; the child must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return {"rejected", job.score, "the replay failed"};
    }
    rlimit cpu{rlim_t(secondsPerRun_), rlim_t(secondsPerRun_ + 1)};
    prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
    // The record is small next to a pipe's buffer plus what the child reads at once.
    const char* p = job.record.data();
    size_t left = job.record.size();
    while (left > 0) {
        ssize_t n = write(in[1], p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
    close(in[1]);
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsPerRun_ * 2 + 5);
    bool killed = false;
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        if (poll(&fd, 1, std::min(wait, 1000)) < 0 && errno != EINTR) break;
        if (!(fd.revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        if (output.size() < 65536) output.append(buf, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (killed) return {"rejected", job.score, "the replay took too long"};
    return Judge(job, output, status);
}

}  // namespace leaderboard
