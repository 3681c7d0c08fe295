#pragma once

#include <string>

#include "AudioClip.hpp"

namespace gulpo::cliprender {

// Encodes a stereo clip to Ogg Vorbis (VBR). Writes beside the target and renames,
// so a failed run never leaves a half clip that the build would take as fresh.
class OggWriter {
  public:
    static void write(const AudioClip& clip, const std::string& path, float quality,
                      const std::string& title);
};

}  // namespace gulpo::cliprender
