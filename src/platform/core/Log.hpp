#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The engine's log: ordinary and error lines, timestamped on stderr and in the log file.
// The untimestamped texts are kept in memory so tests and the headless state can read them.
class Log {
  public:
    struct Line {
        bool error;
        std::string text;
    };

    static void Info(std::string_view text);
    static void Error(std::string_view text);

    static void OpenFile(const std::string& path);
    static void CloseFile();
    static void SetEcho(bool toStderr);

    static const std::vector<Line>& Lines();
    static std::vector<std::string> Errors();
    static void Clear();
    static bool Contains(std::string_view text);
};

}  // namespace platform
