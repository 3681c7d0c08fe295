#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/Log.hpp"

// Helpers every kind of test uses: temporary folders, the seed, files and log lines.
namespace gulpo::test {

// A fresh temporary folder, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("gulpo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::filesystem::path path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The seed of every test scene: $GULPO_TEST_SEED when set, else 7. The suite runs for several
// seeds, so no test may hold only by the luck of one.
inline uint64_t TestSeed() {
    const char* s = std::getenv("GULPO_TEST_SEED");
    if (!s || !*s) return 7;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    return end && *end == '\0' ? uint64_t(v) : 7;
}

// Whether a line of the log so far (ordinary or error) holds that text.
inline bool Logged(std::string_view part) {
    for (const auto& l : platform::Log::Lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

// The whole file (empty when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the text as the whole file.
inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// How many entries of the folder have names starting with that text.
inline int CountStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().starts_with(prefix);
    return n;
}

}  // namespace gulpo::test
