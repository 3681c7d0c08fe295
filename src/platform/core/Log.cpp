/*
 * Keeps log lines in memory and writes them, stamped with local time, to stderr and to an optional
 * file. Info and Error both end in Write, which works on one State shared by the whole class. A
 * path that is set while no file is open means the file was lost, and Write then uses stderr even
 * with echo off. The file is rotated when it passes its size limit, either on opening or after a
 * write. There is no locking, so calls from several threads need outside ordering.
 */
#include "platform/core/Log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace platform {
namespace {

struct State {
    std::vector<Log::Line> lines;
    std::FILE* file = nullptr;
    std::string path;
    std::uintmax_t fileBytes = 0;
    // Set once the failure notice has been printed, so a run of failed writes announces itself
    // once; a successful write or a new OpenFile clears it.
    bool fileFailing = false;
    bool echo = true;
};

State& state() {
    static State s;
    return s;
}

constexpr std::uintmax_t kMaxFileBytes = 2 * 1024 * 1024;

// One earlier log is kept; a long-lived install does not grow its log without end.
void Rotate(State& s) {
    // The file is closed before its name changes, then a fresh one is opened under the old path.
    // If that open fails, path stays set and Write falls back to stderr.
    if (s.file) std::fclose(s.file);
    std::error_code ec;
    std::filesystem::rename(s.path, s.path + ".1", ec);
    s.file = std::fopen(s.path.c_str(), "a");
    s.fileBytes = 0;
}

// Memory for lines is capped so a long session that logs every frame cannot grow without end.
constexpr size_t kMaxKeptLines = 20000;

void Write(bool error, std::string_view text) {
    State& s = state();
    // At 20000 lines the oldest 10000 go in one move, so the cost of shifting the vector is not
    // paid on every line.
    if (s.lines.size() >= kMaxKeptLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKeptLines / 2);
    s.lines.push_back({error, std::string(text)});
    // A log file that was asked for and cannot be had sends its lines to stderr.
    const bool fileLost = !s.file && !s.path.empty();
    if (!s.echo && !s.file && !fileLost) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    const char* kind = error ? "ERROR" : "INFO";
    if (s.echo || fileLost)
        std::fprintf(stderr, "%s.%03d %s %.*s\n", stamp, int(ms), kind, int(text.size()), text.data());
    if (!s.file) return;
    const int n = std::fprintf(s.file, "%s.%03d %s %.*s\n", stamp, int(ms), kind, int(text.size()), text.data());
    // Flushing each line makes a full disk show up here, while the text is still at hand to be
    // sent elsewhere.
    bool written = n >= 0 && std::fflush(s.file) == 0;
    if (written) {
        s.fileBytes += std::uintmax_t(n);
        s.fileFailing = false;
        // Checked after the write, so the line that crosses the limit stays whole in the older
        // file.
        if (s.fileBytes > kMaxFileBytes) Rotate(s);
        return;
    }
    // A full disk must not swallow the line: it goes to stderr instead.
    std::clearerr(s.file);
    // With echo on, the line already went to stderr above.
    if (s.echo) return;
    if (!s.fileFailing)
        std::fprintf(stderr, "%s.%03d ERROR Cannot write the log file %s; its lines follow here\n", stamp,
                     int(ms), s.path.c_str());
    s.fileFailing = true;
    std::fprintf(stderr, "%s.%03d %s %.*s\n", stamp, int(ms), kind, int(text.size()), text.data());
}

}  // namespace

void Log::Info(std::string_view text) {
    Write(false, text);
}
void Log::Error(std::string_view text) {
    Write(true, text);
}

void Log::OpenFile(const std::string& path) {
    CloseFile();
    State& s = state();
    s.path = path;
    s.fileFailing = false;
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    s.fileBytes = ec ? 0 : size;
    if (s.fileBytes > kMaxFileBytes) {
        Rotate(s);
    } else {
        s.file = std::fopen(path.c_str(), "a");
    }
    // path is already set at this point, so this message reaches stderr even when echo is off.
    if (!s.file) Error("Cannot open the log file " + path);
}

void Log::CloseFile() {
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
    // An empty path tells Write that no file is wanted, which ends the stderr fallback.
    state().path.clear();
}

void Log::SetEcho(bool toStderr) {
    state().echo = toStderr;
}

const std::vector<Log::Line>& Log::Lines() {
    return state().lines;
}

std::vector<std::string> Log::Errors() {
    std::vector<std::string> out;
    for (const auto& l : state().lines)
        if (l.error) out.push_back(l.text);
    return out;
}

void Log::Clear() {
    state().lines.clear();
}

bool Log::Contains(std::string_view text) {
    for (const auto& l : state().lines)
        if (l.text == text) return true;
    return false;
}

}  // namespace platform
