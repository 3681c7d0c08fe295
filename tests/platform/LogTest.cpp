/*
 * Checks how the logger handles its file: output beyond the cap rolls over into a second file, and
 * lines the file cannot take reach stderr. Each test opens a log, writes to it and closes it
 * before measuring sizes or reading the captured text. The logger is static state shared by the
 * whole process, so the fixture clears it before a test and closes the file after.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.hpp"
#include "platform/core/Log.hpp"

namespace {

using gulpo::test::TempDir;
using platform::Log;

class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    void TearDown() override { Log::CloseFile(); }
    TempDir dir;
};

// What the process writes to stderr while fn runs.
template <class F>
std::string CaptureStderr(const std::filesystem::path& into, F&& fn) {
    // Text still buffered has to leave before descriptor 2 is redirected, or it would count as
    // fn's output.
    std::fflush(stderr);
    int saved = dup(2);
    std::FILE* f = std::fopen(into.c_str(), "w");
    dup2(fileno(f), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(into);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(LogFileTest, TheFileStaysUnderItsCapWithinASession) {
    const auto path = dir.path() / "gulpo.log";
    Log::OpenFile(path.string());
    const std::string line(90, 'x');
    // 60000 lines of 90 characters are at least 5.4 MB against a cap of 2,097,152 bytes, so the
    // file has to roll over more than once.
    for (int i = 0; i < 60000; ++i) Log::Info(line);
    Log::CloseFile();
    EXPECT_LE(std::filesystem::file_size(path), 2u * 1024 * 1024);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "gulpo.log.1"));
    // The 200 bytes either way leave room for one line with its prefix at the moment of rolling
    // over.
    EXPECT_LE(std::filesystem::file_size(dir.path() / "gulpo.log.1"), 2u * 1024 * 1024 + 200);
    EXPECT_GT(std::filesystem::file_size(dir.path() / "gulpo.log.1"), 2u * 1024 * 1024 - 200);
}

// A full disk must not swallow an error such as a failed save: stderr gets it instead.
TEST_F(LogFileTest, LinesTheFileCannotTakeGoToStderr) {
    struct Case {
        const char* name;
        std::string logPath;
    } cases[] = {
        {"full disk", "/dev/full"},
        {"no such folder", (dir.path() / "missing" / "gulpo.log").string()},
    };
    for (const Case& c : cases) {
        if (c.logPath == "/dev/full" && !std::filesystem::is_character_file(c.logPath)) {
            std::printf("skipping the full-disk case: /dev/full is missing on this machine\n");
            continue;
        }
        // CloseFile runs inside the capture, so a write error that shows only on flushing is
        // caught too.
        std::string err = CaptureStderr(dir.path() / "stderr.txt", [&] {
            Log::OpenFile(c.logPath);
            Log::Error("Preferences: save failed (write): database or disk is full");
            Log::CloseFile();
        });
        EXPECT_NE(err.find("ERROR Preferences: save failed (write)"), std::string::npos) << c.name << ": " << err;
    }
    std::string quiet = CaptureStderr(dir.path() / "stderr.txt", [&] {
        Log::OpenFile((dir.path() / "gulpo.log").string());
        Log::Error("written to the file only");
        Log::CloseFile();
    });
    EXPECT_EQ(quiet, "");
}

}  // namespace
