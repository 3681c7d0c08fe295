/*
 * Keeps log lines in memory and copies each to stderr and to an optional file. Info and Error both
 * go through Write, and one State object holds the lines, the open file and the echo switch.
 * Lines, Errors, Contains and Clear work on the kept lines alone, so they need no file.
 */
#include "platform/Log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace platform {
namespace {

struct State {
    std::vector<Log::Line> lines;
    std::FILE* file = nullptr;
    bool echo = true;
};

// Built on first use, so a log call made during static initialisation finds it ready.
State& state() {
    static State s;
    return s;
}

constexpr std::uintmax_t kMaxFileBytes = 2 * 1024 * 1024;

// Memory for lines is capped so a long session that logs every frame cannot grow without end.
constexpr size_t kMaxKeptLines = 20000;

void Write(bool error, std::string_view text) {
    State& s = state();
    // At 20000 lines the oldest 10000 go at once, so the vector is not shifted on every call.
    if (s.lines.size() >= kMaxKeptLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKeptLines / 2);
    s.lines.push_back({error, std::string(text)});
    if (!s.echo && !s.file) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    const char* kind = error ? "ERROR" : "INFO";
    if (s.echo)
        std::fprintf(stderr, "%s.%03d %s %.*s\n", stamp, int(ms), kind, int(text.size()), text.data());
    if (s.file) {
        std::fprintf(s.file, "%s.%03d %s %.*s\n", stamp, int(ms), kind, int(text.size()), text.data());
        // Flushed per line, so the text has left the process if it dies next.
        std::fflush(s.file);
    }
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
    // One earlier log is kept; a long-lived install does not grow its log without end.
    std::error_code ec;
    // On failure file_size returns the largest value, which passes the size test; checking ec
    // keeps a missing file from being renamed.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes && !ec)
        std::filesystem::rename(path, path + ".1", ec);
    state().file = std::fopen(path.c_str(), "a");
    if (!state().file) Error("Cannot open the log file " + path);
}

void Log::CloseFile() {
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
}

void Log::SetEcho(bool toStderr) {
    state().echo = toStderr;
}

// The reference is to the live list: the next log call can move or drop its elements.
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
