#pragma once

#include <stdexcept>
#include <string>

namespace gulpo::cliprender {

// A fault in a score or input file, located so the build log points at it.
class ScoreError : public std::runtime_error {
  public:
    ScoreError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message),
          file_(file),
          line_(line),
          message_(message) {}

    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& message() const { return message_; }

  private:
    std::string file_;
    int line_;
    std::string message_;
};

}  // namespace gulpo::cliprender
