/*
 * Replays submitted runs in child processes and turns each child's answer into a verdict. Jobs
 * come in through Enqueue, or through Reserve followed by EnqueueReserved. A worker thread takes
 * the oldest one, Play runs the child and collects its output, Judge compares that with the claim,
 * and the done callback gets the result. One mutex guards the queue, the reserved and busy counts
 * and the stopping flag, and it is released while a run is played.
 */
#include "Verifier.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

extern char** environ;

namespace leaderboard {

// Workers start in the body, when the members they use are already built. A thread count of 0 or
// less becomes 1, so the queue is drained by at least one worker.
Verifier::Verifier(std::vector<std::string> command, int threads, size_t queueLimit, int secondsPerRun, Done done)
    : command_(std::move(command)), queueLimit_(queueLimit), secondsPerRun_(secondsPerRun), done_(std::move(done)) {
    workers_ = size_t(std::max(1, threads));
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() {
    Stop();
}

bool Verifier::Enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        // Held places count as taken: with a limit of 64, 60 queued and 4 reserved, a new job is
        // refused.
        if (stopping_ || queue_.size() + reserved_ >= queueLimit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool Verifier::Reserve() {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() + reserved_ >= queueLimit_) return false;
    ++reserved_;
    return true;
}

// Gives back a place from Reserve that will not be filled. EnqueueReserved gives up its place
// itself, so one reservation must not go through both.
void Verifier::Unreserve() {
    std::lock_guard lock(mutex_);
    if (reserved_ > 0) --reserved_;
}

// Turns a held place into a queued job. The limit is not checked again because the place was
// already counted; the hold ends even when stopping makes this return false.
bool Verifier::EnqueueReserved(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (reserved_ > 0) --reserved_;
        if (stopping_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

// Counts reserved places as work to come: 4 workers with 1 busy, 1 queued and 1 reserved leave 1
// idle.
size_t Verifier::Idle() {
    std::lock_guard lock(mutex_);
    size_t waiting = queue_.size() + reserved_ + busy_;
    return waiting >= workers_ ? 0 : workers_ - waiting;
}

size_t Verifier::Room() {
    std::lock_guard lock(mutex_);
    // Compares before subtracting because the counts are unsigned and would wrap around below
    // zero.
    return queue_.size() + reserved_ >= queueLimit_ ? 0 : queueLimit_ - queue_.size() - reserved_;
}

size_t Verifier::queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// Drops the queued jobs, then joins the workers once their current run and its callback end. A
// later call, such as the destructor's, finds no threads and returns.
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
            // The wait ends on a job or on stopping, so an empty queue here means the worker
            // should exit.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Raised under the same lock as the pop, so Idle cannot see the job as neither queued
            // nor busy.
            ++busy_;
        }
        Outcome o = Play(job);
        // Called without the mutex, so the callback may use the queue methods. The worker counts
        // as busy until it returns.
        if (done_) done_(job, o);
        std::lock_guard lock(mutex_);
        --busy_;
    }
}

Verifier::Outcome Verifier::Judge(const Job& job, const std::string& output, int status) {
    // Starts as a rejection with the claimed score; only passing every check below makes it
    // verified.
    Outcome o{"rejected", job.score, "", 1, 0, 0, {}};
    // With exceptions off, empty or broken text gives a discarded value, which fails the is_object
    // test below.
    nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !j.is_object()) {
        // SIGXCPU comes from the soft CPU limit and SIGKILL from the hard one, so both are told as
        // a timeout.
        o.reason = WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGXCPU)
                       ? "the replay took too long"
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
    // A missing endFrame reads as -1, which no unsigned claim equals. A claim of 1200 replayed as
    // 1190 is rejected even if the frames agree.
    if (j.value("endFrame", int64_t(-1)) != int64_t(job.endFrame) || j.value("score", int64_t(-1)) != job.score) {
        o.reason = "score does not match the replay";
        return o;
    }
    o.status = "verified";
    o.multiplier = j.value("multiplier", 1);
    o.extraLivesUsed = j.value("extraLivesUsed", 0);
    if (j.contains("path") && j["path"].is_string()) o.path = j["path"].get<std::string>();
    return o;
}

namespace {
// Removes the replay's scratch folder on every way out of Play.
struct Scratch {
    std::string path;
    ~Scratch() {
        // The error code keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
std::string MakeScratch() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/gulpo-replay-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}
}  // namespace

Verifier::Outcome Verifier::Play(const Job& job) {
    Outcome failed{"rejected", job.score, "the replay failed", 1, 0, 0, {}};
    Scratch scratch{MakeScratch()};
    if (scratch.path.empty()) return failed;
    int in[2], out[2];
    // Close-on-exec keeps these ends out of children forked by other workers; an inherited write
    // end would hold back the end of file this worker waits for.
    if (pipe2(in, O_CLOEXEC) != 0) return failed;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return failed;
    }
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    std::vector<char*> argv;
    for (std::string& a : command_) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string scratchVar = std::string(kScratchVariable) + "=" + scratch.path;
    std::vector<char*> envp;
    const std::string prefix = std::string(kScratchVariable) + "=";
    // Leaves out any inherited value, so the child sees one scratch variable, its own.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envp.push_back(*e);
    envp.push_back(scratchVar.data());
    envp.push_back(nullptr);
    // A limit of 10 sends SIGXCPU after 10 seconds of CPU time and SIGKILL at 11.
    rlimit cpu{rlim_t(secondsPerRun_), rlim_t(secondsPerRun_ + 1)};
    rlimit noCore{0, 0};
    sigset_t none;
    sigemptyset(&none);
    pid_t pid = fork();
    if (pid == 0) {
        // The limits hold from the child's first instruction: a replay killed by its CPU limit
        // leaves no core file. The service blocks its stop signals; the child must not.
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_CPU, &cpu);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The copies on 0 and 1 lose the close-on-exec flag, so they alone survive execve.
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stream flushes copied from the service; 127 is judged
        // as a failed replay.
        _exit(127);
    }
    // The parent must drop its copy of the output's write end, or the read loop would never see
    // the end of file.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return failed;
    }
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
    // Wall time, unlike the CPU limit, also catches a child that just sleeps: 10 seconds per run
    // gives 25.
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
        // Waits a second at most before the deadline is checked again. An interrupted poll leaves
        // revents at 0 and goes round.
        if (poll(&fd, 1, std::min(wait, 1000)) < 0 && errno != EINTR) break;
        if (!(fd.revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        // Past the cap the output is still read but thrown away, so a chatty child does not block
        // on a full pipe.
        if (output.size() < 65536) output.append(buf, size_t(n));
    }
    close(out[0]);
    int status = 0;
    rusage used{};
    // Reaps the child and gets its own CPU usage; a signal only restarts the wait.
    while (wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
    }
    double cpuSeconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                        double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    // The killed flag wins over the exit status, since the child may have exited normally just
    // before the signal.
    Outcome o = killed ? Outcome{"rejected", job.score, "the replay took too long", 1, 0, 0, {}} : Judge(job, output, status);
    o.cpuSeconds = cpuSeconds;
    return o;
}

}  // namespace leaderboard
