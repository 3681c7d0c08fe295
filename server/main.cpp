// gulpo-leaderboard: the game's online leaderboard, which ranks only scores it has played again.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "Cors.hpp"
#include "LeaderboardService.hpp"
#include "RedisStorage.hpp"
#include "ReplayWorker.hpp"
#include "ServerLog.hpp"
#include "SqliteStorage.hpp"
#include "wiring/BuildId.hpp"

namespace {

// Goes to standard output for --help and to standard error after a bad command line.
const char* kUsage =
    "Usage: gulpo-leaderboard --port N [--listen ADDR] [--db FILE | --redis HOST:PORT]\n"
    "                         [--verify-threads N] [--queue N] [--requests-per-second N] [--proxy ADDR]\n"
    "                         [--http-threads N]\n"
    "                         [--allow-origin ORIGIN]... [--ticket-key-file FILE]\n"
    "  --port N               the port to serve on (0: any free port, printed when ready)\n"
    "  --listen ADDR          the address to bind (default 127.0.0.1)\n"
    "  --db FILE              SQLite storage (default gulpo-leaderboard.db)\n"
    "  --redis HOST:PORT      Redis storage, shared by any number of service processes\n"
    "  --verify-threads N     runs played again at once (default 2)\n"
    "  --http-threads N       connections served at once (default 128)\n"
    "  --queue N              runs waiting to be played before submissions get 503 (default 64)\n"
    "  --requests-per-second N  per client address (default 200; 0: no limit)\n"
    "  --proxy ADDR           the front's address (nginx): its requests name their client in X-Real-IP\n"
    "  --allow-origin ORIGIN  a web page origin that may call the service from a browser,\n"
    "                         e.g. https://appassets.androidplatform.net (repeatable; none by default)\n"
    "  --ticket-key-file FILE the daily challenge's ticket key (at least 32 bytes); without it no daily runs\n";

// Takes the whole text or nothing: "80a" stops at the "a" and fails, as does an empty string. A
// number too big for long is clamped by strtol and then fails the range check, provided hi is
// below the largest long. On failure `out` is untouched.
bool Number(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace leaderboard;
    // The mode the verifier's children run in: the record comes on standard input and the answer
    // goes to standard output. It is checked before the options, as it needs no port or storage.
    if (argc == 2 && std::string(argv[1]) == "--replay-worker") return ReplayWorker::Main(std::cin, std::cout);

    LeaderboardService::Config config;
    std::string db = "gulpo-leaderboard.db", redis;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        // Names the current option in the message and returns 2, so a caller can return its result
        // as the exit code.
        auto bad = [&](const char* what) {
            std::cerr << "gulpo-leaderboard: " << a << " " << what << "\n" << kUsage;
            return 2;
        };
        // Checked before the value test because help takes no value.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Each remaining option takes one value, so an unknown option in last place is also told
        // that it needs one.
        if (!v) return bad("needs a value");
        ++i;
        if (a == "--port") {
            if (!Number(v, 0, 65535, n)) return bad("needs a port number");
            config.port = int(n);
            havePort = true;
        } else if (a == "--listen") {
            config.listen = v;
        } else if (a == "--db") {
            db = v;
        } else if (a == "--redis") {
            redis = v;
        } else if (a == "--verify-threads") {
            if (!Number(v, 1, 64, n)) return bad("needs a number from 1 to 64");
            config.verifyThreads = int(n);
        } else if (a == "--http-threads") {
            if (!Number(v, 1, 4096, n)) return bad("needs a number from 1 to 4096");
            config.httpThreads = int(n);
        } else if (a == "--queue") {
            if (!Number(v, 1, 100000, n)) return bad("needs a number from 1 to 100000");
            config.queueLimit = size_t(n);
        } else if (a == "--requests-per-second") {
            if (!Number(v, 0, 10000000, n)) return bad("needs a number");
            // The burst is twice the rate: 200 per second allows 400 at once, and 0 stays 0 in
            // both.
            config.requestsPerSecondPerAddress = double(n);
            config.requestBurstPerAddress = double(n) * 2;
        } else if (a == "--proxy") {
            config.proxy = v;
        } else if (a == "--allow-origin") {
            std::string why;
            if (!Cors::ValidOrigin(v, why)) return bad(why.c_str());
            // Each use adds an origin, while repeating most other options keeps just the last
            // value.
            config.allowedOrigins.push_back(v);
        } else if (a == "--ticket-key-file") {
            std::ifstream in(v, std::ios::binary);
            std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
            // A file that did not open leaves the stream failed, which tells it apart from a key
            // that is too short.
            if (!in.good() && !in.eof()) return bad("cannot be read");
            // Counted after the line ends are stripped: 32 characters and a newline pass, 31 and a
            // newline do not.
            if (key.size() < 32) return bad("needs a file of at least 32 bytes of key");
            config.ticketKey = key;
        } else {
            std::cerr << "gulpo-leaderboard: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!havePort) {
        std::cerr << "gulpo-leaderboard: --port is needed\n" << kUsage;
        return 2;
    }
    config.build = gulpo::BuildId::Text();
    // The link leads to the running program itself, so the child is the same build wherever the
    // binary was started from.
    config.workerCommand = {"/proc/self/exe", "--replay-worker"};

    // Redis wins when both storages are named. The storage is declared before the service, which
    // uses it by reference, so it is destroyed after it.
    std::unique_ptr<Storage> storage;
    if (!redis.empty())
        storage = std::make_unique<RedisStorage>(redis);
    else
        storage = std::make_unique<SqliteStorage>(db);
    std::string why;
    if (!storage->Ready(why)) {
        std::cerr << "gulpo-leaderboard: " << why << "\n";
        return 1;
    }

    // SIGTERM and SIGINT are taken by one thread that stops the server; block them elsewhere.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    // A thread inherits the mask of the one that starts it, so this must come before the service
    // and the stopper are made. Replay children inherit it too, which is why the verifier clears
    // theirs.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    LeaderboardService service(*storage, config);
    // Binding comes before the ready line, so that port() can give the real port when 0 was asked
    // for.
    if (!service.Bind(why)) {
        std::cerr << "gulpo-leaderboard: " << why << "\n";
        return 1;
    }
    // sigwait takes the blocked signal as an ordinary return, so the stop runs in normal thread
    // context, free of a signal handler's limits.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stops, &sig);
        ServerLog::Line("stopping: finishing the requests in flight");
        service.Stop();
    });
    // endl flushes, so a program reading this through a pipe learns the port at once.
    std::cout << "gulpo-leaderboard: listening on " << config.listen << ":" << service.port() << " ("
              << storage->Kind() << ", build " << config.build << ")" << std::endl;
    service.Run();
    // Woken by a signal or not, the stopper thread must end: send it one if it still waits.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The stopper uses the service and the signal set by reference, so it must end before they go;
    // destroying an unjoined thread would also terminate the process.
    stopper.join();
    return 0;
}
