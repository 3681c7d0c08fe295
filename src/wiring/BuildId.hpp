#pragma once

#include <string>

namespace gulpo {

// This build's identifier: a run recorded by one build is played again only by the same build.
class BuildId {
  public:
    static std::string Text();
};

}  // namespace gulpo
