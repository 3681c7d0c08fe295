#pragma once

#include <string>

#include "Score.hpp"

namespace gulpo::cliprender {

// Reads our score notation (see assets/audio/NOTATION.md) into timed notes.
// Every fault throws ScoreError with the file and line.
class ScoreParser {
  public:
    Score parse(const std::string& text, const std::string& fileName) const;
    Score parseFile(const std::string& path) const;
};

}  // namespace gulpo::cliprender
